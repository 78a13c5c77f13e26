// The prints put a blank before every piece, drop comments, and parenthesise only a
// choice that stands inside a sequence. Pieces written through print_out change when
// HTML mode is on; the rest is written as it stands.
#include "checker/printing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// A rule's right side is first compiled to a string of codes, each a byte with a pointer
// after a name or literal; both prints read that, so the tree can go once the rule is
// read, and a sorted print reads each rule from one place.
enum Code : std::uint8_t {
  code_end,
  code_ref,      // + Id
  code_literal,  // + String_object
  code_repeat,
  code_repeat_end,
  code_option,
  code_option_end,
  code_group,  // a choice that stands inside a sequence
  code_group_end,
  code_bar,
};

std::vector<std::uint8_t> compiled;  // the rule being compiled

void emit(Code c) { compiled.push_back(c); }
void emit(Code c, const void* p) {
  compiled.push_back(c);
  std::uint8_t bytes[sizeof p];
  std::memcpy(bytes, &p, sizeof p);
  compiled.insert(compiled.end(), bytes, bytes + sizeof p);
}

void compile_expr(Expr e) {
  switch (e->kind) {
  case ref: emit(code_ref, e->id()); break;
  case literal: emit(code_literal, e->text().object()); break;
  case repeat: emit(code_repeat); compile_expr(e->sub()); emit(code_repeat_end); break;
  case option: emit(code_option); compile_expr(e->sub()); emit(code_option_end); break;
  case sequence:
  case choice:
    for (std::int32_t i = 0; i < array_count(e->items()); ++i) {
      Expr item = array_get(e->items(), i, at(expr_text_get));
      if (e->kind == choice) {
        if (i > 0) emit(code_bar);
        compile_expr(item);
      } else if (item->kind == choice) {
        emit(code_group);
        compile_expr(item);
        emit(code_group_end);
      } else {
        compile_expr(item);
      }
    }
    break;
  default: internal_error();
  }
}

// the codes of a right side, valid until the next compile
const std::uint8_t* compile(Expr e) {
  compiled.clear();
  compile_expr(e);
  emit(code_end);
  return compiled.data();
}

template <class T>
T pointer_at(const std::uint8_t* c) {
  T p;
  std::memcpy(&p, c, sizeof p);
  return p;
}

void write_ref_text(Id id) {
  if (capture) [[unlikely]]
    put(" "_s), put(id->name);
  else
    print_out(" "_s, id->name);
  if (opt_print_index) {
    put(id->index == 0 ? "_?"_s : "_"_s);
    if (id->index != 0) write_number(id->index);
  }
}

void write_ref_html(Id id) {
  write_stdout(" <i>"_s);
  write_stdout(id->name);
  write_stdout("</i>"_s);
  if (opt_print_index && id->index == 0) write_stdout("<sub>?</sub>"_s);
  if (opt_print_index && id->index != 0) {
    write_stdout("<sub>"_s);
    write_number(id->index);
    write_stdout("</sub>"_s);
  }
}

void write_literal_text(String text) {
  put(" "_s);
  put(text);
}

void write_literal_html(String text) {
  write_stdout(" <code><b>"_s);
  write_html(text, false);
  write_stdout("</b></code>"_s);
}

template <bool Html>
void print_code(const std::uint8_t* c) {
  for (;;) {
    switch (*c++) {
    case code_end: return;
    case code_ref: {
      Id id = pointer_at<Id>(c);
      c += sizeof id;
      if constexpr (Html) write_ref_html(id);
      else write_ref_text(id);
      break;
    }
    case code_literal: {
      String text(pointer_at<const String_object*>(c));
      c += sizeof(const String_object*);
      if constexpr (Html) write_literal_html(text);
      else write_literal_text(text);
      break;
    }
    case code_repeat: put(" {"_s); break;
    case code_repeat_end: put(" }"_s); break;
    case code_option: put(" ["_s); break;
    case code_option_end: put(" ]"_s); break;
    case code_group: put(" ("_s); break;
    case code_group_end: put(" )"_s); break;
    case code_bar: put(" |"_s); break;
    default: internal_error();
    }
  }
}

