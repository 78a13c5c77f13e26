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

// UTF-16 columns of every line of a text, each found in constant time on an ASCII line and
// after at most a few hundred bytes of scanning on another: a grammar on one long line may
// have thousands of diagnostics.
class Column_map {
 public:
  Column_map() = default;
  Column_map(std::string_view text, const Line_table& lines);
  // utf16_column(line, byte_index) for line n (from 0) of the text
  std::int64_t utf16(std::string_view line, std::size_t n, std::int64_t byte_index) const;

 private:
  struct Mark {
    std::uint32_t byte;  // a character's first byte in its line
    std::int64_t units;  // before it
  };
  std::vector<std::uint32_t> first_mark_;  // of each line in marks_, and one past the last
  std::vector<Mark> marks_;
};

// UTF-16 code units before byte index in line: a character of four UTF-8 bytes counts two,
// a byte that is not part of valid UTF-8 counts one, as the replacement character editors
// show for it. An index past the line counts as the line's end.
std::int64_t utf16_column(std::string_view line, std::int64_t byte_index);
// The byte index in line of the UTF-16 column, at a character boundary: a column in the
// middle of a character or past the line's end gives the end of that character or line.
std::int64_t byte_index(std::string_view line, std::int64_t utf16_col);
