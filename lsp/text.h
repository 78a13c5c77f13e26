// Text as the editor and the check see it: lines split at "\n" (as the reader splits
// them), and byte indexes in a line against the UTF-16 code units a client counts. UTF-8
// itself (valid_utf8 for messages, utf8_sequence) is the analyses' analyze/utf8.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyze/utf8.h"

class Line_table {
 public:
  Line_table() { starts_.push_back(0); }
  explicit Line_table(std::string_view text);

  // line from 0; a line past the last is empty
  std::string_view line(std::string_view text, std::int64_t n) const;
  std::size_t count() const { return starts_.size(); }
  std::size_t start(std::size_t n) const { return starts_[n]; }

 private:
  std::vector<std::size_t> starts_;
};

// UTF-16 code units before byte index in line: a character of four UTF-8 bytes counts two,
// a byte that is not part of valid UTF-8 counts one, as the replacement character editors
// show for it. An index past the line counts as the line's end.
std::int64_t utf16_column(std::string_view line, std::int64_t byte_index);
// The byte index in line of the UTF-16 column, at a character boundary: a column in the
// middle of a character or past the line's end gives the end of that character or line.
std::int64_t byte_index(std::string_view line, std::int64_t utf16_col);
