// The page's parts in the order a reader meets them. Every text that comes from the grammar
// or the command line passes append_shown; the rest is our own markup.
#include "diagram/page.h"

#include "checker/printing.h"
#include "diagram/layout.h"
#include "diagram/markup.h"
#include "diagram/names.h"
#include "diagram/rule_prefetch.h"
#include "diagram/svg.h"

namespace {
// Light by default, dark where the reader's system asks for it; the diagrams take their
// colors from the same variables.
constexpr std::string_view page_css =
    ":root{color-scheme:light dark;--bg:#ffffff;--fg:#1b2330;--muted:#5d6878;--line:#dde2e9;"
    "--link:#2a5db0;--code-bg:#f4f6f9;--rail:#3d4b5f;--t-fill:#fdf3d7;--t-line:#9a7412;"
    "--n-fill:#e5eefb;--n-line:#3a64a8;--u-line:#b3261e;--label:#1b2330}\n"
    "@media (prefers-color-scheme:dark){:root{--bg:#14181e;--fg:#e4e9f0;--muted:#9aa5b5;"
    "--line:#2d3542;--link:#8ab4f8;--code-bg:#1b212b;--rail:#9fb0c8;--t-fill:#3a3220;"
    "--t-line:#d8b45a;--n-fill:#1f2d44;--n-line:#7ea6e8;--u-line:#f08c84;--label:#e4e9f0}}\n"
    "body{margin:0 auto;max-width:64rem;padding:2rem 1.25rem 4rem;background:var(--bg);color:var(--fg);"
    "font:16px/1.55 system-ui,-apple-system,\"Segoe UI\",Roboto,\"Noto Sans\",sans-serif}\n"
    "code,pre,.index,.rule h2,.undefined{font-family:ui-monospace,\"DejaVu Sans Mono\",\"Liberation Mono\",monospace}\n"
    "h1{font-size:1.9rem;line-height:1.2;margin:0 0 1.5rem;overflow-wrap:anywhere}\n"
    "a{color:var(--link);text-decoration:none}a:hover{text-decoration:underline}\n"
    "nav{border:1px solid var(--line);border-radius:8px;padding:1rem 1.25rem;margin:0 0 2.5rem}\n"
    "nav h2{font-size:.8rem;font-weight:600;text-transform:uppercase;letter-spacing:.06em;color:var(--muted);"
    "margin:0 0 .6rem}\n"
    "nav h2+ul{margin-bottom:0}\n"
    ".index,.undefined{columns:12rem;column-gap:1.5rem;margin:0;padding:0;list-style:none;font-size:.92rem}\n"
    ".index li,.undefined li{break-inside:avoid;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}\n"
    ".undefined-names{margin-top:1rem;padding-top:.8rem;border-top:1px solid var(--line)}\n"
    ".undefined li{color:var(--u-line)}\n"
    ".rule{margin:0 0 2.75rem}\n"
    ".rule h2{font-size:1.15rem;margin:0 0 .5rem;overflow-wrap:anywhere}\n"
    ".rule h2 a{color:inherit}\n"
    ".diagram{overflow-x:auto;padding:.25rem 0}\n"
    "pre{margin:.5rem 0;padding:.6rem .85rem;background:var(--code-bg);border-radius:6px;white-space:pre-wrap;"
    "overflow-wrap:anywhere;font-size:.85rem;line-height:1.5}\n"
    ".used{margin:.3rem 0 0;color:var(--muted);font-size:.9rem}\n"
    // on paper: a rule is not split across pages, and its diagram shows whole
    "@media print{body{max-width:none;padding:0}nav{break-after:page}.rule{break-inside:avoid}"
    ".diagram{overflow:visible}}\n";

void put(Output_file& out, std::string_view s) { out.text.append(s); }

void link_to(Output_file& out, String name) {
  put(out, "<a href=\"#");
  append_escaped(out.text, rule_anchor(name));
  put(out, "\">");
  append_escaped(out.text, shown_name(name));
  put(out, "</a>");
}

// "a, b, c" with a link to each rule; flushed as it goes, a name may have many users
void user_links(Output_file& out, const References& refs, std::span<const std::int32_t> users) {
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (i > 0) put(out, ", ");
    link_to(out, refs.rule_name(users[i]));
    out.flush_if_full();
  }
}

