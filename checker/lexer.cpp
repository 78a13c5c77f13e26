// The lexer reads one character ahead: it always stops with ch on the first character
// after the symbol, so every diagnostic it issues points just past what it is about.
#include "checker/lexer.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "checker/diagnostics.h"
#include "checker/ids.h"
#include "checker/name_index.h"
#include "checker/reader.h"

int sym = sym_eof;
String sym_text;
Src_pos sym_pos;
std::int32_t sym_end = 0;
Text_entry* sym_entry = nullptr;
bool keep_literal_texts = true;
bool keep_symbol_positions = true;
void (*sym_hook)() = nullptr;
void (*comment_hook)(Src_pos start, std::int32_t end) = nullptr;

namespace {
bool warned_guessed_style = false;
bool warned_def_symbol = false;
bool warned_dot_terminator = false;
bool angle_id_style = false;  // also the once-only flag of the "<SOME ID>" warning

std::string scratch;  // a text that is not a plain slice of the line is gathered here
String_object literal_view;  // sym_text of a plain literal when literal texts are not kept

// The byte classes, one table lookup each. The name classes are those of the matcher's
// patterns "[a-zA-Z_]", "[a-zA-Z0-9_]" and "[\\-a-zA-Z0-9_ ]"; a test holds the table to
// them, so that a start-up pays no 768 matches. Two more bits let a run of blanks or of
// plain literal characters be passed in one step.
enum : std::uint8_t { ident_start = 1, ident_char = 2, angle_char = 4, blank = 8, literal_plain = 16 };
constexpr std::array<std::uint8_t, 256> classify_bytes() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    bool digit = b >= '0' && b <= '9';
    auto& bits = t[static_cast<std::size_t>(b)];
    if (letter || b == '_') bits |= ident_start;
    if (letter || digit || b == '_') bits |= ident_char;
    if (letter || digit || b == '_' || b == '-' || b == ' ') bits |= angle_char;
    if (b == ' ' || b == '\t' || b == '\r') bits |= blank;  // "\n" is the line end, not in the line
    if (b >= ' ' && b != 127 && b != '"' && b != '\\') bits |= literal_plain;
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> char_class = classify_bytes();

// the first index from from on in the current line whose byte is not of class cls
std::int32_t scan_class(std::int32_t from, std::uint8_t cls) {
  const char* bytes = line_text.bytes();
  std::int32_t n = line_text.length();
  while (from < n && (char_class[static_cast<unsigned char>(bytes[from])] & cls)) ++from;
  return from;
}

// Texts already made, by their bytes: a name or literal written again costs no allocation.
String intern(std::string_view bytes) {
  sym_entry = texts.intern(bytes);
  return sym_entry->text();
}

// the same for a slice of the line's bytes p, which its padding follows
[[gnu::always_inline]] inline String intern_line(const char* p, std::int32_t from, std::int32_t to) {
  sym_entry = texts.intern_padded(p + from, static_cast<std::size_t>(to - from));
  return sym_entry->text();
}

bool in_class(std::uint8_t cls) { return ch_byte() >= 0 && (char_class[static_cast<std::size_t>(ch_byte())] & cls); }

// the text of the line from index from up to ch
std::string_view line_bytes(std::int32_t from) {
  return {line_text.bytes() + from, static_cast<std::size_t>(ch_index() - from)};
}

// word = letter_or_underscore { letter_digit_or_underscore }
void read_word() {
  std::int32_t from = ch_index();
  skip_plain_to(scan_class(from + 1, ident_char));
  if (angle_id_style) {
    if (!warned_guessed_style) {
      warned_guessed_style = true;
      warning("guessed usage of the syntax style <ID> for IDs and STRING for literal strings -- trying to continue anyway"_s);
    }
    scratch.assign(1, '"');
    scratch.append(line_bytes(from));
    scratch.push_back('"');
    sym_text = intern(scratch);
    sym = sym_string;
    return;
  }
  sym_text = intern(line_bytes(from));
  sym = sym_ident;
}

// angle_ident = "<" { letter | digit | "_" | "-" | " " } ">"
void read_angle_ident() {
  scratch.clear();
  read_ch();
  while (in_class(angle_char)) {
    char c = static_cast<char>(ch.byte(0));
    scratch.push_back(c == ' ' || c == '-' ? '_' : c);
    read_ch();
  }
  if (ch_byte() != '>') fatal("invalid char in <identifier>"_s);
  sym_text = intern(scratch);  // "<>" gives the empty name, not NIL
  if (!angle_id_style) {
    angle_id_style = true;
    warning("invalid identifier syntax `<SOME ID>' -- please use `SOME_ID' instead"_s);
  }
  read_ch();
  sym = sym_ident;
}

// ":=" or "::=", both taken for "="
void read_def_symbol() {
  read_ch();
  String form;
  if (ch_byte() == '=') {
    form = ":="_s;
  } else if (ch_byte() == ':') {
    read_ch();
    if (ch_byte() != '=') fatal("invalid character or symbol"_s);
    form = "::="_s;
  } else {
    fatal("invalid character or symbol"_s);
  }
  warn_def_symbol(form);
  read_ch();
  sym = sym_equal;
}

// ".." is the range separator; a single "." ends a rule and leaves the next character alone
void read_dot() {
  read_ch();
  if (ch_byte() == '.') {
    read_ch();
    sym = sym_range;
    return;
  }
  if (!warned_dot_terminator) {
    warned_dot_terminator = true;
    warning("invalid rule terminator `.' -- please use `;' instead"_s);
  }
  sym = sym_semicolon;
}

void read_control_char() {
  static const char hex_digits[] = "0123456789ABCDEF";
  unsigned char b = ch.byte(0);
  error("unexpected control char -- trying to continue anyway"_s);
  // the symbol's text names the byte, so a later print shows a valid literal
  const char text[] = {'"', '\\', 'x', hex_digits[b >> 4], hex_digits[b & 15], '"'};
  sym_text = make_string(text, sizeof text);
  sym_entry = nullptr;
  read_ch();
  sym = sym_string;
}

// the run of characters above the space, taken as one literal so that scanning goes on
void read_unexpected() {
  error(concat("unexpected character `"_s, ch, "' -- trying to continue anyway"_s));
  scratch.assign(1, '"');
  scratch.push_back(static_cast<char>(ch.byte(0)));
  read_ch();
  while (ch_byte() > ' ') {
    scratch.push_back(static_cast<char>(ch.byte(0)));
    read_ch();
  }
  scratch.push_back('"');
  sym_text = intern(scratch);
  sym = sym_string;
}

}  // namespace

