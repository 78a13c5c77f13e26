/*
 * Makes reading antlr add nothing and detects every text as iso.
 */
#include "import/readers.h"
void read_antlr(const Source&, Diagnostics&, Grammar&) {}
Notation detect_notation(std::string_view) { return Notation::iso; }
