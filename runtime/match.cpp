// The pattern matcher. Nothing is compiled: the pattern is scanned token by token while the
// subject is matched, and scanned again for every start position and every group repetition.
// Atoms are greedy and never give bytes back, and `|` chooses between single atoms only.
// A malformed pattern is noticed only where matching reaches it, and ends the process.
#include "runtime/match.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

enum Token : std::uint8_t {
  re_caret,     // ^
  re_dollar,    // $
  re_bar,       // |
  re_lparen,    // (
  re_rparen,    // )
  re_lbracket,  // [
  re_rbracket,  // ]
  re_lbrace,    // {
  re_rbrace,    // }
  re_question,  // ?
  re_star,      // *
  re_plus,      // +
  re_minus,     // -
  re_dot,       // .
  re_char,      // any other byte, or a backslash and the byte it escapes
  re_end,       // past the last byte
};
static_assert(re_dot == 13 && re_char == 14 && re_end == 15);

constexpr std::int32_t max_repeat = 9999;  // also the max of `*` and `+`

// Backslashes are handled before the table is consulted; every byte not listed is a literal.
constexpr std::array<Token, 256> token_table = [] {
  std::array<Token, 256> t{};
  t.fill(re_char);
  t['^'] = re_caret;
  t['$'] = re_dollar;
  t['|'] = re_bar;
  t['('] = re_lparen;
  t[')'] = re_rparen;
  t['['] = re_lbracket;
  t[']'] = re_rbracket;
  t['{'] = re_lbrace;
  t['}'] = re_rbrace;
  t['?'] = re_question;
  t['*'] = re_star;
  t['+'] = re_plus;
  t['-'] = re_minus;
  t['.'] = re_dot;
  return t;
}();

// Where the scanner stands; a group keeps one to resume after its quantifier.
struct Scan_point {
  std::int32_t cursor = 0;  // next unread pattern byte; one past the end once re_end was read
  Token token = re_end;
  unsigned char ch = 0;     // the byte the token stands for; 0 for re_end
};

// Shared by every call and reset by each one, so match is not reentrant.
struct Matcher_state {
  String pattern;
  String subject;
  Scan_point at;
};
Matcher_state re;

struct Quantifier {
  std::int32_t min, max;
};

// A failed atom's count still matters: the alternative after it starts where it stopped.
struct Outcome {
  bool ok;
  std::int32_t count;
};

[[noreturn]] void pattern_fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

void pattern_fault(const char* format, ...) {
  flush_stdout();  // the report must follow everything written before it
  write_stderr("\n**** QX RUNTIME ERROR:\n     Regular expression '"_s);
  write_stderr(re.pattern);
  std::fprintf(stderr, "',\n     at char no. %d: ", re.at.cursor);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::exit(1);
}

// The end of the pattern has character 0, which a report would not show.
int shown_char() { return re.at.token == re_end ? ' ' : re.at.ch; }

void next_token() {
  Scan_point& at = re.at;
  if (at.cursor >= re.pattern.length()) {
    at.token = re_end;
    at.ch = 0;
    ++at.cursor;
    return;
  }
  unsigned char b = re.pattern.byte(at.cursor++);
  if (b == '\\') {
    if (at.cursor >= re.pattern.length()) pattern_fault("expected char after `'");
    at.token = re_char;
    at.ch = re.pattern.byte(at.cursor++);
    return;
  }
  at.token = token_table[b];
  at.ch = b;
}

