// The reader of the two Wirth-style notations: ISO/IEC 14977 EBNF and the EBNF of Go's
// language reference. They differ in spelling only (what joins factors, ends a rule, quotes a
// literal, opens a comment), so one parser runs on a table of the two spellings.
#include <cstdio>

#include "import/lexing.h"
#include "import/readers.h"

namespace {

struct Spelling {
  std::string_view name;
  bool comma_joins;      // "," between factors; without it factors stand side by side
  bool multiword_names;  // "decimal digit" is one name
  bool alt_slash;        // "/" and "!" also separate alternatives
  bool iso_brackets;     // "(/ /)", "(: :)", "n *", "? special ?", "-" exceptions
  bool iso_comments;     // "(* *)", else "//" and "/* */"
  bool go_strings;       // backslash escapes and `raw` strings, else no escapes
};

constexpr Spelling iso_spelling{"iso", true, true, true, true, true, false};
constexpr Spelling go_spelling{"go", false, false, false, false, false, true};

enum Sym {
  s_eof, s_name, s_string, s_special, s_integer, s_define, s_bar, s_comma, s_end, s_lparen, s_rparen,
  s_lbracket, s_rbracket, s_lbrace, s_rbrace, s_minus, s_star, s_ellipsis, s_other,
};

class Family_reader : Token_parser {
 public:
  Family_reader(const Spelling& sp, const Source& src, Diagnostics& diag, Grammar& g)
      : Token_parser(src, diag, g), sp_(sp) {}
  void run();

 private:
  void lex_one();
  void read_comment_iso();
  void read_comment_go();
  std::string read_string(unsigned char quote);
  void expect(int kind, const char* what) {
    if (tok().kind != kind) fail(std::string("expected `") + what + "'" + found());
    next();
  }
  std::string found() const;
  void recover();
  void rule();
  Node* expression();
  Node* term();
  Node* factor();
  Node* primary();
  Node* enclosed(Kind kind, int closer, const char* what);
  // a name and "=": the next rule, even where the terminator before it is missing
  bool rule_starts() const { return tok().kind == s_name && tok(1).kind == s_define; }
  bool starts_primary(int kind) const {
    return kind == s_name || kind == s_string || kind == s_special || kind == s_integer || kind == s_lparen ||
           kind == s_lbracket || kind == s_lbrace;
  }

