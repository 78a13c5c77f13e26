// The geometry's contract: boxes fit their labels, long sequences wrap within the page, and
// a wrapped sequence's rows stack without touching.
#include <gtest/gtest.h>

#include "checker/ids.h"
#include "checker/parser.h"
#include "diagram/layout.h"

namespace {
// The text includes the quotation marks, which count towards the width of the box.
Expr leaf(const char* text) {
  auto* e = new_record<Expr_record>();
  e->kind = literal;
  e->set_text(make_string_c(text));
  return e;
}

// For the kinds that hold several items, here sequence and choice.
Expr list(Expr_kind kind, std::vector<Expr> items) {
  auto* e = new_record<Expr_record>();
  e->kind = kind;
  e->set_items(array_of(items.data(), static_cast<std::int32_t>(items.size())));
  return e;
}

// For the kinds that hold a single expression, here repeat and option.
Expr around(Expr_kind kind, Expr sub) {
  auto* e = new_record<Expr_record>();
  e->kind = kind;
  e->set_sub(sub);
  return e;
}

TEST(Layout, BoxFollowsLabel) {
  EXPECT_EQ(box_width("\"x\""), 3 * geometry::char_advance + 2 * geometry::box_padding);
  // The accented letter is two bytes in UTF-8 but one character, so both labels count as three.
  EXPECT_EQ(box_width("\"\xc3\xa9\""), box_width("\"x\""));
  // A label of 500 characters gets no wider than max_label_chars allows.
  EXPECT_EQ(box_width(std::string(500, 'x')), geometry::max_label_chars * geometry::char_advance + 2 * geometry::box_padding);
}

TEST(Layout, ShortSequenceStaysOnOneLine) {
  Diagram_layout layout;
  layout.measure(list(sequence, {leaf("\"a\""), leaf("\"b\"")}));
  EXPECT_EQ(layout.root().height, 0);
  // Both labels have three characters, so the width is two equal boxes and the one gap between
  // them.
  EXPECT_EQ(layout.root().w, 2 * box_width("\"a\"") + geometry::item_gap);
  EXPECT_TRUE(layout.rows().empty());
}

TEST(Layout, LongSequenceWrapsWithinThePage) {
  // All 200 items are the same record, so the layout has to place each occurrence, not each
  // record.
  std::vector<Expr> items(200, leaf("\"item\""));
  Diagram_layout layout;
  layout.measure(list(sequence, items));
  EXPECT_LE(layout.width(), geometry::page_width);
  ASSERT_GT(layout.rows().size(), 5u);
  std::int32_t total = 0;
  for (std::size_t k = 0; k < layout.rows().size(); ++k) {
    const Row& row = layout.rows()[k];
    total += row.items;
    if (k > 0) {
      const Row& above = layout.rows()[k - 1];
      // A row reaches e.up above its y, and e.height plus e.down below it. If the row above has y
      // 0, height 0 and down 10, a row with up 10 needs a y of more than 20.
      EXPECT_GT(row.y - row.e.up, above.y + above.e.height + above.e.down) << k;
    }
  }
  EXPECT_EQ(total, 200);
  // The sequence ends on its last row, so its height is the drop to that row.
  EXPECT_EQ(layout.root().height, layout.rows().back().y);
}

// A group inside a sequence wraps with it, item by item.
TEST(Layout, GroupsWrapWithTheirSequence) {
  std::vector<Expr> inner(100, leaf("\"in\""));
  Diagram_layout layout;
  layout.measure(list(sequence, {leaf("\"a\""), list(sequence, inner), leaf("\"b\"")}));
  std::int32_t total = 0;
  for (const Row& row : layout.rows()) total += row.items;
  // 1 + 100 + 1: the group's items count one by one, and the group itself is not an item.
  EXPECT_EQ(total, 102);
  EXPECT_LE(layout.width(), geometry::page_width);
}

TEST(Layout, WrappedSequencesInsideConstructsStayNarrow) {
  std::vector<Expr> items(100, leaf("\"item\""));
  Diagram_layout layout;
  // Each sequence sits two constructs deep, and the limit holds for the whole drawing, so the rows
  // must leave room for what surrounds them.
  layout.measure(list(choice, {around(repeat, list(sequence, items)), around(option, list(sequence, items))}));
  EXPECT_LE(layout.width(), geometry::page_width);
  // the second alternative lies below all of the first
  EXPECT_GT(layout.root().down, 2 * layout.rows()[0].e.up);
}
}  // namespace
