// The did-you-mean of an undefined name: defined names of nearly its length, compared by
// an edit distance that stops once it exceeds 2.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "analyze/analyses.h"
#include "analyze/name_index.h"

int osa_distance(std::string_view a, std::string_view b, int limit) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  const int far = limit + 1;
  if (std::abs(n - m) > limit) return far;
  // Three rows of the table, of which only the band |i - j| <= limit is ever computed: a
  // cell outside it is at least far. Two reads can fall just outside the band, and are
  // taken as far; every other read is inside the band of its row.
  std::vector<int> before(static_cast<std::size_t>(m) + 1, far), last(static_cast<std::size_t>(m) + 1, far),
      row(static_cast<std::size_t>(m) + 1, far);
  for (int j = 0; j <= std::min(m, limit); ++j) last[static_cast<std::size_t>(j)] = j;
  for (int i = 1; i <= n; ++i) {
    const int lo = std::max(1, i - limit), hi = std::min(m, i + limit);
    row[0] = std::min(i, far);
    int best = i - limit <= 0 ? row[0] : far;
    for (int j = lo; j <= hi; ++j) {
      const std::size_t ju = static_cast<std::size_t>(j);
      const int cost = a[static_cast<std::size_t>(i - 1)] == b[ju - 1] ? 0 : 1;
      const int above = j <= i - 1 + limit ? last[ju] : far;
      const int left = j - 1 >= lo || j - 1 == 0 ? row[ju - 1] : far;
      int d = std::min({above + 1, left + 1, last[ju - 1] + cost});
      if (i > 1 && j > 1 && a[static_cast<std::size_t>(i - 1)] == b[ju - 2] && a[static_cast<std::size_t>(i - 2)] == b[ju - 1])
        d = std::min(d, before[ju - 2] + 1);
      row[ju] = std::min(d, far);
      best = std::min(best, row[ju]);
    }
    if (best > limit) return far;
    std::swap(before, last);
    std::swap(last, row);
  }
  return std::min(last[static_cast<std::size_t>(m)], far);
}

Name_index::Name_index() {
  for (std::int32_t i = 0; i < array_count(decls); ++i)
    by_length_[decls->storage[i]->id->name.view().size()].push_back(i);
}

std::string Name_index::closest(std::string_view name) const {
  const std::int32_t found = closest_rule(name);
  return found < 0 ? "" : std::string(decls->storage[found]->id->name.view());
}

std::int32_t Name_index::closest_rule(std::string_view name) const {
  const int limit = std::min(2, static_cast<int>(name.size()) - 1);
  if (limit < 1) return -1;
  int best = limit + 1;
  std::int32_t found = -1;
  for (std::size_t len = name.size() >= 2 ? name.size() - 2 : 0; len <= name.size() + 2; ++len) {
    auto bucket = by_length_.find(len);
    if (bucket == by_length_.end()) continue;
    for (std::int32_t rule : bucket->second) {
      if (found >= 0 && rule > found && best == 1) break;  // nothing later can win
      const int d = osa_distance(name, decls->storage[rule]->id->name.view(), std::min(limit, best));
      if (d > limit || d == 0) continue;
      if (d < best || (d == best && rule < found)) best = d, found = rule;
    }
  }
  return found;
}

std::string did_you_mean(const std::string& name) { return Name_index().closest(name); }
