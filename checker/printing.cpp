// The prints put a blank before every piece, drop comments, and parenthesise only a
// choice that stands inside a sequence. Pieces written through print_out change when
// HTML mode is on; the rest is written as it stands.
#include "checker/printing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/diagnostics.h"
#include "checker/options.h"
#include "checker/sites.h"

namespace {
std::string* capture = nullptr;  // where rule_text gathers the text print of one rule

void put(String s) {
  if (capture) [[unlikely]]
    capture->append(s.view());
  else
    write_stdout(s);
}

[[noreturn]] void internal_error() {
  flush_stdout();
  write_stderr("internal error (1)\n"_s);
  std::exit(1);
}

// The prints write a piece per node; numbers and joined pieces go out without making a
// string for each, so printing a large grammar allocates nothing.
void write_number(std::int32_t n) {  // n >= 0: rule numbers
  char digits[16];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  const String_object piece{0, static_cast<std::int32_t>(end - p), p};
  put(String(&piece));
}

void write_index(std::int32_t p) {
  if (!opt_print_index) return;
  write_number(p);
  write_stdout(". "_s);
}

// the two forms of print_expr, one for each print
namespace text {
void print_expr(Expr e);
}
namespace html {
void print_expr(Expr e);
}

// sequence and choice are the same walk in both prints
template <void (*print_expr)(Expr)>
void print_items(Expr e, Synlint_site site) {
  for (std::int32_t i = 0; i < array_count(e->items()); ++i) {
    Expr item = array_get(e->items(), i, at(site));
    if (e->kind == choice) {
      if (i > 0) put(" |"_s);
      print_expr(item);
    } else if (item->kind == choice) {
      put(" ("_s);
      print_expr(item);
      put(" )"_s);
    } else {
      print_expr(item);
    }
  }
}

void text::print_expr(Expr e) {
  switch (e->kind) {
  case ref:
    if (capture) [[unlikely]]
      put(" "_s), put(e->id()->name);
    else
      print_out(" "_s, e->id()->name);
    if (opt_print_index) {
      put(e->id()->index == 0 ? "_?"_s : "_"_s);
      if (e->id()->index != 0) write_number(e->id()->index);
    }
    break;
  case literal:
    put(" "_s);
    put(e->text());
    break;
  case repeat: put(" {"_s); print_expr(e->sub()); put(" }"_s); break;
  case option: put(" ["_s); print_expr(e->sub()); put(" ]"_s); break;
  case sequence:
  case choice: print_items<print_expr>(e, expr_text_get); break;
  default: internal_error();
  }
}

void html::print_expr(Expr e) {
  switch (e->kind) {
  case ref:
    write_stdout(" <i>"_s);
    write_stdout(e->id()->name);
    write_stdout("</i>"_s);
    if (opt_print_index && e->id()->index == 0) write_stdout("<sub>?</sub>"_s);
    if (opt_print_index && e->id()->index != 0) {
      write_stdout("<sub>"_s);
      write_number(e->id()->index);
      write_stdout("</sub>"_s);
    }
    break;
  case literal:
    write_stdout(" <code><b>"_s);
    write_html(e->text(), false);
    write_stdout("</b></code>"_s);
    break;
  case repeat: write_stdout(" {"_s); print_expr(e->sub()); write_stdout(" }"_s); break;
  case option: write_stdout(" ["_s); print_expr(e->sub()); write_stdout(" ]"_s); break;
  case sequence:
  case choice: print_items<print_expr>(e, expr_html_get); break;
  default: internal_error();
  }
}
}  // namespace

// Names are pairwise distinct, so any correct sort gives the exchange sort's order.
void sort_decls(Array<Decl> list) {
  std::int32_t n = array_count(list);
  if (n == 0) return;
  if (n > 1) {
    array_get(list, n - 1, at(sort_get));  // the storage below is checked once, not per comparison
    // Each rule is sorted with the first eight bytes of its name as a number, zero past the
    // end: when two of these differ, they order the names as compare does, and the sort
    // stays in one array instead of visiting three records per comparison.
    struct Keyed {
      std::uint64_t prefix;
      Decl decl;
    };
    std::vector<Keyed> keyed(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      Decl d = list->storage[i];
      String name = d->id->name;
      std::uint64_t prefix = 0;
      for (std::int32_t k = 0; k < 8; ++k)
        prefix = prefix << 8 | (k < name.length() ? name.byte(k) : 0u);
      keyed[static_cast<std::size_t>(i)] = {prefix, d};
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      return compare(a.decl->id->name, b.decl->id->name) < 0;
    });
    for (std::int32_t i = 0; i < n; ++i) list->storage[i] = keyed[static_cast<std::size_t>(i)].decl;
  }
  for (std::int32_t i = 0; i < n; ++i) array_get(list, i, at(sort_get))->id->index = i + 1;
}

// A rule's tree lies in the arena from its Decl on, made as the rule was read. Sorted, the
// rules of a large grammar are read from all over the arena, so the first kilobyte of the
// rule eight places on is asked for while this one is written.
void prefetch_rule(Array<Decl> list, std::int32_t i) {
  if (i >= array_count(list)) return;
  const char* p = reinterpret_cast<const char*>(list->storage[i]);
  for (int k = 0; k < 1024; k += 64) __builtin_prefetch(p + k);
}

void print_as_text(Array<Decl> list) {
  for (std::int32_t i = 0; i < array_count(list); ++i) {
    if (opt_sort) prefetch_rule(list, i + 8);
    Decl d = array_get(list, i, at(text_get));
    write_index(i + 1);
    write_stdout(d->id->name);
    write_stdout(" = "_s);
    text::print_expr(d->expr);
    print_out(" ;\n"_s);
  }
}

void print_as_html(Array<Decl> list) {
  for (std::int32_t i = 0; i < array_count(list); ++i) {
    if (opt_sort) prefetch_rule(list, i + 8);
    Decl d = array_get(list, i, at(html_get));
    write_index(i + 1);
    write_stdout(d->id->name);
    write_stdout(" = "_s);
    html::print_expr(d->expr);
    write_stdout(" ;<br>\n"_s);
  }
}

String rule_text(Decl d) {
  std::string text;
  bool index = opt_print_index;
  opt_print_index = false;
  capture = &text;
  text.append(d->id->name.view());
  text.append(" = ");
  text::print_expr(d->expr);
  text.append(" ;");
  capture = nullptr;
  opt_print_index = index;
  return make_string(text.data(), static_cast<std::int32_t>(text.size()));
}
