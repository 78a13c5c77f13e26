// The one writer: rewrites a reader's tree into synlint's notation and prints it, so that
// synlint checks the result without a diagnostic.
#pragma once

#include <string>
#include <string_view>

#include "import/source.h"
#include "import/tree.h"

// header: the first comment line, without "# " and the newline
std::string write_native(Grammar& g, const Source& src, Diagnostics& diag, const std::string& header);

// s between double quotes with synlint's escapes; no raw control character, never empty
std::string quote(const std::string& s);
void append_quoted(std::string& out, std::string_view s);
