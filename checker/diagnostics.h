// The output channel and the diagnostics. Everything on standard output passes through
// print_out unless its caller has already put it in final form.
#pragma once

#include "runtime/strings.h"

String escape_html(String s);
// Writes escape_html(s) to standard output without making it; with blanks_too, also each tab
// as eight "&nbsp;" and each blank as one, as the channel's HTML mode does.
void write_html(String s, bool blanks_too);
void print_out(String s);
// a + b as one piece through the channel, without joining them in plain mode
void print_out(String a, String b);
void report(String label, String message);
// A diagnostic as its plain-text lines: the context block when asked for, then the line.
String diagnostic_text(String label, String message);
// For the companions, null for synlint: takes every diagnostic instead of the channel, at
// the reader's position (line_no, col, ch_index()). Called for a FATAL too, before the run
// ends with status 1; the hook may end it itself.
extern void (*diagnostic_hook)(String label, String message);
void warning(String message);
void error(String message);
[[noreturn]] void fatal(String message);

// The normal end of a run: output that could not be written is a failure, not a success.
[[noreturn]] void finish(int status);
