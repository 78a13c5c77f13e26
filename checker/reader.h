// The source reader: the grammar file one character at a time, with line and column.
// Only reader.cpp writes these; the lexer reads ch, the diagnostics the position and line.
#pragma once

#include "runtime/strings.h"

extern String ch;         // current character; "\n" at each line end, NIL at end of file
extern int line_no, col;  // position of ch, both from 1
extern String line_text;  // current line without its line end; NIL after the last line

// Opens file_name, reads its first line and makes its first character current.
void open_source(String name);
void read_ch();
void print_source_line();
