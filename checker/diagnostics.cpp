// The output channel (plain, or HTML fragments) and the one diagnostic format, at the
// source reader's position at the moment of the call.
#include "checker/diagnostics.h"

#include <cerrno>
#include <cstdlib>

#include "checker/options.h"
#include "checker/reader.h"
#include "runtime/str.h"

String escape_html(String s) {
  s = substitute(s, "&"_s, "&amp;"_s);  // first, so the entities made below are not escaped again
  s = substitute(s, "<"_s, "&lt;"_s);
  s = substitute(s, ">"_s, "&gt;"_s);
  return substitute(s, "\n"_s, "<br>\n"_s);
}

void print_out(String s) {
  if (!opt_print_html) {
    write_stdout(s);
    return;
  }
  s = escape_html(s);
  s = substitute(s, "\t"_s, "        "_s);
  s = substitute(s, " "_s, "&nbsp;"_s);
  write_stdout(concat("<code>"_s, s, "</code>"_s));
}

void print_out(String a, String b) {
  if (opt_print_html) return print_out(concat(a, b));
  write_stdout(a);
  write_stdout(b);
}

void report(String label, String message) {
  if (opt_print_context)
    print_out(concat("\n\t"_s, line_text, "\n\t"_s, replicate(" "_s, col - 1), "\\_ HERE\n"_s));
  if (opt_print_file_name) print_out(concat(file_name, ": "_s));
  print_out(concat(int_to_string(line_no), ":"_s, int_to_string(col), ": "_s));
  if (opt_print_html) write_stdout("<b>"_s);
  print_out(concat(label, ": "_s, message, "\n"_s));
  if (opt_print_html) write_stdout("</b>"_s);
}

void warning(String message) { report("Warning"_s, message); }
void error(String message) { report("ERROR"_s, message); }

// exit, not abort: everything written so far must reach standard output
void fatal(String message) {
  report("FATAL"_s, message);
  finish(1);
}

void finish(int status) {
  if (!flush_stdout()) {
    write_stderr(concat("ERROR: cannot write standard output: "_s, error_text(), "\n"_s));
    std::exit(1);
  }
  std::exit(status);
}
