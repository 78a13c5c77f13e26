// The grammar's bytes as SARIF and editors count them: characters of UTF-8, where each byte
// that is not part of a valid sequence is one character of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The length of the valid UTF-8 sequence that begins at text[i], or 0 for an invalid byte.
int utf8_sequence(std::string_view text, std::size_t i);
// The column of byte index in line: characters before it, from 1.
std::int32_t code_point_column(std::string_view line, std::int32_t index);
// text as valid UTF-8: each invalid byte becomes the four characters \xHH.
std::string valid_utf8(std::string_view text);
