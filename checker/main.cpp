// The entry point and the run sequence: parse, then report, sort and print, each only
// when asked for and always in this order, whatever the order of the options.
#include "checker/diagnostics.h"
#include "checker/ids.h"
#include "checker/options.h"
#include "checker/parser.h"
#include "checker/printing.h"
#include "runtime/args.h"

namespace {
int synlint_main() {
  process_command_line();
  reset_ids();
  decls = nullptr;
  build_tree = opt_sort || opt_print_text || opt_print_html;  // nothing else reads the tree
  if (build_tree) rule_hook = compile_rule;  // each rule compiled as it is read, no tree kept
  read_decls(file_name);
  if (opt_report) ids_report();
  release_text_index();  // no name is entered after the parse
  if (opt_sort) sort_decls(decls);
  if (opt_print_text) print_as_text(decls);
  if (opt_print_html) print_as_html(decls);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  set_command_line(argc, argv);
  finish(synlint_main());
}
