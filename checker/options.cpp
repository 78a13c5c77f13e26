// The command line: option words taken as they are met, help and version written in
// command-line order, usage errors ending the run before any file is opened.
#include "checker/options.h"

#include <cstdlib>

#include "checker/diagnostics.h"
#include "checker/sites.h"
#include "runtime/args.h"

String file_name;
bool opt_report = false, opt_sort = false, opt_print_text = false, opt_print_html = false,
     opt_print_index = false;
bool opt_print_file_name = true, opt_print_source = false, opt_print_context = false;
int tab_size = 8;

namespace {
// the help text bypasses the channel: HTML mode never changes it
void help() {
  write_stdout(
      "synlint 1.4 - EBNF syntax checker\n"
      "Usage: synlint {OPTION} file\n"
      "\n"
      "Available options:\n"
      "\t--report       Report unused/undeclared ids\n"
      "\t--sort         Sort declarations\n"
      "\t--print-text   Print decls in ASCII\n"
      "\t--print-html   Print decls in HTML\n"
      "\t--print-index  Print index numbers of decls\n"
      "\t--no-print-file-name Do not print file name in error msgs\n"
      "\t--print-source Print source with line numbers\n"
      "\t--print-context  Print error context\n"
      "\t--help         Displays this help\n"
      "\n"_s);
}

void version() {
  print_out("synlint 1.4 - EBNF syntax checker\n"_s);
  print_out("Free software, provided as is, without any warranty.\n"_s);
  print_out("See the synlint(1) manual page for the notation and the diagnostics.\n"_s);
}

[[noreturn]] void usage_error(String message) {
  flush_stdout();  // help and version written before the error come first
  write_stderr(message);
  std::exit(1);
}

bool take_option(String word) {
  if (equal(word, "--help"_s)) help();
  else if (equal(word, "--version"_s)) version();
  else if (equal(word, "--sort"_s)) opt_sort = true;
  else if (equal(word, "--report"_s)) opt_report = true;
  else if (equal(word, "--print-text"_s)) opt_print_text = true;
  else if (equal(word, "--print-html"_s)) opt_print_html = true;
  else if (equal(word, "--print-index"_s)) opt_print_index = true;
  else if (equal(word, "--no-print-file-name"_s)) opt_print_file_name = false;
  else if (equal(word, "--print-source"_s)) opt_print_source = true;
  else if (equal(word, "--print-context"_s)) opt_print_context = true;
  else return false;
  return true;
}
}  // namespace

void process_command_line() {
  Array<String> args = command_line_args();
  for (std::int32_t i = 1; i < array_count(args); ++i) {
    String word = array_get(args, i, at(args_get));
    if (take_option(word)) continue;
    // an empty word has no leading "-": it is a file name like any other
    if (word.length() > 0 && word.byte(0) == '-') usage_error(concat("ERROR: unknown option "_s, word, "\n"_s));
    if (!file_name.is_nil())
      usage_error(concat("ERROR: parameter "_s, word, ": file name already set to "_s, file_name,
                         "\n"
                         "Please type \"synlint --help\" for a complete list of the available options\n"_s));
    file_name = word;
  }
  if (file_name.is_nil()) usage_error("ERROR: required file name\n"_s);
}