  const Spelling& sp_;
  bool warned_juxtaposed_ = false, warned_hash_ = false;
};

std::string Family_reader::found() const {
  switch (tok().kind) {
  case s_eof: return " at the end of the file";
  case s_name: return ", found name `" + tok().text + "'";
  default: return ", found `" + std::string(cur_.slice(tok().pos, std::min<std::size_t>(tok().end, tok().pos + 20))) + "'";
  }
}

void Family_reader::read_comment_iso() {
  std::uint32_t start = cur_.pos();
  cur_.i += 2;
  std::size_t from = cur_.i;
  int level = 1;  // comments nest
  while (!cur_.eof()) {
    if (cur_.at("(*")) {
      ++level;
      cur_.i += 2;
    } else if (cur_.at("*)")) {
      if (--level == 0) break;
      cur_.i += 2;
    } else {
      ++cur_.i;
    }
  }
  if (cur_.eof()) diag_.error(start, "comment `(*' not closed by `*)'");
  g_.comments.push_back({start, std::string(cur_.slice(from, cur_.i))});
  if (!cur_.eof()) cur_.i += 2;
}

void Family_reader::read_comment_go() {
  std::uint32_t start = cur_.pos();
  if (cur_.at("//")) {
    line_comment(2);
    return;
  }
  cur_.i += 2;
  std::size_t from = cur_.i;
  while (!cur_.eof() && !cur_.at("*/")) ++cur_.i;
  if (cur_.eof()) diag_.error(start, "comment `/*' not closed by `*/'");
  g_.comments.push_back({start, std::string(cur_.slice(from, cur_.i))});
  if (!cur_.eof()) cur_.i += 2;
}

// cur_ on the opening quote; the decoded text
std::string Family_reader::read_string(unsigned char quote) {
  std::uint32_t start = cur_.pos();
  ++cur_.i;
  std::string text;
  while (true) {
    unsigned char c = cur_.ch();
    if (cur_.eof() || (c == '\n' && quote != '`')) {
      diag_.error(start, "literal not closed before the end of the line");
      return text;
    }
    ++cur_.i;
    if (c == quote) {
      // Wirth writes a quote inside a literal twice
      if (sp_.go_strings && quote == '"' && cur_.ch() == '"' && !text.empty()) {
        text += '"';
        ++cur_.i;
        continue;
      }
      if (sp_.go_strings && quote == '"' && text.empty() && cur_.at("\"\"")) {  // """" is one quote
        text += '"';
        cur_.i += 2;
        return text;
      }
      return text;
    }
    if (c == '\\' && sp_.go_strings && quote == '"') {
      if (cur_.ch() == '\n' || cur_.eof() || !read_escape(cur_, text, true, false))
        diag_.error(start, "malformed escape in the literal");
      continue;
    }
    text += static_cast<char>(c);
  }
}

void Family_reader::lex_one() {
  while (true) {
    while (!cur_.eof() && is_blank(cur_.ch())) ++cur_.i;
    if (sp_.iso_comments && cur_.at("(*")) {
      read_comment_iso();
    } else if (!sp_.iso_comments && (cur_.at("//") || cur_.at("/*"))) {
      read_comment_go();
    } else if (cur_.ch() == '#' && cur_.line_start()) {
      // a habit of many published grammars; the notation gives "#" no other meaning
      if (sp_.iso_comments && !warned_hash_) {
        diag_.warning(cur_.pos(), "line starting with `#' taken as a comment");
        warned_hash_ = true;
      }
      line_comment(1);
    } else {
      break;
    }
  }
  Token t{s_eof, cur_.pos(), cur_.pos(), {}};
  unsigned char c = cur_.ch();
  if (cur_.eof()) {
    toks_.push_back(t);
    return;
  }
  auto one = [&](int kind, std::size_t n = 1) {
    t.kind = kind;
    cur_.i += n;
  };
  if (is_letter(c) || c == '_') {
    std::size_t word_start = cur_.i, word_end;
    while (true) {
      while (is_letter(cur_.ch()) || is_digit(cur_.ch()) || cur_.ch() == '_' ||
             (sp_.multiword_names && cur_.ch() == '-' && (is_letter(cur_.ch(1)) || is_digit(cur_.ch(1)))))
        ++cur_.i;
      word_end = cur_.i;
      t.text += cur_.slice(word_start, word_end);
      if (!sp_.multiword_names) break;
      std::size_t k = cur_.i;
      while (k < cur_.text().size() && is_blank(static_cast<unsigned char>(cur_.text()[k]))) ++k;
      if (k == cur_.i || k >= cur_.text().size() || !is_letter(static_cast<unsigned char>(cur_.text()[k]))) break;
      t.text += ' ';  // the next word belongs to the same name, whatever blanks stand between
      cur_.i = word_start = k;
    }
    cur_.i = word_end;
    t.kind = s_name;
    t.end = static_cast<std::uint32_t>(word_end);
    toks_.push_back(t);
    return;
  }
  if (is_digit(c) && sp_.iso_brackets) {
    while (is_digit(cur_.ch())) ++cur_.i;
    t.kind = s_integer;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  } else if (c == '"' || c == '\'' || (c == '`' && sp_.go_strings)) {  // Wirth's dialects quote with '

    t.kind = s_string;
    t.text = read_string(c);
  } else if (c == '?' && sp_.iso_brackets) {
    ++cur_.i;
    std::size_t from = cur_.i;
    while (!cur_.eof() && cur_.ch() != '?') ++cur_.i;
    if (cur_.eof()) diag_.error(t.pos, "special sequence `?' not closed by `?'");
    t.kind = s_special;
    t.text = std::string(cur_.slice(from, cur_.i));
    if (!cur_.eof()) ++cur_.i;
  } else if (sp_.iso_brackets && cur_.at("(/")) {
    one(s_lbracket, 2);
  } else if (sp_.iso_brackets && cur_.at("/)")) {
    one(s_rbracket, 2);
  } else if (sp_.iso_brackets && cur_.at("(:")) {
    one(s_lbrace, 2);
  } else if (sp_.iso_brackets && cur_.at(":)")) {
    one(s_rbrace, 2);
  } else if (cur_.at("\xE2\x80\xA6")) {  // U+2026, the ellipsis of a range
    one(s_ellipsis, 3);
  } else {
    switch (c) {
    case '=': one(s_define); break;
    case '|': one(s_bar); break;
    case '/': case '!': one(sp_.alt_slash ? s_bar : s_other); break;
    case ',': one(sp_.comma_joins ? s_comma : s_other); break;
    case ';': one(sp_.comma_joins ? s_end : s_other); break;
    case '.': one(s_end); break;
    case '(': one(s_lparen); break;
    case ')': one(s_rparen); break;
    case '[': one(s_lbracket); break;
    case ']': one(s_rbracket); break;
    case '{': one(s_lbrace); break;
    case '}': one(s_rbrace); break;
    case '-': one(sp_.iso_brackets ? s_minus : s_other); break;
    case '*': one(sp_.iso_brackets ? s_star : s_other); break;
    default: one(s_other); break;
    }
  }
  t.end = cur_.pos();
  toks_.push_back(t);
}

// past the next rule terminator, or to a name that begins a rule
void Family_reader::recover() {
  if (rule_starts()) return;  // a rule without its terminator: the next one is intact
  while (tok().kind != s_eof) {
    int k = tok().kind;
    next();
    if (k == s_end) return;
    if (rule_starts()) return;
  }
}

// primary = name | string [ "…" string ] | "(" expr ")" | "[" expr "]" | "{" expr "}" | "? ... ?" | empty
Node* Family_reader::primary() {
  const Token& t = tok();
  switch (t.kind) {
  case s_name: {
    Node* n = g_.make(Kind::ref, t.pos, take_text());
    next();
    return n;
  }
  case s_string: {
    Node* n = g_.make(Kind::literal, t.pos, take_text());
    next();
    if (tok().kind == s_ellipsis) {
      next();
      if (tok().kind != s_string) fail("expected a literal after `…'" + found());
      make_range(n, n->text, tok().text);
      next();
    }
    return n;
  }
  case s_special: {
    Node* n = g_.make(Kind::unsupported, t.pos, t.text);
    diag_.warning(t.pos, "special sequence `? " + excerpt(t.text) + " ?' has no native form; written as a literal");
    next();
    return n;
  }
  case s_lparen: return enclosed(Kind::sequence, s_rparen, ")");
  case s_lbracket: return enclosed(Kind::option, s_rbracket, "]");
  case s_lbrace: {
    Node* n = enclosed(Kind::repeat, s_rbrace, "}");
    // "{ x }-" is x at least once: the repetition less its empty case
    if (sp_.iso_brackets && tok().kind == s_minus && !starts_primary(tok(1).kind)) {
      next();
      n->min = 1;
    }
    return n;
  }
  default: return g_.make(Kind::sequence, t.pos);  // the empty sequence; the caller checks what follows
  }
}

Node* Family_reader::enclosed(Kind kind, int closer, const char* what) {
  Nesting_guard guard(depth_, diag_, tok().pos);
  std::uint32_t pos = tok().pos;
  next();
  Node* e = expression();
  expect(closer, what);
  if (kind == Kind::sequence) return e;  // a group has no node of its own
  return g_.wrap(kind, pos, e);
}

// factor = [ integer "*" ] primary [ "-" exception ]
Node* Family_reader::factor() {
  std::uint32_t start = tok().pos;
  if (tok().kind == s_integer) {
    std::string count = tok().text;
    next();
    expect(s_star, "*");
    Node* p = primary();
    int n = count.size() > 6 ? 1000000 : std::stoi(count);
    return g_.wrap(Kind::repeat, start, p, n, n);
  }
  Node* p = primary();
  if (sp_.iso_brackets && tok().kind == s_minus) {
    next();
    Node* except = primary();
    (void)except;
    std::string text(cur_.slice(start, last_end_));
    diag_.warning(start, "exception `" + excerpt(text) + "' has no native form; written as a literal");
    return g_.make(Kind::unsupported, start, text);
  }
  return p;
}

// term = factor { "," factor }; Go and Wirth write factors side by side
Node* Family_reader::term() {
  std::uint32_t pos = tok().pos;
  std::vector<Node*> items{factor()};
  while (true) {
    if (sp_.comma_joins && tok().kind == s_comma) {
      next();
    } else if (starts_primary(tok().kind) && !rule_starts()) {
      if (sp_.comma_joins && !warned_juxtaposed_) {
        diag_.warning(tok().pos, "factors without `,' between them taken as a sequence");
        warned_juxtaposed_ = true;
      }
    } else {
      break;
    }
    items.push_back(factor());
  }
  return g_.join(Kind::sequence, pos, std::move(items));
}

// expression = term { "|" term }
Node* Family_reader::expression() {
  return separated(Kind::choice, s_bar, [this] { return term(); });
}

// rule = name "=" expression ( ";" | "." )
void Family_reader::rule() {
  if (tok().kind != s_name) fail("expected a rule name" + found());
  Rule r;
  r.name = tok().text;
  r.pos = r.start = tok().pos;
  next();
  expect(s_define, "=");
  r.body = expression();
  if (tok().kind != s_end) fail(std::string("expected ") + (sp_.comma_joins ? "`;' or `.'" : "`.'") + found());
  r.end = tok().end;
  next();
  g_.rules.push_back(r);
}

void Family_reader::run() {
  read_all([this] { lex_one(); }, [this] { rule(); }, [this] { recover(); });
  release_tokens();
}

}  // namespace

// the reader is kept to the end of the run, as the nodes are
void read_iso(const Source& src, Diagnostics& diag, Grammar& g) { (new Family_reader(iso_spelling, src, diag, g))->run(); }
void read_go(const Source& src, Diagnostics& diag, Grammar& g) { (new Family_reader(go_spelling, src, diag, g))->run(); }

std::string shown_char(unsigned char c) {
  if (c > ' ' && c < 0x7F) return std::string(1, static_cast<char>(c));
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x%02X", c);
  return buf;
}
