#include "import/readers.h"
void read_abnf(const Source&, Diagnostics&, Grammar&) {}
void read_antlr(const Source&, Diagnostics&, Grammar&) {}
void read_lark(const Source&, Diagnostics&, Grammar&) {}
Notation detect_notation(std::string_view) { return Notation::iso; }
