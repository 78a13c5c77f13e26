// The lexer: symbols of the grammar notation and of the foreign habits it tolerates.
#pragma once

#include "checker/positions.h"
#include "runtime/strings.h"

enum Symbol : int {
  sym_eof = 0,
  sym_semicolon = 1,
  sym_ident = 2,
  sym_equal = 3,
  sym_lbrace = 4,
  sym_rbrace = 5,
  sym_lbracket = 6,
  sym_rbracket = 7,
  sym_lparen = 8,
  sym_rparen = 9,
  sym_bar = 10,
  sym_string = 11,
  sym_range = 12,
};

extern int sym;
extern String sym_text;
// Where the current symbol begins, and the byte index just past it: a symbol never spans
// lines. For sym_eof, the end of the file.
extern Src_pos sym_pos;
extern std::int32_t sym_end;
// The table entry of sym_text for a name or a literal (null for the text of a control
// character): for a name, the parser enters it through add_id without a second lookup.
struct Text_entry;
extern Text_entry* sym_entry;
// Whether the text of a plain literal outlives its symbol (true unless set otherwise). When
// nothing keeps it, sym_text views the line instead: the same bytes, valid until the next
// symbol, with no lookup and no copy. A run that keeps no symbol positions either is a plain
// check, whose parse reads no literal's text: read_plain_sym then leaves sym_text and
// sym_entry as they stand.
extern bool keep_literal_texts;
// Whether sym_pos and sym_end are kept (true unless set otherwise): only the tree's positions
// and the symbol hook read them, and a plain check pays nothing for them. Kept whenever
// sym_hook is set.
extern bool keep_symbol_positions;

// Observers for the companions, null for synlint. sym_hook sees every symbol once read_sym
// has delivered it; comment_hook every comment, from its "#" to the end of its line.
extern void (*sym_hook)();
extern void (*comment_hook)(Src_pos start, std::int32_t end);

void read_sym();
// read_sym for a run that keeps no symbol positions: the parse that makes no tree reads
// every symbol this way, without the test.
void read_plain_sym();
// The classes of name characters, as the matcher's patterns "[a-zA-Z_]", "[a-zA-Z0-9_]"
// and "[\\-a-zA-Z0-9_ ]" (names written <SOME ID>) define them.
bool is_name_start(unsigned char b);
bool is_name_char(unsigned char b);
bool is_angle_char(unsigned char b);
String read_lit_string();
int hex(String c);
void warn_def_symbol(String form);
