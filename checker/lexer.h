// The lexer: symbols of the grammar notation and of the foreign habits it tolerates.
#pragma once

#include "runtime/strings.h"

enum Symbol : int {
  sym_eof = 0,
  sym_semicolon = 1,
  sym_ident = 2,
  sym_equal = 3,
  sym_lbrace = 4,
  sym_rbrace = 5,
  sym_lbracket = 6,
  sym_rbracket = 7,
  sym_lparen = 8,
  sym_rparen = 9,
  sym_bar = 10,
  sym_string = 11,
  sym_range = 12,
};

extern int sym;
extern String sym_text;

void read_sym();
String read_lit_string();
int hex(String c);
void warn_def_symbol(String form);
