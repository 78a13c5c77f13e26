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

// A rule's right side is first compiled to a string of codes; both prints read that, so
// the tree can go once the rule is read. A name or literal carries its text, so that a
// sorted print, which reads the rules in an order that has nothing to do with where they
// lie, reads each rule from one place instead of visiting every name it uses; a name's
// number is written into its code once the rules are numbered, in file order, where the
// identifiers a rule uses lie near those of the rules around it.
enum Code : std::uint8_t {
  code_end,
  code_ref,           // + length byte, blank and text, 8-byte slot: the Id, then the rule number
  code_literal,       // + length byte, blank and text
  code_long_ref,      // + Id, for a name longer than a length byte holds
  code_long_literal,  // + String_object
  code_repeat,
  code_repeat_end,
  code_option,
  code_option_end,
  code_group,  // a choice that stands inside a sequence
  code_group_end,
  code_bar,
};
// the longest text a code carries: a length byte counts its blank too
constexpr std::int32_t max_inline = 254;

// A rule's codes open with its name, as a length byte and the text, or a zero byte for a
// name too long for it, which the identifier then gives: a print reads nothing else of
// the rule's identifier.
const std::uint8_t* body_of(const std::uint8_t* code) { return code + 1 + *code; }

// The codes of the rule being compiled, in storage kept from rule to rule; a code is
// written in place, with one test for room.
class Code_buffer {
 public:
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return storage_.data(); }
  std::uint8_t* room(std::size_t n) {
    if (storage_.size() - size_ < n) [[unlikely]]
      storage_.resize(2 * storage_.size() + n + 4096);
    std::uint8_t* p = storage_.data() + size_;
    size_ += n;
    return p;
  }

 private:
  std::vector<std::uint8_t> storage_;
  std::size_t size_ = 0;
};
Code_buffer compiled;

void emit(Code c) { *compiled.room(1) = c; }
void emit_pointer(const void* p) { std::memcpy(compiled.room(sizeof p), &p, sizeof p); }
// The text print puts a blank before each name or literal: it is kept with the text, so
// that the two go out as one piece.
void emit_text(String text, bool blank) {
  auto n = static_cast<std::size_t>(text.length());
  std::uint8_t* p = compiled.room(1 + blank + n);
  p[0] = static_cast<std::uint8_t>(blank + n);
  if (blank) p[1] = ' ';
  std::memcpy(p + 1 + blank, text.bytes(), n);
}

