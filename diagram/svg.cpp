// Drawing walks the rule as measuring did, reading the blocks back in the same order: once
// for the rails, which go into one path, and once for the boxes, so that both stream out
// without being held.
#include "diagram/svg.h"

#include "diagram/markup.h"
#include "diagram/names.h"

using namespace geometry;

namespace {
constexpr std::int64_t r = radius;
constexpr int label_baseline = 5;     // below a box's middle, for a 13 px font
constexpr int max_title_chars = 1000;  // the tooltip of a cut label

void put_number(Text_buffer& out, std::int64_t n) { out.append_number(n); }

class Drawing {
 public:
  Drawing(Output_file& out, const Diagram_layout& layout, Links links, bool rails)
      : out_(out), text_(out.text), layout_(layout), links_(links), rails_(rails) {}

  void draw_diagram(Expr root) {
    Extent e = layout_.root();
    std::int64_t x = margin, y = margin + std::int64_t{e.up};
    at(x, y - mark);
    line_v(y + mark);
    at(x, y);
    line_h(x + lead);
    draw(root, x + lead, y);
    x += lead + e.w;
    y += e.height;
    at(x, y);
    line_h(x + lead);
    at(x + lead, y - mark);
    line_v(y + mark);
  }

 private:
  // The pen, in relative steps, which keep the numbers short however large the diagram: a
  // move only where the rail does not go on from the last point, and each bend a quarter
  // turn that goes on in the direction of the segment before it.
  void at(std::int64_t x, std::int64_t y) {
    vertical_ = false;  // every bend after a move goes on from a horizontal rail
    if (!rails_ || (x == pen_x_ && y == pen_y_)) return;
    text_.push_back('m');
    step_to(x, y);
  }
  void line_h(std::int64_t x) {
    if (!rails_) return;
    text_.push_back('h');
    put_number(text_, x - pen_x_);
    pen_x_ = x;
    vertical_ = false;
  }
  void line_v(std::int64_t y) {
    if (!rails_) return;
    text_.push_back('v');
    put_number(text_, y - pen_y_);
    pen_y_ = y;
    vertical_ = true;
  }
  void bend(std::int64_t x, std::int64_t y) {
    if (!rails_) return;
    // the control point is the corner the bend cuts
    std::int64_t cx = vertical_ ? 0 : x - pen_x_, cy = vertical_ ? y - pen_y_ : 0;
    text_.push_back('q');
    put_number(text_, cx);
    text_.push_back(' ');
    put_number(text_, cy);
    text_.push_back(' ');
    step_to(x, y);
    vertical_ = !vertical_;
  }
  void step_to(std::int64_t x, std::int64_t y) {
    put_number(text_, x - pen_x_);
    text_.push_back(' ');
    put_number(text_, y - pen_y_);
    pen_x_ = x;
    pen_y_ = y;
  }

  const Extent& next_extent() const { return layout_.blocks()[cursor_].e; }

  void draw(Expr e, std::int64_t x, std::int64_t y) {
    out_.flush_if_full();
    const Block& b = layout_.blocks()[cursor_++];
    switch (e->kind) {
    case ref:
    case literal: draw_box(e, x, y, b.e.w); break;
    case sequence:
      if (b.rows == 0) draw_items(e, x, y);
      else draw_rows(e, b, x, y);
      break;
    case choice: draw_choice(e, b.e, x, y); break;
    case option:
    case repeat: draw_loop(e, b.e, x, y); break;
    default: break;
    }
  }

  // Items end to end.
  void draw_items(Expr e, std::int64_t x, std::int64_t y) {
    bool first = true;
    auto item = [&](Expr it) {
      if (!first) {
        at(x, y);
        line_h(x + item_gap);
        x += item_gap;
      }
      first = false;
      Extent ext = next_extent();
      draw(it, x, y);
      x += ext.w;
      y += ext.height;
    };
    for_each_item(e, item);
  }

