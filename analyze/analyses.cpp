// The analyses on the tree that read_decls built. The trees are first laid out flat, each
// node with its parent and its children side by side, so that every fixpoint is a worklist
// or a pass over strongly connected components and no walk over references uses the C++
// stack: chains of references can be as long as the grammar.
#include "analyze/analyses.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <unordered_set>

#include "analyze/big_alloc.h"
#include "analyze/typo_index.h"
#include "analyze/scc.h"
#include "analyze/term_sets.h"

namespace {
using std::int32_t;

enum Node_kind : std::uint8_t {
  k_literal,    // a terminal of the grammar
  k_extern,     // a name another tool defines: a terminal too
  k_undefined,  // a name nobody defines
  k_ref,        // a defined rule
  k_sequence,
  k_choice,
  k_repeat,
  k_option,
};

// 16 bytes: a grammar has a node for every 10 or so of its bytes. The tree's own nodes are
// kept aside only for the nodes whose positions a finding can need.
struct Node {
  int32_t parent;  // the root of rule r: -1 - r
  int32_t first;   // the first child, the children side by side; of a leaf its value:
                   // terminal (literal, extern), rule (ref), name number (undefined)
  int32_t count;   // of children; 0 for a leaf
  Node_kind kind;
  int32_t value() const { return first; }
  // what a duplicate alternative must have alike besides the children
  int32_t leaf_value() const { return kind <= k_ref ? first : 0; }
};

std::size_t at(int32_t i) { return static_cast<std::size_t>(i); }

// Gives an array's block back once its phase is over, for the arrays of the phases after.
template <class V>
void release(V& v) {
  V().swap(v);
}

// Numbers for keys in the order first seen: open addressing, linear probing, the hash
// kept beside each number so that a probe compares keys only when the hashes agree.
template <class Key, class Hash>
class Numbering {
 public:
  explicit Numbering(std::vector<Key>& keys) : keys_(keys), slots_(64, {0, -1}) {}
  int32_t number(Key key) {
    const std::uint64_t h = Hash()(key);
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.number < 0) break;
      if (slot.tag == tag && keys_[at(slot.number)] == key) return slot.number;
    }
    const auto n = static_cast<int32_t>(keys_.size());
    keys_.push_back(key);
    if (2 * keys_.size() > slots_.size()) {
      std::vector<Slot> old(slots_.size() * 2, {0, -1});
      old.swap(slots_);
      for (const Slot& slot : old)
        if (slot.number >= 0) place(slot);
    }
    place({tag, n});
    return n;
  }

 private:
  struct Slot {
    std::uint32_t tag;
    int32_t number;
  };
  std::vector<Key>& keys_;
  std::vector<Slot> slots_;
  void place(Slot slot) {
    std::size_t i = Hash()(keys_[at(slot.number)]) & (slots_.size() - 1);
    while (slots_[i].number >= 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = slot;
  }
};

struct Text_hash {
  std::uint64_t operator()(std::string_view t) const {
    std::uint64_t h = 0x9E3779B97F4A7C15u ^ t.size();
    for (char c : t) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    return h * 0x9E3779B97F4A7C15u;
  }
};
struct Id_hash {
  std::uint64_t operator()(Id id) const { return (reinterpret_cast<std::uintptr_t>(id) >> 4) * 0x9E3779B97F4A7C15u; }
};
struct Object_hash {
  std::uint64_t operator()(const String_object* s) const {
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(s);
    x = (x ^ (x >> 29)) * 0x9E3779B97F4A7C15u;
    return x ^ (x >> 32);
  }
};

bool upper_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// in the order of finding_codes
enum Code : std::uint8_t {
  c_undefined_name,
  c_unused_rule,
  c_unreachable_rule,
  c_unproductive_rule,
  c_left_recursion,
  c_nullable_repetition,
  c_redundant_option,
  c_ll1_conflict,
  c_duplicate_alternative,
};

// the variants of an ll1-conflict
enum Conflict : std::uint8_t { in_choice, two_empty, in_repetition, in_option };

[[gnu::always_inline]] inline std::string_view rule_name(int32_t r) { return decls->storage[r]->id->name.view(); }

class Analyzer {
 public:
  explicit Analyzer(const Analysis_options& options) : options_(options) {}
  Compact_analysis run();

 private:
  const Analysis_options& options_;
  Grown_array<Node> nodes_;
  Big_vector<Expr> construct_expr_;  // of each choice, option and repetition, in node order
  Big_vector<Expr> undefined_expr_;  // of each use of an undefined name, in node order
  Big_vector<int32_t> root_;  // of each rule
  int32_t rules_ = 0;
  // nodes of each sort, for arrays made at their final size or more: pages of a mapped block
  // that are never written cost nothing, while growing an array copies it to fresh ones
  int32_t ref_nodes_ = 0, terminal_nodes_ = 0, construct_nodes_ = 0;
  std::vector<std::string_view> terminal_text_;  // by number: byte order, "$" last
  int32_t end_marker_ = 0;                       // the number of "$"
  std::vector<Id> undefined_;                    // names nobody defines, by name number
  Graph refs_of_;                                // rule -> the ref nodes naming it
  Big_vector<char> nullable_, productive_, open_;
  Big_vector<char> reachable_;
  int32_t start_ = -1;
  Graph left_corner_;  // rule -> rules in its left corner
  Term_pool* pool_ = nullptr;
  Big_vector<Set_id> first_, follow_;  // of each rule
  // Of each node, side by side: the phases that use one mostly use the others too, and
  // their block is given back whole, for the sort of the findings.
  struct Node_sets {
    Set_id first;        // FIRST
    Set_id follow;       // what follows it before its rule's end
    std::uint32_t hash;  // equal for the same tree as parsed
  };
  Big_vector<Node_sets> per_node_;
  Graph ends_with_;                     // rule -> the rules referenced where nothing but empty parts follow
  std::vector<int32_t> scratch_;        // the stack of left_corner_leaves
  Compact_analysis result_;

