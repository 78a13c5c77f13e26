// The reader of ABNF (RFC 5234, with the "%s" and "%i" string prefixes of RFC 7405): rules
// begin with a name and "=" or "=/" on a new line and continue on indented lines; names
// ignore case; the core rules (ALPHA, DIGIT, CRLF, ...) are added when used and not defined.
#include <algorithm>
#include <unordered_map>

#include "import/lexing.h"
#include "import/name_index.h"
#include "import/readers.h"

namespace {

enum Sym { s_eof, s_name, s_define, s_define_more, s_string, s_value, s_prose, s_repeat, s_slash, s_lparen, s_rparen,
           s_lbracket, s_rbracket, s_other };

constexpr std::string_view core_rules =
    "ALPHA = %x41-5A / %x61-7A\n"
    "BIT = \"0\" / \"1\"\n"
    "CHAR = %x01-7F\n"
    "CR = %x0D\n"
    "CRLF = CR LF\n"
    "CTL = %x00-1F / %x7F\n"
    "DIGIT = %x30-39\n"
    "DQUOTE = %x22\n"
    "HEXDIG = DIGIT / \"A\" / \"B\" / \"C\" / \"D\" / \"E\" / \"F\"\n"
    "HTAB = %x09\n"
    "LF = %x0A\n"
    "LWSP = *(WSP / CRLF WSP)\n"
    "OCTET = %x00-FF\n"
    "SP = %x20\n"
    "VCHAR = %x21-7E\n"
    "WSP = SP / HTAB\n";

std::string lower(std::string_view s) {
  std::string t(s);
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return t;
}

class Abnf_reader : Token_parser {
 public:
  Abnf_reader(const Source& src, Diagnostics& diag, Grammar& g) : Token_parser(src, diag, g) {}
  void run();
  // the references of the rules read, in the order of the source
  const std::vector<Node*>& refs() const { return refs_; }

 private:
  void lex_one();
  void read_value(Token& t);
  // a name first on its line, then "=" or "=/"
  bool rule_starts() const {
    return tok().kind == s_name && tok().first_on_line && (tok(1).kind == s_define || tok(1).kind == s_define_more);
  }
  void rule();
  Node* alternation();
  Node* concatenation();
  Node* repetition();
  Node* element();

  bool new_line_ = true;
  std::vector<Node*> refs_;
  std::size_t kept_refs_ = 0;  // those of the rules read whole; the rest go with a syntax error
};

// "%x41", "%x41-5A", "%x41.42.43", "%d65", "%b1000001"
void Abnf_reader::read_value(Token& t) {
  unsigned char base_letter = static_cast<unsigned char>(std::tolower(cur_.ch(1)));
  int base = base_letter == 'x' ? 16 : base_letter == 'd' ? 10 : base_letter == 'b' ? 2 : 0;
  cur_.i += 2;
  auto number = [&](std::uint32_t& v) {
    std::size_t from = cur_.i;
    v = 0;
    while (true) {
      int d = hex_value(cur_.ch());
      if (d < 0 || d >= base) break;
      v = std::min<std::uint32_t>(v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d), 0x110000);
      ++cur_.i;
    }
    if (v > 0x10FFFF) {
      diag_.error(t.pos, "character value beyond the last code point");
      v = 0x10FFFF;
    }
    return cur_.i > from;
  };
  std::uint32_t v;
  t.kind = s_value;
  if (base == 0 || !number(v)) {
    diag_.error(t.pos, "expected `%x', `%d' or `%b' and digits");
    t.text = "%";
    return;
  }
  t.text = utf8(v);
  if (cur_.ch() == '-') {
    ++cur_.i;
    std::uint32_t hi;
    if (!number(hi)) diag_.error(cur_.pos(), "expected digits after `-'");
    else if (hi < v) diag_.error(t.pos, "value range with its bounds reversed");
    else if (hi > v) make_range(t.node = g_.make(Kind::range, t.pos), t.text, utf8(hi));
    return;
  }
  while (cur_.ch() == '.') {
    ++cur_.i;
    if (!number(v)) {
      diag_.error(cur_.pos(), "expected digits after `.'");
      break;
    }
    t.text += utf8(v);
  }
}