  // Rows joined by a rail that runs back under each row and down into the next, in one walk
  // over the items.
  void draw_rows(Expr e, const Block& b, std::int64_t x0, std::int64_t y0) {
    const Row* rows = layout_.rows().data() + b.first_row;
    at(x0, y0);
    line_h(x0 + 2 * r);
    std::int32_t k = 0, in_row = 0;
    std::int64_t x = x0 + 2 * r, y = y0 + rows[0].y;
    auto item = [&](Expr it) {
      if (in_row == rows[k].items) {
        std::int64_t back = y + std::max<std::int64_t>(2 * r, std::int64_t{rows[k].e.down} + branch_gap);
        std::int64_t next_y = y0 + rows[k + 1].y;
        at(x, y);
        bend(x + r, y + r);
        line_v(back - r);
        bend(x, back);
        line_h(x0 + 2 * r);
        bend(x0 + r, back + r);
        line_v(next_y - r);
        bend(x0 + 2 * r, next_y);
        ++k;
        in_row = 0;
        x = x0 + 2 * r;
        y = next_y;
      }
      if (in_row++ > 0) {
        at(x, y);
        line_h(x + item_gap);
        x += item_gap;
      }
      Extent ext = next_extent();
      draw(it, x, y);
      x += ext.w;
      y += ext.height;
    };
    for_each_item(e, item);
    at(x, y);
    line_h(x0 + b.e.w);
  }

  void draw_choice(Expr e, const Extent& whole, std::int64_t x0, std::int64_t y0) {
    Array<Expr> branches = e->items();
    std::int64_t right = x0 + whole.w;
    std::int64_t y = 0, bottom = 0, last_y = 0, last_exit = 0;
    for (std::int32_t k = 0; k < array_count(branches); ++k) {
      Extent b = next_extent();
      if (k > 0) y = bottom + branch_gap + b.up;
      bottom = y + b.height + b.down;
      if (k == 0) {
        at(x0, y0);
        line_h(x0 + 2 * r);
      } else {
        if (k == 1) {
          at(x0, y0);
          bend(x0 + r, y0 + r);
        } else {
          at(x0 + r, y0 + last_y - r);
        }
        line_v(y0 + y - r);
        bend(x0 + 2 * r, y0 + y);
      }
      draw(branches->storage[k], x0 + 2 * r, y0 + y);
      std::int64_t exit_y = y + b.height;
      at(x0 + 2 * r + b.w, y0 + exit_y);
      if (k == 0) {
        line_h(right);
      } else {
        line_h(right - 2 * r);
        bend(right - r, y0 + exit_y - r);
        line_v(k == 1 ? y0 + whole.height + r : y0 + last_exit - r);
        if (k == 1) bend(right, y0 + whole.height);
      }
      last_y = y;
      last_exit = exit_y;
    }
  }

  // An option: the construct on the line and a bypass over it; a repetition also has the
  // way back under it.
  void draw_loop(Expr e, const Extent& whole, std::int64_t x0, std::int64_t y0) {
    std::int64_t right = x0 + whole.w, exit_y = y0 + whole.height, over = y0 - whole.up;
    at(x0, y0);
    bend(x0 + r, y0 - r);
    line_v(over + r);
    bend(x0 + 2 * r, over);
    line_h(right - 2 * r);
    bend(right - r, over + r);
    line_v(exit_y - r);
    bend(right, exit_y);
    at(x0, y0);
    line_h(x0 + 2 * r);
    draw(e->sub(), x0 + 2 * r, y0);
    at(right - 2 * r, exit_y);
    line_h(right);
    if (e->kind != repeat) return;
    std::int64_t back = exit_y + whole.down;
    at(right - 2 * r, exit_y);
    bend(right - r, exit_y + r);
    line_v(back - r);
    bend(right - 2 * r, back);
    line_h(x0 + 2 * r);
    bend(x0 + r, back - r);
    line_v(y0 + r);
    bend(x0 + 2 * r, y0);
  }