void restart(std::int32_t cursor) {
  re.at.cursor = cursor;
  next_token();
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Inside braces bytes count by their character, so an escaped digit, comma or brace
// reads like a plain one.
std::int32_t read_count() {
  std::int32_t n = 0;
  while (is_digit(re.at.ch)) {
    n = n * 10 + (re.at.ch - '0');
    if (n > max_repeat) pattern_fault("expected number <= 9999");
    next_token();
  }
  return n;
}

// quantifier = "?" | "*" | "+" | "{" [count] [","  [count]] "}" ; absent means (1, 1)
Quantifier read_quantifier() {
  switch (re.at.token) {
  case re_question: next_token(); return {0, 1};
  case re_star: next_token(); return {0, max_repeat};
  case re_plus: next_token(); return {1, max_repeat};
  case re_lbrace: break;
  default: return {1, 1};
  }
  next_token();
  Quantifier q{};
  q.min = read_count();
  if (re.at.ch == ',') {
    next_token();
    q.max = is_digit(re.at.ch) ? read_count() : max_repeat;
  } else {
    q.max = q.min;
  }
  if (re.at.ch != '}') pattern_fault("expected `}'");
  next_token();
  if (q.min > q.max) pattern_fault("unordered range {%d,%d}", q.min, q.max);
  return q;
}

// Takes as many bytes as max allows and gives none back for a later atom.
template <class Accepts>
Outcome take_bytes(std::int32_t s, Quantifier q, Accepts accepts) {
  std::int32_t taken = 0;
  while (s + taken < re.subject.length() && taken < q.max && accepts(re.subject.byte(s + taken))) ++taken;
  return {taken >= q.min, taken};
}

// set = "[" ["^"] element {element} "]" ; element = char ["-" char]
Outcome match_set(std::int32_t s) {
  std::array<bool, 256> flagged{};  // built afresh for every evaluation
  next_token();
  bool wanted = true;  // whether the flagged or the unflagged bytes match
  if (re.at.token == re_caret) {
    wanted = false;
    next_token();
  }
  do {
    if (re.at.token != re_char) pattern_fault("expected literal char in set");
    unsigned char low = re.at.ch, high = re.at.ch;
    next_token();
    if (re.at.token == re_minus) {
      next_token();
      if (re.at.token != re_char) pattern_fault("expected upper limit in range");
      high = re.at.ch;
      if (low > high) pattern_fault("reversed range [%c-%c]", low, high);
      next_token();
    }
    for (unsigned b = low; b <= high; ++b) flagged[b] = true;
  } while (re.at.token != re_rbracket);
  next_token();
  Quantifier q = read_quantifier();
  Outcome taken = take_bytes(s, q, [&](unsigned char b) { return flagged[b] == wanted; });
  return {taken.ok, taken.ok ? taken.count : 0};  // a failed set consumes nothing
}

// Only unescaped parentheses count; the content is not examined.
void skip_group() {
  int depth = 0;
  do {
    if (re.at.token == re_end) pattern_fault("missing teminating subexpression");
    if (re.at.token == re_lparen)
      ++depth;
    else if (re.at.token == re_rparen)
      --depth;
    next_token();
  } while (depth != 0);
}

Outcome match_sequence(std::int32_t s, bool inner);

// group = "(" sequence ")" quantifier ; the content is scanned again for every repetition
Outcome match_group(std::int32_t s) {
  const std::int32_t group_start = re.at.cursor;  // just after the "("
  skip_group();
  const Quantifier q = read_quantifier();
  const Scan_point after_group = re.at;
  std::int32_t repetitions = 0, count = 0;
  while (repetitions < q.max) {
    restart(group_start);
    Outcome repetition = match_sequence(s + count, true);
    if (!repetition.ok) break;  // its bytes do not count
    ++repetitions;
    count += repetition.count;
  }
  re.at = after_group;
  return {repetitions >= q.min, count};
}

// atom = (char | "." | set | group) quantifier | "$"
Outcome match_atom(std::int32_t s) {
  switch (re.at.token) {
  case re_char: {
    const unsigned char c = re.at.ch;
    next_token();
    const Quantifier q = read_quantifier();
    return take_bytes(s, q, [c](unsigned char b) { return b == c; });
  }
  case re_dot: {
    next_token();
    const Quantifier q = read_quantifier();
    return take_bytes(s, q, [](unsigned char) { return true; });  // line feeds included
  }
  case re_lbracket: return match_set(s);
  case re_lparen: return match_group(s);
  case re_dollar:
    next_token();
    if (re.at.token != re_end) pattern_fault("`$' allowed at the end of the RE only");
    return {s == re.subject.length(), 0};
  default: pattern_fault("unexpected char %c", shown_char());
  }
}

// Passes over the atom after a `|` that followed a successful atom, without matching it.
void skip_alternative() {
  switch (re.at.token) {
  case re_char:
  case re_dot:
    next_token();
    read_quantifier();
    return;
  case re_lbracket:
    do {
      next_token();
      if (re.at.token == re_end) pattern_fault("missing set ending `]'");
    } while (re.at.token != re_rbracket);
    next_token();
    read_quantifier();
    return;
  case re_lparen:
    skip_group();
    read_quantifier();
    return;
  case re_dollar:
    if (re.at.cursor != re.pattern.length()) pattern_fault("`$' allowed at the end of the RE only");
    next_token();
    return;
  default: pattern_fault("illegal char %c at branch start", shown_char());
  }
}

// sequence = {atom {"|" atom}} ; up to the end, or inside a group up to its ")"
Outcome match_sequence(std::int32_t s, bool inner) {
  const std::int32_t start = s;
  for (;;) {
    if (re.at.token == re_end || (inner && re.at.token == re_rparen)) return {true, s - start};
    const Outcome atom = match_atom(s);
    s += atom.count;  // also after a failure: the alternative goes on from where the atom stopped
    if (atom.ok) {
      while (re.at.token == re_bar) {
        next_token();
        skip_alternative();
      }
    } else if (re.at.token == re_bar) {
      next_token();  // a `|` that ends the sequence leaves re_end or ")": success
    } else {
      return {false, s - start};
    }
  }
}

}  // namespace

bool match(String subject, String pattern) {
  if (subject.is_nil() || pattern.is_nil()) return false;
  re.pattern = pattern;
  re.subject = subject;
  restart(0);
  if (re.at.token == re_caret) {
    next_token();
    return match_sequence(0, false).ok;
  }
  // An empty subject offers no start position, so only an anchored pattern can match it.
  for (std::int32_t s = 0; s < subject.length(); ++s) {
    if (match_sequence(s, false).ok) return true;
    restart(0);
  }
  return false;
}
