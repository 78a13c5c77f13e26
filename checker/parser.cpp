// Recursive descent with one symbol of look-ahead. Diagnostics come at the reader's
// position when a test fails, one character past the symbol that failed it.
#include "checker/parser.h"

#include <vector>

#include "checker/diagnostics.h"
#include "checker/lexer.h"
#include "checker/reader.h"
#include "checker/sites.h"
#include "runtime/scratch.h"

Array<Decl> decls = nullptr;
bool record_positions = false;
bool build_tree = true;
void (*rule_hook)(Decl d) = nullptr;

namespace {
int open_constructs = 0;

struct Nesting_guard {  // each open "(", "[" or "{" costs C++ frames; no input may exhaust the stack
  Nesting_guard() {
    if (open_constructs == max_nesting) fatal("expression nested too deeply (more than 1000 levels)"_s);
    ++open_constructs;
  }
  Nesting_guard(const Nesting_guard&) = delete;
  Nesting_guard& operator=(const Nesting_guard&) = delete;
  ~Nesting_guard() { --open_constructs; }
};

// The items of the sequences and choices being read, innermost last. Each construct takes
// its items off the top once it is complete, so its array is made at its final size.
std::vector<Expr> pending;

// What the parse returns for every node and rule when it builds no tree. The node is never
// written; the rule holds the rule being read, until the next one.
Expr_record placeholder_expr;
Decl_record placeholder_decl;

bool building() { return build_tree || record_positions; }
// whether each rule's tree is given back once it has been handed to rule_hook; set by
// read_decls, read for every node
bool tree_per_rule = false;
// The parse without a tree is for a plain check: it keeps no symbol positions either, and
// takes the lexer's plain step.
bool checking_only() { return !building() && !keep_symbol_positions; }

// The parse is one set of functions made twice: with Tree false, for a run that reads no
// tree, every step that makes or fills a node is left out at compile time.

// The node, with room for its position when the companions ask for one.
template <bool Tree>
Expr make_node(Expr_kind kind, const Src_pos& pos) {
  if constexpr (!Tree) {
    return &placeholder_expr;
  } else {
    if (record_positions) [[unlikely]] {
      Positioned_expr* p = new_record<Positioned_expr>();
      p->kind = kind;
      p->pos = pos;
      return p;
    }
    Expr e = tree_per_rule ? new_record<Expr_record, scratch_alloc>() : new_record<Expr_record>();
    e->kind = kind;
    return e;
  }
}

template <bool Tree>
void set_end(Expr e) {
  if constexpr (Tree)
    if (record_positions) [[unlikely]] static_cast<Positioned_expr*>(e)->end = sym_end;
}

Expr new_list(Expr_kind kind, std::size_t first, const Src_pos& pos) {
  Expr e = make_node<true>(kind, pos);
  const Expr* items = pending.data() + first;
  auto n = static_cast<std::int32_t>(pending.size() - first);
  e->set_items(tree_per_rule ? array_of<Expr, scratch_alloc>(items, n) : array_of(items, n));
  pending.resize(first);
  return e;
}

// a leaf or enclosed construct, at the current symbol
template <bool Tree>
Expr new_expr(Expr_kind kind) {
  return make_node<Tree>(kind, sym_pos);
}

template <bool Tree>
[[gnu::always_inline]] inline void next_sym() {
  if constexpr (Tree) read_sym();
  else read_plain_sym();
}

template <bool Tree>
Expr parse_expr();

// "(" expression ")": no node of its own, the inner expression stands for itself
template <bool Tree>
[[gnu::noinline]] Expr read_group() {
  Nesting_guard guard;
  next_sym<Tree>();
  Expr e = parse_expr<Tree>();
  if (sym != sym_rparen) fatal("expected `)'"_s);
  next_sym<Tree>();
  return e;
}

// "[" expression "]" or "{" expression "}"
template <bool Tree>
[[gnu::noinline]] Expr read_enclosed(Expr_kind kind, int closing, String message) {
  Nesting_guard guard;
  Expr e = new_expr<Tree>(kind);
  next_sym<Tree>();
  Expr sub = parse_expr<Tree>();
  if constexpr (Tree) e->set_sub(sub);
  if (sym != closing) fatal(message);
  next_sym<Tree>();
  return e;
}

// string [ ".." string ]
template <bool Tree>
Expr read_literal() {
  Expr e = new_expr<Tree>(literal);
  if constexpr (Tree) e->set_text(sym_text);
  set_end<Tree>(e);
  next_sym<Tree>();
  if (sym == sym_range) {
    next_sym<Tree>();
    if (sym != sym_string) fatal("expected string after range separator"_s);
    if constexpr (Tree) {
      e->set_text(concat(e->text(), ".."_s, sym_text));
      if (!record_positions || sym_pos.line == positioned(e).pos.line) set_end<Tree>(e);
    }
    next_sym<Tree>();
  }
  return e;
}

// factor = identifier | string [ ".." string ] | "(" expression ")" | "[" expression "]" | "{" expression "}" ;
// Inline in the term: a factor is read once per symbol, the enclosed ones out of line.
template <bool Tree>
[[gnu::always_inline]] inline Expr parse_factor() {
  // tested in the order of their frequency, a name first: a jump table costs more
  if (sym == sym_ident) [[likely]] {
    Expr e = new_expr<Tree>(ref);
    Id id = add_use(sym_entry);  // before read_sym: the line recorded is the identifier's own
    if constexpr (Tree) e->set_id(id);
    set_end<Tree>(e);
    next_sym<Tree>();
    return e;
  }
  if (sym == sym_string) return read_literal<Tree>();
  static_assert(sym_lbrace == 4 && sym_lbracket == 6 && sym_lparen == 8 && sym_rparen == 9,
                "the opening brackets are the even symbols from 4 to 8");
  if (sym < sym_lbrace || sym > sym_lparen || (sym & 1)) return nullptr;  // cannot begin a factor; sym is left for the caller
  if (sym == sym_lparen) return read_group<Tree>();
  if (sym == sym_lbracket) return read_enclosed<Tree>(option, sym_rbracket, "expected `]'"_s);
  return read_enclosed<Tree>(repeat, sym_rbrace, "expected `}'"_s);
}

// term = factor { factor } ;
template <bool Tree>
Expr parse_termin() {
  Src_pos start = sym_pos;
  Expr f = parse_factor<Tree>();
  if (!f) fatal("expected factor"_s);
  Expr g = parse_factor<Tree>();
  if (!g) return f;  // one factor is the factor itself
  if constexpr (!Tree) {
    while (parse_factor<Tree>()) {
    }
    return &placeholder_expr;
  } else {
    std::size_t first = pending.size();
    pending.push_back(f);
    pending.push_back(g);
    while (Expr h = parse_factor<Tree>()) pending.push_back(h);
    return new_list(sequence, first, start);
  }
}

// expression = term { "|" term } ;
template <bool Tree>
Expr parse_expr() {
  Src_pos start = sym_pos;
  Expr t = parse_termin<Tree>();
  if (sym != sym_bar) return t;  // one term is the term itself
  if constexpr (!Tree) {
    while (sym == sym_bar) {
      next_sym<Tree>();
      parse_termin<Tree>();
    }
    return &placeholder_expr;
  } else {
    std::size_t first = pending.size();
    pending.push_back(t);
    while (sym == sym_bar) {
      next_sym<Tree>();
      Expr u = parse_termin<Tree>();  // before the push: the term's own items go on and off the top
      pending.push_back(u);
    }
    return new_list(choice, first, start);
  }
}
}  // namespace

