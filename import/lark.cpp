// The reader of Lark grammars: "rule: ..." and "TERMINAL: ..." a line each (continued by
// lines that begin with "|"), "?"/"!" rule marks, priorities, "-> alias", "~ n..m",
// "%import", "%ignore", "%declare", "%override", "%extend"; regular expressions and templates
// have no native form.
#include <unordered_map>

#include "import/lexing.h"
#include "import/readers.h"

namespace {

// Turns the text of a Lark grammar into rules, tree nodes and comments on the shared Grammar, with
// a message for what has no counterpart there. Lark_reader::run hands lex_one to the base class,
// which keeps a few tokens ahead while statement reads one definition at a time through rule or
// directive. A rule body goes down from expansions through alias, expansion and expr to atom, and
// each level returns the node it built. The end-of-file kind has to stay first, as the base class
// takes kind 0 for the end.
enum Sym { s_eof, s_newline, s_name, s_string, s_regex, s_number, s_colon, s_bar, s_arrow, s_lparen, s_rparen,
           s_lbracket, s_rbracket, s_lbrace, s_rbrace, s_comma, s_question, s_star, s_plus, s_tilde, s_range, s_dot,
           s_bang, s_directive, s_other };

class Lark_reader : Token_parser {
 public:
  Lark_reader(const Source& src, Diagnostics& diag, Grammar& g) : Token_parser(src, diag, g) {}
  void run();

 private:
  void lex_one();
  std::string read_string();
  // Hides the base class's version, which knows only the end of the file: a line end is a token
  // here, and quoting it would put a raw line break into the message.
  std::string found() const {
    if (tok().kind == s_eof) return " at the end of the file";
    if (tok().kind == s_newline) return " at the end of the line";
    return ", found `" + excerpt(cur_.slice(tok().pos, tok().end), 20) + "'";
  }
  // The flag is set at the first use, so a grammar with an alias on every line gets one message.
  void once(bool& flag, std::uint32_t pos, const std::string& message) {
    if (!flag) diag_.warning(pos, message);
    flag = true;
  }
  void statement();
  void directive();
  void rule();
  std::string skip_braces();
  Node* expansions();
  Node* alias();
  Node* expansion();
  Node* expr();
  Node* atom();