namespace {
// The index of the first byte from j on that is not a name character: the line's zero
// padding stops the scan at its end, sixteen bytes at a time where the machine allows.
[[gnu::always_inline]] inline std::int32_t name_end(const char* p, std::int32_t j) {
#if defined(__SSE2__)
  // [a-zA-Z0-9_] by signed compares on shifted bytes; a byte from 128 up is none of them
  const __m128i case_bit = _mm_set1_epi8(0x20), to_a = _mm_set1_epi8(static_cast<char>(128 - 'a')),
                letters = _mm_set1_epi8(static_cast<char>(-128 + 26)),
                to_0 = _mm_set1_epi8(static_cast<char>(128 - '0')), digits = _mm_set1_epi8(static_cast<char>(-128 + 10)),
                underscore = _mm_set1_epi8('_');
  for (;; j += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(v, case_bit), to_a), letters);
    __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, to_0), digits);
    __m128i in = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(v, underscore));
    auto stop = ~static_cast<unsigned>(_mm_movemask_epi8(in)) & 0xFFFFu;
    if (stop) return j + __builtin_ctz(stop);
  }
#else
  while (char_class[static_cast<unsigned char>(p[j])] & ident_char) ++j;
  return j;
#endif
}

// The index of the first byte from j on that is not a space, the same way.
std::int32_t space_run_end(const char* p, std::int32_t j) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  for (;; j += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    auto stop = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space))) & 0xFFFFu;
    if (stop) return j + __builtin_ctz(stop);
  }
#else
  while (p[j] == ' ') ++j;
  return j;
#endif
}

bool is_hex_digit(unsigned char b) { return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'f'); }

// The end of a literal from its opening quote at from when it is plain: closed on its line,
// not empty, with valid escapes only, so that it needs no diagnostic; else -1, and the
// careful reader takes it.
[[gnu::always_inline]] inline std::int32_t plain_literal_end(const char* p, std::int32_t from, std::int32_t n) {
  std::int32_t j = from + 1;
  for (;;) {
    while (char_class[static_cast<unsigned char>(p[j])] & literal_plain) ++j;  // the padding stops it
    if (j >= n) return -1;
    if (p[j] == '"') return j - from > 1 ? j + 1 : -1;
    if (p[j] != '\\' || j + 1 >= n) return -1;
    switch (p[j + 1]) {
    case '"': case '\\': case 'a': case 'b': case 'n': case 'r': case 't':
      j += 2;
      break;
    case 'x':
      if (j + 3 >= n || !is_hex_digit(static_cast<unsigned char>(p[j + 2])) ||
          !is_hex_digit(static_cast<unsigned char>(p[j + 3])))
        return -1;
      j += 4;
      break;
    default: return -1;
    }
  }
}