Expr read_factor() { return checking_only() ? parse_factor<false>() : parse_factor<true>(); }
Expr read_termin() { return checking_only() ? parse_termin<false>() : parse_termin<true>(); }
Expr read_expr() { return checking_only() ? parse_expr<false>() : parse_expr<true>(); }

// rule = identifier "=" expression ";" ;
Decl read_decl() {
  if (sym != sym_ident) fatal("expected rule name"_s);
  Positioned_decl* p = record_positions ? new_record<Positioned_decl>() : nullptr;
  Decl d = p ? p : build_tree ? new_record<Decl_record>() : &placeholder_decl;
  if (p) p->name = sym_pos, p->name_end = sym_end;
  d->id = add_id(sym_entry, true);  // a second definition ends the run here
  read_sym();
  if (sym != sym_equal) fatal("expected `='"_s);
  if (p) p->define = sym_pos;
  read_sym();
  d->expr = read_expr();
  if (p) p->terminator = sym_pos, p->terminator_end = sym_end;
  if (sym != sym_semicolon) error("unexpected symbol -- check possible missing `;' in the rule above"_s);
  read_sym();  // whatever stands where ";" belongs is consumed: always progress
  return d;
}

// grammar = { rule } ;
void read_decls(String name) {
  keep_literal_texts = building() || sym_hook;  // only the tree and the companions keep them
  keep_symbol_positions = record_positions || sym_hook || comment_hook;
  tree_per_rule = rule_hook && !record_positions;
  open_source(name);
  if (!keep_symbol_positions) let_col_lag();
  read_sym();
  std::int32_t count = 0;
  while (sym != sym_eof) {
    Decl d = read_decl();
    ++count;
    d->id->index = count;
    if (building()) array_append(&decls, d, at(decls_put));
    if (tree_per_rule) {
      rule_hook(d);
      d->expr = nullptr;
      scratch_release();
    }
  }
}