void Abnf_reader::lex_one() {
  while (!cur_.eof()) {
    unsigned char c = cur_.ch();
    if (c == '\n') new_line_ = true;
    if (is_blank(c)) {
      ++cur_.i;
    } else if (c == ';' || (c == '#' && new_line_)) {
      line_comment(1);
    } else {
      break;
    }
  }
  Token t{s_eof, cur_.pos(), cur_.pos(), {}};
  t.first_on_line = new_line_;
  new_line_ = false;
  if (cur_.eof()) {
    toks_.push_back(t);
    return;
  }
  unsigned char c = cur_.ch();
  if (is_letter(c)) {
    while (is_letter(cur_.ch()) || is_digit(cur_.ch()) || cur_.ch() == '-' || cur_.ch() == '_') ++cur_.i;
    t.kind = s_name;
    t.text = std::string(cur_.slice(t.pos, cur_.i));
  } else if (c == '"' || (c == '%' && (cur_.ch(1) == 's' || cur_.ch(1) == 'S' || cur_.ch(1) == 'i' || cur_.ch(1) == 'I') && cur_.ch(2) == '"')) {
    bool sensitive = c == '%' && (cur_.ch(1) == 's' || cur_.ch(1) == 'S');
    if (c == '%') cur_.i += 2;
    ++cur_.i;
    std::size_t from = cur_.i;
    while (!cur_.eof() && cur_.ch() != '"' && cur_.ch() != '\n') ++cur_.i;
    t.kind = s_string;
    t.text = std::string(cur_.slice(from, cur_.i));
    t.node = g_.make(Kind::literal, t.pos, t.text);
    t.node->nocase = !sensitive;  // a plain ABNF string ignores case
    if (cur_.ch() == '"') ++cur_.i;
    else diag_.error(t.pos, "string not closed before the end of the line");
  } else if (c == '%') {
    read_value(t);
  } else if (c == '<') {
    std::size_t from = ++cur_.i;
    while (!cur_.eof() && cur_.ch() != '>' && cur_.ch() != '\n') ++cur_.i;
    t.kind = s_prose;
    t.text = std::string(cur_.slice(from, cur_.i));
    if (cur_.ch() == '>') ++cur_.i;
    else diag_.error(t.pos, "prose `<' not closed by `>'");
  } else if (is_digit(c) || c == '*') {
    std::uint32_t lo = 0, hi = 0;
    bool has_lo = false, star = false, has_hi = false;
    while (is_digit(cur_.ch())) lo = std::min<std::uint32_t>(lo * 10 + (cur_.ch() - '0'), 1000000), ++cur_.i, has_lo = true;
    if (cur_.ch() == '*') {
      star = true;
      ++cur_.i;
      while (is_digit(cur_.ch())) hi = std::min<std::uint32_t>(hi * 10 + (cur_.ch() - '0'), 1000000), ++cur_.i, has_hi = true;
    }
    t.kind = s_repeat;
    t.node = g_.make(Kind::repeat, t.pos);
    t.node->min = static_cast<int>(has_lo ? lo : 0);
    t.node->max = star ? (has_hi ? static_cast<int>(hi) : -1) : static_cast<int>(lo);
  } else if (cur_.at("=/")) {
    t.kind = s_define_more;
    cur_.i += 2;
  } else {
    switch (c) {
    case '=': t.kind = s_define; break;
    case '/': t.kind = s_slash; break;
    case '(': t.kind = s_lparen; break;
    case ')': t.kind = s_rparen; break;
    case '[': t.kind = s_lbracket; break;
    case ']': t.kind = s_rbracket; break;
    default: t.kind = s_other; break;
    }
    if (t.kind == s_other) read_code_point(cur_);
    else ++cur_.i;
  }
  t.end = cur_.pos();
  toks_.push_back(t);
}

// element = rulename / group / option / char-val / num-val / prose-val
Node* Abnf_reader::element() {
  const Token& t = tok();
  Node* n = nullptr;
  switch (t.kind) {
  case s_name:
    if (rule_starts()) fail("expected an element, found the next rule");
    n = g_.make(Kind::ref, t.pos, take_text());
    refs_.push_back(n);
    break;
  case s_string: n = t.node; break;
  case s_value: n = t.node ? t.node : g_.make(Kind::literal, t.pos, take_text()); break;
  case s_prose:
    diag_.warning(t.pos, "prose `<" + excerpt(t.text) + ">' has no native form; written as a literal");
    n = g_.make(Kind::unsupported, t.pos, t.text);
    break;
  case s_lparen:
  case s_lbracket: {
    Nesting_guard guard(depth_, diag_, t.pos);
    bool option = t.kind == s_lbracket;
    std::uint32_t pos = t.pos;
    next();
    Node* e = alternation();
    if (tok().kind != (option ? s_rbracket : s_rparen)) fail(std::string("expected `") + (option ? "]" : ")") + "'" + found());
    n = option ? g_.wrap(Kind::option, pos, e) : e;
    break;
  }
  default: fail("expected a rule name, a string, a value, `(' or `['" + found());
  }
  next();
  return n;
}

// repetition = [ repeat ] element
Node* Abnf_reader::repetition() {
  if (tok().kind != s_repeat) return element();
  Node* r = tok().node;
  next();
  if (r->max >= 0 && r->max < r->min) {
    diag_.error(r->pos, "repetition with its bounds reversed");
    std::swap(r->min, r->max);
  }
  r->items.push_back(element());
  return r;
}