// What a byte between symbols asks for: a blank, the line end (the padding's line feed), a
// comment, or, from act_careful up, the start of a symbol; most symbols are read straight
// from the line.
enum : std::uint8_t { act_blank = 0, act_line_end, act_comment, act_careful, act_name, act_literal, act_dot, act_single };
constexpr std::array<std::uint8_t, 256> first_actions() {
  std::array<std::uint8_t, 256> t{};
  t.fill(act_careful);
  t[' '] = t['\t'] = t['\r'] = act_blank;
  t['\n'] = act_line_end;
  t['#'] = act_comment;
  for (int b = 0; b < 256; ++b)
    if (char_class[static_cast<std::size_t>(b)] & ident_start) t[static_cast<std::size_t>(b)] = act_name;
  t['"'] = act_literal;
  t['.'] = act_dot;
  const std::pair<char, int> singles[] = {{'=', sym_equal},    {'|', sym_bar},      {'{', sym_lbrace},
                                          {'}', sym_rbrace},   {'[', sym_lbracket}, {']', sym_rbracket},
                                          {'(', sym_lparen},   {')', sym_rparen},   {';', sym_semicolon}};
  for (auto [c, symbol] : singles) t[static_cast<unsigned char>(c)] = static_cast<std::uint8_t>(act_single + symbol);
  return t;
}
constexpr std::array<std::uint8_t, 256> first_action = first_actions();

// The columns a blank takes; 0 for every other byte, the line's padding included.
constexpr std::array<std::uint8_t, 256> blank_widths() {
  std::array<std::uint8_t, 256> t{};
  t[' '] = 1;
  t['\r'] = 1;
  t['\t'] = 8;
  return t;
}
constexpr std::array<std::uint8_t, 256> blank_width = blank_widths();
static_assert(blank_widths()['\t'] == 8, "a tab is tab_size columns");

// A symbol that needs care: the foreign habits, which warn, and everything that may end in a
// diagnostic, read a character at a time from ch on its first character.
void read_careful(unsigned char c) {
  if (char_class[c] & ident_start) return read_word();  // in the <SOME ID> style
  switch (c) {
  case '<': return read_angle_ident();
  case ':': return read_def_symbol();
  case '"':
    sym_text = read_lit_string();
    sym = sym_string;
    return;
  case '.': return read_dot();
  default:
    if (c <= ' ') return read_control_char();
    return read_unexpected();
  }
}

// A name or plain literal from index from up to end of the line p, entered in the text
// table. Out of line, as the step's last call: the lookup needs more registers than the
// rest of the step, which then saves none.
template <bool Keep>
[[gnu::noinline]] void take_text(const char* p, std::int32_t from, std::int32_t end) {
  if constexpr (Keep) col += end - from;
  reader_detail::land(p, end);
  sym_text = intern_line(p, from, end);
}

void read_symbol_past_lines();

// The careful reads move col with ch, so a plain step hands them a col that is exact.
[[gnu::noinline]] void read_careful_keeping_col(unsigned char c) {
  keep_col();
  read_careful(c);
  let_col_lag();
}
template <bool Keep>
[[gnu::always_inline]] inline void read_careful_step(unsigned char c) {
  if constexpr (Keep) read_careful(c);
  else read_careful_keeping_col(c);
}

