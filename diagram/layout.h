// The geometry of one rule's railroad diagram. Every construct is a block with a line
// entering at its left and leaving at its right; the exit may lie below the entry when a
// sequence inside was wrapped onto several rows. measure() walks the rule once, bottom up,
// and keeps each block's size in the order of a walk from the root, so that drawing walks
// the same way and reads the sizes back in turn: linear in the rule's size.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "checker/parser.h"

namespace geometry {
inline constexpr int box_height = 24;
inline constexpr int char_advance = 8;    // a monospace font, the label is fitted to it
inline constexpr int box_padding = 10;    // on each side of a label
inline constexpr int max_label_chars = 90;  // longer labels are cut; the rule's text is complete
inline constexpr int radius = 10;         // of every curve of a rail
inline constexpr int item_gap = 16;       // the rail between two items of a sequence
inline constexpr int branch_gap = 8;      // vertical room between alternatives, loops, rows
inline constexpr int page_width = 800;    // sequences wrap to stay within it
inline constexpr int margin = 10;         // around a diagram
inline constexpr int lead = 20;           // the rail from the start mark to the first block
inline constexpr int mark = 8;            // half the height of the start and end marks
inline constexpr int min_width = 240;     // a deeply nested sequence still gets this much
}  // namespace geometry

// Sizes relative to the entry point: up above it, height from entry to exit, down below the
// exit.
struct Extent {
  std::int32_t w = 0, up = 0, height = 0, down = 0;
};

// One row of a wrapped sequence; y is its entry below the sequence's entry.
struct Row {
  std::int32_t items = 0;
  Extent e;
  std::int32_t y = 0;
};

struct Block {
  Extent e;
  std::int32_t first_row = 0, rows = 0;  // rows > 0 for a wrapped sequence only
};

// What a box shows: a literal as written, a name, "<>" for the empty name.
std::string_view leaf_label(Expr e);
// A box's width for its label.
std::int32_t box_width(std::string_view label);

class Diagram_layout {
 public:
  // Measures one rule's expression, wrapping sequences to stay within the page's width.
  void measure(Expr root);
  Extent root() const { return blocks_.empty() ? Extent{} : blocks_[0].e; }
  // The diagram's size with its margins, start and end marks.
  std::int64_t width() const;
  std::int64_t height() const;

  const std::vector<Block>& blocks() const { return blocks_; }
  const std::vector<Row>& rows() const { return rows_; }

 private:
  Extent measure_block(Expr e, std::int64_t room);
  Extent measure_sequence(Expr e, std::int64_t room, std::size_t at);
  Extent measure_choice(Expr e, std::int64_t room);

  std::vector<Block> blocks_;
  std::vector<Row> rows_;
  // the blocks of the items of the sequences being measured, innermost last
  std::vector<std::int32_t> items_;
};

// The items of a sequence as drawn: a sequence inside one (a group) adds its items in its
// place, so that rows wrap between them too.
template <class F>
void for_each_item(Expr sequence_expr, F& f) {
  Array<Expr> items = sequence_expr->items();
  for (std::int32_t i = 0; i < array_count(items); ++i) {
    Expr item = items->storage[i];
    if (item->kind == sequence)
      for_each_item(item, f);
    else
      f(item);
  }
}

// Sums stay far below the int32 limit even for the largest grammar the checker reads, and
// clamping keeps a pathological one from wrapping around.
inline std::int32_t clamp_size(std::int64_t v) {
  constexpr std::int64_t limit = std::int64_t{1} << 30;
  return static_cast<std::int32_t>(v > limit ? limit : v);
}
