// The identifier table. A name's entry in the table of texts points at its identifier, so
// entering a name the lexer has read costs no lookup of its own; the array keeps the order
// of first appearance that the report follows.
#include "checker/ids.h"

#include "checker/diagnostics.h"
#include "checker/name_index.h"
#include "checker/reader.h"
#include "checker/sites.h"

Array<Id> ids = nullptr;

Text_table texts;

Text_entry* intern_text(std::string_view bytes) { return texts.intern(bytes); }
void release_text_index() { texts.release(); }

void reset_ids() {
  ids = nullptr;
  texts.forget_ids();
}

Id add_id(Text_entry* name, bool is_definition) {
  if (Id id = name->id) {
    if (!is_definition) {
      id->uses += id->uses < INT32_MAX;
    } else if (!id->defined) {
      id->defined = true;
      id->line = line_no;
    } else {
      fatal(concat("id `"_s, id->name, "' already defined in line "_s, int_to_string(id->line)));
    }
    return id;
  }
  Id id = new (checked_alloc_hot(sizeof(Id_record))) Id_record();
  id->name = name->text();
  id->defined = is_definition;
  id->line = is_definition ? line_no : 0;
  id->uses = is_definition ? 0 : 1;
  name->id = id;
  array_append(&ids, id, at(add_id_put));
  return id;
}

Id add_id(String name, bool is_definition) { return add_id(intern_text(name.view()), is_definition); }

void ids_report() {
  print_out("IDs report:\n"_s);
  for (std::int32_t i = 0; i < array_count(ids); ++i) {
    Id id = array_get(ids, i, at(ids_get));
    if (id->defined && id->uses != 0) continue;
    print_out(concat(id->name, ": "_s));
    print_out(id->defined ? concat("defined in line "_s, int_to_string(id->line), ", "_s) : "NOT DEFINED, "_s);
    print_out(id->uses <= 0 ? "NOT USED\n"_s : concat("used "_s, int_to_string(id->uses), " times\n"_s));
  }
}