// A long rule's text in pieces that end before a byte that begins a character, so that each
// piece shows as the whole text would.
void write_text(Output_file& out, std::string_view text) {
  constexpr std::size_t piece = std::size_t{1} << 16;
  while (text.size() > piece) {
    std::size_t n = piece;
    while (n > piece - 4 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    append_shown(out.text, text.substr(0, n));
    out.flush_if_full();
    text.remove_prefix(n);
  }
  append_shown(out.text, text);
}

void write_head(Output_file& out, std::string_view title) {
  put(out,
      "<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\"/>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
      "<meta name=\"generator\" content=\"synlint-diagram 1.4\"/>\n"
      "<title>");
  append_shown(out.text, title);
  put(out, "</title>\n<style>\n");
  put(out, page_css);
  put(out, diagram_css);
  put(out, "\n</style>\n</head>\n<body>\n<h1>");
  append_shown(out.text, title);
  put(out, "</h1>\n");
}

void write_index(Output_file& out, const References& refs) {
  put(out, "<nav id=\"rule-index\" aria-label=\"Rules\">\n<h2>Rules</h2>\n<ul class=\"index\">\n");
  for (String name : refs.index()) {
    put(out, "<li>");
    link_to(out, name);
    put(out, "</li>\n");
    out.flush_if_full();
  }
  put(out, "</ul>\n");
  if (!refs.undefined().empty()) {
    put(out, "<div id=\"undefined-names\" class=\"undefined-names\">\n<h2>Undefined names</h2>\n<ul class=\"undefined\">\n");
    for (Id id : refs.undefined()) {
      put(out, "<li title=\"used by ");
      // the users once more as plain text: the list is narrow, the tooltip shows them all
      std::span<const std::int32_t> users = refs.users(id);
      for (std::size_t i = 0; i < users.size() && i < 20; ++i) {
        if (i > 0) put(out, ", ");
        append_escaped(out.text, shown_name(refs.rule_name(users[i])));
      }
      if (users.size() > 20) put(out, ", ...");
      put(out, "\">");
      append_escaped(out.text, shown_name(id->name));
      put(out, "</li>\n");
      out.flush_if_full();
    }
    put(out, "</ul>\n</div>\n");
  }
  put(out, "</nav>\n");
}

std::string rule_text_buffer;  // one rule's text at a time, in storage kept from rule to rule

void write_rule(Output_file& out, Decl d, std::int32_t position, const References& refs, Diagram_layout& layout) {
  put(out, "<section class=\"rule\">\n<h2 id=\"");
  append_escaped(out.text, rule_anchor(d->id->name));
  put(out, "\">");
  link_to(out, d->id->name);
  put(out, "</h2>\n<div class=\"diagram\">");
  layout.measure(d->expr);
  write_svg(out, d, layout, Links::in_page, false);
  put(out, "</div>\n<pre>");
  rule_text_buffer.clear();
  append_rule_text(d, rule_text_buffer);
  write_text(out, rule_text_buffer);
  put(out, "</pre>\n<p class=\"used\">");
  std::span<const std::int32_t> users = refs.users(d->id);
  if (!users.empty()) {
    put(out, "Used by ");
    user_links(out, refs, users);
  } else {
    put(out, position == 0 ? "Start rule" : "Not used");
  }
  put(out, "</p>\n</section>\n");
  out.flush_if_full();
}
}  // namespace

void write_page(Output_file& out, std::string_view title, Array<Decl> rules, const References& refs) {
  write_head(out, title);
  write_index(out, refs);
  put(out, "<main>\n");
  Diagram_layout layout;  // one for all rules: its vectors keep their room
  for (std::int32_t k = 0; k < array_count(rules); ++k) {
    prefetch_rule(rules, k + 2);
    write_rule(out, rules->storage[k], k, refs, layout);
  }
  put(out, "</main>\n</body>\n</html>\n");
}
