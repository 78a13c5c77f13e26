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
  text_get,         // the text print's walk
  html_get,         // the HTML print's walk
  expr_text_get,    // an item, in the text print
  expr_html_get,    // an item, in the HTML print
  synlint_site_count
};

// The lines the reports name. Those of opening and reading the grammar are the ones users
// see; the others, which no input reaches, are fixed numbers of their own.
inline constexpr Site synlint_sites[] = {
    {"read_decls", 646},     // open_grammar
    {"read_decls", 649},     // read_first_line
    {"read_ch", 159},        // read_next_line
    {"0main", 1093},         // args_get
    {"add_id", 806},         // add_id_put
    {"read_decls", 657},     // decls_put
    {"ids_report", 832},     // ids_get
    {"sort_decls", 882},     // sort_get
    {"print_as_text", 971},  // text_get
    {"print_as_html", 1047}, // html_get
    {"print_expr", 937},     // expr_text_get
    {"print_expr", 1013},    // expr_html_get
};
static_assert(std::size(synlint_sites) == synlint_site_count);
inline constexpr Site_table synlint_table{"synlint", synlint_sites};

inline constexpr Site_ref at(Synlint_site s) { return {&synlint_table, s}; }