bool starts_repetition(int k) {
  return k == s_name || k == s_string || k == s_value || k == s_prose || k == s_repeat || k == s_lparen || k == s_lbracket;
}

Node* Abnf_reader::concatenation() {
  std::uint32_t pos = tok().pos;
  std::vector<Node*> items{repetition()};
  while (starts_repetition(tok().kind) && !rule_starts()) items.push_back(repetition());
  return g_.join(Kind::sequence, pos, std::move(items));
}

Node* Abnf_reader::alternation() {
  return separated(Kind::choice, s_slash, [this] { return concatenation(); });
}

// rule = rulename ( "=" / "=/" ) elements, up to the next rule
void Abnf_reader::rule() {
  if (!rule_starts()) fail("expected a rule name and `='" + found());
  Rule r;
  r.name = tok().text;
  r.pos = r.start = tok().pos;
  next();
  r.incremental = tok().kind == s_define_more;
  next();
  r.body = alternation();
  r.end = last_end_;
  g_.rules.push_back(r);
  kept_refs_ = refs_.size();
  if (tok().kind != s_eof && !rule_starts()) fail("expected `/' or the next rule" + found());
}

void Abnf_reader::run() {
  read_all([this] { lex_one(); }, [this] { rule(); }, [this] {
    refs_.resize(kept_refs_);
    next();
    while (tok().kind != s_eof && !rule_starts()) next();
  });
  release_tokens();
}

}  // namespace

// Every reference spelled as its rule's first definition (ABNF names ignore case), and the
// core rules added where used and not defined. The case of a name is looked at only when its
// exact spelling defines nothing, which a first pass over the list of references tells.
void read_abnf(const Source& src, Diagnostics& diag, Grammar& g) {
  auto& reader = *new Abnf_reader(src, diag, g);  // kept to the end of the run, as the nodes are
  reader.run();
  Source& core = *new Source("core rules", std::string(core_rules));
  Diagnostics quiet(core);
  quiet.quiet = true;
  Grammar& c = *new Grammar;
  Abnf_reader(core, quiet, c).run();
  std::unordered_map<std::string, const Rule*> core_of;
  for (const Rule& r : c.rules) core_of.emplace(lower(r.name), &r);

  Name_index exact;
  Name_index folded, spelling;  // in step: a folded name, and how its first definition spells it
  for (Rule& r : g.rules) {
    auto [id, fresh] = folded.insert(lower(r.name));
    if (fresh) spelling.insert(r.name);
    else r.name = spelling.name(id);
    exact.insert(r.name);
  }

  // the references that no rule spells exactly; a lookup's memory asked for a few ahead, as
  // a large grammar's table is far beyond the caches
  const std::vector<Node*>& refs = reader.refs();
  std::vector<Node*> inexact;
  constexpr std::size_t ahead = 8;
  std::uint32_t hashes[ahead];
  for (std::size_t i = 0; i < refs.size() + ahead; ++i) {
    if (i >= ahead) {
      Node* n = refs[i - ahead];
      if (!exact.contains(n->text, hashes[i % ahead])) inexact.push_back(n);
    }
    if (i < refs.size()) {
      hashes[i % ahead] = Name_index::hash(refs[i]->text);
      exact.prefetch_slot(hashes[i % ahead]);
    }
    if (i >= ahead / 2 && i - ahead / 2 < refs.size()) exact.prefetch_name(hashes[(i - ahead / 2) % ahead]);
  }

  // Which spelling of a name is met first decides how it is written, so these go in the
  // order of a walk by a stack: the last rule first, the last item of a node first (the
  // reverse of the source), and a core rule's body as soon as the rule is added.
  std::vector<Rule> added;
  std::vector<Node*> work;
  auto respell = [&](Node* n) {
    std::string name = lower(n->text);
    auto [id, fresh] = folded.insert(name);
    if (!fresh) {
      n->text = spelling.name(id);
      return;
    }
    spelling.insert(n->text);
    auto core_rule = core_of.find(name);
    if (core_rule == core_of.end()) return;  // undefined: the writer adds a placeholder
    Rule r = *core_rule->second;
    r.name = n->text;
    r.pos = r.start = r.end = n->pos;
    r.note = "ABNF core rule";
    exact.insert(r.name);
    added.push_back(r);
    work.push_back(r.body);
  };
  for (std::size_t i = inexact.size(); i-- > 0;) {
    // an earlier one may have added its core rule under this very spelling
    if (!exact.contains(inexact[i]->text)) respell(inexact[i]);
    while (!work.empty()) {  // the core rules' bodies, few and small
      Node* n = work.back();
      work.pop_back();
      for (Node* item : n->items) work.push_back(item);
      if (n->kind == Kind::ref && !exact.contains(n->text)) respell(n);
    }
  }
  std::sort(added.begin(), added.end(), [](const Rule& a, const Rule& b) { return a.name < b.name; });
  for (Rule& r : added) g.rules.push_back(r);
}
