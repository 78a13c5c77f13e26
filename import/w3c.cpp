// The reader of the XML recommendation's EBNF (and the SPARQL and REx habits around it):
// "[n] name ::= expression" with no terminator, so a rule ends where the next begins;
// postfix "?", "*", "+"; "A - B"; "#xN"; character classes.
#include "import/lexing.h"
#include "import/readers.h"

namespace {

// A rule number such as "[12]" is one s_number token, "<<" and ">>" are both s_prefer, "." and "$"
// are both s_any, and s_other is a character that no rule can use.
enum Sym { s_eof, s_name, s_string, s_char, s_class, s_number, s_define, s_bar, s_lparen, s_rparen,
           s_question, s_star, s_plus, s_minus, s_prefer, s_any, s_other };

// lex_one turns the text into tokens. The methods from rule down to primary then read them by
// recursive descent and build their nodes in the grammar.
class W3c_reader : Token_parser {
 public:
  W3c_reader(const Source& src, Diagnostics& diag, Grammar& g) : Token_parser(src, diag, g) {}
  void run();

 private:
  void lex_one();
  bool skip_blanks_and_comments();
  bool rule_number_ahead() const;
  // With no terminator, only lookahead tells a reference from the name of the next rule: in "a ::=
  // b c ::= d" the sequence stops at "c", because "::=" follows it. Up to two further tokens are
  // needed, for "[2] c ::=" and "c? ::=".
  bool rule_starts() const {
    return (tok().kind == s_name && (tok(1).kind == s_define || tok(1).kind == s_prefer)) ||
           (tok().kind == s_name && tok(1).kind == s_question && tok(2).kind == s_define) ||
           (tok().kind == s_number && tok(1).kind == s_name && tok(2).kind == s_define);
  }
  void recover();
  void rule();
  Node* expression();
  Node* sequence();
  Node* factor();
  Node* primary();

};

// true when something was skipped
bool W3c_reader::skip_blanks_and_comments() {
  // One call takes the blanks and at most one comment, directive or note, so the caller repeats it
  // until nothing moves.
  std::size_t from = cur_.i;
  while (!cur_.eof() && is_blank(cur_.ch())) ++cur_.i;
  std::uint32_t start = cur_.pos();
  if (cur_.at("/*")) {
    cur_.i += 2;
    std::size_t inner = cur_.i;
    while (!cur_.eof() && !cur_.at("*/")) ++cur_.i;
    if (cur_.eof()) diag_.error(start, "comment `/*' not closed by `*/'");
    g_.comments.push_back({start, std::string(cur_.slice(inner, cur_.i))});
    if (!cur_.eof()) cur_.i += 2;
  } else if (cur_.at("//") || (cur_.ch() == '#' && cur_.ch(1) != 'x' && cur_.line_start())) {
    // "//" is REx's line comment; "#" lines are a habit the notation gives no other meaning
    line_comment(cur_.ch() == '#' ? 1 : 2);
  } else if (cur_.ch() == '@' && is_letter(cur_.ch(1)) && cur_.line_start()) {
    // a directive line of some W3C-style tools ("@terminals", "@pass")
    std::size_t inner = cur_.i;
    cur_.skip_line();
    std::string text(cur_.slice(inner, cur_.i));
    diag_.warning(start, "directive `" + excerpt(text) + "' carried over as a comment");
    g_.comments.push_back({start, text});
  } else if (cur_.at("<?")) {
    std::size_t inner = cur_.i + 2;
    while (!cur_.eof() && !cur_.at("?>")) ++cur_.i;
    std::string text(cur_.slice(inner, cur_.i));
    if (!cur_.eof()) cur_.i += 2;
    diag_.warning(start, "processing instruction `<?" + excerpt(text) + "?>' carried over as a comment");
    g_.comments.push_back({start, "<?" + text + "?>"});
  } else if (cur_.ch() == '[') {
    // a constraint note after a rule: "[ wfc: Name ]", "[ vc: Name ]"
    std::size_t k = cur_.i + 1;
    while (k < cur_.text().size() && cur_.text()[k] == ' ') ++k;
    // Four bytes are enough for the longer prefix, "wfc:"; near the end of the text the slice is
    // just shorter.
    std::string_view rest = cur_.slice(k, std::min(k + 4, cur_.text().size()));
    auto lower = [](std::string_view v) {
      std::string t(v);
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return t;
    };
    std::string r = lower(rest);
    // The rfind calls with position 0 test for a prefix. Any other "[" is left in place, for
    // lex_one to read as a rule number or a class.
    if (r.rfind("wfc:", 0) == 0 || r.rfind("vc:", 0) == 0) {
      while (!cur_.eof() && cur_.ch() != ']' && cur_.ch() != '\n') ++cur_.i;
      // The scan also stops at a line end, so a note without its "]" takes no more than its own
      // line.
      if (cur_.ch() == ']') ++cur_.i;
      g_.comments.push_back({start, std::string(cur_.slice(start, cur_.i))});
    }
  }
  return cur_.i != from;
}

// "[12]" or "[12a]" before a rule name
bool W3c_reader::rule_number_ahead() const {
  // Looks ahead without moving the cursor. "[12a]" passes, while "[0-9]" fails at the "-" and
  // "[a-z]" at its first character, so both stay classes.
  std::size_t k = cur_.i + 1;
  const std::string& s = cur_.text();
  while (k < s.size() && s[k] == ' ') ++k;
  if (k >= s.size() || !is_digit(static_cast<unsigned char>(s[k]))) return false;
  while (k < s.size() && (is_digit(static_cast<unsigned char>(s[k])) || is_letter(static_cast<unsigned char>(s[k])))) ++k;
  while (k < s.size() && s[k] == ' ') ++k;
  return k < s.size() && s[k] == ']';
}

// Appends exactly one token to the list, s_eof at the end of the text.
void W3c_reader::lex_one() {
  while (skip_blanks_and_comments()) {
  }
  Token t{s_eof, cur_.pos(), cur_.pos(), {}};
  unsigned char c = cur_.ch();
  if (cur_.eof()) {
    toks_.push_back(t);
    return;
  }
  if (is_letter(c) || c == '_') {
    // "-" and "." belong to a name only when a name character follows: "a-b" is one name, but "a -
    // b" is three tokens, the middle one s_minus.
    while (is_letter(cur_.ch()) || is_digit(cur_.ch()) || cur_.ch() == '_' ||
           ((cur_.ch() == '-' || cur_.ch() == '.') && (is_letter(cur_.ch(1)) || is_digit(cur_.ch(1)) || cur_.ch(1) == '_')))
      ++cur_.i;
    t.kind = s_name;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  } else if (c == '"' || c == '\'') {
    ++cur_.i;
    std::size_t from = cur_.i;
    while (!cur_.eof() && cur_.ch() != c && cur_.ch() != '\n') ++cur_.i;
    // The text excludes the quotes, and a backslash in it is an ordinary byte.
    t.kind = s_string;
    t.text = std::string(cur_.slice(from, cur_.i));
    if (cur_.ch() == c) ++cur_.i;
    else diag_.error(t.pos, "literal not closed before the end of the line");
  } else if (c == '#' && cur_.ch(1) == 'x' && hex_value(cur_.ch(2)) >= 0) {
    cur_.i += 2;
    std::uint32_t v = 0;
    while (hex_value(cur_.ch()) >= 0) {
      // The cap keeps v from overflowing however many digits follow: 0x110000 * 16 + 15 still fits
      // in 32 bits, and the capped value remains recognizable as too large.
      v = std::min<std::uint32_t>(v * 16 + static_cast<std::uint32_t>(hex_value(cur_.ch())), 0x110000);
      ++cur_.i;
    }
    if (v > 0x10FFFF) {
      diag_.error(t.pos, "character code beyond the last code point");
      // After the error the token still needs a code that utf8 can encode.
      v = 0x10FFFF;
    }
    t.kind = s_char;
    t.text = utf8(v);
  } else if (c == '[' && rule_number_ahead()) {
    while (cur_.ch() != ']') ++cur_.i;
    // The loop above needs no test for the end of the text, since rule_number_ahead has already
    // seen the "]".
    ++cur_.i;
    t.kind = s_number;
  } else if (c == '[') {
    t.kind = s_class;
    // The class is read whole here and its node travels in the token, for primary to hand on.
    t.node = read_class(cur_, g_, diag_, {true, false});
  } else if (cur_.at("::=")) {
    t.kind = s_define;
    cur_.i += 3;
  } else if (cur_.at("<<") || cur_.at(">>")) {
    t.kind = s_prefer;
    cur_.i += 2;
  } else {
    switch (c) {
    case '|': t.kind = s_bar; break;
    case '(': t.kind = s_lparen; break;
    case ')': t.kind = s_rparen; break;
    case '?': t.kind = s_question; break;
    case '*': t.kind = s_star; break;
    case '+': t.kind = s_plus; break;
    case '-': t.kind = s_minus; break;
    case '.': case '$': t.kind = s_any; break;
    default: t.kind = s_other; break;
    }
    // An unknown character is consumed as a code point, not as a byte, so that one UTF-8 character
    // gives one token.
    if (t.kind == s_other) read_code_point(cur_);
    else ++cur_.i;
  }
  t.end = cur_.pos();
  toks_.push_back(t);
}

// The first step is unconditional: if the failure was at a token that looks like a rule start, the
// loop alone would not move past it.
void W3c_reader::recover() {
  next();
  while (tok().kind != s_eof && !rule_starts()) next();
}

// primary = name | string | "#xN" | class | "(" expression ")"
Node* W3c_reader::primary() {
  const Token& t = tok();
  Node* n;
  switch (t.kind) {
  case s_name: n = g_.make(Kind::ref, t.pos, take_text()); break;
  case s_string: n = g_.make(Kind::literal, t.pos, take_text()); break;
  case s_char: n = g_.make(Kind::literal, t.pos, take_text()); break;
  case s_class: n = t.node; break;
  case s_any:
    // REx: "." is any character, "$" the end of the input
    diag_.warning(t.pos, std::string("`") + cur_.text()[t.pos] + "' (" + (cur_.text()[t.pos] == '.' ? "any character" : "end of input") +
                             ") has no native form; written as a literal");
    // The writer later prints this as the literal "? any character ?" or "? end of input ?".
    n = g_.make(Kind::unsupported, t.pos, cur_.text()[t.pos] == '.' ? "any character" : "end of input");
    break;
  case s_lparen: {
    // Parentheses are the only way back into expression, so this is where the depth of the
    // recursion is counted.
    Nesting_guard guard(depth_, diag_, t.pos);
    next();
    if (tok().kind == s_rparen) {
      n = g_.make(Kind::sequence, t.pos);  // "()" is the empty sequence
    } else {
      n = expression();
      if (tok().kind != s_rparen) fail("expected `)'" + found());
    }
    break;
  }
  default: fail("expected a name, a literal, a character class or `('" + found());
  }
  // Each case leaves its last token current, the ")" of a group included, and this one step
  // consumes it.
  next();
  return n;
}

// factor = primary [ "?" | "*" | "+" ] [ "-" primary [ "?" | "*" | "+" ] ]
Node* W3c_reader::factor() {
  std::uint32_t start = tok().pos;
  Node* p = primary();
  // "x?*+..." is one repetition: its bounds are the products of theirs, however many
  int lo = 1, hi = 1;
  std::uint32_t at = tok().pos;
  for (int k = tok().kind; k == s_question || k == s_star || k == s_plus; k = tok().kind) {
    if (k != s_plus) lo = 0;
    if (k != s_question) hi = -1;
    next();
  }
  if (hi == 1 && lo == 0) p = g_.wrap(Kind::option, at, p);
  else if (hi < 0) p = g_.wrap(Kind::repeat, at, p, lo);
  if (tok().kind == s_minus) {
    // "A - B - C": each right side a primary with its postfix, read in a loop, not by recursion
    while (tok().kind == s_minus) {
      next();
      // Called only to check and consume the right side; its node is not linked into the tree.
      primary();
      while (tok().kind == s_question || tok().kind == s_star || tok().kind == s_plus) next();
    }
    // The source text from the start of the left side, its postfix included, stands for the whole
    // difference.
    std::string text(cur_.slice(start, last_end_));
    diag_.warning(start, "difference `" + excerpt(text) + "' has no native form; written as a literal");
    return g_.make(Kind::unsupported, start, text);
  }
  return p;
}

// Must agree with the cases of primary: a kind missing here would end a sequence early, and one
// that primary lacks would make it fail.
bool starts_factor(int k) {
  return k == s_name || k == s_string || k == s_char || k == s_class || k == s_lparen || k == s_any;
}

// sequence = factor { factor }, up to the next rule
Node* W3c_reader::sequence() {
  std::uint32_t pos = tok().pos;
  std::vector<Node*> items;
  while (starts_factor(tok().kind) && !rule_starts()) items.push_back(factor());
  // Happens for "a | " or a rule with no right side. In a choice, the writer turns the empty
  // alternative into an option: "a | " becomes "[ a ]".
  if (items.empty()) return g_.make(Kind::sequence, pos);  // an empty alternative
  return g_.join(Kind::sequence, pos, std::move(items));
}

Node* W3c_reader::expression() {
  return separated(Kind::choice, s_bar, [this] { return sequence(); });
}

// rule = [ "[" number "]" ] name "::=" expression
void W3c_reader::rule() {
  Rule r;
  // Taken before the rule number is skipped, so the span of the rule includes "[12]".
  r.start = tok().pos;
  if (tok().kind == s_number) next();
  if (tok().kind == s_name && tok(1).kind == s_prefer) {
    // REx's token preferences, "A << B C": nothing in the native notation says it
    std::uint32_t pos = tok().pos;
    // The name before "<<" itself satisfies rule_starts, so it must be passed first or the loop
    // would stop at once and nothing would be consumed.
    next();
    while (tok().kind != s_eof && !rule_starts()) next();
    diag_.warning(pos, "preference `" + excerpt(cur_.slice(pos, last_end_)) + "' has no native form; dropped");
    return;
  }
  if (tok().kind != s_name) fail("expected a rule name" + found());
  r.name = tok().text;
  r.pos = tok().pos;
  next();
  if (tok().kind == s_question && tok(1).kind == s_define) {
    diag_.warning(tok().pos, "`?' after the rule name has no native form; dropped");
    next();
  }
  if (tok().kind != s_define) fail("expected `::='" + found());
  next();
  r.body = expression();
  r.end = last_end_;
  // a comment where the right side belongs describes it: "ident ::= // letter {letter}"
  if (r.body->kind == Kind::sequence && r.body->items.empty()) r.end = tok().pos;
  // Stored before the check below, so that a complete rule is kept even when something stray
  // follows it, such as an unmatched ")".
  g_.rules.push_back(r);
  if (tok().kind != s_eof && !rule_starts()) fail("expected `|' or the next rule" + found());
}

void W3c_reader::run() {
  read_all([this] { lex_one(); }, [this] { rule(); }, [this] { recover(); });
  // The tree does not need the tokens any more: a node's Text holds its own copy of the bytes, and
  // the class nodes belong to the grammar.
  release_tokens();
}

}  // namespace

// the reader is kept to the end of the run, as the nodes are
void read_w3c(const Source& src, Diagnostics& diag, Grammar& g) { (new W3c_reader(src, diag, g))->run(); }