void compile_expr(Expr e) {
  switch (e->kind) {
  case ref:
    if (e->id()->name.length() <= max_inline) {
      emit(code_ref);
      emit_text(e->id()->name, true);
    } else {
      emit(code_long_ref);
    }
    emit_pointer(e->id());
    break;
  case literal:
    if (e->text().length() <= max_inline) {
      emit(code_literal);
      emit_text(e->text(), true);
    } else {
      emit(code_long_literal);
      emit_pointer(e->text().object());
    }
    break;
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
T load(const std::uint8_t* c) {
  T v;
  std::memcpy(&v, c, sizeof v);
  return v;
}

// Whether the ref codes hold rule numbers in place of their identifiers; the prints run
// after the numbering, the text of one rule for the companions before it.
bool numbered = false;

// Rule numbers for the names, from the identifiers; the rules in file order.
void number_refs(const Decl* rules, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (!rules[i]->code) continue;
    auto* c = const_cast<std::uint8_t*>(body_of(rules[i]->code));
    for (;;) {
      switch (*c++) {
      case code_end: goto next;
      case code_ref: {
        c += 1 + *c;
        std::int64_t index = load<Id>(c)->index;
        std::memcpy(c, &index, sizeof index);
        c += sizeof(Id);
        break;
      }
      case code_literal: c += 1 + *c; break;
      case code_long_ref:
      case code_long_literal: c += sizeof(void*); break;
      default: break;
      }
    }
  next:;
  }
  numbered = true;
}

// the text that follows a code, as a string that lives while the code does
struct Inline_text {
  String_object spaced_object, bare_object;
  explicit Inline_text(const std::uint8_t* c)
      : spaced_object{0, *c, reinterpret_cast<const char*>(c + 1)},
        bare_object{0, *c - 1, reinterpret_cast<const char*>(c + 2)} {}
  String spaced() const { return String(&spaced_object); }  // with the blank before it
  String bare() const { return String(&bare_object); }
};

// " name" as the pieces a and b
void write_ref_text(String a, String b, std::int32_t index) {
  if (capture) [[unlikely]] {
    put(a);
    if (!b.is_nil()) put(b);
  } else {
    print_out(a, b);
  }
  if (opt_print_index) {
    put(index == 0 ? "_?"_s : "_"_s);
    if (index != 0) write_number(index);
  }
}

void write_ref_html(String name, std::int32_t index) {
  write_stdout(" <i>"_s);
  write_stdout(name);
  write_stdout("</i>"_s);
  if (opt_print_index && index == 0) write_stdout("<sub>?</sub>"_s);
  if (opt_print_index && index != 0) {
    write_stdout("<sub>"_s);
    write_number(index);
    write_stdout("</sub>"_s);
  }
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
      Inline_text name(c);
      c += 1 + *c;
      std::int32_t index = numbered ? static_cast<std::int32_t>(load<std::int64_t>(c)) : load<Id>(c)->index;
      c += sizeof(Id);
      if constexpr (Html) write_ref_html(name.bare(), index);
      else write_ref_text(name.spaced(), NIL, index);
      break;
    }
    case code_literal: {
      Inline_text text(c);
      c += 1 + *c;
      if constexpr (Html) write_literal_html(text.bare());
      else put(text.spaced());
      break;
    }
    case code_long_ref: {
      Id id = load<Id>(c);
      c += sizeof id;
      if constexpr (Html) write_ref_html(id->name, id->index);
      else write_ref_text(" "_s, id->name, id->index);
      break;
    }
    case code_long_literal: {
      String text(load<const String_object*>(c));
      c += sizeof(const String_object*);
      if constexpr (Html) write_literal_html(text);
      else put(" "_s), put(text);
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

String_object name_of(Decl d) {
  if (!d->code || *d->code == 0) return *d->id->name.object();
  return {0, *d->code, reinterpret_cast<const char*>(d->code + 1)};
}

// the rule's name and the codes of its right side
const std::uint8_t* read_rule(Decl d, String_object* name) {
  *name = name_of(d);
  return d->code ? body_of(d->code) : compile(d->expr);
}

// The identifiers of the sorted rules lie anywhere in memory: while one is numbered, the
// Decl of the rule 16 places on is asked for, and the identifier of the rule 8 places on,
// whose Decl has arrived.
void number_sorted(Array<Decl> list) {
  std::int32_t n = array_count(list);
  for (std::int32_t i = 0; i < n; ++i) {
    if (i + 16 < n) __builtin_prefetch(list->storage[i + 16]);
    if (i + 8 < n) __builtin_prefetch(list->storage[i + 8]->id);
    array_get(list, i, at(sort_get))->id->index = i + 1;
  }
}

// A print runs after the numbering, which the sort does in its own order; list in file order.
void number_once(Array<Decl> list) {
  if (!numbered && list) number_refs(list->storage, list->count);
}

// A rule's codes follow its Decl in the arena. Sorted, the rules of a large grammar are
// read from all over it: the Decl and codes of the rule 16 places on are asked for while
// this one is written.
void prefetch_rule(Array<Decl> list, std::int32_t i) {
  if (i + 16 >= array_count(list)) return;
  const char* p = reinterpret_cast<const char*>(list->storage[i + 16]);
  for (int k = 0; k < 512; k += 64) __builtin_prefetch(p + k);
}
}  // namespace

// Names are pairwise distinct, so any correct sort gives the exchange sort's order.
void sort_decls(Array<Decl> list) {
  std::int32_t n = array_count(list);
  if (n == 0) return;
  std::vector<Decl> file_order(list->storage, list->storage + n);  // for the numbering of references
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
      String_object object = name_of(d);
      String name(&object);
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
  number_sorted(list);
  number_refs(file_order.data(), n);
}

void compile_rule(Decl d) {
  compiled.clear();
  String name = d->id->name;
  if (name.length() <= max_inline) emit_text(name, false);
  else *compiled.room(1) = 0;
  compile_expr(d->expr);
  emit(code_end);
  auto* code = static_cast<std::uint8_t*>(checked_alloc(compiled.size()));
  std::memcpy(code, compiled.data(), compiled.size());
  d->code = code;
}

void print_as_text(Array<Decl> list) {
  number_once(list);
  for (std::int32_t i = 0; i < array_count(list); ++i) {
    if (opt_sort) prefetch_rule(list, i);
    Decl d = array_get(list, i, at(text_get));
    String_object name;
    const std::uint8_t* body = read_rule(d, &name);
    write_index(i + 1);
    write_stdout(String(&name));
    write_stdout(" = "_s);
    print_code<false>(body);
    print_out(" ;\n"_s);
  }
}

void print_as_html(Array<Decl> list) {
  number_once(list);
  for (std::int32_t i = 0; i < array_count(list); ++i) {
    if (opt_sort) prefetch_rule(list, i);
    Decl d = array_get(list, i, at(html_get));
    String_object name;
    const std::uint8_t* body = read_rule(d, &name);
    write_index(i + 1);
    write_stdout(String(&name));
    write_stdout(" = "_s);
    print_code<true>(body);
    write_stdout(" ;<br>\n"_s);
  }
}

void append_rule_text(Decl d, std::string& out) {
  bool index = opt_print_index;
  opt_print_index = false;
  capture = &out;
  String_object name;
  const std::uint8_t* body = read_rule(d, &name);
  out.append(String(&name).view());
  out.append(" = ");
  print_code<false>(body);
  out.append(" ;");
  capture = nullptr;
  opt_print_index = index;
}

String rule_text(Decl d) {
  std::string text;
  append_rule_text(d, text);
  return make_string(text.data(), static_cast<std::int32_t>(text.size()));
}
