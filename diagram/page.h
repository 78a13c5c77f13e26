// The page: a title, an index of the rules and the undefined names, then every rule in file
// order with its diagram, its text and the rules that use it. One self-contained document,
// well-formed as HTML and as XML: inline style only, no script, every link inside the page.
#pragma once

#include <string_view>

#include "checker/parser.h"
#include "diagram/output_file.h"
#include "diagram/references.h"

void write_page(Output_file& out, std::string_view title, Array<Decl> rules, const References& refs);
