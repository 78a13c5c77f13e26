// Who refers to whom: for every name, the rules whose right side refers to it, each once and
// in file order; the names no rule defines; and the rules in the index's order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "checker/ids.h"
#include "checker/parser.h"

class References {
 public:
  void build(Array<Decl> rules, Array<Id> names);
  // Positions in the rule list of the rules that refer to name.
  std::span<const std::int32_t> users(Id name) const;
  // The name of the rule at a position in the rule list.
  String rule_name(std::int32_t position) const { return rule_names_[static_cast<std::size_t>(position)]; }
  // Every rule's name, alphabetically (case aside, then byte by byte).
  const std::vector<String>& index() const { return index_; }
  // The names no rule defines, in the same order.
  const std::vector<Id>& undefined() const { return undefined_; }

 private:
  // A name's place in the arrays below, -1 for none: a defined name's is the position of
  // its rule, found without a lookup since names are met on
  // every reference; any other name's comes after the rules', from a table of its own.
  std::int32_t slot(Id name) const;

  std::vector<Id> other_slots_;             // open addressing by pointer, null where free
  std::vector<std::int32_t> other_places_;  // beside it: the slot of the name there
  std::vector<std::int32_t> first_user_;        // users of slot s: [first_user_[s], first_user_[s + 1])
  std::vector<std::int32_t> users_;
  std::vector<String> rule_names_;
  std::vector<String> index_;
  std::vector<Id> undefined_;
};

// The index's order of two names.
bool index_before(String a, String b);
