// The references are gathered as (name, rule) pairs, one per name and rule, then grouped by
// name with a counting sort: linear in the number of references.
#include "diagram/references.h"

#include <algorithm>
#include <bit>

#include "diagram/rule_prefetch.h"

namespace {
unsigned char folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

struct Pair {
  std::int32_t slot, rule;
};

std::size_t hash_of(Id id, int shift) {
  return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(id) >> 3) * 0x9E3779B97F4A7C15u >> shift);
}

// The first eight bytes of a name, folded, as a number, zero past the end: when two of these
// differ they order the names as index_before does, and most comparisons of a sort then stay
// in one array instead of following three pointers each.
std::uint64_t folded_prefix(String name) {
  std::uint64_t prefix = 0;
  for (std::int32_t k = 0; k < 8; ++k) prefix = prefix << 8 | (k < name.length() ? folded(name.byte(k)) : 0u);
  return prefix;
}

template <class T, class Name>
void sort_by_name(std::vector<T>& list, Name name_of) {
  struct Keyed {
    std::uint64_t prefix;
    String name;
    T item;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(list.size());
  for (const T& item : list) {
    String name = name_of(item);
    keyed.push_back({folded_prefix(name), name, item});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return index_before(a.name, b.name);
  });
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].item;
}
}  // namespace

bool index_before(String a, String b) {
  std::string_view x = a.view(), y = b.view();
  std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char p = folded(static_cast<unsigned char>(x[i])), q = folded(static_cast<unsigned char>(y[i]));
    if (p != q) return p < q;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return x < y;  // differing in case only: upper case first
}

std::int32_t References::slot(Id name) const {
  auto index = static_cast<std::size_t>(name->index);
  if (index > 0 && index <= rule_names_.size()) return static_cast<std::int32_t>(index - 1);
  if (other_slots_.empty()) return -1;
  int shift = 64 - std::countr_zero(other_slots_.size());
  for (std::size_t h = hash_of(name, shift);; h = (h + 1) & (other_slots_.size() - 1)) {
    if (other_slots_[h] == name) return other_places_[h];
    if (!other_slots_[h]) return -1;
  }
}

void References::build(Array<Decl> rules, Array<Id> names) {
  std::int32_t n = array_count(rules);
  rule_names_.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) rule_names_.push_back(rules->storage[k]->id->name);

  std::vector<Id> others;  // the names without a rule's position
  for (std::int32_t i = 0; i < array_count(names); ++i) {
    Id id = names->storage[i];
    if (!id->defined) undefined_.push_back(id);
    if (id->index <= 0 || id->index > n) others.push_back(id);
  }
  // the table at most half full
  std::size_t room = std::bit_ceil(2 * others.size() + 1);
  other_slots_.assign(room, nullptr);
  other_places_.assign(room, -1);
  int shift = 64 - std::countr_zero(room);
  for (std::size_t u = 0; u < others.size(); ++u) {
    std::size_t h = hash_of(others[u], shift);
    while (other_slots_[h]) h = (h + 1) & (room - 1);
    other_slots_[h] = others[u];
    other_places_[h] = n + static_cast<std::int32_t>(u);
  }
  auto slots = static_cast<std::size_t>(n) + others.size();

  std::vector<std::int32_t> last_rule(slots, -1);
  std::vector<Pair> pairs;
  auto walk = [&](auto& self, Expr e, std::int32_t rule) -> void {
    switch (e->kind) {
    case ref: {
      std::int32_t s = slot(e->id());
      if (s < 0 || last_rule[static_cast<std::size_t>(s)] == rule) return;  // once per rule
      last_rule[static_cast<std::size_t>(s)] = rule;
      pairs.push_back({s, rule});
      return;
    }
    case sequence:
    case choice:
      for (std::int32_t i = 0; i < array_count(e->items()); ++i) self(self, e->items()->storage[i], rule);
      return;
    case option:
    case repeat: self(self, e->sub(), rule); return;
    default: return;
    }
  };
  for (std::int32_t k = 0; k < n; ++k) {
    prefetch_rule(rules, k + 2);
    walk(walk, rules->storage[k]->expr, k);
  }

  first_user_.assign(slots + 1, 0);
  for (const Pair& p : pairs) ++first_user_[static_cast<std::size_t>(p.slot) + 1];
  for (std::size_t s = 0; s < slots; ++s) first_user_[s + 1] += first_user_[s];
  users_.resize(pairs.size());
  std::vector<std::int32_t> fill(first_user_.begin(), first_user_.end() - 1);
  for (const Pair& p : pairs) users_[static_cast<std::size_t>(fill[static_cast<std::size_t>(p.slot)]++)] = p.rule;

  index_ = rule_names_;
  sort_by_name(index_, [](String name) { return name; });
  sort_by_name(undefined_, [](Id id) { return id->name; });
}

std::span<const std::int32_t> References::users(Id name) const {
  std::int32_t found = slot(name);
  if (found < 0) return {};
  auto s = static_cast<std::size_t>(found);
  return {users_.data() + first_user_[s], static_cast<std::size_t>(first_user_[s + 1] - first_user_[s])};
}
