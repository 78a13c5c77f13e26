// synlint-diagram's command line: its own options beside the two it shares with synlint,
// which set the checker's settings directly.
#pragma once

#include <string>

struct Diagram_options {
  std::string output;    // -o FILE
  bool to_stdout = true;  // no -o, or "-o -"
  std::string title;     // --title TEXT; empty: the grammar file's base name
  bool title_given = false;
  std::string svg_dir;   // --svg DIR: one file per rule instead of the page
};

// Walks the words once, left to right; --help and --version end the run with status 0, a
// usage error with status 1. Sets file_name and the diagnostics' settings.
Diagram_options read_command_line();
