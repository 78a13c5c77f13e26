// The source reader: the grammar file one character at a time, with line and column.
// Only reader.cpp and the inline step below write these; the lexer reads ch, the
// diagnostics the position and line.
#pragma once

#include <climits>
#include <cstdint>

#include "checker/options.h"  // tab_size
#include "runtime/strings.h"

namespace reader_detail {
extern int ch_code;  // the byte of ch, -1 for NIL
}  // namespace reader_detail

// The current character as a one-character string: "\n" at each line end, NIL at end of
// file. Only its byte is kept; the string is the shared one-byte value, made on request, so
// that moving on costs no string.
struct Current_char {
  operator String() const {
    return reader_detail::ch_code < 0 ? NIL : one_byte_string(static_cast<unsigned char>(reader_detail::ch_code));
  }
  unsigned char byte(std::int32_t) const { return static_cast<unsigned char>(reader_detail::ch_code); }
};
inline constexpr Current_char ch{};

extern int line_no, col;  // position of ch, both from 1
extern String line_text;  // current line without its line end; NIL after the last line

// Opens the grammar file, reads its first line and makes its first character current.
void open_source(String name);
void print_source_line();

namespace reader_detail {
extern std::int32_t line_pos;  // next index to deliver; length + 1 once the line end is out
extern std::int32_t line_length;  // of line_text, 0 for NIL
// line_text's bytes; past the last line (and in an empty file), zeros on either side, a
// byte that needs care, so that the lexer tests for the end of the file only there
extern const char* line_start;
void next_line_or_end();       // the step past a line end, the end of the file included
void next_line();              // the same when ch is the line end of a line
}  // namespace reader_detail

// ch as an unsigned byte value, -1 at end of file
inline int ch_byte() { return reader_detail::ch_code; }

// Moves to the next character. Inline: it runs once per byte of the grammar.
inline void read_ch() {
  using reader_detail::ch_code;
  using reader_detail::line_pos;
  switch (ch_code) {
  case -1: break;
  case '\t': col = col <= INT_MAX - tab_size ? col + tab_size : INT_MAX; break;  // no tab stops
  case '\n': line_no += line_no < INT_MAX; col = 1; break;  // both stop short of overflow
  default: ++col; break;
  }
  if (line_pos < reader_detail::line_length) [[likely]] {
    ch_code = line_text.byte(line_pos++);
    return;
  }
  reader_detail::next_line_or_end();
}

// The index of ch in line_text (its length when ch is the line end): symbols never span
// lines, so the lexer takes a symbol's text as one slice of the line.
inline std::int32_t ch_index() { return reader_detail::line_pos - 1; }

// Moves ch forward within the current line to index to (the line end when to is the
// line's length): what read_ch would do that many times, without the per-byte steps.
void skip_to(std::int32_t to);

namespace reader_detail {
// Makes the byte at index to of the current line ch (the line end when to is the line's
// length); col is the caller's to keep.
inline void land(std::int32_t to) {
  line_pos = to + 1;
  ch_code = static_cast<unsigned char>(line_start[to]);  // the line's padding begins with a line feed
}
// the same for the caller that holds line_start as p
inline void land(const char* p, std::int32_t to) {
  line_pos = to + 1;
  ch_code = static_cast<unsigned char>(p[to]);
}
// In a run that keeps no symbol positions, the lexer's plain step leaves col behind: while
// col_lags, the column of ch is ch_index() + 1 + col_offset, since every byte of a plain
// symbol takes one column and only blanks move col_offset.
extern bool col_lags;
extern std::int64_t col_offset;
}  // namespace reader_detail

// Makes col the column of ch, for whatever reads it next.
inline void settle_col() {
  if (reader_detail::col_lags) [[unlikely]] {
    std::int64_t c = ch_index() + 1 + reader_detail::col_offset;  // a tab stops short of overflow
    col = c < INT_MAX ? static_cast<int>(c) : INT_MAX;
  }
}
// col moves with ch from here on, as read_ch moves it...
inline void keep_col() {
  settle_col();
  reader_detail::col_lags = false;
}
// ...and from here on the plain step leaves it behind again.
inline void let_col_lag() {
  reader_detail::col_offset = static_cast<std::int64_t>(col) - (ch_index() + 1);
  reader_detail::col_lags = true;
}

// The same when the caller knows that no tab stands before to: every byte is one column.
// Inline: the lexer passes every word and literal this way.
inline void skip_plain_to(std::int32_t to) {
  col += to - ch_index();  // a line is shorter than INT_MAX
  reader_detail::land(to);
}
