// The synlint module's checked operations, named in failure reports as synlint.function().
#pragma once

#include <iterator>

#include "runtime/failure.h"

enum Synlint_site : int {
  open_grammar,     // opening the grammar file
  read_first_line,  // the first line of it
  read_next_line,   // every later line
  args_get,         // a command-line word
  add_id_put,       // a new identifier entry
  decls_put,        // a parsed rule
  ids_get,          // the report's walk of the table
  sort_get,         // the sort's reading of the rules
  sort_put,         // and its writing them back
  text_get,         // the text print's walk
  html_get,         // the HTML print's walk
  expr_text_get,    // an item, in the text print
  expr_html_get,    // an item, in the HTML print
  synlint_site_count
};

inline constexpr Site synlint_sites[] = {
    {"read_decls", 646},    {"read_decls", 649},    {"read_ch", 159},       {"0main", 1093},
    {"add_id", 806},        {"read_decls", 657},
    {"ids_report", 832},    {"sort_decls", 882},    {"sort_decls", 886},    {"print_as_text", 971},
    {"print_as_html", 1047}, {"print_expr", 937},   {"print_expr", 1013},
};
static_assert(std::size(synlint_sites) == synlint_site_count);
inline constexpr Site_table synlint_table{"synlint", synlint_sites};

inline constexpr Site_ref at(Synlint_site s) { return {&synlint_table, s}; }
