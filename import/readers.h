// One reader per notation, each a recursive-descent parser over its own lexer, all
// writing the shared tree; and the guess of a notation from the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "import/source.h"
#include "import/tree.h"

enum class Notation { iso, w3c, abnf, go, bnf, antlr, lark };

inline constexpr Notation all_notations[] = {Notation::iso, Notation::w3c,   Notation::abnf, Notation::go,
                                             Notation::bnf, Notation::antlr, Notation::lark};
std::string_view notation_name(Notation n);
std::optional<Notation> notation_named(std::string_view name);

void read_iso(const Source& src, Diagnostics& diag, Grammar& g);
void read_go(const Source& src, Diagnostics& diag, Grammar& g);
void read_w3c(const Source& src, Diagnostics& diag, Grammar& g);
void read_abnf(const Source& src, Diagnostics& diag, Grammar& g);
void read_bnf(const Source& src, Diagnostics& diag, Grammar& g);
void read_antlr(const Source& src, Diagnostics& diag, Grammar& g);
void read_lark(const Source& src, Diagnostics& diag, Grammar& g);
void read_grammar(Notation n, const Source& src, Diagnostics& diag, Grammar& g);

Notation detect_notation(std::string_view text);

// The whole conversion: the native text, or the empty string when nothing can be written.
// notation empty: detected from the text.
std::string convert(const Source& src, std::optional<Notation> notation, Diagnostics& diag);
