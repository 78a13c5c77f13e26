// The writer: valid and distinct names, one rule per name, the rewrite of every construct
// the native notation lacks, then the text, with placeholder rules for names that nothing
// defines and one added first rule over the rules that nothing uses, so that synlint's
// IDs report lists the start rule alone.
#include "import/writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "import/name_index.h"

namespace {

constexpr int max_copies = 100;        // repetition bounds up to this are written out
constexpr int max_depth = 990;         // synlint reads 1000 levels; keep a margin
constexpr int max_case_letters = 2;    // case-blind literals up to 2^2 forms become a choice
constexpr std::size_t max_leaf_text = 60;

bool is_name_char(unsigned char c) { return std::isalnum(c) || c == '_'; }

std::string valid_name(std::string_view s) {
  std::string n;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    n += c < 0x80 && is_name_char(c) ? ch : '_';
  }
  if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) n.insert(n.begin(), '_');
  return n;
}

std::string leaf_text(std::string_view s) { return excerpt(s, max_leaf_text); }

// one comment line: no control character, no trailing blank
std::string comment_line(std::string_view s) {
  std::string t;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    t += (c < ' ' && c != '\t') || c == 0x7F ? ' ' : ch;
  }
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  if (t.empty()) return "#";
  return t[0] == ' ' || t[0] == '\t' ? "#" + t : "# " + t;
}

class Writer {
 public:
  Writer(Grammar& g, const Source& src, Diagnostics& diag)
      : g_(g), src_(src), diag_(diag), budget_(1000000 + 2 * static_cast<std::uint64_t>(src.text().size())) {}
  std::string run(const std::string& header);

 private:
  void merge_rules();
  void map_names();
  int native(std::string_view source_name, std::uint32_t pos) { return native(source_name, pos, Name_index::hash(source_name)); }
  int native(std::string_view source_name, std::uint32_t pos, std::uint32_t hash);
  void collect_refs(Node* n);
  void resolve_refs(Node* body);
  std::string fresh(const std::string& base);
  Node* lower(Node* n);
  Node* lower_repeat(Node* n, Node* x);
  Node* lower_literal(Node* n);
  Node* node(Kind kind, std::uint32_t pos, std::vector<Node*> items);
  Node* settle(Node* n);
  void print(const Node* n, bool in_sequence, std::string& out);
  void append_rule(const std::string& name, const Node* body, std::string& out);
  void emit_comments(std::uint32_t before, std::string& out);
  Node* empty_body(const Rule& r);

  Grammar& g_;
  const Source& src_;
  Diagnostics& diag_;
  std::uint64_t budget_;  // nodes that expansions may still add: output stays linear in the input
  struct Name {
    std::string native;
    bool defined = false, used = false;
    std::uint32_t first_use = 0;
  };
  std::vector<Name> table_;  // a ref node's min, once lowered, indexes it
  Name_index index_;         // source spelling -> entry of table_, in step with it
  Name_index taken_;         // the native names given
  std::vector<int> use_order_, rule_ids_;
  std::size_t next_comment_ = 0;
  std::vector<Node*> refs_;  // resolve_refs' list
  std::vector<std::uint32_t> hashes_;
  std::string alts_;  // append_rule's buffer
  std::vector<std::size_t> alt_ends_;
};

void Writer::merge_rules() {
  Name_index first;  // in step with kept
  std::vector<Rule> kept;
  kept.reserve(g_.rules.size());
  std::vector<Node*> joined;  // per kept rule: the choice its definitions are gathered in
  for (Rule& r : g_.rules) {
    auto [id, fresh] = first.insert(r.name);
    if (fresh) {
      kept.push_back(std::move(r));
      joined.push_back(nullptr);
      continue;
    }
    Rule& f = kept[id];
    if (!r.incremental)
      diag_.warning(r.pos, "rule `" + r.name + "' defined again (first in line " +
                               std::to_string(src_.line_of(f.pos)) + "); its alternatives are joined to the first");
    // one flat choice, however many definitions: no nesting to recurse through later
    Node*& c = joined[id];
    if (!c) {
      c = g_.make(Kind::choice, f.pos);
      c->items.push_back(f.body);
      f.body = c;
    }
    c->items.push_back(r.body);
  }
  g_.rules = std::move(kept);
}

