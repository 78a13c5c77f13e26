// Directed graphs in compressed rows and their strongly connected components, for the
// fixpoints of the analyses: each is solved once per component, in dependency order.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "analyze/big_alloc.h"

struct Graph {
  Big_vector<std::int32_t> start;  // the successors of v are adj[start[v]] .. adj[start[v + 1] - 1]
  Big_vector<std::int32_t> adj;
  std::int32_t size() const { return static_cast<std::int32_t>(start.size()) - 1; }
};

// From (from, to) pairs over vertices 0 .. n - 1; each vertex keeps its edges in list order.
using Edge = std::pair<std::int32_t, std::int32_t>;
Graph make_graph(std::int32_t n, std::span<const Edge> edges);
inline Graph make_graph(std::int32_t n, const std::vector<Edge>& edges) { return make_graph(n, std::span(edges)); }
Graph reversed(const Graph& g);

struct Components {
  Big_vector<std::int32_t> of;  // the component of each vertex
  std::int32_t count = 0;
  // every edge leads to a component of an equal or lower number: successors come first
};

// Tarjan's algorithm with an explicit stack: chains of any length cost no C++ frames.
Components strong_components(const Graph& g);
