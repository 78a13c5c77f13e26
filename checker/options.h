// The run's settings, written only while the command line is processed.
#pragma once

#include "runtime/strings.h"

extern String file_name;
extern bool opt_report, opt_sort, opt_print_text, opt_print_html, opt_print_index;
extern bool opt_print_file_name, opt_print_source, opt_print_context;
extern int tab_size;

// Walks the words once, left to right; ends the process on a usage error.
void process_command_line();
