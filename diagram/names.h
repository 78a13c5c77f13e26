// How a rule is named in a page and in a folder of SVG files. Names are letters, digits and
// "_", or empty (written "<>"): the fixed ids of a page hold a "-", so no rule can take one.
#pragma once

#include <string>
#include <string_view>

#include "runtime/strings.h"

inline std::string_view empty_name_anchor = "empty-name";

// the id of the rule's heading in a page, and its file's name without ".svg"
inline std::string_view rule_anchor(String name) { return name.length() == 0 ? empty_name_anchor : name.view(); }
// the name as shown
inline std::string_view shown_name(String name) { return name.length() == 0 ? "<>" : name.view(); }
