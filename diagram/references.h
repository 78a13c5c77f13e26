// Who refers to whom: for every name, the rules whose right side refers to it, each once and
// in file order; the names no rule defines; and the rules in the index's order.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "checker/ids.h"
#include "checker/parser.h"

class References {
 public:
  void build(Array<Decl> rules, Array<Id> names);
  // Positions in the rule list of the rules that refer to name.
  std::span<const std::int32_t> users(Id name) const;
  // Every rule, alphabetically (case aside, then byte by byte).
  const std::vector<Decl>& index() const { return index_; }
  // The names no rule defines, in the same order.
  const std::vector<Id>& undefined() const { return undefined_; }

 private:
  std::unordered_map<Id, std::int32_t> slot_;  // a name's place in the arrays below
  std::vector<std::int32_t> first_user_;       // users of slot s: [first_user_[s], first_user_[s + 1])
  std::vector<std::int32_t> users_;
  std::vector<Decl> index_;
  std::vector<Id> undefined_;
};

// The index's order of two names.
bool index_before(String a, String b);