  void draw_box(Expr e, std::int64_t x, std::int64_t y, std::int64_t w) {
    if (rails_) return;
    std::string_view label = leaf_label(e);
    // the width measured holds the count; only a label at the limit may have been cut
    std::int64_t chars = (w - 2 * box_padding) / char_advance;
    bool cut = chars == max_label_chars && shown_size(label, max_label_chars).cut;
    bool linked = e->kind == ref && e->id()->defined;
    const char* kind = e->kind == literal ? "t" : linked ? "n" : "u";
    if (linked) {
      text_.append("<a href=\"");
      if (links_ == Links::in_page) text_.push_back('#');
      append_escaped(text_, rule_anchor(e->id()->name));
      if (links_ == Links::to_files) text_.append(".svg");
      text_.append("\">");
    }
    if (cut) {
      text_.append("<g><title>");
      append_shown(text_, label, max_title_chars);
      text_.append("</title>");
    }
    text_.append("<rect class=\"");
    text_.append(kind);
    text_.append("\" x=\"");
    put_number(text_, x);
    text_.append("\" y=\"");
    put_number(text_, y - box_height / 2);
    text_.append("\" width=\"");
    put_number(text_, w);
    text_.append("\" height=\"");
    put_number(text_, box_height);
    if (e->kind == literal) text_.append("\" rx=\"12");
    text_.append("\"/><text x=\"");
    put_number(text_, x + box_padding);
    text_.append("\" y=\"");
    put_number(text_, y + label_baseline);
    text_.append("\" textLength=\"");
    put_number(text_, chars * char_advance);
    text_.append("\">");
    append_shown(text_, label, max_label_chars);
    text_.append("</text>");
    if (cut) text_.append("</g>");
    if (linked) text_.append("</a>");
  }

  Output_file& out_;
  Text_buffer& text_;
  const Diagram_layout& layout_;
  Links links_;
  bool rails_;
  std::size_t cursor_ = 0;
  std::int64_t pen_x_ = 0, pen_y_ = 0;  // a first relative move is taken from the origin
  bool vertical_ = false;               // the last segment ran up or down
};

// The colors of a file of its own: light, or dark where the viewer asks for it.
constexpr std::string_view standalone_css =
    "svg{--rail:#3d4b5f;--t-fill:#fdf3d7;--t-line:#9a7412;--n-fill:#e5eefb;--n-line:#3a64a8;"
    "--u-line:#b3261e;--label:#1b2330}"
    "@media (prefers-color-scheme:dark){svg{--rail:#9fb0c8;--t-fill:#3a3220;--t-line:#d8b45a;"
    "--n-fill:#1f2d44;--n-line:#7ea6e8;--u-line:#f08c84;--label:#e4e9f0}}";
}  // namespace

const std::string_view diagram_css =
    ".railroad{display:block;font:13px ui-monospace,\"DejaVu Sans Mono\",\"Liberation Mono\",monospace}"
    ".railroad path{fill:none;stroke:var(--rail);stroke-width:1.5}"
    ".railroad rect{stroke-width:1.2}"
    ".railroad rect.t{fill:var(--t-fill);stroke:var(--t-line)}"
    ".railroad rect.n{fill:var(--n-fill);stroke:var(--n-line)}"
    ".railroad rect.u{fill:none;stroke:var(--u-line);stroke-dasharray:4 3}"
    ".railroad text{fill:var(--label);white-space:pre}"
    ".railroad a:hover rect.n,.railroad a:focus rect.n{stroke-width:2.4}";

void write_svg(Output_file& out, Decl d, const Diagram_layout& layout, Links links, bool standalone) {
  Text_buffer& text = out.text;
  if (standalone) text.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  text.append("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"railroad\" width=\"");
  put_number(text, layout.width());
  text.append("\" height=\"");
  put_number(text, layout.height());
  text.append("\" viewBox=\"0 0 ");
  put_number(text, layout.width());
  text.push_back(' ');
  put_number(text, layout.height());
  text.append("\" role=\"img\" aria-label=\"");
  append_escaped(text, shown_name(d->id->name));
  text.append("\">");
  if (standalone) {
    text.append("<title>");
    append_escaped(text, shown_name(d->id->name));
    text.append("</title><style>");
    text.append(standalone_css);
    text.append(diagram_css);
    text.append("</style>");
  }
  text.append("<path d=\"");
  Drawing(out, layout, links, true).draw_diagram(d->expr);
  text.append("\"/>");
  Drawing(out, layout, links, false).draw_diagram(d->expr);
  text.append("</svg>");
  if (standalone) text.push_back('\n');
}
