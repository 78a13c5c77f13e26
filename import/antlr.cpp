// The reader of ANTLR 4 grammars (.g4), parser and lexer rules alike. What shapes the parse
// but matches no input (labels, rule arguments, options) is dropped with a Warning; actions,
// predicates, lexer commands, "~x" sets and "." wildcards become literals naming them, with a
// Warning, so that the structure around them stays checkable.
#include "import/lexing.h"
#include "import/readers.h"

namespace {

// Turns ANTLR grammar text into rules appended to the Grammar, by recursive descent over tokens.
// lex_one() makes the tokens; prequel() sorts the top-level constructs and hands what is not a
// known directive to rule(), which goes down through alt_list(), alternative(), element() and
// atom() and gets nodes back. Warnings and literals quote the source itself, sliced from a token's
// position to last_end_, so those positions must stay exact. run() drives it all and, once the
// text is read, adds the declared tokens and, where needed, a rule for EOF.
enum Sym { s_eof, s_id, s_string, s_action, s_set, s_colon, s_coloncolon, s_semi, s_bar, s_lparen, s_rparen,
           s_question, s_star, s_plus, s_tilde, s_range, s_dot, s_arrow, s_assign, s_plus_assign, s_hash, s_comma,
           s_at, s_lt, s_gt, s_other };

// One object reads one source: the warned flags, uses_eof_ and declared_ are never reset, so a
// second run() would keep quiet about dropped parts and add the declared tokens again.
class Antlr_reader : Token_parser {
 public:
  Antlr_reader(const Source& src, Diagnostics& diag, Grammar& g) : Token_parser(src, diag, g) {}
  void run();

 private:
  void lex_one();
  std::string read_string();
  void skip_enclosed(unsigned char open, unsigned char close);
  // ANTLR's words are lexed as plain s_id tokens, so whether one is a keyword depends on where it
  // stands and, in many places, on the token after it.
  bool is(int kind, std::string_view word) const { return tok().kind == kind && tok().text == word; }
  void expect(int kind, const char* what) {
    if (tok().kind != kind) fail(std::string("expected `") + what + "'" + found());
    next();
  }
  // The flag stands for a whole category, not for one place: a label `x=` and a later
  // `<assoc=right>` share warned_label_, so only the first of them is reported, at its own
  // position.
  void dropped(bool& flag, std::uint32_t pos, const std::string& what) {
    if (!flag) diag_.warning(pos, what + " dropped: they match no input");
    flag = true;
  }
  // Serves `import' and the recovery handed to read_all(). Passing the ";" itself guarantees
  // progress when the current token already is one; the end of input stops the loop but is not
  // passed.
  void skip_to_semi() {
    while (tok().kind != s_semi && tok().kind != s_eof) next();
    if (tok().kind == s_semi) next();
  }
  void prequel();
  void rule();
  void element_options();
  Node* alt_list();
  Node* alternative();
  Node* element();
  Node* atom();

