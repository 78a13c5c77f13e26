// The parser and the grammar tree: one Decl per rule, an Expr tree for each right side.
#pragma once

#include <cstdint>

#include "checker/ids.h"
#include "runtime/arrays.h"
#include "runtime/records.h"

enum Expr_kind : std::int32_t { ref = 0, literal = 1, sequence = 2, choice = 3, repeat = 4, option = 5 };

struct Expr_record;
using Expr = Expr_record*;

struct Expr_record : Record_header {
  Id id;              // ref
  String text;        // literal, quotes included; a range is both texts joined by ".."
  Expr sub;           // repeat, option
  Array<Expr> items;  // sequence, choice: at least two, in source order
  std::int32_t kind;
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
