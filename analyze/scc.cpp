/*
 * Builds graphs in compressed rows, turns their edges round, and numbers their strongly connected
 * components. make_graph and reversed both count the edges of each row, sum the counts into row
 * starts, and place the edges through a moving copy of those starts. strong_components walks such
 * rows depth first and numbers a component only once the components it leads to have their
 * numbers.
 */
#include "analyze/scc.h"

#include <algorithm>

Graph make_graph(std::int32_t n, std::span<const Edge> edges) {
  Graph g;
  g.start.assign(static_cast<std::size_t>(n) + 1, 0);
  // Counted one slot up, so that the running sum leaves in start[v] the edges of all vertices
  // below v: for 0-1, 0-2 and 2-0 with n = 3, the counts 0 2 0 1 become the starts 0 2 2 3.
  for (const auto& e : edges) ++g.start[static_cast<std::size_t>(e.first) + 1];
  for (std::size_t v = 0; v < static_cast<std::size_t>(n); ++v) g.start[v + 1] += g.start[v];
  g.adj.resize(edges.size());
  Big_vector<std::int32_t> fill(g.start.begin(), g.start.end() - 1);
  for (const auto& e : edges) g.adj[static_cast<std::size_t>(fill[static_cast<std::size_t>(e.first)]++)] = e.second;
  return g;
}

// The edges turned round, counted into place: each vertex keeps its new edges in the order
// of their sources.
Graph reversed(const Graph& g) {
  const std::size_t n = static_cast<std::size_t>(g.size());
  Graph r;
  r.start.assign(n + 1, 0);
  for (const std::int32_t w : g.adj) ++r.start[static_cast<std::size_t>(w) + 1];
  for (std::size_t v = 0; v < n; ++v) r.start[v + 1] += r.start[v];
  r.adj.resize(g.adj.size());
  Big_vector<std::int32_t> fill(r.start.begin(), r.start.end() - 1);
  for (std::size_t v = 0; v < n; ++v)
    for (std::int32_t e = g.start[v]; e < g.start[v + 1]; ++e)
      r.adj[static_cast<std::size_t>(fill[static_cast<std::size_t>(g.adj[static_cast<std::size_t>(e)])]++)] =
          static_cast<std::int32_t>(v);
  return r;
}

Components strong_components(const Graph& g) {
  const std::size_t n = static_cast<std::size_t>(g.size());
  Big_vector<std::int32_t> index(n, -1), low(n, 0), stack;
  Big_vector<char> on_stack(n, 0);
  Big_vector<std::pair<std::int32_t, std::int32_t>> calls;  // vertex, next edge to follow
  stack.reserve(n);  // a chain of any length fills them without a copy
  calls.reserve(n);
  Components c;
  c.of.assign(n, -1);
  std::int32_t counter = 0;
  auto enter = [&](std::int32_t v) {
    index[static_cast<std::size_t>(v)] = low[static_cast<std::size_t>(v)] = counter++;
    stack.push_back(v);
    on_stack[static_cast<std::size_t>(v)] = 1;
    calls.emplace_back(v, g.start[static_cast<std::size_t>(v)]);
  };
  for (std::int32_t s = 0; s < static_cast<std::int32_t>(n); ++s) {
    if (index[static_cast<std::size_t>(s)] != -1) continue;
    enter(s);
    while (!calls.empty()) {
      const std::int32_t v = calls.back().first;
      const std::size_t vi = static_cast<std::size_t>(v);
      if (calls.back().second < g.start[vi + 1]) {
        const std::int32_t w = g.adj[static_cast<std::size_t>(calls.back().second++)];
        const std::size_t wi = static_cast<std::size_t>(w);
        // A visited vertex that has left the stack belongs to a finished component; letting it
        // lower low would keep v from closing its own.
        if (index[wi] == -1)
          enter(w);
        else if (on_stack[wi])
          low[vi] = std::min(low[vi], index[wi]);
        continue;
      }
      calls.pop_back();
      if (!calls.empty()) {
        const std::size_t u = static_cast<std::size_t>(calls.back().first);
        // What a recursive call would do on return: the caller takes over the lowest index its
        // child reached.
        low[u] = std::min(low[u], low[vi]);
      }
      // Equality means v was entered first in its component, whose other vertices lie above it on
      // the stack.
      if (low[vi] != index[vi]) continue;
      std::int32_t w;
      do {
        w = stack.back();
        stack.pop_back();
        on_stack[static_cast<std::size_t>(w)] = 0;
        c.of[static_cast<std::size_t>(w)] = c.count;
      } while (w != v);
      ++c.count;
    }
  }
  return c;
}
