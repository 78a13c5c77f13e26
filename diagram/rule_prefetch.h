// A rule's tree lies in the checker's arena from its record on, as it was read, so the rules
// lie one after the other. A large grammar's trees are far beyond the caches: a walk over the
// rules in file order asks for the tree of a rule ahead while it works on the current one.
#pragma once

#include <cstdint>

#include "checker/parser.h"

// The tree of rule k, up to where the record of the next rule begins and at most 4 KiB.
inline void prefetch_rule(Array<Decl> rules, std::int32_t k) {
  std::int32_t n = array_count(rules);
  if (k >= n) return;
  auto from = reinterpret_cast<std::uintptr_t>(rules->storage[k]);
  auto next = k + 1 < n ? reinterpret_cast<std::uintptr_t>(rules->storage[k + 1]) : from;
  std::uintptr_t to = next > from && next - from < 4096 ? next : from + 4096;
  for (std::uintptr_t line = from; line < to; line += 64) __builtin_prefetch(reinterpret_cast<const void*>(line));
}
