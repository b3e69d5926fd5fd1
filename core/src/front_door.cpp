#include "front_door.h"

#include <cstddef>

namespace {

// A neighbour as the walk sees it from the node it leaves.
enum Step : uint8_t { kToParent, kToChild, kToSpouse };

struct Adjacency {
  std::vector<size_t> offsets;  // n + 1
  std::vector<int> node;
  std::vector<uint8_t> step;
};

Adjacency adjacency(int n, const std::vector<PdagEdge>& directed,
                    const std::vector<PdagEdge>& bidirected) {
  Adjacency a;
  a.offsets.assign(static_cast<size_t>(n) + 1, 0);
  const auto count = [&](const std::vector<PdagEdge>& edges) {
    for (const PdagEdge& e : edges) {
      ++a.offsets[static_cast<size_t>(e.from) + 1];
      ++a.offsets[static_cast<size_t>(e.to) + 1];
    }
  };
  count(directed);
  count(bidirected);
  for (size_t v = 0; v < static_cast<size_t>(n); ++v) a.offsets[v + 1] += a.offsets[v];
  a.node.resize(a.offsets.back());
  a.step.resize(a.offsets.back());
  std::vector<size_t> fill(a.offsets.begin(), a.offsets.end() - 1);
  const auto put = [&](int v, int w, Step s) {
    const size_t i = fill[static_cast<size_t>(v)]++;
    a.node[i] = w;
    a.step[i] = s;
  };
  for (const PdagEdge& e : directed) {
    put(e.from, e.to, kToChild);
    put(e.to, e.from, kToParent);
  }
  for (const PdagEdge& e : bidirected) {
    put(e.from, e.to, kToSpouse);
    put(e.to, e.from, kToSpouse);
  }
  return a;
}

}  // namespace

std::vector<uint8_t> front_door_largest(int n, const std::vector<PdagEdge>& directed,
                                        const std::vector<PdagEdge>& bidirected, int x, int y,
                                        std::vector<uint8_t> keep) {
  keep.resize(static_cast<size_t>(n), 0);
  keep[static_cast<size_t>(x)] = 0;
  keep[static_cast<size_t>(y)] = 0;
  const Adjacency a = adjacency(n, directed, bidirected);
  // State 2v: v entered from a child (tail at v); 2v + 1: along an arrowhead.
  std::vector<uint8_t> seen(2 * static_cast<size_t>(n), 0);
  std::vector<uint8_t> parked(static_cast<size_t>(n), 0);
  std::vector<size_t> queue;
  const auto visit = [&](int v, bool head) {
    const size_t s = 2 * static_cast<size_t>(v) + (head ? 1 : 0);
    if (!seen[s]) {
      seen[s] = 1;
      queue.push_back(s);
    }
  };
  visit(y, false);
  for (size_t next = 0; next < queue.size(); ++next) {
    const size_t s = queue[next];
    const int v = static_cast<int>(s / 2);
    const bool head = s % 2 == 1;
    const size_t uv = static_cast<size_t>(v);
    if (keep[uv]) {
      if (!head) {
        parked[uv] = 1;  // goes on only if v is dropped
        continue;
      }
      keep[uv] = 0;
      if (parked[uv]) queue.push_back(2 * uv);  // the waiting state goes on now
    }
    for (size_t i = a.offsets[uv]; i < a.offsets[uv + 1]; ++i) {
      const int w = a.node[i];
      const Step step = static_cast<Step>(a.step[i]);
      // Entered from a child, v is no collider: it goes anywhere unless it is
      // x. Entered along an arrowhead, v is a collider when the walk leaves
      // along another arrowhead at v (to a parent or a spouse): only x may be.
      bool go;
      if (!head) {
        go = v != x;
      } else {
        go = step == kToChild ? v != x : v == x;
      }
      if (go) visit(w, step != kToParent);
    }
  }
  return keep;
}