std::string Writer::fresh(const std::string& base) {
  std::string n = base;
  for (int k = 2; taken_.contains(n); ++k) n = base + "_" + std::to_string(k);
  taken_.insert(n);
  return n;
}

int Writer::native(std::string_view source_name, std::uint32_t pos, std::uint32_t hash) {
  auto [id, fresh_name] = index_.insert(source_name, hash);
  if (!fresh_name) return static_cast<int>(id);
  std::string base = valid_name(source_name), n = fresh(base);
  if (n != base) diag_.warning(pos, "name `" + std::string(source_name) + "' would clash with `" + base + "'; written `" + n + "'");
  table_.push_back({n});
  return static_cast<int>(id);
}

void Writer::map_names() {
  for (Rule& r : g_.rules) {
    int id = native(r.name, r.pos);
    table_[static_cast<std::size_t>(id)].defined = true;
    rule_ids_.push_back(id);
    r.name = table_[static_cast<std::size_t>(id)].native;
  }
}

Node* Writer::node(Kind kind, std::uint32_t pos, std::vector<Node*> items) {
  Node* n = g_.make(kind, pos);
  n->items = items;
  return settle(n);
}

// size and depth of n from its items
Node* Writer::settle(Node* n) {
  Kind kind = n->kind;
  std::uint64_t size = 1;
  int depth = 0;
  for (Node* i : n->items) {
    size += i->size;
    depth = std::max<int>(depth, i->depth);
  }
  n->size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));  // the budget stops far below
  if (kind == Kind::option || kind == Kind::repeat) ++depth;
  n->depth = static_cast<std::int16_t>(std::min(depth, max_node_depth));
  return n;
}

Node* Writer::lower_literal(Node* n) {
  if (n->text.empty()) return nullptr;  // the empty string is the empty sequence
  if (!n->nocase) return n;
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < n->text.size(); ++i)
    if (std::isalpha(static_cast<unsigned char>(n->text[i]))) letters.push_back(i);
  n->nocase = false;
  if (letters.empty()) return n;
  if (letters.size() > max_case_letters) {
    diag_.warning(n->pos, "case-insensitive string " + quote(n->text.str()) + " written as one literal; its other case forms are not kept");
    return n;
  }
  std::vector<Node*> forms;
  for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
    Node* f = g_.make(Kind::literal, n->pos, n->text);
    for (std::size_t k = 0; k < letters.size(); ++k) {
      char& c = f->text[letters[k]];
      c = static_cast<char>((mask >> k) & 1 ? std::toupper(static_cast<unsigned char>(c))
                                            : std::tolower(static_cast<unsigned char>(c)));
    }
    forms.push_back(f);
  }
  Node* c = node(Kind::choice, n->pos, forms);
  c->depth = 1;  // printed in parentheses inside a sequence
  return c;
}

// x{n,m}: n copies, then m - n nested options (or a repetition when m has no bound)
Node* Writer::lower_repeat(Node* n, Node* x) {
  int lo = std::max(n->min, 0), hi = n->max;
  if (hi == 0) return nullptr;
  if (lo == 1 && hi == 1) return x;
  if (lo == 0 && hi < 0) {  // "{ x }", the common case: the node itself
    n->items[0] = x;
    n->min = 0;
    return settle(n);
  }
  int copies = hi < 0 ? lo : hi;
  if (copies > max_copies || std::uint64_t{x->size} * static_cast<std::uint64_t>(copies) > budget_) {
    diag_.warning(n->pos, "repetition of " + std::to_string(lo) + (hi < 0 ? " or more" : hi == lo ? "" : " to " + std::to_string(hi)) +
                              " times too large to write out; written as " + (lo == 0 ? "{ x }" : "x { x }"));
    if (lo == 0) return node(Kind::repeat, n->pos, {x});
    return node(Kind::sequence, n->pos, {x, node(Kind::repeat, n->pos, {x})});
  }
  budget_ -= std::uint64_t{x->size} * static_cast<std::uint64_t>(copies);
  std::vector<Node*> items(static_cast<std::size_t>(lo), x);
  if (hi < 0) {
    items.push_back(node(Kind::repeat, n->pos, {x}));
  } else if (hi > lo) {
    bool nested = x->depth + (hi - lo) < max_depth - max_expr_nesting;  // unambiguous when it fits
    if (nested) {
      Node* tail = node(Kind::option, n->pos, {x});
      for (int k = lo + 1; k < hi; ++k) tail = node(Kind::option, n->pos, {node(Kind::sequence, n->pos, {x, tail})});
      items.push_back(tail);
    } else {
      for (int k = lo; k < hi; ++k) items.push_back(node(Kind::option, n->pos, {x}));
    }
  }
  return items.size() == 1 ? items[0] : node(Kind::sequence, n->pos, std::move(items));
}

