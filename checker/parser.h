// The parser and the grammar tree: one Decl per rule, an Expr tree for each right side.
#pragma once

#include <cstdint>

#include "checker/ids.h"
#include "checker/positions.h"
#include "runtime/arrays.h"
#include "runtime/records.h"

enum Expr_kind : std::int32_t { ref = 0, literal = 1, sequence = 2, choice = 3, repeat = 4, option = 5 };

struct Expr_record;
using Expr = Expr_record*;

// Each kind uses exactly one of the fields id, text, sub and items, so the four share one
// slot: a node costs 16 bytes, and a grammar has about one node for every 8 of its bytes.
// Through the accessors a field the kind does not use reads as NIL, as in a record of five
// fields.
struct Expr_record : Record_header {
  std::int32_t kind;

  Id id() const { return kind == ref ? static_cast<Id>(const_cast<void*>(payload_)) : nullptr; }
  String text() const {
    return kind == literal ? String(static_cast<const String_object*>(payload_)) : NIL;
  }
  Expr sub() const {
    return kind == repeat || kind == option ? static_cast<Expr>(const_cast<void*>(payload_)) : nullptr;
  }
  Array<Expr> items() const {
    return kind == sequence || kind == choice ? static_cast<Array<Expr>>(const_cast<void*>(payload_)) : nullptr;
  }
  // each setter is for the one kind that uses the field
  void set_id(Id id) { payload_ = id; }
  void set_text(String text) { payload_ = text.object(); }
  void set_sub(Expr sub) { payload_ = sub; }
  void set_items(Array<Expr> items) { payload_ = items; }

 private:
  const void* payload_ = nullptr;
};

struct Decl_record : Record_header {
  Id id;
  Expr expr;
  const std::uint8_t* code;  // the right side as the prints read it, where no tree is kept
};
using Decl = Decl_record*;

// With record_positions set, every node and rule is made as one of these. A node's position
// is its first character as written: the name or literal of a leaf, the "[" or "{" of an
// option or repetition, and for a sequence or choice the first character of its first item
// or alternative (a "(" that opens that item included).
struct Positioned_expr : Expr_record {
  Src_pos pos;
  std::int32_t end = 0;  // of a leaf: the byte index past its last symbol, on that symbol's line
};
struct Positioned_decl : Decl_record {
  Src_pos name;             // the rule's name ("<" of a <SOME ID> name)
  std::int32_t name_end;    // byte index past the name
  Src_pos define;           // "=", ":=" or "::="
  Src_pos terminator;       // the symbol that stands where ";" belongs (";", "." or another)
  std::int32_t terminator_end;
};

// Only for a tree read with record_positions set.
inline const Positioned_expr& positioned(Expr e) { return *static_cast<const Positioned_expr*>(e); }
inline const Positioned_decl& positioned(Decl d) { return *static_cast<const Positioned_decl*>(d); }

extern Array<Decl> decls;
// Whether read_decls makes the tree (true unless set otherwise, and always with
// record_positions). Without it the rules are checked, their identifiers entered and
// numbered, and decls stays NIL: for a run that neither sorts nor prints.
extern bool build_tree;
// When set (and record_positions is not), read_decls hands each rule to rule_hook as soon
// as it is read, then gives the rule's tree back: its Decl stays, with a NIL expr. The
// parse then holds one rule's tree at a time.
extern void (*rule_hook)(Decl d);

inline constexpr int max_nesting = 1000;

void read_decls(String name);
Decl read_decl();
Expr read_expr();
Expr read_termin();
Expr read_factor();