  void lay_out();
  void number_terminals(std::vector<std::string_view>& texts);
  void find_refs();
  void solve_nullable_and_productive();
  void solve_reachable();
  void solve_first();
  void solve_follow();
  template <class Own, class Ahead>
  Big_vector<Set_id> solve_sets(const Graph& deps, Own own, Ahead ahead);
  // bits |= s; like becomes the largest set added, which bits then holds all of
  [[gnu::always_inline]] void add_set(Term_bits& bits, Set_id s, Set_id& like) {
    if (like < 0 || pool_->size(s) > pool_->size(like)) like = s;
    bits.add_set(*pool_, s);
  }
  void report_rules();
  void report_left_recursion();
  void report_constructs();
  void report_undefined();
  void fill_sets();

  template <class F>
  void left_corner_leaves(int32_t m, F f);
  void add_follow(Term_bits& bits, int32_t n, int32_t rule);
  void solve_node_first();
  void solve_follow_in_rule();
  void check_choice(int32_t n, int32_t rule, const Src_pos& pos, Term_bits& seen, Term_bits& conflict, Term_bits& alt,
                    Term_bits& follow);
  bool same_tree(int32_t a, int32_t b);
  void add_finding(Code code, const Src_pos& pos, int32_t subject, int32_t a = 0, int32_t b = 0,
                   std::uint8_t variant = 0);
  void add_conflict(const Src_pos& pos, int32_t rule, std::uint8_t variant, const Term_bits& terms);
};

// ---------------------------------------------------------------- layout

void Analyzer::lay_out() {
  rules_ = array_count(decls);
  std::unordered_set<std::string_view> externs(options_.externs.begin(), options_.externs.end());
  std::vector<std::string_view> texts;  // by provisional number
  Numbering<std::string_view, Text_hash> terminal(texts);
  Numbering<Id, Id_hash> undefined(undefined_);
  auto terminal_of = [&](std::string_view text) { return terminal.number(text); };
  // The lexer makes each text once, so most literals of one text share its object: the
  // object is numbered first, and only a new one has its bytes read and hashed.
  std::vector<const String_object*> objects;
  std::vector<int32_t> terminal_of_object;
  Numbering<const String_object*, Object_hash> object_number(objects);
  auto literal_terminal = [&](String text) {
    const auto n = at(object_number.number(text.object()));
    if (n == terminal_of_object.size()) terminal_of_object.push_back(terminal_of(text.view()));
    return terminal_of_object[n];
  };
  root_.resize(at(rules_));
  std::vector<Expr> expr;  // of each node of the rule being laid out
  Node* node = nullptr;
  int32_t size = 0;
  // room for n more nodes; the array grows in place, so only node moves
  auto make_room = [&](int32_t n) {
    if (at(size) + at(n) > nodes_.size()) nodes_.resize(std::max(2 * nodes_.size(), at(size) + at(n)));
    node = nodes_.data();
  };
  auto add = [&](Expr e, int32_t parent) {
    __builtin_prefetch(e);  // read once the nodes before it are done
    node[size++] = {parent, 0, 0, k_literal};
    expr.push_back(e);
  };
  // A reference is resolved only once the next rule has been walked: its name's record,
  // from anywhere in memory, has been asked for by then.
  struct Pending {
    int32_t node;
    Expr e;
  };
  std::vector<Pending> pending, resolving;
  auto resolve = [&](const std::vector<Pending>& refs) {
    for (const Pending& p : refs) {
      Node& n = node[p.node];
      Id id = p.e->id();
      if (id->defined) {
        n.kind = k_ref;
        n.first = id->index - 1;
        ++ref_nodes_;
      } else if ((options_.extern_upper && upper_name(id->name.view())) || externs.count(id->name.view())) {
        n.kind = k_extern;
        n.first = terminal_of(id->name.view());
        ++terminal_nodes_;
      } else {
        n.kind = k_undefined;
        n.first = undefined.number(id);
        undefined_expr_.push_back(p.e);
      }
    }
  };
  for (int32_t r = 0; r < rules_; ++r) {
    const int32_t root = size;
    root_[at(r)] = root;
    expr.clear();
    make_room(1);
    // A rule's tree lies in the arena from its record on, as it was read: the one two rules
    // ahead is asked for, up to where the next record begins and at most 4 KiB
    if (r + 2 < rules_) {
      const auto from = reinterpret_cast<std::uintptr_t>(decls->storage[r + 2]);
      const auto next = r + 3 < rules_ ? reinterpret_cast<std::uintptr_t>(decls->storage[r + 3]) : from;
      const std::uintptr_t to = next > from && next - from < 4096 ? next : from + 4096;
      for (std::uintptr_t line = from; line < to; line += 64) __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
    add(decls->storage[r]->expr, -1 - r);
    // breadth first: a node's children are appended together when it is reached
    for (int32_t i = root; i < size; ++i) {
      Expr e = expr[at(i - root)];
      switch (e->kind) {
      case literal:
        node[i].kind = k_literal;
        node[i].first = literal_terminal(e->text());
        ++terminal_nodes_;
        break;
      case ref:
        __builtin_prefetch(e->id());
        pending.push_back({i, e});
        break;
      case sequence:
      case choice: {
        Array<Expr> items = e->items();
        const int32_t count = array_count(items);
        make_room(count);
        Node& n = node[i];
        n.kind = e->kind == sequence ? k_sequence : k_choice;
        if (n.kind == k_choice) ++construct_nodes_, construct_expr_.push_back(e);
        n.first = size;
        n.count = count;
        for (int32_t k = 0; k < count; ++k) add(items->storage[k], i);
        break;
      }
      default: {
        make_room(1);
        Node& n = node[i];
        n.kind = e->kind == repeat ? k_repeat : k_option;
        ++construct_nodes_;
        construct_expr_.push_back(e);
        n.first = size;
        n.count = 1;
        add(e->sub(), i);
        break;
      }
      }
    }
    resolve(resolving);
    resolving.swap(pending);
    pending.clear();
  }
  resolve(resolving);
  nodes_.resize(at(size));
  number_terminals(texts);
}

// Renumbers the terminals in the order of their bytes and adds "$" after them.
void Analyzer::number_terminals(std::vector<std::string_view>& texts) {
  std::vector<int32_t> order(texts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return texts[at(a)] < texts[at(b)]; });
  std::vector<int32_t> number(texts.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    number[at(order[i])] = static_cast<int32_t>(i);
    terminal_text_.push_back(texts[at(order[i])]);
  }
  end_marker_ = static_cast<int32_t>(terminal_text_.size());
  terminal_text_.push_back("$");
  for (Node& n : nodes_)
    if (n.kind == k_literal || n.kind == k_extern) n.first = number[at(n.first)];
}