  int open_ = 0;  // "(" and "[" not yet closed: a line end inside them is a blank
  bool warned_alias_ = false, warned_mark_ = false, warned_priority_ = false;
  std::unordered_map<std::string, std::size_t> overrides_;  // name -> its last %override
};

// Starts on the opening quote and returns the text with its escapes decoded. An unclosed string
// gives an error and what was read so far; the cursor stays on the line end, which is then lexed
// as usual.
std::string Lark_reader::read_string() {
  std::uint32_t start = cur_.pos();
  unsigned char quote = cur_.ch();
  ++cur_.i;
  std::string text;
  while (true) {
    unsigned char c = cur_.ch();
    if (cur_.eof() || c == '\n') {
      diag_.error(start, "string not closed before the end of the line");
      return text;
    }
    ++cur_.i;
    if (c == quote) return text;
    if (c != '\\') {
      text += static_cast<char>(c);
      continue;
    }
    // A backslash right before the line end must not reach read_escape, which would take the line
    // end as the escaped character and carry the string into the next line.
    if (cur_.ch() == '\n' || cur_.eof()) {
      diag_.error(start, "string not closed before the end of the line");
      return text;
    }
    if (!read_escape(cur_, text, true, true)) diag_.error(start, "malformed escape in string");
  }
}

// Appends exactly one token per call, the end-of-file token included; the base class calls it
// again until enough tokens are queued.
void Lark_reader::lex_one() {
  while (!cur_.eof()) {
    unsigned char c = cur_.ch();
    if (c == '\n' && open_ == 0) break;
    if (is_blank(c)) {
      ++cur_.i;
    } else if (cur_.at("//") || (c == '#' && cur_.line_start())) {
      // `#' opens a comment only as the first thing on its line. The text goes to the grammar's
      // comments without its opener, one or two bytes long.
      line_comment(c == '#' ? 1 : 2);
    } else {
      break;
    }
  }
  Token t{s_eof, cur_.pos(), cur_.pos(), {}};
  if (cur_.eof()) {
    toks_.push_back(t);
    return;
  }
  unsigned char c = cur_.ch();
  if (c == '\n') {
    // a line that begins with "|" continues the rule above
    std::size_t k = cur_.i;
    bool more = false;
    // The scan moves k and not the cursor, and it passes empty lines as blanks: with `a: b', an
    // empty line and then `| c', the bar is found from both line ends and neither becomes a token.
    while (k < cur_.text().size()) {
      unsigned char d = static_cast<unsigned char>(cur_.text()[k]);
      if (is_blank(d)) {
        ++k;
      } else if (cur_.text().compare(k, 2, "//") == 0) {
        break;  // a comment line between: the next statement decides, after it
      } else {
        more = d == '|';
        break;
      }
    }
    ++cur_.i;
    if (more) {
      // The nested call appends the one token this call owes.
      lex_one();
      return;
    }
    t.kind = s_newline;
  } else if (is_letter(c) || c == '_') {
    while (is_letter(cur_.ch()) || is_digit(cur_.ch()) || cur_.ch() == '_') ++cur_.i;
    t.kind = s_name;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  } else if (c == '"' || c == '\'') {
    t.kind = s_string;
    t.text = read_string();
    t.node = g_.make(Kind::literal, t.pos, t.text);
    // The suffix counts only when no letter or digit follows: `"if"i' ignores case, while in
    // `"a"item' the i begins the next name.
    if (cur_.ch() == 'i' && !is_letter(cur_.ch(1)) && !is_digit(cur_.ch(1))) {
      t.node->nocase = true;
      ++cur_.i;
    }
  } else if (c == '/' && cur_.ch(1) != '/') {
    // A backslash takes the next byte with it, so `\/' does not close the expression. Letters
    // right after the closing slash are kept as part of the token.
    ++cur_.i;
    while (!cur_.eof() && cur_.ch() != '/' && cur_.ch() != '\n') cur_.i += cur_.ch() == '\\' && cur_.ch(1) != '\n' ? 2 : 1;
    if (cur_.ch() == '/') ++cur_.i;
    else diag_.error(t.pos, "regular expression not closed by `/'");
    while (is_letter(cur_.ch())) ++cur_.i;
    t.kind = s_regex;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  } else if (is_digit(c) || (c == '-' && is_digit(cur_.ch(1)))) {
    // A minus sign gets here only with a digit after it, so `->' is left for the arrow test below.
    // In `2..5' the digits stop at the dot, which gives a number, a range and a number.
    ++cur_.i;
    while (is_digit(cur_.ch())) ++cur_.i;
    t.kind = s_number;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  } else if (c == '%' && is_letter(cur_.ch(1))) {
    ++cur_.i;
    while (is_letter(cur_.ch())) ++cur_.i;
    t.kind = s_directive;
    t.text = std::string(cur_.slice(t.pos + 1, cur_.i));
  } else if (cur_.at("->")) {
    t.kind = s_arrow;
    cur_.i += 2;
  } else if (cur_.at("..")) {
    t.kind = s_range;
    cur_.i += 2;
  } else {
    switch (c) {
    case ':': t.kind = s_colon; break;
    case '|': t.kind = s_bar; break;
    case '(': t.kind = s_lparen, ++open_; break;
    // A stray closer must not take the depth below zero: lex_one compares it with 0, and at -1 the
    // line ends that follow would pass as blanks.
    case ')': t.kind = s_rparen, open_ = std::max(open_ - 1, 0); break;
    case '[': t.kind = s_lbracket, ++open_; break;
    case ']': t.kind = s_rbracket, open_ = std::max(open_ - 1, 0); break;
    // Braces leave open_ alone, so a template's braces have to close on the line they open on.
    case '{': t.kind = s_lbrace; break;
    case '}': t.kind = s_rbrace; break;
    case ',': t.kind = s_comma; break;
    case '?': t.kind = s_question; break;
    case '*': t.kind = s_star; break;
    case '+': t.kind = s_plus; break;
    case '~': t.kind = s_tilde; break;
    case '.': t.kind = s_dot; break;
    case '!': t.kind = s_bang; break;
    default: t.kind = s_other; break;
    }
    // An unknown character is taken whole, so that a message quoting the token does not cut a
    // UTF-8 sequence in two.
    if (t.kind == s_other) read_code_point(cur_);
    else ++cur_.i;
  }
  t.end = cur_.pos();
  toks_.push_back(t);
}

// "{" ... "}" of a template, as written
std::string Lark_reader::skip_braces() {
  std::uint32_t from = tok().pos;
  while (tok().kind != s_rbrace && tok().kind != s_newline && tok().kind != s_eof) next();
  if (tok().kind != s_rbrace) fail("expected `}'" + found());
  next();
  return std::string(cur_.slice(from, last_end_));
}

// atom = "(" expansions ")" | "[" expansions "]" | string [ ".." string ] | regex | name [ "{" args "}" ]
Node* Lark_reader::atom() {
  // The reference outlives next(): appending to a deque leaves references to its elements valid,
  // and read_all drops old tokens only between statements.
  const Token& t = tok();
  switch (t.kind) {
  case s_lparen:
  case s_lbracket: {
    // Brackets are where the parser recurses, from atom through expansions back to atom, so the
    // depth is bounded here.
    Nesting_guard guard(depth_, diag_, t.pos);
    bool option = t.kind == s_lbracket;
    std::uint32_t pos = t.pos;
    next();
    Node* e = expansions();
    if (tok().kind != (option ? s_rbracket : s_rparen)) fail(std::string("expected `") + (option ? "]" : ")") + "'" + found());
    next();
    return option ? g_.wrap(Kind::option, pos, e) : e;
  }
  case s_string: {
    Node* n = t.node;
    next();
    // Both tokens are checked before either is taken. With no string after `..', the literal is
    // returned alone and the range token is left to end in a syntax error.
    if (tok().kind == s_range && tok(1).kind == s_string) {
      next();
      make_range(n, n->text, tok().text);
      // The first bound may have carried an i suffix; the mark does not pass to the range.
      n->nocase = false;
      next();
    }
    return n;
  }
  case s_regex: {
    diag_.warning(t.pos, "regular expression `" + excerpt(t.text) + "' has no native form; written as a literal");
    Node* n = g_.make(Kind::unsupported, t.pos, t.text);
    next();
    return n;
  }
  case s_name: {
    std::uint32_t pos = t.pos;
    Node* n = g_.make(Kind::ref, pos, t.text);
    next();
    if (tok().kind == s_lbrace) {
      std::string text = n->text.str() + skip_braces();
      diag_.warning(pos, "template use `" + excerpt(text) + "' has no native form; written as a literal");
      return g_.make(Kind::unsupported, pos, text);
    }
    return n;
  }
  default: fail("expected a name, a string, a regular expression, `(' or `['" + found());
  }
}

// expr = atom [ "?" | "*" | "+" | "~" n [ ".." m ] ]
Node* Lark_reader::expr() {
  Node* a = atom();
  switch (tok().kind) {
  case s_question: next(); return g_.wrap(Kind::option, a->pos, a);
  case s_star: next(); return g_.wrap(Kind::repeat, a->pos, a, 0);
  case s_plus: next(); return g_.wrap(Kind::repeat, a->pos, a, 1);
  case s_tilde: {
    next();
    if (tok().kind != s_number) fail("expected a number after `~'" + found());
    // Keeps std::stoi within range: more than six characters give 1000000 and a minus sign gives
    // 0, so the largest number converted is 999999.
    auto count = [](const std::string& s) { return s.size() > 6 || s[0] == '-' ? (s[0] == '-' ? 0 : 1000000) : std::stoi(s); };
    // One number sets both bounds: `~ 3' gives 3 and 3, while `~ 2..4' gives 2 and 4.
    int lo = count(tok().text), hi = lo;
    next();
    if (tok().kind == s_range) {
      next();
      if (tok().kind != s_number) fail("expected a number after `..'" + found());
      hi = count(tok().text);
      next();
    }
    // `~ 5..2' counts as an error, but reading goes on with 2 and 5, so the wrapped node has its
    // bounds in order.
    if (hi < lo) {
      diag_.error(a->pos, "repetition with its bounds reversed");
      std::swap(lo, hi);
    }
    return g_.wrap(Kind::repeat, a->pos, a, lo, hi);
  }
  default: return a;
  }
}

// Has to agree with the cases of atom: a kind missing here would end an expansion too early, and
// one that atom does not handle would make it fail.
bool starts_expr(int k) { return k == s_lparen || k == s_lbracket || k == s_string || k == s_regex || k == s_name; }

Node* Lark_reader::expansion() {
  std::uint32_t pos = tok().pos;
  std::vector<Node*> items;
  while (starts_expr(tok().kind)) items.push_back(expr());
  // An alternative may be empty: the second one of `a: "x" |' becomes a sequence without items.
  if (items.empty()) return g_.make(Kind::sequence, pos);
  return g_.join(Kind::sequence, pos, std::move(items));
}

// alias = expansion [ "->" name ]
Node* Lark_reader::alias() {
  Node* e = expansion();
  if (tok().kind == s_arrow) {
    once(warned_alias_, tok().pos, "tree aliases (`-> name') dropped: they name a node of the parse tree, not a piece of the language");
    next();
    if (tok().kind != s_name) fail("expected a name after `->'" + found());
    next();
  }
  return e;
}

Node* Lark_reader::expansions() {
  return separated(Kind::choice, s_bar, [this] { return alias(); });
}

// rule = [ "?" | "!" ] name [ "." priority ] [ "{" params "}" ] ":" expansions
void Lark_reader::rule() {
  // The rule is stored in the last step, so a syntax error on the way adds nothing to the grammar.
  Rule r;
  r.start = tok().pos;
  if (tok().kind == s_question || tok().kind == s_bang) {
    once(warned_mark_, tok().pos, "rule marks `?' and `!' dropped: they shape the parse tree, not the language");
    next();
  }
  if (tok().kind != s_name) fail("expected a rule or terminal name" + found());
  r.name = tok().text;
  r.pos = tok().pos;
  next();
  if (tok().kind == s_dot) {
    next();
    if (tok().kind != s_number) fail("expected a priority after `.'" + found());
    once(warned_priority_, tok().pos, "priorities dropped: they choose between matches, the language stays the same");
    next();
  }
  bool template_rule = false;
  std::string params;
  if (tok().kind == s_lbrace) {
    params = skip_braces();
    template_rule = true;
  }
  if (tok().kind != s_colon) fail("expected `:'" + found());
  next();
  r.body = expansions();
  r.end = last_end_;
  // A template's body is parsed all the same, which finds its end and reports errors inside it.
  // The nodes then give way to the source text, from the mark or name to the last token.
  if (template_rule) {
    std::string text(cur_.slice(r.start, r.end));
    diag_.warning(r.pos, "template `" + r.name + params + "' has no native form; its rule is written as a literal");
    r.body = g_.make(Kind::unsupported, r.pos, text);
  }
  g_.rules.push_back(r);
}

// %import, %ignore, %declare, %override, %extend
void Lark_reader::directive() {
  std::string word = tok().text;
  std::uint32_t pos = tok().pos;
  next();
  if (word == "override" || word == "extend") {
    std::size_t before = g_.rules.size();
    rule();
    if (g_.rules.size() > before) {
      Rule& r = g_.rules.back();
      if (word == "extend") {
        r.incremental = true;
      } else {
        diag_.warning(pos, "`%override' of `" + r.name + "': the new definition replaces the earlier one");
        // The index stays right because rules are only appended until run filters them.
        overrides_[r.name] = g_.rules.size() - 1;  // the earlier ones go once all is read
      }
    }
    return;
  }
  std::uint32_t from = pos;
  while (tok().kind != s_newline && tok().kind != s_eof) next();
  std::string text(cur_.slice(from, last_end_));
  if (word == "import" || word == "declare") {
    // each name it brings in gets a rule of its own, standing for what the other grammar defines
    std::vector<std::string> names;
    // Steps back through the queue to the directive's first token. Its tokens are all still there,
    // as read_all gives them back only after the statement.
    std::size_t k = at_;
    while (k > base_ && token_at(k - 1).pos >= from) --k;
    std::string last;
    bool in_list = false, after_arrow = false;
    // Outside a list the last name counts: `%import common.WORD' gives WORD, and `%import
    // common.WORD -> W' gives W. `%import common (A, B)' gives A and B, without common, and
    // %declare takes every name.
    for (std::size_t j = k; j < at_; ++j) {
      const Token& t = token_at(j);
      if (t.kind == s_lparen) in_list = true;
      if (t.kind == s_arrow) after_arrow = true;
      if (t.kind != s_name) continue;
      if (word == "declare" || in_list) names.push_back(t.text);
      else last = t.text;
      if (after_arrow) last = t.text;
    }
    if (!in_list && !last.empty() && word == "import") names.push_back(last);
    for (const std::string& n : names) {
      Rule r;
      r.name = n;
      r.pos = r.start = pos;
      r.end = last_end_;
      r.body = g_.make(Kind::unsupported, pos, (word == "import" ? "imported by " : "declared by ") + excerpt(text));
      r.note = "line " + std::to_string(src_.line_of(pos)) + ": " + excerpt(text, 200);
      g_.rules.push_back(r);
    }
    diag_.warning(pos, "`" + excerpt(text) + "' has no native form; " + (names.size() == 1 ? "its name gets a rule" : "its names get rules") +
                           " written as a literal");
    return;
  }
  // %ignore ends up here, and so does a directive with an unknown name.
  diag_.warning(pos, "`" + excerpt(text) + "' has no native form; carried over as a comment");
  g_.comments.push_back({pos, text});
}

void Lark_reader::statement() {
  if (tok().kind == s_directive) directive();
  else rule();
  // The rule is already stored by now: `a: b )' gives an error and still keeps a. The line end
  // itself is left for the loop in run.
  if (tok().kind != s_newline && tok().kind != s_eof) fail("expected the end of the line" + found());
}

void Lark_reader::run() {
  // The last function recovers from a syntax error. It stops on the line end without taking it,
  // and the next round passes it as a blank line.
  read_all([this] { lex_one(); },
           [this] {
             if (tok().kind == s_newline) next();  // a blank line
             else statement();
           },
           [this] {
             while (tok().kind != s_newline && tok().kind != s_eof) next();
           });
  if (!overrides_.empty()) {
    std::vector<Rule> kept;
    // With a, b and an overriding a as rules 0, 1 and 2, the map holds 2 for a: rule 0 goes, 1 and
    // 2 stay in their order.
    for (std::size_t i = 0; i < g_.rules.size(); ++i) {
      auto it = overrides_.find(g_.rules[i].name);
      if (it == overrides_.end() || it->second == i) kept.push_back(std::move(g_.rules[i]));
    }
    g_.rules = std::move(kept);
  }
  release_tokens();
}

}  // namespace

// the reader is kept to the end of the run, as the nodes are
void read_lark(const Source& src, Diagnostics& diag, Grammar& g) { (new Lark_reader(src, diag, g))->run(); }
