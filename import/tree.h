// The tree every reader writes and the one writer prints: rules of expressions over
// references, literals and ranges, with repetition bounds and case-blind literals kept
// until the rewrite into the native forms.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "import/tree_store.h"

enum class Kind : std::uint8_t {
  sequence,     // items in a row; no items is the empty sequence
  choice,       // items as alternatives
  option,       // items[0] or nothing
  repeat,       // items[0] between min and max times (max < 0: no upper bound)
  ref,          // text: the name as the source spells it
  literal,      // text: the bytes; nocase: any case form matches
  range,        // two bounds in text, split after the first; bytes (UTF-8 for code points)
  unsupported,  // text: what the source wrote, for a construct the native notation lacks
};

// kept small (56 bytes): a large grammar has millions of nodes
struct Node {
  Kind kind;
  bool nocase = false;
  std::int16_t depth = 0;  // levels of "(", "[" and "{" printed, at most max_node_depth; set by the rewrite
  std::uint32_t pos = 0;   // byte offset of the construct in the source
  int min = 0, max = -1;
  std::uint32_t split = 0;  // range: the length of the lower bound in text
  std::uint32_t size = 1;   // nodes printed, shared copies counted; set by the rewrite
  Text text;
  Items items;
};
inline constexpr int max_node_depth = INT16_MAX;  // deeper counts as this deep

// A range keeps both bounds in one string: a node the less to pay for at every literal.
inline void make_range(Node* n, std::string_view lo, std::string_view hi) {
  std::string both;  // first: lo may be n's own text
  both.reserve(lo.size() + hi.size());
  both.append(lo).append(hi);
  n->kind = Kind::range;
  n->split = static_cast<std::uint32_t>(lo.size());
  n->text = both;
}
inline std::string_view range_lo(const Node* n) { return std::string_view(n->text).substr(0, n->split); }
inline std::string_view range_hi(const Node* n) { return std::string_view(n->text).substr(n->split); }

struct Rule {
  std::string name;
  std::uint32_t pos = 0;             // the name
  std::uint32_t start = 0, end = 0;  // the span of the whole rule, for placing comments
  Node* body = nullptr;
  bool incremental = false;          // adds alternatives to an earlier rule by design (ABNF "=/")
  std::string note;                  // replaces the "# line N" comment when not empty
};

struct Comment {
  std::uint32_t pos = 0;
  std::string text;  // without its delimiters; may hold several lines
};

struct Grammar {
  std::deque<Node> nodes;  // owns every node; a deque never moves them
  std::vector<Rule> rules;
  std::vector<Comment> comments;

  Node* make(Kind kind, std::uint32_t pos) {
    Node* n = &nodes.emplace_back();
    n->kind = kind;
    n->pos = pos;
    return n;
  }
  Node* make(Kind kind, std::uint32_t pos, std::string_view text) {
    Node* n = make(kind, pos);
    n->text = text;
    return n;
  }
  // a sequence or choice of the items, or the single item itself
  Node* join(Kind kind, std::uint32_t pos, std::vector<Node*> items) {
    if (items.size() == 1) return items[0];
    Node* n = make(kind, pos);
    n->items = items;
    return n;
  }
  Node* wrap(Kind kind, std::uint32_t pos, Node* sub, int min = 0, int max = -1) {
    Node* n = make(kind, pos);
    n->items.push_back(sub);
    n->min = min;
    n->max = max;
    return n;
  }
};