// The references to each rule in node order, counted into place.
void Analyzer::find_refs() {
  Graph& g = refs_of_;
  g.start.assign(at(rules_) + 1, 0);
  for (const Node& n : nodes_)
    if (n.kind == k_ref) ++g.start[at(n.value()) + 1];
  for (int32_t r = 0; r < rules_; ++r) g.start[at(r) + 1] += g.start[at(r)];
  g.adj.resize(at(ref_nodes_));
  Big_vector<int32_t> fill(g.start.begin(), g.start.end() - 1);
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].kind == k_ref) g.adj[at(fill[at(nodes_[i].value())]++)] = static_cast<int32_t>(i);
}

// ---------------------------------------------------------------- worklists

// nullable and productive differ only in what a leaf is and what an option or repetition
// is: the worklist is the same. One pass from the leaves up gives every node both values with
// no reference known yet (children come after their parents); then for each, the worklist
// starts from the rules known and carries each to its references and on up.
void Analyzer::solve_nullable_and_productive() {
  const std::size_t size = nodes_.size();
  nullable_.resize(size);  // each written below
  productive_.resize(size);
  // of a sequence, the items not yet known: set where read, in the fields of FIRST and
  // FOLLOW, not yet in use
  per_node_.resize(size);
  constexpr Set_id Node_sets::*missing_empty = &Node_sets::first;
  constexpr Set_id Node_sets::*missing_productive = &Node_sets::follow;
  for (std::size_t i = size; i-- > 0;) {
    const Node& n = nodes_[i];
    char empty = 0, productive = 0;
    switch (n.kind) {
    case k_literal:
    case k_extern:
    case k_undefined: productive = 1; break;
    case k_ref: break;
    case k_sequence: {
      int32_t me = 0, mp = 0;
      for (int32_t k = n.first; k < n.first + n.count; ++k) me += !nullable_[at(k)], mp += !productive_[at(k)];
      per_node_[i].*missing_empty = me;
      per_node_[i].*missing_productive = mp;
      empty = n.count > 0 && me == 0;
      productive = n.count > 0 && mp == 0;
      break;
    }
    case k_choice:
      for (int32_t k = n.first; k < n.first + n.count; ++k) empty |= nullable_[at(k)], productive |= productive_[at(k)];
      break;
    default: empty = productive = 1; break;  // an option or repetition
    }
    nullable_[i] = empty;
    productive_[i] = productive;
  }
  // The rules known are taken in rounds: the references to all the rules that became known
  // in one round are told in the next, in one list, so that the nodes it names, from all
  // over the array, are asked for from memory well ahead of their turn.
  Big_vector<int32_t> known, refs;  // rules known for the next round; the references of a round
  auto propagate = [&](Big_vector<char>& on, Set_id Node_sets::*missing) {
    for (int32_t r = 0; r < rules_; ++r)
      if (on[at(root_[at(r)])]) known.push_back(r);
    // n has just become known: its parent learns it, and so on up while they become known
    auto climb = [&](int32_t n) {
      for (;;) {
        const int32_t p = nodes_[at(n)].parent;
        if (p < 0) {  // the rule's expression: its references are told in the next round
          known.push_back(-1 - p);
          return;
        }
        switch (nodes_[at(p)].kind) {
        case k_sequence:
          if (--(per_node_[at(p)].*missing) != 0) return;
          break;
        case k_choice: break;
        default: return;  // an option or repetition is known from the start
        }
        if (on[at(p)]) return;
        on[at(p)] = 1;
        n = p;
      }
    };
    constexpr std::size_t node_ahead = 32, parent_ahead = 16;
    while (!known.empty()) {
      refs.clear();
      for (const int32_t r : known)
        refs.insert(refs.end(), refs_of_.adj.begin() + refs_of_.start[at(r)],
                    refs_of_.adj.begin() + refs_of_.start[at(r) + 1]);
      known.clear();
      const std::size_t count = refs.size();
      for (std::size_t j = 0; j < count; ++j) {
        if (j + node_ahead < count) {
          __builtin_prefetch(&nodes_[at(refs[j + node_ahead])]);
          __builtin_prefetch(&on[at(refs[j + node_ahead])], 1);
        }
        if (j + parent_ahead < count) {
          const int32_t p = nodes_[at(refs[j + parent_ahead])].parent;
          if (p >= 0) {
            __builtin_prefetch(&nodes_[at(p)]);
            __builtin_prefetch(&per_node_[at(p)], 1);
          }
        }
        const int32_t m = refs[j];
        if (on[at(m)]) continue;
        on[at(m)] = 1;
        climb(m);
      }
    }
  };
  propagate(nullable_, missing_empty);
  propagate(productive_, missing_productive);
}

void Analyzer::solve_reachable() {
  reachable_.assign(at(rules_), 0);
  if (start_ < 0) return;
  // breadth first, so that the rules to scan are known some turns ahead and their nodes,
  // from all over the array, asked for from memory before their turn
  constexpr std::size_t ahead = 8;
  Big_vector<int32_t> queue{start_};
  reachable_[at(start_)] = 1;
  for (std::size_t q = 0; q < queue.size(); ++q) {
    if (q + ahead < queue.size()) __builtin_prefetch(&nodes_[at(root_[at(queue[q + ahead])])]);
    const int32_t r = queue[q];
    const int32_t end = r + 1 < rules_ ? root_[at(r) + 1] : static_cast<int32_t>(nodes_.size());
    for (int32_t i = root_[at(r)]; i < end; ++i) {
      const Node& n = nodes_[at(i)];
      if (n.kind != k_ref || reachable_[at(n.value())]) continue;
      reachable_[at(n.value())] = 1;
      queue.push_back(n.value());
    }
  }
}

// ---------------------------------------------------------------- FIRST and FOLLOW

