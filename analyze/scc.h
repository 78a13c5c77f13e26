// Directed graphs in compressed rows and their strongly connected components, for the
// fixpoints of the analyses: each is solved once per component, in dependency order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct Graph {
  std::vector<std::int32_t> start;  // the successors of v are adj[start[v]] .. adj[start[v + 1] - 1]
  std::vector<std::int32_t> adj;
  std::int32_t size() const { return static_cast<std::int32_t>(start.size()) - 1; }
};

// From (from, to) pairs over vertices 0 .. n - 1; each vertex keeps its edges in list order.
Graph make_graph(std::int32_t n, const std::vector<std::pair<std::int32_t, std::int32_t>>& edges);
Graph reversed(const Graph& g);

struct Components {
  std::vector<std::int32_t> of;  // the component of each vertex
  std::int32_t count = 0;
  // every edge leads to a component of an equal or lower number: successors come first
};

// Tarjan's algorithm with an explicit stack: chains of any length cost no C++ frames.
Components strong_components(const Graph& g);
