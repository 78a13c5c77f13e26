// The reader of BNF as grammars are published: "<name> ::= ..." with "|", and the common
// extensions "[ ]", "{ }", "( )" and "...". Names in angle brackets make bare words terminals
// and braces a group (the convention of the SQL standard); with plain names, words are names
// and braces repeat. A rule ends where the next begins; text between rules is prose.
#include "import/lexing.h"
#include "import/readers.h"

namespace {

enum Sym { s_eof, s_rule_name, s_define, s_name, s_literal, s_bar, s_lparen, s_rparen, s_lbracket, s_rbracket,
           s_lbrace, s_rbrace, s_ellipsis, s_prose };

bool is_meta(unsigned char c) {
  return c == '|' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '"' || c == '\'';
}

class Bnf_reader : Token_parser {
 public:
  Bnf_reader(const Source& src, Diagnostics& diag, Grammar& g) : Token_parser(src, diag, g) {}
  void run();

 private:
  std::size_t angle_name_end(std::size_t k) const;
  std::size_t rule_name_end(std::size_t k, std::string& name) const;
  bool prose_line() const;
  void skip_blanks_and_comments();
  void lex_one();
  void rule();
  Node* expression();
  Node* sequence();
  Node* factor();
  Node* primary();

  bool angle_ = false, seen_rule_ = false, in_prose_ = false;
};

// "<" letter ... ">" on one line: the end past ">", else 0
std::size_t Bnf_reader::angle_name_end(std::size_t k) const {
  const std::string& s = cur_.text();
  if (k + 1 >= s.size() || s[k] != '<') return 0;
  unsigned char first = static_cast<unsigned char>(s[k + 1]);
  if (!(is_letter(first) || is_digit(first) || first == '_')) return 0;
  for (std::size_t j = k + 1; j < s.size(); ++j) {
    if (s[j] == '>') return j + 1;
    if (s[j] == '<' || s[j] == '\n') return 0;
  }
  return 0;
}

// a rule's name at k followed by "::=": the offset of "::=", else 0
std::size_t Bnf_reader::rule_name_end(std::size_t k, std::string& name) const {
  const std::string& s = cur_.text();
  std::size_t j;
  if (std::size_t e = angle_name_end(k)) {
    name = s.substr(k + 1, e - k - 2);
    j = e;
  } else if (k < s.size() && (is_letter(static_cast<unsigned char>(s[k])) || s[k] == '_')) {
    j = k;
    while (j < s.size() && (is_letter(static_cast<unsigned char>(s[j])) || is_digit(static_cast<unsigned char>(s[j])) ||
                            s[j] == '_' || s[j] == '-' || s[j] == '.'))
      ++j;
    name = s.substr(k, j - k);
    while (!name.empty() && (name.back() == '-' || name.back() == '.')) name.pop_back();
    // EbnfStudio marks some rules with a "*" or "-" after the name
    while (j < s.size() && (s[j] == '*' || s[j] == '-')) ++j;
  } else {
    return 0;
  }
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
  return s.compare(j, 3, "::=") == 0 ? j : 0;
}

// a line of text outside the rules: before the first rule any line that begins none; after
// it, one that begins at the margin with a letter or a sign no rule body begins with
bool Bnf_reader::prose_line() const {
  std::string name;
  std::size_t k = cur_.i;
  if (rule_name_end(k, name)) return false;
  unsigned char c = cur_.ch();
  if (!seen_rule_) return true;
  std::size_t line_begin = k;
  while (line_begin > 0 && cur_.text()[line_begin - 1] != '\n') --line_begin;
  if (line_begin != k) return false;
  return !(c == '<' || is_meta(c) || c == '.' || c == '!' || c == '\\' || c == '/' || c == '#');
}

void Bnf_reader::skip_blanks_and_comments() {
  while (true) {
    while (!cur_.eof() && is_blank(cur_.ch())) ++cur_.i;
    if (cur_.eof()) return;
    std::uint32_t start = cur_.pos();
    bool bol = cur_.line_start();
    bool slashes = cur_.at("//") && (bol || is_blank(cur_.ch(2)) || cur_.ch(2) == '/' || cur_.ch(2) == 0);
    if ((bol && (cur_.ch() == '#' || cur_.at("--"))) || slashes) {
      line_comment(cur_.ch() == '#' ? 1 : 2);
      continue;
    }
    if (bol && prose_line()) {
      if (!in_prose_) diag_.warning(start, "text outside the rules carried over as a comment");
      in_prose_ = true;
      line_comment(0);
      continue;
    }
    return;
  }
}

void Bnf_reader::lex_one() {
  skip_blanks_and_comments();
  in_prose_ = false;  // one warning for each stretch of prose
  Token t{s_eof, cur_.pos(), cur_.pos(), {}};
  if (cur_.eof()) {
    toks_.push_back(t);
    return;
  }
  unsigned char c = cur_.ch();
  std::string name;
  if (cur_.line_start() && rule_name_end(cur_.i, name)) {
    t.kind = s_rule_name;
    t.text = name;
    if (!seen_rule_) angle_ = c == '<';  // the first rule's name decides the style
    seen_rule_ = true;
    cur_.i = rule_name_end(cur_.i, name);
  } else if (cur_.at("::=")) {
    t.kind = s_define;
    cur_.i += 3;
  } else if (std::size_t e = angle_name_end(cur_.i)) {
    t.kind = s_name;
    t.text = std::string(cur_.slice(cur_.i + 1, e - 1));
    cur_.i = e;
  } else if (c == '"' || c == '\'') {
    ++cur_.i;
    std::size_t from = cur_.i;
    while (!cur_.eof() && cur_.ch() != c && cur_.ch() != '\n') ++cur_.i;
    if (cur_.ch() == c) {
      t.kind = s_literal;
      t.text = std::string(cur_.slice(from, cur_.i));
      ++cur_.i;
    } else {  // a lone quote is a terminal of its own: <quote> ::= '
      cur_.i = from;
      t.kind = s_literal;
      t.text = std::string(1, static_cast<char>(c));
    }
  } else if (cur_.at("...") && !is_letter(cur_.ch(3))) {
    t.kind = s_ellipsis;
    cur_.i += 3;
  } else if (cur_.at("!!")) {
    std::size_t from = cur_.i + 2;
    cur_.skip_line();
    t.kind = s_prose;
    t.text = std::string(cur_.slice(from, cur_.i));
  } else if (c == '\\' && cur_.ch(1) != '\\') {
    // EbnfStudio's predicates: "\LL:2\"
    std::size_t k = cur_.i + 1;
    while (k < cur_.text().size() && cur_.text()[k] != '\\' && cur_.text()[k] != '\n') ++k;
    if (k < cur_.text().size() && cur_.text()[k] == '\\') {
      cur_.i = k + 1;
      t.kind = s_prose;
      t.text = std::string(cur_.slice(t.pos, cur_.i));
    } else {
      ++cur_.i;
      t.kind = s_literal;
      t.text = "\\";
    }
  } else if (is_meta(c)) {
    t.kind = c == '|' ? s_bar : c == '(' ? s_lparen : c == ')' ? s_rparen : c == '[' ? s_lbracket
             : c == ']' ? s_rbracket : c == '{' ? s_lbrace : s_rbrace;
    ++cur_.i;
  } else if (!angle_ && (is_letter(c) || c == '_')) {
    while (is_letter(cur_.ch()) || is_digit(cur_.ch()) || cur_.ch() == '_' ||
           ((cur_.ch() == '-' || cur_.ch() == '.') && (is_letter(cur_.ch(1)) || is_digit(cur_.ch(1)))))
      ++cur_.i;
    t.kind = s_name;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  } else {
    // any other run of printable characters is a terminal as written; "...omitted..." is one word
    bool dots = cur_.at("...");
    while (!cur_.eof() && !is_blank(cur_.ch()) && !is_meta(cur_.ch()) && !(cur_.at("...") && cur_.i > t.pos && !dots) &&
           angle_name_end(cur_.i) == 0 && !cur_.at("::="))
      ++cur_.i;
    if (cur_.i == t.pos) read_code_point(cur_);
    t.kind = s_literal;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  }
  t.end = cur_.pos();
  toks_.push_back(t);
}

Node* Bnf_reader::primary() {
  const Token& t = tok();
  Node* n = nullptr;
  switch (t.kind) {
  case s_name: n = g_.make(Kind::ref, t.pos, take_text()); break;
  case s_literal: n = g_.make(Kind::literal, t.pos, take_text()); break;
  case s_prose:
    diag_.warning(t.pos, "`" + excerpt(cur_.slice(t.pos, t.end)) + "' has no native form; written as a literal");
    n = g_.make(Kind::unsupported, t.pos, t.text);
    break;
  case s_lparen:
  case s_lbracket:
  case s_lbrace: {
    Nesting_guard guard(depth_, diag_, t.pos);
    int closer = t.kind == s_lparen ? s_rparen : t.kind == s_lbracket ? s_rbracket : s_rbrace;
    const char* shown = t.kind == s_lparen ? ")" : t.kind == s_lbracket ? "]" : "}";
    Kind kind = t.kind == s_lbracket ? Kind::option : t.kind == s_lbrace && !angle_ ? Kind::repeat : Kind::sequence;
    std::uint32_t pos = t.pos;
    next();
    Node* e = expression();
    if (tok().kind != closer) fail(std::string("expected `") + shown + "'" + found());
    n = kind == Kind::sequence ? e : g_.wrap(kind, pos, e);
    break;
  }
  default: fail("expected a name, a terminal or a bracket" + found());
  }
  next();
  return n;
}

// factor = primary [ "..." ]
Node* Bnf_reader::factor() {
  Node* p = primary();
  if (tok().kind != s_ellipsis) return p;
  p = g_.wrap(Kind::repeat, tok().pos, p, 1);
  while (tok().kind == s_ellipsis) next();  // "x... ..." repeats no more than "x..."
  return p;
}

Node* Bnf_reader::sequence() {
  std::uint32_t pos = tok().pos;
  std::vector<Node*> items;
  for (int k = tok().kind; k == s_name || k == s_literal || k == s_prose || k == s_lparen || k == s_lbracket || k == s_lbrace;
       k = tok().kind)
    items.push_back(factor());
  if (items.empty()) return g_.make(Kind::sequence, pos);
  return g_.join(Kind::sequence, pos, std::move(items));
}

Node* Bnf_reader::expression() {
  return separated(Kind::choice, s_bar, [this] { return sequence(); });
}

// rule = name "::=" expression, up to the next rule's name
void Bnf_reader::rule() {
  if (tok().kind != s_rule_name) fail("expected a rule name" + found());
  Rule r;
  r.name = tok().text;
  r.pos = r.start = tok().pos;
  next();
  next();  // "::=", which the lexer saw to make the name a rule's
  int k = tok().kind, after = tok(1).kind;
  if (k != s_name && k != s_literal && k != s_prose && (after == s_rule_name || after == s_eof) && k != s_eof &&
      k != s_rule_name) {
    // a body of one sign is that sign: <vertical bar> ::= |
    r.body = g_.make(Kind::literal, tok().pos, std::string(cur_.slice(tok().pos, tok().end)));
    next();
  } else {
    r.body = expression();
  }
  r.end = last_end_;
  // a comment where the right side belongs describes it: "ident ::= // letter {letter}"
  if (r.body->kind == Kind::sequence && r.body->items.empty()) r.end = tok().pos;
  g_.rules.push_back(r);
  if (tok().kind != s_eof && tok().kind != s_rule_name) fail("expected `|' or the next rule" + found());
}

void Bnf_reader::run() {
  read_all([this] { lex_one(); }, [this] { rule(); }, [this] {
    next();
    while (tok().kind != s_eof && tok().kind != s_rule_name) next();
  });
  release_tokens();
}

}  // namespace

// the reader is kept to the end of the run, as the nodes are
void read_bnf(const Source& src, Diagnostics& diag, Grammar& g) { (new Bnf_reader(src, diag, g))->run(); }