// The leaves that can begin m: literals, externs and references, each given to f.
template <class F>
void Analyzer::left_corner_leaves(int32_t m, F f) {
  std::vector<int32_t>& stack = scratch_;
  stack.assign(1, m);
  while (!stack.empty()) {
    const Node& n = nodes_[at(stack.back())];
    const int32_t i = stack.back();
    stack.pop_back();
    switch (n.kind) {
    case k_literal:
    case k_extern:
    case k_ref: f(i); break;
    case k_undefined: break;
    case k_sequence:
      for (int32_t k = n.first; k < n.first + n.count; ++k) {
        stack.push_back(k);
        if (!nullable_[at(k)]) break;
      }
      break;
    default:
      for (int32_t k = n.first; k < n.first + n.count; ++k) stack.push_back(k);
      break;
    }
  }
}

// What can follow node n: what follows it inside its rule, and FOLLOW of the rule when
// nothing but empty parts stands after it
void Analyzer::add_follow(Term_bits& bits, int32_t n, int32_t rule) {
  bits.add_set(*pool_, per_node_[at(n)].follow);
  if (open_[at(n)]) bits.add_set(*pool_, follow_[at(rule)]);
}

// FIRST and the structure hash of every node, children before parents: the layout puts
// each child after its parent
void Analyzer::solve_node_first() {
  Term_bits bits(pool_->terminals());
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    const Node& n = nodes_[i];
    // the structure hash, for duplicate alternatives
    std::uint64_t h = (static_cast<std::uint64_t>(n.kind) << 32 | static_cast<std::uint32_t>(n.leaf_value())) * 0x9E3779B97F4A7C15u;
    for (int32_t k = n.first; k < n.first + n.count; ++k)
      h = (h ^ per_node_[at(k)].hash) * 0x100000001B3u + 0x632BE59BD9B4E019u;
    per_node_[i].hash = static_cast<std::uint32_t>(h >> 32);
    Set_id& first = per_node_[i].first;
    switch (n.kind) {
    case k_literal:
    case k_extern: first = pool_->singleton(n.value()); break;
    case k_ref: first = first_[at(n.value())]; break;
    case k_undefined: first = 0; break;
    case k_repeat:
    case k_option: first = per_node_[at(n.first)].first; break;
    default: {
      // a sequence that begins with an item that cannot be empty has that item's FIRST
      if (n.kind == k_sequence && !nullable_[at(n.first)]) {
        first = per_node_[at(n.first)].first;
        break;
      }
      bits.clear();
      Set_id like = -1;
      for (int32_t k = n.first; k < n.first + n.count; ++k) {
        add_set(bits, per_node_[at(k)].first, like);
        if (n.kind == k_sequence && !nullable_[at(k)]) break;
      }
      first = pool_->store(bits, like);
    }
    }
  }
}

// What follows each node inside its rule, parents before children. In a sequence an item is
// followed by FIRST of the next one, and by what follows that one when it can be empty; the
// content of a repetition by its own FIRST and by what follows the repetition.
void Analyzer::solve_follow_in_rule() {
  Term_bits bits(pool_->terminals());
  auto both = [&](Set_id a, Set_id b) {
    if (a == 0 || a == b) return b;
    if (b == 0) return a;
    bits.clear();
    Set_id like = -1;
    add_set(bits, a, like);
    add_set(bits, b, like);
    return pool_->store(bits, like);
  };
  open_.resize(nodes_.size());  // each written before it is read, as the follow fields
  Graph& ends = ends_with_;  // made rule by rule
  ends.start.resize(at(rules_) + 1);
  ends.adj.reserve(at(ref_nodes_));
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    if (n.parent < 0) {  // the others, by their parent
      per_node_[i].follow = 0;
      open_[i] = 1;
      ends.start[at(-1 - n.parent)] = static_cast<int32_t>(ends.adj.size());
    }
    // open: what follows the whole rule may follow the node (nothing but empty parts after it)
    if (open_[i]) {
      if (n.kind == k_ref) ends.adj.push_back(n.value());
      bool open = true;
      for (int32_t k = n.first + n.count - 1; k >= n.first; --k) {
        open_[at(k)] = open;
        // in a sequence only the items from the last that cannot be empty on
        open = open && (n.kind != k_sequence || nullable_[at(k)]);
      }
    } else {
      for (int32_t k = n.first; k < n.first + n.count; ++k) open_[at(k)] = 0;
    }
    const Set_id mine = per_node_[i].follow;
    if (n.kind == k_repeat) {
      per_node_[at(n.first)].follow = both(per_node_[at(n.first)].first, mine);
    } else if (n.kind == k_sequence) {
      const int32_t last = n.first + n.count - 1;
      per_node_[at(last)].follow = mine;
      for (int32_t k = last - 1; k >= n.first; --k)
        per_node_[at(k)].follow = nullable_[at(k + 1)] ? both(per_node_[at(k + 1)].first, per_node_[at(k + 1)].follow)
                                                      : per_node_[at(k + 1)].first;
    } else {
      for (int32_t k = n.first; k < n.first + n.count; ++k) per_node_[at(k)].follow = mine;
    }
  }
  ends.start[at(rules_)] = static_cast<int32_t>(ends.adj.size());
}

