// The identifier table. An index from name to entry sits beside the array, so entering a
// name costs one hash lookup instead of a scan of every earlier name; the array keeps the
// order of first appearance that the report follows.
#include "checker/ids.h"

#include "checker/diagnostics.h"
#include "checker/name_index.h"
#include "checker/reader.h"
#include "checker/sites.h"

Array<Id> ids = nullptr;

namespace {
Name_index<Id> id_index;  // keys view the entries' own names
}  // namespace

void reset_ids() {
  ids = nullptr;
  id_index.clear();
}

Id add_id(String name, bool is_definition) {
  bool fresh;
  Id& slot = id_index.slot(name.view(), fresh);
  if (!fresh) {
    Id id = slot;
    if (!is_definition) {
      id->uses += id->uses < INT32_MAX;
    } else if (!id->defined) {
      id->defined = true;
      id->line = line_no;
    } else {
      fatal(concat("id `"_s, name, "' already defined in line "_s, int_to_string(id->line)));
    }
    return id;
  }
  Id id = new_record<Id_record>();
  id->name = name;
  id->defined = is_definition;
  id->line = is_definition ? line_no : 0;
  id->uses = is_definition ? 0 : 1;
  slot = id;
  array_append(&ids, id, at(add_id_put));
  return id;
}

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
