// The operations of pdag.h on the graph of pdag_graph.h.
#include "pdag.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>

#include "pdag_graph.h"

namespace {

using pdag_graph::meek_orients;
using pdag_graph::Pdag;

// Whether Dor and Tarsi may remove x now: no directed edge out of x to a
// node still there, and each remaining undirected neighbour of x adjacent to
// all of x's other remaining neighbours.
bool removable(const Pdag& g, const std::vector<char>& alive, const std::vector<int>& out_degree,
               int x) {
  if (out_degree[x] > 0) return false;
  for (int i = g.begin(x); i < g.end(x); ++i) {
    const int y = g.neighbour(i);
    if (!alive[y] || !g.undirected_edge(g.edge_at(i))) continue;
    for (int j = g.begin(x); j < g.end(x); ++j) {
      const int w = g.neighbour(j);
      if (w != y && alive[w] && !g.adjacent(y, w)) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<PdagEdge>> consistent_extension(int n,
                                                          const std::vector<PdagEdge>& directed,
                                                          const std::vector<PdagEdge>& undirected) {
  Pdag g(n, directed, undirected);
  std::vector<char> alive(n, 1), queued(n, 0);
  std::vector<int> out_degree(n, 0);
  for (int v = 0; v < n; ++v) {
    for (int i = g.begin(v); i < g.end(v); ++i) out_degree[v] += g.points_from(g.edge_at(i), v);
  }
  // A node that qualifies keeps qualifying, so the queue holds every node that
  // qualifies, each once, and its smallest is the one to remove.
  std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
  for (int v = 0; v < n; ++v) {
    if (removable(g, alive, out_degree, v)) {
      ready.push(v);
      queued[v] = 1;
    }
  }
  int removed = 0;
  while (!ready.empty()) {
    const int x = ready.top();
    ready.pop();
    alive[x] = 0;
    ++removed;
    for (int i = g.begin(x); i < g.end(x); ++i) {
      const int w = g.neighbour(i);
      if (!alive[w]) continue;
      const int e = g.edge_at(i);
      if (g.undirected_edge(e)) {
        g.orient(e, w);
      } else if (g.points_from(e, w)) {
        --out_degree[w];
      }
    }
    for (int i = g.begin(x); i < g.end(x); ++i) {
      const int w = g.neighbour(i);
      if (alive[w] && !queued[w] && removable(g, alive, out_degree, w)) {
        ready.push(w);
        queued[w] = 1;
      }
    }
  }
  if (removed < n) return std::nullopt;
  return g.directed_edges();
}

std::vector<PdagEdge> meek_closure(int n, const std::vector<PdagEdge>& directed,
                                   const std::vector<PdagEdge>& undirected) {
  Pdag g(n, directed, undirected);
  std::vector<int> work, scratch;
  std::vector<char> queued(g.edges(), 0);
  auto push_undirected_at = [&](int v) {
    for (int i = g.begin(v); i < g.end(v); ++i) {
      const int e = g.edge_at(i);
      if (g.undirected_edge(e) && !queued[e]) {
        work.push_back(e);
        queued[e] = 1;
      }
    }
  };
  for (int v = 0; v < n; ++v) push_undirected_at(v);
  while (!work.empty()) {
    const int e = work.back();
    work.pop_back();
    queued[e] = 0;
    if (!g.undirected_edge(e)) continue;
    int from = g.low_end(e);
    int to = g.high_end(e);
    if (!meek_orients(g, from, to, scratch)) {
      std::swap(from, to);
      if (!meek_orients(g, from, to, scratch)) continue;
    }
    g.orient(e, from);
    // A new from --> to can complete a rule only for an undirected edge at
    // `from` (R2), at `to` (R1 to R4), or at an undirected neighbour of `to`
    // (R4, with `to` as its d).
    push_undirected_at(from);
    push_undirected_at(to);
    for (int i = g.begin(to); i < g.end(to); ++i) {
      if (g.undirected_edge(g.edge_at(i))) push_undirected_at(g.neighbour(i));
    }
  }
  return g.directed_edges();
}

std::vector<PdagEdge> collider_edges(int n, const std::vector<PdagEdge>& directed,
                                     const std::vector<PdagEdge>& undirected) {
  Pdag g(n, directed, undirected);
  std::vector<char> in_collider(g.edges(), 0);
  std::vector<int> parents;
  for (int b = 0; b < n; ++b) {
    parents.clear();
    for (int i = g.begin(b); i < g.end(b); ++i) {
      if (g.points_from(g.edge_at(i), g.neighbour(i))) parents.push_back(i);
    }
    for (int i : parents) {
      for (int j : parents) {
        if (i != j && !g.adjacent(g.neighbour(i), g.neighbour(j))) {
          in_collider[g.edge_at(i)] = 1;
          break;
        }
      }
    }
  }
  std::vector<PdagEdge> out;
  for (const PdagEdge& e : g.directed_edges()) {
    if (in_collider[g.find(e.from, e.to)]) out.push_back(e);
  }
  return out;
}
