// What the readers' lexers share: the token record and a cursor over the source bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/source.h"
#include "import/tree.h"

struct Token {
  int kind;
  std::uint32_t pos, end;  // byte offsets: first byte, one past the last
  bool first_on_line = false;
  std::string text{};      // names as written, literals decoded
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

// The escape after a backslash, the cursor on the character after it: C's ("\\n", "\\\"",
// "\\\\" ...), "\\xHH" (a byte), "\\uHHHH", "\\UHHHHHHHH" and "\\u{H...}" (code points, as UTF-8),
// octal ones when octal is set, any other character for itself when others is set. Appends
// it to text; false for a malformed one, with the cursor past what was read.
bool read_escape(Cursor& cur, std::string& text, bool octal, bool others);

// A character class "[...]" at the cursor, read through its "]": a choice of literals and
// ranges, or for "[^...]" an unsupported leaf (with a Warning).
struct Class_style {
  bool hex_refs;  // "#x41" stands for a character (W3C)
  bool escapes;   // "\n", "\]", "\u0041" (ANTLR)
};
Node* read_class(Cursor& cur, Grammar& g, Diagnostics& diag, Class_style style);

// What every reader's parser shares: the tokens its lexer makes as the parser goes, a few ahead,
// the report of a syntax error (which the rule loop catches to recover), the nesting bound
// and the lists of items between separators.
class Token_parser {
 protected:
  Token_parser(const Source& src, Diagnostics& diag, Grammar& g) : src_(src), diag_(diag), g_(g), cur_(src.text()) {}

  // the token ahead tokens after the current one (no parser looks more than two ahead); the
  // end of the file past the end
  const Token& tok(std::size_t ahead = 0) const { return token_at(std::min(at_ + ahead, base_ + toks_.size() - 1)); }
  // a token of the current statement by its number
  const Token& token_at(std::size_t n) const { return toks_[n - base_]; }
  void next() {
    last_end_ = tok().end;
    if (at_ + 1 < base_ + toks_.size()) ++at_;  // the last token, the end of the file, stays
    fill();
  }
  // the current token's text, for the node that takes it over
  std::string take_text() { return std::move(toks_[at_ - base_].text); }
  [[noreturn]] void fail(const std::string& message) {
    diag_.error(tok().pos, message);
    throw Syntax_error{};
  }
  // what stands where something else was expected; kind 0 is the end of the file in every lexer
  std::string found() const {
    if (tok().kind == 0) return " at the end of the file";
    return ", found `" + excerpt(cur_.slice(tok().pos, tok().end), 20) + "'";
  }
  // item { separator item }, joined as kind when there are two or more
  template <class Item>
  Node* separated(Kind kind, int separator, Item item) {
    std::uint32_t pos = tok().pos;
    Node* first = item();
    if (tok().kind != separator) return first;  // most stand alone: no list to make
    std::vector<Node*> items{first};
    while (tok().kind == separator) {
      next();
      items.push_back(item());
    }
    return g_.join(kind, pos, std::move(items));
  }
  // Lexes the whole file with lex, then reads statement after statement to the end, going on
  // with recover after each syntax error. The tokens are given back at the end: the tree holds
  // what is needed, and the writer reuses the memory.
  template <class Statement, class Recover>
  void read_all(std::function<void()> lex, Statement statement, Recover recover) {
    lex_ = std::move(lex);
    fill();
    while (tok().kind != 0) {
      try {
        statement();
      } catch (const Syntax_error&) {
        recover();
      }
      // a statement's tokens are given back once it is read: a few stay for a look behind
      while (at_ - base_ > 8) {
        toks_.pop_front();
        ++base_;
      }
    }
  }
  void release_tokens() { std::deque<Token>().swap(toks_); }
  // a comment from the cursor to the end of its line, its opener skip bytes long
  void line_comment(std::size_t skip) {
    std::uint32_t start = cur_.pos();
    cur_.i += skip;
    std::size_t from = cur_.i;
    cur_.skip_line();
    g_.comments.push_back({start, std::string(cur_.slice(from, cur_.i))});
  }

  const Source& src_;
  Diagnostics& diag_;
  Grammar& g_;
  Cursor cur_;
  std::deque<Token> toks_;  // from token number base_ on; the lexer appends
  std::size_t base_ = 0, at_ = 0;
  std::uint32_t last_end_ = 0;  // one past the last token consumed
  int depth_ = 0;               // for Nesting_guard

 private:
  // lexed to three tokens past the current one, or to the end of the file
  void fill() {
    while (base_ + toks_.size() < at_ + 4 && (toks_.empty() || toks_.back().kind != 0)) lex_();
  }
  std::function<void()> lex_;
};