// One set for each component of deps, dependencies first: what its members add themselves
// (own) and the sets of the components they depend on. Returns the set of each rule.
template <class Own, class Ahead>
Big_vector<Set_id> Analyzer::solve_sets(const Graph& deps, Own own, Ahead ahead) {
  const Components parts = strong_components(deps);
  // the members of each component side by side, in rule order
  Big_vector<int32_t> begin(at(parts.count) + 1, 0), members(at(rules_));
  for (int32_t r = 0; r < rules_; ++r) ++begin[at(parts.of[at(r)]) + 1];
  for (int32_t c = 0; c < parts.count; ++c) begin[at(c) + 1] += begin[at(c)];
  {
    Big_vector<int32_t> fill(begin.begin(), begin.end() - 1);
    for (int32_t r = 0; r < rules_; ++r) members[at(fill[at(parts.of[at(r)])]++)] = r;
  }
  Big_vector<Set_id> of_part(at(parts.count), 0), of_rule(at(rules_), 0);
  Big_vector<int32_t> added(at(parts.count), -1);
  Term_bits bits(pool_->terminals());
  // the components come in an order of their own, their members from all over the rules:
  // what the members of the component two ahead read is asked for from memory (ahead)
  constexpr int32_t parts_ahead = 2;
  for (int32_t c = 0; c < parts.count; ++c) {
    if (c + parts_ahead < parts.count)
      for (int32_t m = begin[at(c + parts_ahead)]; m < begin[at(c + parts_ahead) + 1]; ++m) {
        const int32_t r = members[at(m)];
        __builtin_prefetch(deps.adj.data() + deps.start[at(r)]);
        ahead(r);
      }
    bits.clear();
    Set_id like = -1;
    for (int32_t m = begin[at(c)]; m < begin[at(c) + 1]; ++m) {
      const int32_t r = members[at(m)];
      own(r, bits, like);
      for (int32_t e = deps.start[at(r)]; e < deps.start[at(r) + 1]; ++e) {
        const int32_t d = parts.of[at(deps.adj[at(e)])];
        if (d == c || added[at(d)] == c) continue;
        added[at(d)] = c;
        add_set(bits, of_part[at(d)], like);
      }
    }
    of_part[at(c)] = pool_->store(bits, like);
    for (int32_t m = begin[at(c)]; m < begin[at(c) + 1]; ++m) of_rule[at(members[at(m)])] = of_part[at(c)];
  }
  return of_rule;
}

// FIRST of a rule: the terminals in its left corner and FIRST of the rules there
void Analyzer::solve_first() {
  Big_vector<int32_t> terms_start(at(rules_) + 1, 0), terms;
  terms.reserve(at(terminal_nodes_));
  Graph& g = left_corner_;  // made rule by rule
  g.start.resize(at(rules_) + 1);
  g.adj.reserve(at(ref_nodes_));
  for (int32_t r = 0; r < rules_; ++r) {
    g.start[at(r)] = static_cast<int32_t>(g.adj.size());
    left_corner_leaves(root_[at(r)], [&](int32_t i) {
      const Node& n = nodes_[at(i)];
      if (n.kind == k_ref)
        g.adj.push_back(n.value());
      else
        terms.push_back(n.value());
    });
    terms_start[at(r) + 1] = static_cast<int32_t>(terms.size());
  }
  g.start[at(rules_)] = static_cast<int32_t>(g.adj.size());
  first_ = solve_sets(
      left_corner_,
      [&](int32_t r, Term_bits& bits, Set_id&) {
        for (int32_t k = terms_start[at(r)]; k < terms_start[at(r) + 1]; ++k) bits.add(terms[at(k)]);
      },
      [&](int32_t r) { __builtin_prefetch(terms.data() + terms_start[at(r)]); });
}

// FOLLOW of a rule: what comes after each reference to it, and FOLLOW of each rule that
// ends with such a reference
void Analyzer::solve_follow() {
  const Graph deps = reversed(ends_with_);
  release(ends_with_.start);
  release(ends_with_.adj);
  // what follows each reference, gathered into the order of refs_of_, so that each rule
  // reads its references' sets side by side rather than from all over the nodes; each is
  // asked for from memory some references ahead
  Big_vector<Set_id> after_ref(refs_of_.adj.size());
  {
    constexpr std::size_t ahead = 16;
    const std::size_t count = refs_of_.adj.size();
    for (std::size_t e = 0; e < count; ++e) {
      if (e + ahead < count) __builtin_prefetch(&per_node_[at(refs_of_.adj[e + ahead])]);
      after_ref[e] = per_node_[at(refs_of_.adj[e])].follow;
    }
  }
  follow_ = solve_sets(
      deps,
      [&](int32_t r, Term_bits& bits, Set_id& like) {
        if (r == start_) bits.add(end_marker_);
        for (int32_t e = refs_of_.start[at(r)]; e < refs_of_.start[at(r) + 1]; ++e)
          add_set(bits, after_ref[at(e)], like);
      },
      [&](int32_t r) { __builtin_prefetch(after_ref.data() + refs_of_.start[at(r)]); });
}

// ---------------------------------------------------------------- findings

void Analyzer::add_finding(Code code, const Src_pos& pos, int32_t subject, int32_t a, int32_t b, std::uint8_t variant) {
  result_.findings.list.push_back({pos, subject, a, b, code, variant});
}

// The terminals in conflict go with it, as many as its message shows and one more.
void Analyzer::add_conflict(const Src_pos& pos, int32_t rule, std::uint8_t variant, const Term_bits& terms) {
  auto& extra = result_.findings.extra;
  const auto from = static_cast<int32_t>(extra.size());
  terms.first_into(extra, 6);
  add_finding(c_ll1_conflict, pos, rule, from, static_cast<int32_t>(extra.size()) - from, variant);
}

void Analyzer::report_rules() {
  for (int32_t r = 0; r < rules_; ++r) {
    const Positioned_decl& d = positioned(decls->storage[r]);
    const bool used = refs_of_.start[at(r)] < refs_of_.start[at(r) + 1];
    if (!used && r != start_)
      add_finding(c_unused_rule, d.name, r);
    else if (used && !reachable_[at(r)])
      add_finding(c_unreachable_rule, d.name, r);
    if (!productive_[at(root_[at(r)])]) add_finding(c_unproductive_rule, d.name, r);
  }
}

