// The partially directed graph that the operations of pdag.h and the
// listing of equivalence.h work on (internal to the core).
//
// Each pair of adjacent nodes is one edge, numbered in the order of its ends
// (smaller node, larger node), with a mark: undirected, or directed from the
// smaller to the larger node, or the other way. Node v's neighbours are
// nbr_[offsets_[v] .. offsets_[v + 1]) in increasing order, and edge_[i] is
// the number of the edge to nbr_[i].
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pdag.h"

namespace pdag_graph {

enum class Mark : uint8_t { Undirected, Up, Down };  // Up: smaller --> larger

class Pdag {
 public:
  Pdag(int n, const std::vector<PdagEdge>& directed, const std::vector<PdagEdge>& undirected) {
    struct Given {
      int lo, hi;
      Mark mark;
      size_t order;
    };
    std::vector<Given> given;
    given.reserve(directed.size() + undirected.size());
    for (const PdagEdge& e : directed) {
      const bool up = e.from < e.to;
      given.push_back({std::min(e.from, e.to), std::max(e.from, e.to), up ? Mark::Up : Mark::Down,
                       given.size()});
    }
    for (const PdagEdge& e : undirected) {
      given.push_back(
          {std::min(e.from, e.to), std::max(e.from, e.to), Mark::Undirected, given.size()});
    }
    // The first of a pair's edges in the order given wins: a directed one,
    // when there is one.
    std::sort(given.begin(), given.end(), [](const Given& a, const Given& b) {
      return a.lo != b.lo ? a.lo < b.lo : a.hi != b.hi ? a.hi < b.hi : a.order < b.order;
    });
    offsets_.assign(static_cast<size_t>(n) + 1, 0);
    for (size_t i = 0; i < given.size(); ++i) {
      if (i > 0 && given[i].lo == given[i - 1].lo && given[i].hi == given[i - 1].hi) continue;
      lo_.push_back(given[i].lo);
      hi_.push_back(given[i].hi);
      mark_.push_back(given[i].mark);
      ++offsets_[given[i].lo + 1];
      ++offsets_[given[i].hi + 1];
    }
    for (int v = 0; v < n; ++v) offsets_[v + 1] += offsets_[v];
    // Filled in edge order, each list comes out sorted: the neighbours below v
    // (edges whose smaller node is below v) before those above.
    nbr_.resize(offsets_[n]);
    edge_.resize(offsets_[n]);
    std::vector<int> fill(offsets_.begin(), offsets_.end() - 1);
    for (int e = 0; e < edges(); ++e) {
      nbr_[fill[lo_[e]]] = hi_[e];
      edge_[fill[lo_[e]]++] = e;
      nbr_[fill[hi_[e]]] = lo_[e];
      edge_[fill[hi_[e]]++] = e;
    }
  }

  int edges() const { return static_cast<int>(lo_.size()); }
  int begin(int v) const { return offsets_[v]; }
  int end(int v) const { return offsets_[v + 1]; }
  int neighbour(int i) const { return nbr_[i]; }
  int edge_at(int i) const { return edge_[i]; }

  // The edge between a and b, or -1.
  int find(int a, int b) const {
    const auto first = nbr_.begin() + offsets_[a];
    const auto last = nbr_.begin() + offsets_[a + 1];
    const auto it = std::lower_bound(first, last, b);
    return it != last && *it == b ? edge_[it - nbr_.begin()] : -1;
  }
  bool adjacent(int a, int b) const { return find(a, b) >= 0; }
  bool undirected_edge(int e) const { return mark_[e] == Mark::Undirected; }
  // Whether edge e points from a to its other end.
  bool points_from(int e, int a) const {
    return (mark_[e] == Mark::Up && lo_[e] == a) || (mark_[e] == Mark::Down && hi_[e] == a);
  }
  int low_end(int e) const { return lo_[e]; }
  int high_end(int e) const { return hi_[e]; }
  bool directed(int a, int b) const {
    const int e = find(a, b);
    return e >= 0 && points_from(e, a);
  }
  bool undirected(int a, int b) const {
    const int e = find(a, b);
    return e >= 0 && undirected_edge(e);
  }
  int other_end(int e, int a) const { return lo_[e] == a ? hi_[e] : lo_[e]; }
  // The node edge e points to (a directed edge).
  int head(int e) const { return mark_[e] == Mark::Up ? hi_[e] : lo_[e]; }
  void orient(int e, int from) { mark_[e] = lo_[e] == from ? Mark::Up : Mark::Down; }
  void reverse(int e) { mark_[e] = mark_[e] == Mark::Up ? Mark::Down : Mark::Up; }
  void make_undirected(int e) { mark_[e] = Mark::Undirected; }

  // Every directed edge, in edge order.
  std::vector<PdagEdge> directed_edges() const {
    std::vector<PdagEdge> out;
    for (int e = 0; e < edges(); ++e) {
      if (mark_[e] == Mark::Up) out.push_back({lo_[e], hi_[e]});
      if (mark_[e] == Mark::Down) out.push_back({hi_[e], lo_[e]});
    }
    return out;
  }

 private:
  std::vector<int> offsets_, nbr_, edge_, lo_, hi_;
  std::vector<Mark> mark_;
};

// Whether one of Meek's rules orients the undirected edge a --- b as a --> b.
// `into_b` is scratch (the c of a --- c --> b, rule R3), kept by the caller
// so that a closure allocates it once.
inline bool meek_orients(const Pdag& g, int a, int b, std::vector<int>& into_b) {
  into_b.clear();
  for (int i = g.begin(a); i < g.end(a); ++i) {
    const int k = g.neighbour(i);
    const int e = g.edge_at(i);
    if (g.points_from(e, k) && !g.adjacent(k, b)) return true;  // R1
    if (g.points_from(e, a) && g.directed(k, b)) return true;   // R2
    if (!g.undirected_edge(e) || k == b || !g.directed(k, b)) continue;
    for (int c : into_b) {
      if (!g.adjacent(c, k)) return true;  // R3
    }
    into_b.push_back(k);
    for (int j = g.begin(k); j < g.end(k); ++j) {
      const int c = g.neighbour(j);
      if (g.points_from(g.edge_at(j), c) && !g.adjacent(c, b) && g.adjacent(c, a)) {
        return true;  // R4
      }
    }
  }
  return false;
}

}  // namespace pdag_graph
