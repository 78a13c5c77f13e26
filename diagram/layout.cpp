// Sizes bottom up. A block gets the width left by its enclosing constructs as its room; a
// sequence wider than its room is broken into rows, greedily, which needs its items' widths
// only, so no block is measured twice.
#include "diagram/layout.h"

#include <algorithm>

#include "diagram/markup.h"

using namespace geometry;

namespace {
// what the rails of a choice, option or repetition take on both sides
constexpr std::int64_t sides = 4 * radius;

std::int64_t inner_room(std::int64_t room) { return std::max<std::int64_t>(room - sides, min_width); }

// The extent of items laid end to end, each entering where the one before left.
Extent row_of(const std::vector<Block>& blocks, const std::int32_t* items, std::size_t n) {
  std::int64_t w = 0, y = 0, up = 0, bottom = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Extent& x = blocks[static_cast<std::size_t>(items[k])].e;
    w += x.w + (k > 0 ? item_gap : 0);
    up = std::max<std::int64_t>(up, x.up - y);
    bottom = std::max<std::int64_t>(bottom, y + x.height + x.down);
    y += x.height;
  }
  return {clamp_size(w), clamp_size(up), clamp_size(y), clamp_size(bottom - y)};
}
}  // namespace

std::string_view leaf_label(Expr e) {
  if (e->kind == literal) return e->text().view();
  std::string_view name = e->id()->name.view();
  return name.empty() ? "<>" : name;
}

std::int32_t box_width(std::string_view label) {
  return clamp_size(shown_size(label, max_label_chars).chars * char_advance + 2 * box_padding);
}

namespace {
// The blocks of a rule, counted first, so that the largest rule's blocks take the room they
// need and no more.
std::size_t count_blocks(Expr e) {
  switch (e->kind) {
  case sequence: {
    std::size_t n = 1;
    auto item = [&](Expr it) { n += count_blocks(it); };
    for_each_item(e, item);
    return n;
  }
  case choice: {
    std::size_t n = 1;
    for (std::int32_t k = 0; k < array_count(e->items()); ++k) n += count_blocks(e->items()->storage[k]);
    return n;
  }
  case option:
  case repeat: return 1 + count_blocks(e->sub());
  case ref:
    // every box asks for its name's record, from anywhere in memory: asked for here, it is
    // at hand by the time the rule is measured
    __builtin_prefetch(e->id());
    return 1;
  default: return 1;
  }
}
}  // namespace

void Diagram_layout::measure(Expr root) {
  blocks_.clear();
  rows_.clear();
  items_.clear();
  blocks_.reserve(count_blocks(root));
  measure_block(root, page_width - 2 * (margin + lead));
}

std::int64_t Diagram_layout::width() const { return 2 * (margin + lead) + std::int64_t{root().w}; }
std::int64_t Diagram_layout::height() const {
  Extent r = root();
  return 2 * std::int64_t{margin} + r.up + r.height + r.down;
}

Extent Diagram_layout::measure_block(Expr e, std::int64_t room) {
  std::size_t at = blocks_.size();
  blocks_.push_back({});
  Extent x;
  switch (e->kind) {
  case ref:
  case literal: x = {box_width(leaf_label(e)), box_height / 2, 0, box_height / 2}; break;
  case sequence: x = measure_sequence(e, room, at); break;
  case choice: x = measure_choice(e, room); break;
  case option:
  case repeat: {
    Extent s = measure_block(e->sub(), inner_room(room));
    // the bypass above, and for a repetition the way back below
    x.w = clamp_size(s.w + sides);
    x.up = clamp_size(std::max<std::int64_t>(2 * radius, std::int64_t{s.up} + branch_gap));
    x.height = s.height;
    x.down = e->kind == option ? s.down : clamp_size(std::max<std::int64_t>(2 * radius, std::int64_t{s.down} + branch_gap));
    break;
  }
  default: break;
  }
  blocks_[at].e = x;
  return x;
}

Extent Diagram_layout::measure_sequence(Expr e, std::int64_t room, std::size_t at) {
  std::size_t base = items_.size();
  std::int64_t inner = inner_room(room);
  auto measure_item = [&](Expr item) {
    auto block = static_cast<std::int32_t>(blocks_.size());
    measure_block(item, inner);  // before the push: the item's own items come and go on top
    items_.push_back(block);
  };
  for_each_item(e, measure_item);
  const std::int32_t* items = items_.data() + base;
  std::size_t n = items_.size() - base;
  auto width = [&](std::size_t k) { return std::int64_t{blocks_[static_cast<std::size_t>(items[k])].e.w}; };
  Extent whole = row_of(blocks_, items, n);
  if (whole.w <= room) {
    items_.resize(base);
    return whole;
  }
  // Rows as full as their room allows; the rails down to the next row run at both sides.
  std::int64_t row_room = std::max<std::int64_t>(room - sides, min_width);
  blocks_[at].first_row = static_cast<std::int32_t>(rows_.size());
  std::int64_t widest = 0, y = 0;
  std::size_t first = 0;
  while (first < n) {
    std::size_t end = first + 1;
    std::int64_t w = width(first);
    while (end < n && w + item_gap + width(end) <= row_room) w += item_gap + width(end++);
    Row row{static_cast<std::int32_t>(end - first), row_of(blocks_, items + first, end - first), 0};
    if (!rows_.empty() && blocks_[at].rows > 0) {
      const Row& last = rows_.back();
      std::int64_t back = std::int64_t{last.y} + last.e.height + std::max<std::int64_t>(2 * radius, std::int64_t{last.e.down} + branch_gap);
      y = back + std::max<std::int64_t>(2 * radius, std::int64_t{row.e.up} + branch_gap);
    }
    row.y = clamp_size(y);
    rows_.push_back(row);
    ++blocks_[at].rows;
    widest = std::max<std::int64_t>(widest, row.e.w);
    first = end;
  }
  items_.resize(base);
  const Row& first_row = rows_[static_cast<std::size_t>(blocks_[at].first_row)];
  const Row& last_row = rows_.back();
  return {clamp_size(widest + sides), first_row.e.up, clamp_size(std::int64_t{last_row.y} + last_row.e.height), last_row.e.down};
}

// Alternatives stacked under the first, which stays on the line.
Extent Diagram_layout::measure_choice(Expr e, std::int64_t room) {
  std::int64_t inner = inner_room(room), widest = 0, y = 0, bottom = 0;
  Extent first;
  Array<Expr> branches = e->items();
  for (std::int32_t k = 0; k < array_count(branches); ++k) {
    Extent b = measure_block(branches->storage[k], inner);
    if (k == 0) first = b;
    else y = bottom + branch_gap + b.up;
    bottom = y + b.height + b.down;
    widest = std::max<std::int64_t>(widest, b.w);
  }
  return {clamp_size(widest + sides), first.up, first.height, clamp_size(bottom - first.height)};
}
