// Usage errors in synlint's words, on standard error, before any file is opened.
#include "diagram/command_line.h"

#include <cstdlib>

#include "checker/options.h"
#include "runtime/args.h"
#include "runtime/strings.h"

namespace {
void help() {
  write_stdout(
      "synlint-diagram 1.4 - railroad diagrams of an EBNF grammar\n"
      "Usage: synlint-diagram {OPTION} file\n"
      "\n"
      "Available options:\n"
      "\t-o FILE        Write the page to FILE instead of standard output\n"
      "\t--title TEXT   Title of the page (default: the file's base name)\n"
      "\t--svg DIR      Write one SVG file per rule into DIR instead of the page\n"
      "\t--no-print-file-name Do not print file name in error msgs\n"
      "\t--print-context  Print error context\n"
      "\t--help         Displays this help\n"
      "\t--version      Displays the version\n"
      "\n"_s);
}

void version() {
  write_stdout(
      "synlint-diagram 1.4 - railroad diagrams of an EBNF grammar\n"
      "Free software, provided as is, without any warranty.\n"
      "See the synlint-diagram(1) manual page for the page and the diagrams.\n"_s);
}

// Pending standard output goes out first, so the message follows whatever was printed before it.
// Callers rely on this never returning: value() below indexes the words right after its check.
[[noreturn]] void usage_error(String message) {
  flush_stdout();
  write_stderr(message);
  std::exit(1);
}

// A failed flush turns even --help into status 1, so a script on a full disk does not mistake
// missing text for success.
[[noreturn]] void stop_here() {
  if (!flush_stdout()) {
    write_stderr(concat("ERROR: cannot write standard output: "_s, error_text(), "\n"_s));
    std::exit(1);
  }
  std::exit(0);
}
}  // namespace

Diagram_options read_command_line() {
  Diagram_options o;
  Array<String> args = command_line_args();
  std::int32_t n = array_count(args);
  // Takes i by reference and steps it onto the value, so the loop skips that word. With "-o" as
  // the last of three words, i is 2 and 2 + 1 >= 3 is the usage error. The value may itself begin
  // with "-": "-o --help" names a file.
  auto value = [&](std::int32_t& i, String word) {
    if (i + 1 >= n) usage_error(concat("ERROR: option "_s, word, " needs a value\n"_s));
    return args->storage[++i];
  };
  for (std::int32_t i = 1; i < n; ++i) {
    String word = args->storage[i];
    if (equal(word, "--help"_s)) {
      help();
      stop_here();
    } else if (equal(word, "--version"_s)) {
      version();
      stop_here();
    } else if (equal(word, "-o"_s)) {
      o.output = value(i, word).view();
      // Recomputed at each -o, so the last one wins: "-o a -o -" ends on standard output.
      o.to_stdout = o.output == "-";
    } else if (equal(word, "--title"_s)) {
      o.title = value(i, word).view();
      // Kept apart from the text so that an explicit empty title is not replaced by the file's
      // base name.
      o.title_given = true;
    } else if (equal(word, "--svg"_s)) {
      String v = value(i, word);
      // An empty svg_dir means page mode everywhere else, so an empty value would silently drop
      // the option.
      if (v.length() == 0) usage_error("ERROR: option --svg needs a directory name\n"_s);
      o.svg_dir = v.view();
    } else if (equal(word, "--no-print-file-name"_s)) {
      opt_print_file_name = false;
    } else if (equal(word, "--print-context"_s)) {
      opt_print_context = true;
    } else if (word.length() > 0 && word.byte(0) == '-') {
      // A lone "-" ends here too, so it cannot stand for standard input as the grammar.
      usage_error(concat("ERROR: unknown option "_s, word, "\n"_s));
    } else if (!file_name.is_nil()) {
      usage_error(concat("ERROR: parameter "_s, word, ": file name already set to "_s, file_name,
                         "\n"
                         "Please type \"synlint-diagram --help\" for a complete list of the available options\n"_s));
    } else {
      file_name = word;
    }
  }
  if (file_name.is_nil()) usage_error("ERROR: required file name\n"_s);
  // Checked after the loop because the two options may come in either order. "-o -" passes, since
  // it leaves to_stdout true.
  if (!o.svg_dir.empty() && !o.to_stdout)
    usage_error("ERROR: -o and --svg exclude each other: --svg writes no page\n"_s);
  return o;
}
