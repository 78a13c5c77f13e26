#include "lsp/text.h"

#include <algorithm>

int utf8_sequence(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  int n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte, narrowed to refuse overlong forms
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (i + static_cast<std::size_t>(n) > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (int k = 2; k < n; ++k)
    if ((at(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) return 0;
  return n;
}

std::string escape_invalid_utf8(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    int n = utf8_sequence(s, i);
    if (n > 0) {
      out.append(s.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
      continue;
    }
    auto b = static_cast<unsigned char>(s[i++]);
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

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
