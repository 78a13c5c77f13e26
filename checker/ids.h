// The identifier table: every name defined or referred to, in order of first appearance.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/arrays.h"
#include "runtime/records.h"
#include "runtime/strings.h"

struct Id_record : Record_header {
  String name;
  bool defined;
  std::int32_t line;   // of the defining rule's name; 0 while undefined
  std::int32_t index;  // number of the defining rule; 0 for a name no rule defines
  std::int32_t uses;
};
using Id = Id_record*;

extern Array<Id> ids;

// Empties the table and its index.
void reset_ids();
Id add_id(String name, bool is_definition);

// The names and literals of the grammar, each text made once: the lexer's symbol texts. A
// name's entry holds its identifier, so that add_id on an entry needs no second lookup.
struct Text_entry {
  String_object object;  // the text; its bytes follow the entry
  Id id;                 // null until add_id

  String text() const { return String(&object); }
};
Text_entry* intern_text(std::string_view bytes);
// Gives back the index of the texts once the parse is over, before the sort and the prints
// take their memory; a name entered after it would get a second identifier.
void release_text_index();
Id add_id(Text_entry* name, bool is_definition);
// add_id(name, false): inline, since most references are to a name already entered and
// only count a use
inline Id add_use(Text_entry* name) {
  if (Id id = name->id) [[likely]] {
    id->uses += id->uses < INT32_MAX;
    return id;
  }
  return add_id(name, false);
}
void ids_report();
