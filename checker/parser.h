// The parser and the grammar tree: one Decl per rule, an Expr tree for each right side.
#pragma once

#include <cstdint>

#include "checker/ids.h"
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
};
using Decl = Decl_record*;

extern Array<Decl> decls;

inline constexpr int max_nesting = 1000;

void read_decls(String name);
Decl read_decl();
Expr read_expr();
Expr read_termin();
Expr read_factor();