// One search per component: breadth first from its first rule, forwards and backwards,
// gives every member a way to that rule and back.
void Analyzer::report_left_recursion() {
  const Components parts = strong_components(left_corner_);
  const Graph back = reversed(left_corner_);
  const std::size_t n = at(rules_);
  Big_vector<int32_t> size(at(parts.count), 0), head(at(parts.count), -1);
  for (int32_t r = 0; r < rules_; ++r) {
    const int32_t c = parts.of[at(r)];
    if (size[at(c)]++ == 0) head[at(c)] = r;
  }
  Big_vector<char> self(n, 0);
  for (int32_t r = 0; r < rules_; ++r)
    for (int32_t e = left_corner_.start[at(r)]; e < left_corner_.start[at(r) + 1]; ++e)
      if (left_corner_.adj[at(e)] == r) self[at(r)] = 1;
  constexpr int32_t shown = 8;
  Big_vector<int32_t> to_head(n, -1), dist(n, 0), parent(n, -1), depth(n, 0), near(n, -1);
  Big_vector<int32_t> queue;
  std::vector<int32_t> cycle, down;
  auto search = [&](int32_t h, const Graph& g, bool forwards) {
    const int32_t c = parts.of[at(h)];
    queue.assign(1, h);
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const int32_t v = queue[q];
      for (int32_t e = g.start[at(v)]; e < g.start[at(v) + 1]; ++e) {
        const int32_t w = g.adj[at(e)];
        if (w == h || parts.of[at(w)] != c) continue;
        if (forwards ? parent[at(w)] >= 0 : to_head[at(w)] >= 0) continue;
        if (forwards) {
          parent[at(w)] = v;
          depth[at(w)] = depth[at(v)] + 1;
          near[at(w)] = depth[at(w)] <= shown ? w : near[at(v)];  // its ancestor at depth <= 8
        } else {
          to_head[at(w)] = v;
          dist[at(w)] = dist[at(v)] + 1;
        }
        queue.push_back(w);
      }
    }
  };
  for (int32_t r = 0; r < rules_; ++r) {
    const int32_t c = parts.of[at(r)];
    if (size[at(c)] == 1 && !self[at(r)]) continue;
    const int32_t h = head[at(c)];
    if (r == h && size[at(c)] > 1) {
      search(h, left_corner_, true);
      search(h, back, false);
    }
    cycle.assign(1, r);
    int32_t total;  // names in the whole cycle, the closing one included
    if (self[at(r)]) {
      cycle.push_back(r);
      total = 2;
    } else {
      int32_t x = r;
      if (r == h) {  // out to a successor inside the component and back
        for (int32_t e = left_corner_.start[at(r)]; e < left_corner_.start[at(r) + 1]; ++e)
          if (parts.of[at(left_corner_.adj[at(e)])] == c) {
            x = left_corner_.adj[at(e)];
            break;
          }
        cycle.push_back(x);
        total = 2 + dist[at(x)];
      } else {
        total = 1 + dist[at(r)] + depth[at(r)];
      }
      while (x != h && static_cast<int32_t>(cycle.size()) <= shown) {
        x = to_head[at(x)];
        cycle.push_back(x);
      }
      if (r != h && static_cast<int32_t>(cycle.size()) <= shown) {
        down.clear();  // the way from the head to r, as far as it is shown
        for (int32_t y = near[at(r)]; y != h; y = parent[at(y)]) down.push_back(y);
        for (auto y = down.rbegin(); y != down.rend() && static_cast<int32_t>(cycle.size()) <= shown; ++y)
          cycle.push_back(*y);
      }
    }
    auto& extra = result_.findings.extra;
    const auto from = static_cast<int32_t>(extra.size());
    const int32_t names = std::min<int32_t>(total, shown);
    extra.insert(extra.end(), cycle.begin(), cycle.begin() + names);
    const Positioned_decl& d = positioned(decls->storage[r]);
    add_finding(c_left_recursion, d.name, r, from, names, total > shown);
  }
}

// The same tree as parsed: kinds, names, literal texts and items, nothing merged.
bool Analyzer::same_tree(int32_t a, int32_t b) {
  std::vector<std::pair<int32_t, int32_t>> pairs{{a, b}};
  while (!pairs.empty()) {
    auto [x, y] = pairs.back();
    pairs.pop_back();
    const Node &p = nodes_[at(x)], &q = nodes_[at(y)];
    if (per_node_[at(x)].hash != per_node_[at(y)].hash || p.kind != q.kind || p.leaf_value() != q.leaf_value() ||
        p.count != q.count)
      return false;
    for (int32_t k = 0; k < p.count; ++k) pairs.emplace_back(p.first + k, q.first + k);
  }
  return true;
}

void Analyzer::check_choice(int32_t n, int32_t rule, const Src_pos& pos, Term_bits& seen, Term_bits& conflict,
                            Term_bits& alt, Term_bits& follow) {
  const Node& node = nodes_[at(n)];
  seen.clear();
  conflict.clear();
  int32_t empty_alts = 0, empty_alt = -1;
  for (int32_t k = node.first; k < node.first + node.count; ++k) {
    const Set_id first = per_node_[at(k)].first;
    conflict.add_meet_set(*pool_, first, seen);  // in the FIRST of two alternatives
    seen.add_set(*pool_, first);
    if (nullable_[at(k)]) ++empty_alts, empty_alt = k;
  }
  if (empty_alts > 0) {
    follow.clear();
    add_follow(follow, n, rule);
    if (empty_alts > 1) {
      conflict.add_bits(follow);
    } else {
      alt.clear();
      for (int32_t k = node.first; k < node.first + node.count; ++k)
        if (k != empty_alt) alt.add_set(*pool_, per_node_[at(k)].first);
      conflict.add_meet(alt, follow);
    }
  }
  const bool none = conflict.empty();
  if (none && empty_alts < 2) return;
  add_conflict(pos, rule, none ? two_empty : in_choice, conflict);
}

