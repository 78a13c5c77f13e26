// What the readers' lexers share: the token record and a cursor over the source bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/source.h"
#include "import/tree.h"

struct Token {
  int kind;
  std::uint32_t pos, end;  // byte offsets: first byte, one past the last
  std::string text;        // names as written, literals decoded
  Node* node = nullptr;  // a construct the lexer built whole (a character class)
};

class Cursor {
 public:
  explicit Cursor(const std::string& text) : s_(text) {}
  bool eof() const { return i >= s_.size(); }
  unsigned char ch(std::size_t ahead = 0) const {
    return i + ahead < s_.size() ? static_cast<unsigned char>(s_[i + ahead]) : 0;
  }
  bool at(std::string_view w) const {  // byte by byte: the words are two or three bytes long
    if (s_.size() - std::min(i, s_.size()) < w.size()) return false;
    for (std::size_t k = 0; k < w.size(); ++k)
      if (s_[i + k] != w[k]) return false;
    return true;
  }
  std::uint32_t pos() const { return static_cast<std::uint32_t>(i); }
  // nothing but blanks between the last line end and here
  bool line_start() const {
    for (std::size_t k = i; k > 0; --k) {
      char c = s_[k - 1];
      if (c == '\n') return true;
      if (c != ' ' && c != '\t' && c != '\r') return false;
    }
    return true;
  }
  void skip_line() {
    while (!eof() && s_[i] != '\n') ++i;
  }
  std::string_view slice(std::size_t from, std::size_t to) const { return std::string_view(s_).substr(from, to - from); }
  const std::string& text() const { return s_; }
  std::size_t i = 0;

 private:
  const std::string& s_;
};

inline bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
inline bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline int hex_value(unsigned char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// a character of the source shown in a message: printable ASCII as itself, else its code
std::string shown_char(unsigned char c);

// One character at the cursor, UTF-8 decoded (a stray byte stands for itself), and past it.
std::uint32_t read_code_point(Cursor& cur);

// A character class "[...]" at the cursor, read through its "]": a choice of literals and
// ranges, or for "[^...]" an unsupported leaf (with a Warning).
struct Class_style {
  bool hex_refs;  // "#x41" stands for a character (W3C)
  bool escapes;   // "\n", "\]", "\u0041" (ANTLR)
};
Node* read_class(Cursor& cur, Grammar& g, Diagnostics& diag, Class_style style);