  bool warned_named_action_ = false, warned_label_ = false, warned_rule_extras_ = false,
       warned_mode_ = false, warned_options_ = false;
  // Set by atom() on a reference to EOF, even one inside a negated set; read by run() after the
  // last rule.
  bool uses_eof_ = false;
  std::vector<Rule> declared_;  // after the rules, so that the first rule stays the start
};

// Called with the cursor on the opening quote; returns the text with its escapes decoded and the
// quotes left out. When the string is not closed, the newline is not consumed, so the next line is
// lexed as usual and the text so far still makes a token.
std::string Antlr_reader::read_string() {
  std::uint32_t start = cur_.pos();
  ++cur_.i;
  std::string text;
  while (true) {
    unsigned char c = cur_.ch();
    if (cur_.eof() || c == '\n') {
      diag_.error(start, "string not closed before the end of the line");
      return text;
    }
    ++cur_.i;
    if (c == '\'') return text;
    if (c != '\\') {
      text += static_cast<char>(c);
      continue;
    }
    // A backslash at the end of the line is caught here, before read_escape() could take the
    // newline for the escaped character.
    if (cur_.ch() == '\n' || cur_.eof()) {
      diag_.error(start, "string not closed before the end of the line");
      return text;
    }
    // A malformed escape is reported but does not end the string: the loop goes on to the closing
    // quote, so the rest of the text is not lexed as grammar.
    if (!read_escape(cur_, text, false, true)) diag_.error(start, "malformed escape in string");
  }
}

// an action "{...}" or arguments "[...]": nested, with strings and escapes inside
void Antlr_reader::skip_enclosed(unsigned char open, unsigned char close) {
  std::uint32_t start = cur_.pos();
  int level = 0;
  while (!cur_.eof()) {
    unsigned char c = cur_.ch();
    // The character after a backslash is passed unseen, so `\]` or `\}` does not count as a
    // bracket. At the very end of the text this moves the cursor one too far, which the clamp
    // after the loop puts right.
    if (c == '\\') {
      cur_.i += 2;
      continue;
    }
    // Braces in a string must not count: in `{ "}" }` the action ends at the last brace. The inner
    // loop stops on the closing quote, and the common step at the bottom passes it. Between square
    // brackets a quote is an ordinary character, as in the set `['"]`.
    if (open == '{' && (c == '"' || c == '\'')) {  // a string of the target language
      ++cur_.i;
      while (!cur_.eof() && cur_.ch() != c && cur_.ch() != '\n') cur_.i += cur_.ch() == '\\' ? 2 : 1;
    }
    if (c == open) ++level;
    // The level falls only on a closing bracket, because the test of the character comes first.
    // `{a{b}c}` runs through levels 1, 2, 1, 0 and ends at the last brace.
    if (c == close && --level == 0) {
      ++cur_.i;
      return;
    }
    ++cur_.i;
  }
  cur_.i = std::min(cur_.i, cur_.text().size());
  diag_.error(start, std::string("`") + static_cast<char>(open) + "' not closed by `" + static_cast<char>(close) + "'");
}

// Adds exactly one token per call, after passing blanks and comments; at the end of the text that
// token is s_eof, on which the parser's loops rely to stop.
void Antlr_reader::lex_one() {
  while (true) {
    while (!cur_.eof() && is_blank(cur_.ch())) ++cur_.i;
    std::uint32_t start = cur_.pos();
    if (cur_.at("//")) {
      line_comment(2);
    } else if (cur_.at("/*")) {
      cur_.i += 2;
      std::size_t from = cur_.i;
      while (!cur_.eof() && !cur_.at("*/")) ++cur_.i;
      // An unclosed comment is reported and still kept, with its text up to the end of the input;
      // the closing mark is stepped over only if there is one.
      if (cur_.eof()) diag_.error(start, "comment `/*' not closed by `*/'");
      g_.comments.push_back({start, std::string(cur_.slice(from, cur_.i))});
      if (!cur_.eof()) cur_.i += 2;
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
  if (is_letter(c) || c == '_') {
    while (is_letter(cur_.ch()) || is_digit(cur_.ch()) || cur_.ch() == '_') ++cur_.i;
    t.kind = s_id;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  } else if (c == '\'') {
    t.kind = s_string;
    t.text = read_string();
  } else if (c == '{') {
    skip_enclosed('{', '}');
    t.kind = s_action;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  } else if (c == '[') {
    // The token gets no text, as the lexer cannot tell a set from arguments. atom() reads a set
    // again from t.pos; elsewhere the token is just stepped over.
    skip_enclosed('[', ']');
    t.kind = s_set;  // a character set in a lexer rule, arguments after a rule's name
  } else if (cur_.at("::")) {
    t.kind = s_coloncolon, cur_.i += 2;
  } else if (cur_.at("..")) {
    t.kind = s_range, cur_.i += 2;
  } else if (cur_.at("->")) {
    t.kind = s_arrow, cur_.i += 2;
  } else if (cur_.at("+=")) {
    t.kind = s_plus_assign, cur_.i += 2;
  } else {
    // Single signs come after the pairs above; tested earlier, `..` would turn into two wildcards
    // and `+=` into a plus and an assignment.
    switch (c) {
    case ':': t.kind = s_colon; break;
    case ';': t.kind = s_semi; break;
    case '|': t.kind = s_bar; break;
    case '(': t.kind = s_lparen; break;
    case ')': t.kind = s_rparen; break;
    case '?': t.kind = s_question; break;
    case '*': t.kind = s_star; break;
    case '+': t.kind = s_plus; break;
    case '~': t.kind = s_tilde; break;
    case '.': t.kind = s_dot; break;
    case '=': t.kind = s_assign; break;
    case '#': t.kind = s_hash; break;
    case ',': t.kind = s_comma; break;
    case '@': t.kind = s_at; break;
    case '<': t.kind = s_lt; break;
    case '>': t.kind = s_gt; break;
    default: t.kind = s_other; break;
    }
    // An unknown character is taken by code point, not by byte, so one character beyond ASCII
    // makes one s_other token.
    if (t.kind == s_other) read_code_point(cur_);
    else ++cur_.i;
  }
  t.end = cur_.pos();
  toks_.push_back(t);
}

// "<assoc=right>" and the like
void Antlr_reader::element_options() {
  // Does nothing unless a "<" is next, so callers need not test for it. The skip also stops at
  // ";", so that an unclosed "<" fails within its own rule instead of swallowing the ones that
  // follow.
  if (tok().kind != s_lt) return;
  dropped(warned_label_, tok().pos, "labels and element options");
  while (tok().kind != s_gt && tok().kind != s_eof && tok().kind != s_semi) next();
  expect(s_gt, ">");
}

// atom = string [ ".." string ] | id | set | "~" atom | "." | "(" alt_list ")"
Node* Antlr_reader::atom() {
  const Token& t = tok();
  Node* n = nullptr;
  switch (t.kind) {
  case s_string:
    n = g_.make(Kind::literal, t.pos, take_text());
    next();
    // Both the ".." and a string after it are needed. `'a'..'z'` turns the literal already made
    // into a range from its own text to the second string; a ".." without a string is left
    // standing and ends the alternative.
    if (tok().kind == s_range && tok(1).kind == s_string) {
      next();
      make_range(n, n->text, tok().text);
      next();
    }
    element_options();
    return n;
  case s_id:
    uses_eof_ |= t.text == "EOF";
    n = g_.make(Kind::ref, t.pos, take_text());
    next();
    if (tok().kind == s_set) {  // arguments of a rule reference
      dropped(warned_rule_extras_, tok().pos, "rule arguments, return values, locals, options and exception handlers");
      next();
    }
    element_options();
    return n;
  case s_set: {
    // A cursor of its own, because cur_ belongs to the lexer, which may already have read tokens
    // beyond this one. The set is a single token, so one next() passes it.
    Cursor c(cur_.text());
    c.i = t.pos;
    n = read_class(c, g_, diag_, {false, true});
    next();
    return n;
  }
  case s_tilde: {
    std::uint32_t pos = t.pos;
    while (tok().kind == s_tilde) next();  // "~~x": a loop, not a recursion per "~"
    // Called only to move past the operand; its node is dropped. The slice up to last_end_ then
    // covers the whole of it, so `~('a'|'b')` becomes one literal with exactly that text. Warnings
    // raised inside the operand still appear.
    atom();
    std::string text(cur_.slice(pos, last_end_));
    diag_.warning(pos, "negated set `" + excerpt(text) + "' has no native form; written as a literal");
    return g_.make(Kind::unsupported, pos, text);
  }
  case s_dot:
    diag_.warning(t.pos, "wildcard `.' has no native form; written as a literal");
    next();
    return g_.make(Kind::unsupported, t.pos, "any");
  case s_lparen: {
    // Nested groups are what makes this descent recurse without a fixed bound, so depth is counted
    // here. The guard has to live until alt_list() returns.
    Nesting_guard guard(depth_, diag_, t.pos);
    next();
    // The lookahead for an action keeps a rule that is itself named `options` usable inside a
    // group. The braces are one token, so two steps lead to the colon.
    if (tok().kind == s_id && tok().text == "options" && tok(1).kind == s_action) {
      dropped(warned_options_, tok().pos, "options and channels");
      next();
      next();
      expect(s_colon, ":");
    }
    n = alt_list();
    expect(s_rparen, ")");
    return n;
  }
  default: fail("expected a name, a string, a set or `('" + found());
  }
}

// element = [ id ( "=" | "+=" ) ] atom [ "?" | "*" | "+" ] [ "?" ] | action [ "?" ]
Node* Antlr_reader::element() {
  if (tok().kind == s_action) {
    std::uint32_t pos = tok().pos;
    next();
    // Only the "?" after the braces tells a predicate from an action. It is passed before the
    // slice, so the literal for `{n > 0}?` includes it.
    bool predicate = tok().kind == s_question;
    if (predicate) next();
    std::string text(cur_.slice(pos, last_end_));
    diag_.warning(pos, std::string(predicate ? "predicate `" : "action `") + excerpt(text) +
                           "' has no native form; written as a literal");
    return g_.make(Kind::unsupported, pos, text);
  }
  // Two tokens decide: in `x=INT` or `xs+=INT` the name is a label and is passed with its sign,
  // leaving INT as the atom; a name followed by anything else is a reference.
  if (tok().kind == s_id && (tok(1).kind == s_assign || tok(1).kind == s_plus_assign)) {
    dropped(warned_label_, tok().pos, "labels and element options");
    next();
    next();
  }
  Node* a = atom();
  int k = tok().kind;
  if (k != s_question && k != s_star && k != s_plus) return a;
  // The new node is placed at the suffix, not at the atom. `a+` gives a repeat with minimum 1,
  // `a*` one with minimum 0, and `a*?` the same node as `a*`.
  std::uint32_t pos = tok().pos;
  next();
  if (tok().kind == s_question) next();  // non-greedy: the same language
  if (k == s_question) return g_.wrap(Kind::option, pos, a);
  return g_.wrap(Kind::repeat, pos, a, k == s_plus ? 1 : 0);
}

// Must agree with the cases of atom(), plus s_action, which element() handles itself. A kind
// missing here would end the alternative early, and the rule would then fail on that token.
bool starts_element(int k) {
  return k == s_string || k == s_id || k == s_set || k == s_tilde || k == s_dot || k == s_lparen || k == s_action;
}

// alternative = [ element options ] { element } [ "->" commands ] [ "#" label ]
Node* Antlr_reader::alternative() {
  std::uint32_t pos = tok().pos;
  element_options();
  std::vector<Node*> items;
  while (starts_element(tok().kind))
    if (Node* e = element()) items.push_back(e);
  if (tok().kind == s_arrow) {
    std::uint32_t command = tok().pos;
    while (tok().kind != s_bar && tok().kind != s_semi && tok().kind != s_rparen && tok().kind != s_eof) {
      // The arguments of a command are passed as a group, since their ")" would otherwise look
      // like the end of an enclosing group. In `-> type(ID), skip` the inner loop stops at the ")"
      // and the next() below passes it.
      if (tok().kind == s_lparen) {
        while (tok().kind != s_rparen && tok().kind != s_eof) next();
      }
      next();
    }
    std::string text(cur_.slice(command, last_end_));
    diag_.warning(command, "lexer command `" + excerpt(text) + "' has no native form; written as a literal");
    items.push_back(g_.make(Kind::unsupported, command, text));
  }
  if (tok().kind == s_hash) {
    dropped(warned_label_, tok().pos, "labels and element options");
    next();
    expect(s_id, "label");
  }
  // An alternative may match nothing, as the second one in `a : 'x' | ;`. It becomes a sequence
  // without items, placed where the alternative began.
  if (items.empty()) return g_.make(Kind::sequence, pos);
  return g_.join(Kind::sequence, pos, std::move(items));
}

Node* Antlr_reader::alt_list() {
  return separated(Kind::choice, s_bar, [this] { return alternative(); });
}

// rule = [ "fragment" ] id [ args ] [ "returns" args ] [ "throws" ids ] [ "locals" args ]
//        { "options" action | "@" id action } ":" alt_list ";" { "catch" args action | "finally" action }
void Antlr_reader::rule() {
  Rule r;
  r.start = tok().pos;
  // `fragment` is a modifier only before another name; in `fragment : 'x' ;` it is the rule's own
  // name. r.start includes the modifier, while r.pos points at the name.
  if (is(s_id, "fragment") && tok(1).kind == s_id) next();
  if (tok().kind != s_id) fail("expected a rule name" + found());
  r.name = tok().text;
  r.pos = tok().pos;
  next();
  // Each turn takes one token. `@init {...}` needs three: the "@", the name, allowed because the
  // token before it is "@", and the action. A ";" ends the loop as well, so a rule without a colon
  // fails before the next one is touched.
  while (tok().kind != s_colon && tok().kind != s_eof && tok().kind != s_semi) {
    // what stands between the name and ":" changes what the rule computes, not what it matches
    if (is(s_id, "returns") || is(s_id, "locals") || is(s_id, "throws") || is(s_id, "options") ||
        tok().kind == s_set || tok().kind == s_at || tok().kind == s_action || tok().kind == s_coloncolon ||
        (tok().kind == s_id && (token_at(at_ - 1).kind == s_at || token_at(at_ - 1).kind == s_coloncolon ||
                                token_at(at_ - 1).kind == s_comma || is(s_id, "throws"))) ||
        tok().kind == s_comma) {
      dropped(warned_rule_extras_, tok().pos, "rule arguments, return values, locals, options and exception handlers");
      next();
      continue;
    }
    fail("expected `:'" + found());
  }
  expect(s_colon, ":");
  r.body = alt_list();
  // Taken while the ";" is still the current token, so the rule's span includes it but not the
  // handlers after it.
  r.end = tok().end;
  expect(s_semi, ";");
  while (is(s_id, "catch") || is(s_id, "finally")) {
    dropped(warned_rule_extras_, tok().pos, "rule arguments, return values, locals, options and exception handlers");
    next();
    if (tok().kind == s_set) next();
    if (tok().kind == s_action) next();
  }
  // Added last, so a rule that fails on the way leaves nothing in the grammar.
  g_.rules.push_back(r);
}

// [ "lexer" | "parser" ] "grammar" id ";", options, imports, tokens, channels, named actions, modes
void Antlr_reader::prequel() {
  std::uint32_t pos = tok().pos;
  if (is(s_id, "lexer") || is(s_id, "parser")) next();
  if (is(s_id, "grammar")) {
    next();
    // Sliced before the name is passed, and started at `lexer` or `parser` where present. The ";"
    // is added by hand, so `lexer grammar L ;` is kept as the comment `lexer grammar L;`.
    std::string text(cur_.slice(pos, tok().end));
    expect(s_id, "grammar name");
    expect(s_semi, ";");
    g_.comments.push_back({pos, text + ";"});
    return;
  }
  if ((is(s_id, "options") || is(s_id, "channels")) && tok(1).kind == s_action) {
    dropped(warned_options_, pos, "options and channels");
    next();
    next();
    return;
  }
  if (is(s_id, "tokens") && tok(1).kind == s_action) {
    // declared tokens: defined by hand-written code or another grammar
    next();
    std::string list = tok().text;
    next();
    std::size_t k = 1;
    // Starts after the brace and takes runs of letters, digits and underscores as names, whatever
    // separates them: `{ A, B }` gives A and B. When only separators remain, the name comes out
    // empty and the loop ends.
    while (k < list.size()) {
      while (k < list.size() && !is_letter(static_cast<unsigned char>(list[k])) && list[k] != '_') ++k;
      std::size_t b = k;
      while (k < list.size() && (is_letter(static_cast<unsigned char>(list[k])) || is_digit(static_cast<unsigned char>(list[k])) || list[k] == '_')) ++k;
      if (k == b) break;
      Rule r;
      r.name = list.substr(b, k - b);
      r.pos = r.start = r.end = pos;
      r.body = g_.make(Kind::unsupported, pos, "token " + r.name);
      r.note = "line " + std::to_string(src_.line_of(pos)) + ": declared in tokens { }";
      declared_.push_back(r);
    }
    diag_.warning(pos, "declared tokens have no definition here; each gets a rule written as a literal");
    return;
  }
  if (is(s_id, "import")) {
    diag_.warning(pos, "`import' of other grammars: their rules are not read here");
    skip_to_semi();
    return;
  }
  // All three tokens are checked, so a rule named `mode`, which has a colon next, still reaches
  // rule().
  if (is(s_id, "mode") && tok(1).kind == s_id && tok(2).kind == s_semi) {
    if (!warned_mode_) diag_.warning(pos, "lexer modes are merged: the rules of every mode are read as one grammar");
    warned_mode_ = true;
    next();
    next();
    next();
    return;
  }
  if (tok().kind == s_at) {
    dropped(warned_named_action_, pos, "named actions (@header, @members, ...)");
    next();
    if (tok().kind == s_id) next();
    // For the scoped form, such as `@parser::header {...}`: passes the "::" and the name after it.
    if (tok().kind == s_coloncolon) next(), next();
    expect(s_action, "{");
    return;
  }
  rule();
}

void Antlr_reader::run() {
  read_all([this] { lex_one(); }, [this] { prequel(); }, [this] { skip_to_semi(); });
  for (Rule& r : declared_) {
    // The span moves to the end of the source, in keeping with the rule's place in the list; pos
    // still points at the `tokens` block.
    r.start = r.end = static_cast<std::uint32_t>(src_.text().size());
    g_.rules.push_back(r);
  }
  bool defined = false;
  // Has to follow the loop above, so that an EOF declared in `tokens { }` counts as defined and no
  // second rule of that name is added.
  for (const Rule& r : g_.rules) defined |= r.name == "EOF";
  if (uses_eof_ && !defined) {
    Rule r;
    r.name = "EOF";
    r.body = g_.make(Kind::unsupported, 0, "end of input");
    r.note = "ANTLR's predefined end of input";
    r.pos = r.start = r.end = static_cast<std::uint32_t>(src_.text().size());
    g_.rules.push_back(r);
  }
  release_tokens();
}

}  // namespace

// the reader is kept to the end of the run, as the nodes are
void read_antlr(const Source& src, Diagnostics& diag, Grammar& g) { (new Antlr_reader(src, diag, g))->run(); }
