// Sorting the rules by name and printing them back as normalised text or HTML.
#pragma once

#include "checker/parser.h"

void sort_decls(Array<Decl> list);
void print_as_text(Array<Decl> list);
void print_as_html(Array<Decl> list);
// One rule as the text print writes it, without its number and line end.
String rule_text(Decl d);
