// The output channel (plain, or HTML fragments) and the one diagnostic format, at the
// source reader's position at the moment of the call.
#include "checker/diagnostics.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checker/options.h"
#include "checker/reader.h"
#include "runtime/str.h"  // replicate

namespace {
void write_bytes(const char* bytes, std::size_t n) {
  const String_object piece{0, static_cast<std::int32_t>(n), bytes};
  write_stdout(String(&piece));
}

// What escape_html makes of a byte, then with blanks_too what the channel's next two steps
// make of it: a tab becomes eight blanks and every blank "&nbsp;". No replacement text holds
// a byte that a later step replaces, so one pass gives what the steps in turn give.
std::string_view entity(unsigned char c, bool blanks_too) {
  switch (c) {
  case '&': return "&amp;";
  case '<': return "&lt;";
  case '>': return "&gt;";
  case '\n': return "<br>\n";
  case '\t': return blanks_too ? "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" : "";
  case ' ': return blanks_too ? "&nbsp;" : "";
  default: return "";
  }
}

// s in pieces: the runs of bytes kept and the entities between them
template <class Sink>
void transform_html(String s, bool blanks_too, Sink sink) {
  const char* run = s.bytes();
  for (std::int32_t i = 0; i < s.length(); ++i) {
    std::string_view e = entity(s.byte(i), blanks_too);
    if (e.empty()) continue;
    sink(run, static_cast<std::size_t>(s.bytes() + i - run));
    sink(e.data(), e.size());
    run = s.bytes() + i + 1;
  }
  sink(run, static_cast<std::size_t>(s.bytes() + s.length() - run));
}
}  // namespace

// One pass, so no entity made is escaped again: the result of replacing "&" first, then
// "<", ">" and the line end.
String escape_html(String s) {
  bool any = false;
  for (std::int32_t i = 0; i < s.length() && !any; ++i) any = !entity(s.byte(i), false).empty();
  if (!any) return s;  // NIL, the empty string and a text without markup stay themselves
  std::string out;
  transform_html(s, false, [&out](const char* bytes, std::size_t n) { out.append(bytes, n); });
  return make_string(out.data(), static_cast<std::int32_t>(out.size()));
}

void write_html(String s, bool blanks_too) { transform_html(s, blanks_too, write_bytes); }

// HTML mode writes the fragment as it transforms the text: a long line costs no copies.
void print_out(String a, String b) {
  if (!opt_print_html) {
    write_stdout(a);
    write_stdout(b);
    return;
  }
  write_stdout("<code>"_s);
  write_html(a, true);
  write_html(b, true);
  write_stdout("</code>"_s);
}

void print_out(String s) { print_out(s, NIL); }

void (*diagnostic_hook)(String label, String message) = nullptr;

String diagnostic_text(String label, String message) {
  settle_col();
  String context = opt_print_context
                       ? concat("\n\t"_s, line_text, "\n\t"_s, replicate(" "_s, col - 1), "\\_ HERE\n"_s)
                       : NIL;
  return concat(context, opt_print_file_name ? concat(file_name, ": "_s) : NIL, int_to_string(line_no), ":"_s,
                int_to_string(col), ": "_s, label, ": "_s, message, "\n"_s);
}

void report(String label, String message) {
  settle_col();
  if (diagnostic_hook) [[unlikely]] {
    diagnostic_hook(label, message);
    return;
  }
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