const std::uint8_t* code_of(Decl d) { return d->code ? d->code : compile(d->expr); }
}  // namespace

// Names are pairwise distinct, so any correct sort gives the exchange sort's order.
void sort_decls(Array<Decl> list) {
  std::int32_t n = array_count(list);
  if (n == 0) return;
  if (n > 1) {
    array_get(list, n - 1, at(sort_get));  // the storage below is checked once, not per comparison
    // Each rule is sorted with the first sixteen bytes of its name as two numbers, zero
    // past the end: where these differ, they order the names as compare does, and the
    // sort stays in one array instead of visiting three records per comparison.
    struct Keyed {
      std::uint64_t high, low;
      Decl decl;
    };
    std::vector<Keyed> keyed(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      Decl d = list->storage[i];
      String name = d->id->name;
      std::uint64_t part[2] = {0, 0};
      for (std::int32_t k = 0; k < 16; ++k)
        part[k / 8] = part[k / 8] << 8 | (k < name.length() ? name.byte(k) : 0u);
      keyed[static_cast<std::size_t>(i)] = {part[0], part[1], d};
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      if (a.high != b.high) return a.high < b.high;
      if (a.low != b.low) return a.low < b.low;
      return compare(a.decl->id->name, b.decl->id->name) < 0;
    });
    for (std::int32_t i = 0; i < n; ++i) list->storage[i] = keyed[static_cast<std::size_t>(i)].decl;
  }
  for (std::int32_t i = 0; i < n; ++i) array_get(list, i, at(sort_get))->id->index = i + 1;
}

// A rule's codes follow its Decl in the arena. Sorted, the rules of a large grammar are
// read from all over it, and so are the names they use: the Decl and codes of the rule
// 24 places on are asked for while this one is written, and the names and literals of the
// rule 16 places on, whose codes have arrived by then.
void prefetch_rule(Array<Decl> list, std::int32_t i) {
  if (i + 24 < array_count(list)) {
    const char* p = reinterpret_cast<const char*>(list->storage[i + 24]);
    for (int k = 0; k < 256; k += 64) __builtin_prefetch(p + k);
  }
  if (i + 16 >= array_count(list)) return;
  Decl d = list->storage[i + 16];
  __builtin_prefetch(d->id);
  __builtin_prefetch(reinterpret_cast<const char*>(d->id) - 32);
  const std::uint8_t* c = d->code;
  if (!c) return;
  for (;; ++c) {
    if (*c == code_end) return;
    if (*c != code_ref && *c != code_literal) continue;
    // a name's text lies just before its identifier, from the same lookup
    const char* p = pointer_at<const char*>(c + 1);
    __builtin_prefetch(p);
    if (*c == code_ref) __builtin_prefetch(p - 32);
    c += sizeof p;
  }
}

void compile_rule(Decl d) {
  compile(d->expr);
  auto* code = static_cast<std::uint8_t*>(checked_alloc(compiled.size()));
  std::memcpy(code, compiled.data(), compiled.size());
  d->code = code;
}

void print_as_text(Array<Decl> list) {
  for (std::int32_t i = 0; i < array_count(list); ++i) {
    if (opt_sort) prefetch_rule(list, i);
    Decl d = array_get(list, i, at(text_get));
    write_index(i + 1);
    write_stdout(d->id->name);
    write_stdout(" = "_s);
    print_code<false>(code_of(d));
    print_out(" ;\n"_s);
  }
}

void print_as_html(Array<Decl> list) {
  for (std::int32_t i = 0; i < array_count(list); ++i) {
    if (opt_sort) prefetch_rule(list, i);
    Decl d = array_get(list, i, at(html_get));
    write_index(i + 1);
    write_stdout(d->id->name);
    write_stdout(" = "_s);
    print_code<true>(code_of(d));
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
  print_code<false>(code_of(d));
  text.append(" ;");
  capture = nullptr;
  opt_print_index = index;
  return make_string(text.data(), static_cast<std::int32_t>(text.size()));
}
