#include "lsp/text.h"

#include <algorithm>

Line_table::Line_table(std::string_view text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts_.push_back(i + 1);
}

std::string_view Line_table::line(std::string_view text, std::int64_t n) const {
  if (n < 0 || static_cast<std::size_t>(n) >= starts_.size()) return {};
  std::size_t from = starts_[static_cast<std::size_t>(n)];
  std::size_t to = static_cast<std::size_t>(n) + 1 < starts_.size() ? starts_[static_cast<std::size_t>(n) + 1] - 1 : text.size();
  return text.substr(from, to - from);
}

std::int64_t utf16_column(std::string_view line, std::int64_t byte_index) {
  std::size_t end = byte_index < 0 ? 0 : std::min(line.size(), static_cast<std::size_t>(byte_index));
  std::int64_t units = 0;
  for (std::size_t i = 0; i < end;) {
    int n = utf8_sequence(line, i);
    units += n == 4 ? 2 : 1;
    i += n > 0 ? static_cast<std::size_t>(n) : 1;
  }
  return units;
}

std::int64_t byte_index(std::string_view line, std::int64_t utf16_col) {
  std::int64_t units = 0;
  std::size_t i = 0;
  while (i < line.size() && units < utf16_col) {
    int n = utf8_sequence(line, i);
    units += n == 4 ? 2 : 1;
    i += n > 0 ? static_cast<std::size_t>(n) : 1;
  }
  return static_cast<std::int64_t>(i);
}