// the references under n, in the order lower meets them
void Writer::collect_refs(Node* n) {
  if (n->kind == Kind::ref) refs_.push_back(n);
  for (Node* i : n->items) collect_refs(i);
}

// Every reference of a rule's tree to its entry of the names, in the order lower would meet
// them (so that new names are numbered as they come), with the memory asked for each a few
// references ahead: a large grammar's table is far beyond the caches.
void Writer::resolve_refs(Node* body) {
  refs_.clear();
  collect_refs(body);
  constexpr std::size_t ahead = 8;  // slots asked for this far ahead, their names half as far
  std::size_t n = refs_.size();
  hashes_.resize(n);
  for (std::size_t i = 0; i < n + ahead; ++i) {
    if (i < n) {
      hashes_[i] = Name_index::hash(refs_[i]->text);
      index_.prefetch_slot(hashes_[i]);
    }
    if (i >= ahead / 2 && i - ahead / 2 < n) index_.prefetch_name(hashes_[i - ahead / 2]);
    if (i >= ahead) {
      Node* r = refs_[i - ahead];
      r->min = native(r->text, r->pos, hashes_[i - ahead]);
    }
  }
}

// the native tree for n, or nullptr for the empty sequence
Node* Writer::lower(Node* n) {
  switch (n->kind) {
  case Kind::ref: return n;  // its entry set by resolve_refs

  case Kind::literal: return lower_literal(n);
  case Kind::range:
    if (range_lo(n) == range_hi(n)) return g_.make(Kind::literal, n->pos, std::string(range_lo(n)));
    if (range_lo(n).empty() || range_hi(n).empty()) return nullptr;
    return n;
  case Kind::unsupported: return g_.make(Kind::literal, n->pos, "? " + leaf_text(n->text) + " ?");
  case Kind::option: {
    Node* x = lower(n->items[0]);
    if (!x || x->kind == Kind::option || x->kind == Kind::repeat) return x;  // already optional
    n->items[0] = x;  // the node itself: one node the less for every option
    return settle(n);
  }
  case Kind::repeat: {
    Node* x = lower(n->items[0]);
    if (!x) return nullptr;
    if (n->min <= 1 && n->max < 0) {
      if (x->kind == Kind::repeat) return x;                             // "{ x }..." is "{ x }"
      if (x->kind == Kind::option) return node(Kind::repeat, n->pos, {x->items[0]});  // "{ x | }" is "{ x }"
    }
    return lower_repeat(n, x);
  }
  case Kind::sequence: {
    bool flat = true;
    std::size_t kept = 0;
    for (Node*& i : n->items)
      if ((i = lower(i))) {
        ++kept;
        flat &= i->kind != Kind::sequence;
      }
    if (kept == 0) return nullptr;
    if (flat) {  // the common case: the node itself, without its empty items
      n->items.drop_nulls();
      return n->items.size() == 1 ? n->items[0] : settle(n);
    }
    std::vector<Node*> items;
    for (Node* x : n->items) {
      if (!x) continue;
      if (x->kind == Kind::sequence) items.insert(items.end(), x->items.begin(), x->items.end());
      else items.push_back(x);
    }
    if (items.size() == 1) return items[0];
    return node(Kind::sequence, n->pos, std::move(items));
  }
  case Kind::choice: {
    bool empty = false, flat = true;
    for (Node*& i : n->items) {
      i = lower(i);
      if (!i) empty = true;
      else flat &= i->kind != Kind::choice;
    }
    Node* c;
    if (flat) {  // the common case: the node itself, without its empty alternatives
      n->items.drop_nulls();
      if (n->items.empty()) return nullptr;
      c = n->items.size() == 1 ? n->items[0] : settle(n);
    } else {
      std::vector<Node*> items;
      for (Node* x : n->items) {
        if (!x) continue;
        if (x->kind == Kind::choice) items.insert(items.end(), x->items.begin(), x->items.end());
        else items.push_back(x);
      }
      c = items.size() == 1 ? items[0] : node(Kind::choice, n->pos, std::move(items));
    }
    if (c->kind == Kind::choice && c->depth < max_node_depth) ++c->depth;  // parentheses, where it stands in a sequence
    // an empty alternative makes the rest optional: "a | ε" is "[ a ]"
    if (empty && c->kind != Kind::option && c->kind != Kind::repeat) c = node(Kind::option, n->pos, {c});
    return c;
  }
  }
  return nullptr;
}

