// Text from the grammar or the command line, made safe for a page or an SVG file: valid
// UTF-8 stays as it is and counts one character per code point; every other byte, and every
// control or non-character that XML does not allow, is shown as \xHH; the markup characters
// become entities. Whatever the input, the result is well-formed UTF-8 text for HTML and XML.
#pragma once

#include <cstdint>
#include <string_view>

#include "diagram/text_buffer.h"

// No limit to the characters shown.
inline constexpr std::int64_t all_chars = INT64_MAX;

// Appends text as shown, escaped for element content and attributes alike. Past max_chars characters the rest is cut and an ellipsis
// ends what is shown, in the max_chars-th place. Returns the characters shown.
std::int64_t append_shown(Text_buffer& out, std::string_view text, std::int64_t max_chars = all_chars);

// The number of characters append_shown would show, and whether it would cut the text.
struct Shown_size {
  std::int64_t chars;
  bool cut;
};
Shown_size shown_size(std::string_view text, std::int64_t max_chars = all_chars);

// Appends text with the markup characters and both quotes replaced, for an attribute or
// content: for texts that are valid UTF-8 already (names, our own texts).
void append_escaped(Text_buffer& out, std::string_view text);