void Analyzer::report_constructs() {
  const int32_t terminals = pool_->terminals();
  Term_bits seen(terminals), conflict(terminals), alt(terminals), follow(terminals);
  std::vector<std::pair<std::uint32_t, int32_t>> alts;
  int32_t rule = -1;
  std::size_t construct = 0;  // the next choice, option or repetition in construct_expr_
  // their positions are in the tree, read from memory: asked for this many constructs ahead
  constexpr std::size_t ahead = 16;
  for (std::size_t c = 0; c < ahead && c < construct_expr_.size(); ++c) __builtin_prefetch(construct_expr_[c]);
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    const int32_t ni = static_cast<int32_t>(i);
    if (n.parent < 0) rule = -1 - n.parent;
    if (n.kind < k_choice) continue;
    if (construct + ahead < construct_expr_.size()) __builtin_prefetch(construct_expr_[construct + ahead]);
    const Src_pos& pos = positioned(construct_expr_[construct++]).pos;
    if (n.kind == k_repeat || n.kind == k_option) {
      const bool repeat_kind = n.kind == k_repeat;
      if (nullable_[at(n.first)])
        add_finding(repeat_kind ? c_nullable_repetition : c_redundant_option, pos, rule);
      const Set_id first = per_node_[at(n.first)].first;
      if (first == 0) continue;
      follow.clear();
      add_follow(follow, ni, rule);
      conflict.clear();
      conflict.add_meet_set(*pool_, first, follow);
      if (!conflict.empty()) add_conflict(pos, rule, repeat_kind ? in_repetition : in_option, conflict);
    } else if (n.kind == k_choice) {
      check_choice(ni, rule, pos, seen, conflict, alt, follow);
      int32_t first = -1, second = -1;  // the duplicate pair with the earliest second alternative
      if (n.count <= 8) {  // few: each pair in turn
        for (int32_t b = n.first + 1; b < n.first + n.count && second < 0; ++b)
          for (int32_t a = n.first; a < b; ++a)
            if (per_node_[at(a)].hash == per_node_[at(b)].hash && same_tree(a, b)) {
              first = a, second = b;
              break;
            }
        if (second >= 0)
          add_finding(c_duplicate_alternative, pos, rule, first - n.first + 1, second - n.first + 1);
        continue;
      }
      alts.clear();
      for (int32_t k = n.first; k < n.first + n.count; ++k) alts.emplace_back(per_node_[at(k)].hash, k);
      std::sort(alts.begin(), alts.end());
      for (std::size_t g = 0; g < alts.size();) {  // each run of equal hashes, in index order
        std::size_t end = g + 1;
        while (end < alts.size() && alts[end].first == alts[g].first) ++end;
        for (std::size_t b = g + 1; b < end && (second < 0 || alts[b].second < second); ++b)
          for (std::size_t a = g; a < b; ++a)
            if (same_tree(alts[a].second, alts[b].second)) {
              first = alts[a].second, second = alts[b].second;
              b = end;  // later ones in this run come after it
              break;
            }
        g = end;
      }
      if (second >= 0)
        add_finding(c_duplicate_alternative, pos, rule, first - n.first + 1, second - n.first + 1);
    }
  }
}

void Analyzer::report_undefined() {
  Big_vector<int32_t> first_use(undefined_.size(), -1);  // in undefined_expr_
  auto before = [&](int32_t a, int32_t b) {
    const Src_pos &p = positioned(undefined_expr_[at(a)]).pos, &q = positioned(undefined_expr_[at(b)]).pos;
    return p.line != q.line ? p.line < q.line : p.index < q.index;
  };
  int32_t use = 0;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].kind != k_undefined) continue;
    int32_t& f = first_use[at(nodes_[i].value())];
    if (f < 0 || before(use, f)) f = use;
    ++use;
  }
  if (undefined_.empty()) return;
  std::vector<std::string_view> defined;
  for (std::int32_t r = 0; r < array_count(decls); ++r) defined.push_back(decls->storage[r]->id->name.view());
  Typo_index index(std::move(defined));
  for (std::size_t u = 0; u < undefined_.size(); ++u) {
    const std::string_view name = undefined_[u]->name.view();
    result_.findings.undefined.push_back(name);
    const Positioned_expr& first = positioned(undefined_expr_[at(first_use[u])]);
    add_finding(c_undefined_name, first.pos, static_cast<int32_t>(u), index.closest(name), first.end);
  }
}

void Analyzer::fill_sets() {
  for (int32_t r = 0; r < rules_; ++r) {
    Rule_sets s;
    s.nullable = nullable_[at(root_[at(r)])];
    for (int32_t t : pool_->elements(first_[at(r)])) s.first.emplace_back(terminal_text_[at(t)]);
    for (int32_t t : pool_->elements(follow_[at(r)])) s.follow.emplace_back(terminal_text_[at(t)]);
    result_.sets.push_back(std::move(s));
  }
}

Compact_analysis Analyzer::run() {
  rules_ = array_count(decls);
  if (!options_.start.empty()) {
    for (int32_t r = 0; r < rules_ && start_ < 0; ++r)
      if (decls->storage[r]->id->name.view() == options_.start) start_ = r;
    if (start_ < 0) {
      result_.start_undefined = true;
      return std::move(result_);
    }
  } else if (rules_ > 0) {
    start_ = 0;
  }
  if (start_ >= 0) result_.findings.start = rule_name(start_);
  lay_out();
  find_refs();
  solve_nullable_and_productive();
  solve_reachable();
  // at most three findings for a rule, two for a construct, one for an undefined name; a
  // conflict keeps six terminals with it, a left-recursive rule eight names
  result_.findings.list.reserve(3 * at(rules_) + 2 * at(construct_nodes_) + undefined_.size());
  result_.findings.extra.reserve(8 * at(rules_) + 6 * at(construct_nodes_));
  Term_pool pool(static_cast<int32_t>(terminal_text_.size()));
  pool_ = &pool;
  solve_first();
  solve_node_first();
  solve_follow_in_rule();
  solve_follow();
  report_rules();
  release(productive_);
  release(reachable_);
  release(refs_of_.start);
  release(refs_of_.adj);
  report_left_recursion();
  release(left_corner_.start);
  release(left_corner_.adj);
  report_constructs();
  release(per_node_);
  release(open_);
  report_undefined();
  // by line, column, then the code's text; findings that tie stay in the order found
  static const std::array<std::uint8_t, 9> rank = [] {
    std::array<std::uint8_t, 9> order{}, r{};
    for (std::uint8_t k = 0; k < 9; ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [](std::uint8_t a, std::uint8_t b) {
      return std::string_view(finding_codes[a].code) < std::string_view(finding_codes[b].code);
    });
    for (std::uint8_t k = 0; k < 9; ++k) r[order[k]] = k;
    return r;
  }();
  auto before = [](const Compact_finding& a, const Compact_finding& b) {
    if (a.pos.line != b.pos.line) return a.pos.line < b.pos.line;
    if (a.pos.col != b.pos.col) return a.pos.col < b.pos.col;
    return rank[a.code] < rank[b.code];
  };
  // Each analysis finds in file order, or nearly: merge the runs that stand in order,
  // neighbours first, so that the sort is stable and a pass per doubling of the runs.
  Big_vector<Compact_finding>& all = result_.findings.list;
  std::vector<std::size_t> runs{0}, merged;
  for (std::size_t i = 1; i < all.size(); ++i)
    if (before(all[i], all[i - 1])) runs.push_back(i);
  runs.push_back(all.size());
  if (runs.size() > 2) {
    Big_vector<Compact_finding> other(all.size());
    while (runs.size() > 2) {
      merged.assign(1, 0);
      for (std::size_t k = 0; k + 1 < runs.size(); k += 2) {
        const std::size_t from = runs[k], mid = runs[k + 1], to = k + 2 < runs.size() ? runs[k + 2] : mid;
        std::merge(all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(mid),
                   all.begin() + static_cast<std::ptrdiff_t>(mid), all.begin() + static_cast<std::ptrdiff_t>(to),
                   other.begin() + static_cast<std::ptrdiff_t>(from), before);
        merged.push_back(to);
      }
      all.swap(other);
      runs.swap(merged);
    }
  }
  if (options_.sets) fill_sets();
  result_.findings.terminal_text = std::move(terminal_text_);
  pool_ = nullptr;
  return std::move(result_);
}
}  // namespace

