// The references are gathered as (name, rule) pairs, one per name and rule, then grouped by
// name with a counting sort: linear in the number of references.
#include "diagram/references.h"

#include <algorithm>

namespace {
unsigned char folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

struct Pair {
  std::int32_t slot, rule;
};

class Gatherer {
 public:
  Gatherer(const std::unordered_map<Id, std::int32_t>& slot, std::vector<std::int32_t>& last_rule,
           std::vector<Pair>& pairs)
      : slot_(slot), last_rule_(last_rule), pairs_(pairs) {}

  void walk(Expr e, std::int32_t rule) {
    switch (e->kind) {
    case ref: {
      auto found = slot_.find(e->id());
      if (found == slot_.end()) return;
      std::int32_t s = found->second;
      if (last_rule_[static_cast<std::size_t>(s)] == rule) return;  // once per rule
      last_rule_[static_cast<std::size_t>(s)] = rule;
      pairs_.push_back({s, rule});
      return;
    }
    case sequence:
    case choice:
      for (std::int32_t i = 0; i < array_count(e->items()); ++i) walk(e->items()->storage[i], rule);
      return;
    case option:
    case repeat: walk(e->sub(), rule); return;
    default: return;
    }
  }

 private:
  const std::unordered_map<Id, std::int32_t>& slot_;
  std::vector<std::int32_t>& last_rule_;
  std::vector<Pair>& pairs_;
};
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

void References::build(Array<Decl> rules, Array<Id> names) {
  std::int32_t n = array_count(names);
  slot_.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    Id id = names->storage[i];
    slot_.emplace(id, i);
    if (!id->defined) undefined_.push_back(id);
  }
  std::vector<std::int32_t> last_rule(static_cast<std::size_t>(n), -1);
  std::vector<Pair> pairs;
  Gatherer gatherer(slot_, last_rule, pairs);
  for (std::int32_t k = 0; k < array_count(rules); ++k) {
    Decl d = rules->storage[k];
    gatherer.walk(d->expr, k);
    index_.push_back(d);
  }
  first_user_.assign(static_cast<std::size_t>(n) + 1, 0);
  for (const Pair& p : pairs) ++first_user_[static_cast<std::size_t>(p.slot) + 1];
  for (std::size_t s = 0; s < static_cast<std::size_t>(n); ++s) first_user_[s + 1] += first_user_[s];
  users_.resize(pairs.size());
  std::vector<std::int32_t> fill(first_user_.begin(), first_user_.end() - 1);
  for (const Pair& p : pairs) users_[static_cast<std::size_t>(fill[static_cast<std::size_t>(p.slot)]++)] = p.rule;
  std::sort(index_.begin(), index_.end(), [](Decl a, Decl b) { return index_before(a->id->name, b->id->name); });
  std::sort(undefined_.begin(), undefined_.end(), [](Id a, Id b) { return index_before(a->name, b->name); });
}

std::span<const std::int32_t> References::users(Id name) const {
  auto found = slot_.find(name);
  if (found == slot_.end()) return {};
  auto s = static_cast<std::size_t>(found->second);
  return {users_.data() + first_user_[s], static_cast<std::size_t>(first_user_[s + 1] - first_user_[s])};
}
