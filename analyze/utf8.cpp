/*
 * Splits bytes into valid UTF-8 sequences and single invalid bytes. utf8_sequence decides which of
 * the two starts at an index; the column count and the escaping both step through the text by its
 * answer, so they agree on what one character is.
 */
#include "analyze/utf8.h"

#include <algorithm>

namespace {
bool continuation(std::string_view text, std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
  if (i >= text.size()) return false;
  const auto b = static_cast<unsigned char>(text[i]);
  return b >= lo && b <= hi;
}
}  // namespace

// i must be below text.size(), as text[i] is read unchecked; the bytes after it are
// bounds-checked, so a cut sequence gives 0.
int utf8_sequence(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return continuation(text, i + 1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    // no overlong forms, no surrogates
    const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    return continuation(text, i + 1, lo, hi) && continuation(text, i + 2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    // nothing past U+10FFFF
    const unsigned char lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    return continuation(text, i + 1, lo, hi) && continuation(text, i + 2) && continuation(text, i + 3) ? 4 : 0;
  }
  return 0;
}

std::int32_t code_point_column(std::string_view line, std::int32_t index) {
  std::int32_t column = 1;
  // A negative index gives column 1. An index inside a sequence counts that whole character: index
  // 1 in "\xC3\xA9" gives column 2.
  const std::size_t end = index < 0 ? 0 : std::min(line.size(), static_cast<std::size_t>(index));
  for (std::size_t i = 0; i < end; ++column) {
    const int n = utf8_sequence(line, i);
    i += n ? static_cast<std::size_t>(n) : 1;
  }
  return column;
}

std::string valid_utf8(std::string_view text) {
  static const char hex_digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const int n = utf8_sequence(text, i);
    if (n) {
      out.append(text, i, static_cast<std::size_t>(n));
      i += static_cast<std::size_t>(n);
      continue;
    }
    // Only this byte is consumed, so in "\xC3x" the "x" is still kept as text.
    const auto b = static_cast<unsigned char>(text[i++]);
    out += "\\x";
    out += hex_digits[b >> 4];
    out += hex_digits[b & 15];
  }
  return out;
}