// The symbols that need no diagnostic are read straight from the line, with the position
// in locals: names, plain literals, "..", and the one-character symbols. Each path sets the
// reader's state before its only call (the text's lookup), so that nothing needs keeping
// across a call. With Keep false, for a run that keeps no symbol positions, the step tests
// nothing for them and leaves col behind (see col_lags). With Lines false, the step hands a
// line end or comment on to the instance that passes lines: its only calls are then its
// last, and it saves no registers.
template <bool Keep, bool Lines>
[[gnu::always_inline]] inline void read_symbol() {
  using namespace reader_detail;
  const char* p;
  std::int32_t i;
  unsigned char c;
  std::uint8_t action;
  for (;;) {  // blanks and comments; a comment runs to the end of its line
    p = line_start;  // past the last line, a byte that needs care
    i = line_pos - 1;
    c = static_cast<unsigned char>(p[i]);
    action = first_action[c];
    if (action == act_blank) {
      if (c == ' ' && first_action[static_cast<unsigned char>(p[i + 1])] >= act_careful) [[likely]] {  // one blank
        if constexpr (Keep) ++col;
        c = static_cast<unsigned char>(p[++i]);
        action = first_action[c];
        break;
      }
      // a tab stops short of overflow: the column saturates
      std::int64_t column = Keep ? col : i + 1 + col_offset;
      do {
        if (c == ' ') {
          std::int32_t j = space_run_end(p, i + 1);
          column += j - i;
          i = j;
        } else {
          column += blank_width[c];
          ++i;
        }
        c = static_cast<unsigned char>(p[i]);
      } while (blank_width[c]);
      if (column > INT_MAX) column = INT_MAX;
      if constexpr (Keep) col = static_cast<int>(column);
      else col_offset = column - (i + 1);
      action = first_action[c];
    }
    if (action >= act_careful) [[likely]] break;
    if constexpr (!Lines) {
      land(i);
      return read_symbol_past_lines();
    }
    if constexpr (Keep)  // a run with a comment hook keeps positions
      if (action == act_comment && comment_hook) [[unlikely]] {
        land(i);
        comment_hook({line_no, col, i}, line_length);
      }
    // the line end, as read_ch passes it, or a comment's, whose column goes unseen: the line
    // end sets it to 1; nothing is kept across the calls
    line_no += line_no < INT_MAX;
    if constexpr (Keep) col = 1;
    else col_offset = 0;
    line_pos = line_length + 1;
    next_line();
  }
  if constexpr (Keep) sym_pos = {line_no, col, i};
  if (action == act_name) [[likely]] {
    if (angle_id_style) [[unlikely]]
      return land(i), read_careful_step<Keep>(c);  // read_careful takes a word in that style
    sym = sym_ident;
    return take_text<Keep>(p, i, name_end(p, i + 1));
  } else if (action >= act_single) {
    if constexpr (Keep) ++col;
    land(p, i + 1);
    sym = action - act_single;
    return;
  } else if (action == act_literal) {
    std::int32_t end = plain_literal_end(p, i, line_length);
    if (end < 0) return land(i), read_careful_step<Keep>(c);
    sym = sym_string;
    if (keep_literal_texts) return take_text<Keep>(p, i, end);
    if constexpr (!Keep) return land(p, end);  // a plain check: nothing reads the text
    col += end - i;  // seen once, then dropped: a view of the line will do
    land(p, end);
    literal_view = {0, end - i, p + i};
    sym_text = String(&literal_view);
    sym_entry = nullptr;
    return;
  } else if (action == act_dot && p[i + 1] == '.') {  // the padding stands after a line's last byte
    if constexpr (Keep) col += 2;
    land(p, i + 2);
    sym = sym_range;
    return;
  }
  if (ch_code < 0) [[unlikely]] {
    sym = sym_eof;
    return;
  }
  return land(i), read_careful_step<Keep>(c);
}
}  // namespace

namespace {
[[gnu::noinline]] void read_sym_keeping_positions() {
  read_symbol<true, true>();
  sym_end = ch_index();
  if (sym_hook) sym_hook();
}

[[gnu::noinline]] void read_symbol_past_lines() { read_symbol<false, true>(); }
}  // namespace

void read_plain_sym() { read_symbol<false, false>(); }

void read_sym() {
  if (keep_symbol_positions) [[unlikely]]
    return read_sym_keeping_positions();
  read_plain_sym();
}

// string = '"' { char | escape } '"' ; escapes are checked, never decoded, so the text is
// the slice of the line from the opening quote
String read_lit_string() {
  std::int32_t from = ch_index();
  read_ch();
  for (;;) {
    int c = ch_byte();
    if (c == -1) fatal("unclosed literal string"_s);
    if (c == '"') {
      std::int32_t size = ch_index() - from;
      read_ch();
      if (size == 1) fatal("invalid empty string"_s);
      return intern({line_text.bytes() + from, static_cast<std::size_t>(size + 1)});
    }
    if (c == '\\') {
      read_ch();
      switch (ch_byte()) {
      case '"': case '\\': case 'a': case 'b': case 'n': case 'r': case 't':
        read_ch();
        break;
      case 'x':
        for (int digit = 0; digit < 2; ++digit) {  // exactly two hexadecimal digits
          read_ch();
          hex(ch);
        }
        read_ch();
        break;
      default:
        fatal(concat("invalid escape sequence \"\\"_s, ch, "\""_s));
      }
      continue;
    }
    if (c < ' ' || c == 127) {
      error(concat("invalid control character code "_s, int_to_string(c),
                   " in literal string -- possible unclosed string"_s));
      scratch.assign(line_bytes(from));
      read_ch();
      scratch.push_back('"');
      return intern(scratch);
    }
    skip_plain_to(scan_class(ch_index(), literal_plain));  // bytes 128..255 included
  }
}

bool is_name_start(unsigned char b) { return char_class[b] & ident_start; }
bool is_name_char(unsigned char b) { return char_class[b] & ident_char; }
bool is_angle_char(unsigned char b) { return char_class[b] & angle_char; }

int hex(String c) {
  int b = c.is_nil() ? -1 : c.byte(0);
  if (b >= '0' && b <= '9') return string_to_int(c);
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  fatal(concat("invalid hexadecimal digit `"_s, c, "'"_s));
}

void warn_def_symbol(String form) {
  if (warned_def_symbol) return;
  warned_def_symbol = true;
  warning(concat("invalid `"_s, form, "' symbol -- please use `=' instead"_s));
}
