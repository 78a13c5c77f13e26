// One rule's railroad diagram as an SVG element: the rails as one path under the boxes, each
// box a rect with its label as a text inside it; a box of a defined rule links to it.
#pragma once

#include "checker/parser.h"
#include "diagram/layout.h"
#include "diagram/output_file.h"

enum class Links {
  in_page,   // "#name": the rule's heading in the same page
  to_files,  // "name.svg": the rule's file beside this one
};

// Writes the <svg> element of rule d, measured in layout, for a page or (standalone, with
// its own style) for a file of its own.
void write_svg(Output_file& out, Decl d, const Diagram_layout& layout, Links links, bool standalone);

// The style of the diagrams, for a page that shows them inline; colors come from variables
// the page sets for its light and dark scheme.
extern const std::string_view diagram_css;