void Writer::print(const Node* n, bool in_sequence, std::string& out) {
  switch (n->kind) {
  case Kind::ref: {
    Name& name = table_[static_cast<std::size_t>(n->min)];
    if (!name.used) {
      name.used = true;
      name.first_use = n->pos;
      use_order_.push_back(n->min);
    }
    out += name.native;
    return;
  }
  case Kind::literal: append_quoted(out, n->text); return;
  case Kind::range:
    append_quoted(out, range_lo(n));
    out += "..";
    append_quoted(out, range_hi(n));
    return;
  case Kind::option:
  case Kind::repeat:
    out += n->kind == Kind::option ? "[ " : "{ ";
    print(n->items[0], false, out);
    out += n->kind == Kind::option ? " ]" : " }";
    return;
  case Kind::sequence:
  case Kind::choice: {
    bool parens = n->kind == Kind::choice && in_sequence;
    if (parens) out += "( ";
    for (std::size_t i = 0; i < n->items.size(); ++i) {
      if (i > 0) out += n->kind == Kind::choice ? " | " : " ";
      print(n->items[i], n->kind == Kind::sequence, out);
    }
    if (parens) out += " )";
    return;
  }
  case Kind::unsupported: return;  // lowered to a literal before printing
  }
}

// "name = ... ;", the alternatives of a long rule one a line under the "=". They are printed
// one after the other into a buffer that every rule reuses, and laid out once their width is known.
void Writer::append_rule(const std::string& name, const Node* body, std::string& out) {
  alts_.clear();
  alt_ends_.clear();
  if (body->kind == Kind::choice) {
    for (const Node* a : body->items) {
      print(a, false, alts_);
      alt_ends_.push_back(alts_.size());
    }
  } else {
    print(body, false, alts_);
    alt_ends_.push_back(alts_.size());
  }
  std::size_t width = name.size() + 3 + alts_.size() + 3 * alt_ends_.size();
  out += name;
  out += " =";
  std::string gap = width > 100 ? "\n" + std::string(name.size() + 1, ' ') + "| " : " | ";
  std::size_t from = 0;
  for (std::size_t i = 0; i < alt_ends_.size(); ++i) {
    out += i == 0 ? " " : gap;
    out.append(alts_, from, alt_ends_[i] - from);
    from = alt_ends_[i];
  }
  out += " ;\n";
}

// A rule with nothing on its right side: a comment there describes it ("newline = /* the
// Unicode code point U+000A */ ."), else it stands for the empty sequence.
Node* Writer::empty_body(const Rule& r) {
  auto c = std::lower_bound(g_.comments.begin(), g_.comments.end(), r.pos,
                            [](const Comment& x, std::uint32_t p) { return x.pos < p; });
  std::string what = c != g_.comments.end() && c->pos < r.end ? leaf_text(c->text) : std::string();
  if (what.empty()) {
    diag_.warning(r.pos, "rule `" + r.name + "' matches only the empty sequence, which has no native form; written as the literal \"? empty ?\"");
    what = "empty";
  } else {
    diag_.warning(r.pos, "rule `" + r.name + "' has only a comment on its right side; written as the literal " + quote("? " + what + " ?"));
  }
  return g_.make(Kind::literal, r.pos, "? " + what + " ?");
}

void Writer::emit_comments(std::uint32_t before, std::string& out) {
  while (next_comment_ < g_.comments.size() && g_.comments[next_comment_].pos < before) {
    const std::string& t = g_.comments[next_comment_++].text;
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= t.size();) {
      std::size_t nl = t.find('\n', at);
      if (nl == std::string::npos) nl = t.size();
      lines.emplace_back(t.data() + at, nl - at);
      at = nl + 1;
    }
    auto blank = [](std::string_view l) { return l.find_first_not_of(" \t\r*") == std::string_view::npos; };
    std::size_t b = 0, e = lines.size();
    while (b < e && blank(lines[b])) ++b;  // the lines a boxed comment opens and closes with
    while (e > b && blank(lines[e - 1])) --e;
    for (std::size_t i = b; i < e; ++i) out += comment_line(lines[i]) + "\n";
  }
}

