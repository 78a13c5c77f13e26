/*
 * Finds the defined name nearest to a misspelled one in two stages: cheap filters propose rule
 * numbers, then consider measures the real distance. closest pays for scans of the length buckets
 * out of a budget that all queries share; the query that cannot pay builds a sorted table of
 * variant hashes, used from then on. Both routes update the same best and found, so ties resolve
 * alike.
 */
#include "analyze/typo_index.h"

#include <algorithm>

#include "analyze/analyses.h"

namespace {
constexpr std::uint64_t base = 0x100000001B3ull;  // odd: powers never vanish modulo 2^64

// the hash of a text of length n with polynomial value h: texts of different lengths apart
std::uint64_t finish(std::uint64_t h, std::size_t n) {
  h ^= (n + 1) * 0x9E3779B97F4A7C15ull;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}
}  // namespace

// name may have at most 34 bytes: the arrays hold 35 entries and prefix[n] is written. Repeated
// letters append equal hashes.
void deletion_variants(std::string_view name, std::vector<std::uint64_t>& out) {
  const std::size_t n = name.size();
  // prefix[k]: the value of name[0, k); power[k]: base^k
  std::uint64_t prefix[Typo_index::max_variant_length + 3], power[Typo_index::max_variant_length + 3];
  prefix[0] = 0;
  power[0] = 1;
  for (std::size_t k = 0; k < n; ++k) {
    prefix[k + 1] = prefix[k] * base + static_cast<unsigned char>(name[k]) + 1;
    power[k + 1] = power[k] * base;
  }
  // The value of name[a, b) alone, modulo 2^64. For "term" without its "e", part(0, 1) * power[2]
  // + part(2, 4) is the value of "trm".
  auto part = [&](std::size_t a, std::size_t b) { return prefix[b] - prefix[a] * power[b - a]; };
  out.push_back(finish(prefix[n], n));
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(finish(part(0, i) * power[n - 1 - i] + part(i + 1, n), n - 1));
    for (std::size_t j = i + 1; j < n; ++j)
      out.push_back(finish(part(0, i) * power[n - 2 - i] + part(i + 1, j) * power[n - 1 - j] + part(j + 1, n), n - 2));
  }
}

Typo_index::Typo_index(std::vector<std::string_view> names, std::int64_t budget)
    : names_(std::move(names)), budget_(budget), seen_(names_.size(), 0) {
  for (std::size_t i = 0; i < names_.size(); ++i) by_length_[names_[i].size()].push_back(static_cast<std::int32_t>(i));
}

void Typo_index::consider(std::string_view name, std::int32_t rule, int limit, int& best, std::int32_t& found) {
  std::uint32_t& seen = seen_[static_cast<std::size_t>(rule)];
  // Several variants can lead to one rule; the stamp has it measured once per query.
  if (seen == query_) return;
  seen = query_;
  if (found >= 0 && best == 1 && rule > found) return;  // it cannot win
  const int d = osa_distance(name, names_[static_cast<std::size_t>(rule)], std::min(limit, best));
  if (d > limit || d == 0) return;
  if (d < best || (d == best && rule < found)) best = d, found = rule;
}

void Typo_index::build_variants() {
  variants_built_ = true;
  std::vector<std::uint64_t> hashes;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].size() > max_variant_length) continue;
    hashes.clear();
    deletion_variants(names_[i], hashes);
    for (std::uint64_t h : hashes) variants_.emplace_back(h, static_cast<std::int32_t>(i));
  }
  std::sort(variants_.begin(), variants_.end());
}

std::int32_t Typo_index::closest(std::string_view name) {
  const int limit = std::min(2, static_cast<int>(name.size()) - 1);
  if (limit < 1) return -1;
  ++query_;
  const std::size_t low = name.size() >= 2 ? name.size() - 2 : 0, high = name.size() + 2;
  if (!variants_built_) {
    std::int64_t cost = 0;
    for (std::size_t len = low; len <= high; ++len) {
      auto bucket = by_length_.find(len);
      if (bucket != by_length_.end()) cost += static_cast<std::int64_t>(bucket->second.size());
    }
    // With a budget of 200 and queries that cost 90 each, two leave 20 and the third builds the
    // table.
    if (cost <= budget_) budget_ -= cost;
    else build_variants();
  }
  int best = limit + 1;
  std::int32_t found = -1;
  for (std::size_t len = low; len <= high; ++len) {
    // with the variants, only the names too long for them are compared by length
    if (variants_built_ && len <= max_variant_length) continue;
    auto bucket = by_length_.find(len);
    if (bucket == by_length_.end()) continue;
    for (std::int32_t rule : bucket->second) consider(name, rule, limit, best, found);
  }
  // A name over 34 bytes cannot be within 2 of one in the table, nor fit the arrays of
  // deletion_variants.
  if (variants_built_ && low <= max_variant_length && name.size() <= max_variant_length + 2) {
    std::vector<std::uint64_t> hashes;
    deletion_variants(name, hashes);
    for (std::uint64_t h : hashes) {
      // Rule numbers start at 0, so -1 finds the first entry of h. A hash collision only costs a
      // comparison, as consider checks the texts.
      auto at = std::lower_bound(variants_.begin(), variants_.end(), std::make_pair(h, std::int32_t{-1}));
      for (; at != variants_.end() && at->first == h; ++at) consider(name, at->second, limit, best, found);
    }
  }
  return found;
}