const Finding_code finding_codes[9] = {
    {"undefined-name", true, "A name is used but no rule defines it"},
    {"unused-rule", false, "A rule is never used"},
    {"unreachable-rule", false, "A rule cannot be reached from the start rule"},
    {"unproductive-rule", true, "A rule can never derive a finite text"},
    {"left-recursion", false, "A rule is left-recursive"},
    {"nullable-repetition", false, "A repetition can go round without reading anything"},
    {"redundant-option", false, "An option holds an expression that can be empty already"},
    {"ll1-conflict", false, "An LL(1) parser cannot choose here by one terminal"},
    {"duplicate-alternative", false, "A choice holds the same alternative twice"},
};

bool is_extern(const Analysis_options& options, std::string_view name) {
  if (options.extern_upper && upper_name(name)) return true;
  return std::find(options.externs.begin(), options.externs.end(), name) != options.externs.end();
}

Compact_analysis analyze_compact(const Analysis_options& options) { return Analyzer(options).run(); }

Analysis analyze_grammar(const Analysis_options& options) {
  Compact_analysis compact = analyze_compact(options);
  Analysis a;
  a.start_undefined = compact.start_undefined;
  a.findings.reserve(compact.findings.list.size());
  for (const Compact_finding& f : compact.findings.list) a.findings.push_back(compact.findings.finding(f));
  a.sets = std::move(compact.sets);
  a.start = std::move(compact.findings.start);
  return a;
}

namespace {
using namespace std::string_view_literals;

void append_number(std::string& out, std::int32_t n) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}
void append_number(Text_buffer& out, std::int32_t n) { out.append_number(n); }
}  // namespace

std::string_view Findings::rule(const Compact_finding& f) const {
  return f.code == c_undefined_name ? undefined[at(f.subject)] : rule_name(f.subject);
}

std::string_view Findings::replacement(const Compact_finding& f) const {
  return f.code == c_undefined_name && f.a >= 0 ? rule_name(f.a) : std::string_view();
}

void Findings::message(std::string& out, const Compact_finding& f) const { put_message(out, f); }
void Findings::message(Text_buffer& out, const Compact_finding& f) const { put_message(out, f); }

template <class Out>
void Findings::put_message(Out& out, const Compact_finding& f) const {
  switch (f.code) {
  case c_undefined_name:
    out.append("name `"sv).append(undefined[at(f.subject)]).append("' is not defined"sv);
    if (f.a >= 0) out.append(" -- did you mean `"sv).append(rule_name(f.a)).append("'?"sv);
    break;
  case c_unused_rule: out.append("rule `"sv).append(rule_name(f.subject)).append("' is never used"sv); break;
  case c_unreachable_rule:
    out.append("rule `"sv).append(rule_name(f.subject)).append("' cannot be reached from the start rule `"sv);
    out.append(start).append("'"sv);
    break;
  case c_unproductive_rule:
    out.append("rule `"sv).append(rule_name(f.subject)).append("' can never derive a finite text"sv);
    break;
  case c_left_recursion:
    out.append("rule `"sv).append(rule_name(f.subject)).append("' is left-recursive: "sv);
    for (int32_t k = 0; k < f.b; ++k) {
      if (k) out.append(" -> "sv);
      out.append(rule_name(extra[at(f.a + k)]));
    }
    if (f.variant) out.append(" -> ..."sv);
    break;
  case c_nullable_repetition:
    out.append("the repeated expression can be empty: the repetition can go round without reading anything"sv);
    break;
  case c_redundant_option: out.append("the optional expression can be empty already"sv); break;
  case c_ll1_conflict:
    if (f.variant == two_empty) {
      out.append("LL(1) conflict in a choice: two alternatives can be empty"sv);
      break;
    }
    out.append(f.variant == in_choice ? "LL(1) conflict in a choice on "sv
               : f.variant == in_repetition ? "LL(1) conflict in a repetition on "sv
                                            : "LL(1) conflict in an option on "sv);
    for (int32_t k = 0; k < f.b && k < 5; ++k) {
      if (k) out.append(", "sv);
      out.append(terminal_text[at(extra[at(f.a + k)])]);
    }
    if (f.b > 5) out.append(", ..."sv);
    break;
  default:
    out.append("alternatives "sv);
    append_number(out, f.a);
    out.append(" and "sv);
    append_number(out, f.b);
    out.append(" of the choice are the same"sv);
    break;
  }
}

Finding Findings::finding(const Compact_finding& f) const {
  Finding out;
  out.code = code(f);
  out.error = error(f);
  out.pos = f.pos;
  switch (f.code) {  // the name it is about, or none
  case c_undefined_name: out.end = f.b; break;
  case c_unused_rule:
  case c_unreachable_rule:
  case c_unproductive_rule:
  case c_left_recursion: out.end = positioned(decls->storage[f.subject]).name_end; break;
  default: out.end = 0; break;
  }
  message(out.message, f);
  out.rule = rule(f);
  out.replacement = replacement(f);
  return out;
}
