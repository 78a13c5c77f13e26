// Sorting the rules by name and printing them back as normalised text or HTML.
#pragma once

#include <string>

#include "checker/parser.h"

// The rule's right side, compiled for the prints: the tree may go once this returns.
void compile_rule(Decl d);
void sort_decls(Array<Decl> list);
void print_as_text(Array<Decl> list);
void print_as_html(Array<Decl> list);
// One rule as the text print writes it, without its number and line end.
String rule_text(Decl d);
// The same, appended to out: for a caller that writes every rule, into one buffer.
void append_rule_text(Decl d, std::string& out);