std::string Writer::run(const std::string& header) {
  merge_rules();
  map_names();
  std::stable_sort(g_.comments.begin(), g_.comments.end(),
                   [](const Comment& a, const Comment& b) { return a.pos < b.pos; });
  std::string body;
  // the output is about as large as the input: reserved with some room, it is seldom copied
  // to grow (pages are not touched before they are written)
  body.reserve(src_.text().size() + src_.text().size() / 4 + 65536);
  for (Rule& r : g_.rules) {
    Node* x = nullptr;
    if (r.body) {
      resolve_refs(r.body);
      x = lower(r.body);
    }
    if (!x) x = empty_body(r);
    body += "\n";
    emit_comments(r.start, body);
    body += r.note.empty() ? "# line " + std::to_string(src_.line_of(r.pos)) + "\n" : "# " + r.note + "\n";
    emit_comments(r.end, body);
    // a comment after the rule on its last line belongs to it
    while (r.end > 0 && next_comment_ < g_.comments.size() &&
           src_.line_of(g_.comments[next_comment_].pos) == src_.line_of(r.end - 1))
      emit_comments(g_.comments[next_comment_].pos + 1, body);
    append_rule(r.name, x, body);
  }
  if (next_comment_ < g_.comments.size()) {
    body += "\n";
    emit_comments(UINT32_MAX, body);
  }

  std::string tail;
  for (int id : use_order_) {
    const Name& n = table_[static_cast<std::size_t>(id)];
    if (n.defined) continue;
    std::string source(index_.name(static_cast<std::uint32_t>(id)));
    std::string lit = quote("? " + leaf_text(source) + " ?");
    diag_.warning(n.first_use, "`" + source + "' is used but not defined; added the placeholder rule " + n.native + " = " + lit + " ;");
    tail += "\n# placeholder: used but not defined\n" + n.native + " = " + lit + " ;\n";
  }

  std::vector<std::size_t> roots;
  for (std::size_t i = 1; i < g_.rules.size(); ++i)
    if (!table_[static_cast<std::size_t>(rule_ids_[i])].used) roots.push_back(i);
  std::string head = "# " + header + "\n";
  if (!roots.empty()) {
    std::string start = fresh("roots");
    Node* c = g_.make(Kind::choice, 0);
    auto ref_to = [&](std::size_t rule) {
      Node* r = g_.make(Kind::ref, 0);
      r->min = rule_ids_[rule];
      return r;
    };
    c->items.push_back(ref_to(0));
    for (std::size_t i : roots) {
      const Rule& r = g_.rules[i];
      diag_.warning(r.pos, "rule `" + r.name + "' is used by no other rule; it is an alternative of the added start rule `" + start + "'");
      c->items.push_back(ref_to(i));
    }
    head += "\n# added: the first rule and every rule that no rule uses\n";
    append_rule(start, c, head);
  }
  // in place: the body has room for it, and copying a large output into a fresh block would
  // cost a page fault every 4 KB
  body.insert(0, head);
  body += tail;
  return body;
}

}  // namespace

void append_quoted(std::string& q, std::string_view s) {
  q += '"';
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
    case '"': q += "\\\""; break;
    case '\\': q += "\\\\"; break;
    case '\a': q += "\\a"; break;
    case '\b': q += "\\b"; break;
    case '\n': q += "\\n"; break;
    case '\r': q += "\\r"; break;
    case '\t': q += "\\t"; break;
    default:
      if (c < ' ' || c == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        q += hex;
      } else {
        q += static_cast<char>(c);
      }
    }
  }
  if (s.empty()) q += "? empty ?";  // synlint has no empty literal
  q += '"';
}

std::string quote(const std::string& s) {
  std::string q;
  append_quoted(q, s);
  return q;
}

std::string write_native(Grammar& g, const Source& src, Diagnostics& diag, const std::string& header) {
  // never freed, as the tree is not: its tables hold an entry for every name
  return (new Writer(g, src, diag))->run(header);
}
