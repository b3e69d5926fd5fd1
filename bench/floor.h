// The floor program's graph and d-connection search, R-free: bench/floor.cpp
// loads them into R for bench/bench.R, bench/search-driver.cpp runs them
// without R. Written plainly for one job, as the least such a query can cost.
//
// floor_csr: CSR of a DAG from its parent and child columns (one-based), one
//   32-bit word per entry: neighbour << 1 | direction (0: to a child, 1: to a
//   parent). Count, prefix sum, fill, in row order.
// floor_dconnected: every node d-connected to `start` given the nodes marked
//   in `in_z`, start and the reached nodes of z included: breadth first over
//   (node, direction) states, one visited byte per state, a plain array as
//   queue. The direction of a state is how it was entered: 0 from a parent, 1
//   from a child. Returns the nodes, zero-based, in order of their first state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct FloorCsr {
  std::vector<uint64_t> offsets;
  std::vector<uint32_t> entries;
  uint32_t n;
};

inline FloorCsr floor_csr(const int* a, const int* b, size_t m, uint32_t n) {
  FloorCsr csr;
  csr.n = n;
  csr.offsets.assign(n + 1, 0);
  for (size_t i = 0; i < m; ++i) {
    ++csr.offsets[a[i]];  // one-based node v counts at v, that is at zero-based v - 1 + 1
    ++csr.offsets[b[i]];
  }
  for (uint32_t v = 0; v < n; ++v) csr.offsets[v + 1] += csr.offsets[v];
  std::vector<uint64_t> cursor(csr.offsets.begin(), csr.offsets.end() - 1);
  csr.entries.resize(csr.offsets.back());
  for (size_t i = 0; i < m; ++i) {
    const uint32_t p = static_cast<uint32_t>(a[i] - 1), c = static_cast<uint32_t>(b[i] - 1);
    csr.entries[cursor[p]++] = c << 1;
    csr.entries[cursor[c]++] = p << 1 | 1;
  }
  return csr;
}

inline std::vector<uint32_t> floor_dconnected(const FloorCsr& g, uint32_t start,
                                              const std::vector<uint8_t>& in_z) {
  std::vector<uint8_t> visited(2 * size_t{g.n}, 0), reached(g.n, 0);
  // Each state is queued at most once; the array is left unset, as reserved.
  std::unique_ptr<uint32_t[]> queue(new uint32_t[2 * size_t{g.n}]);
  size_t tail = 0;
  std::vector<uint32_t> nodes;
  visited[2 * size_t{start} + 1] = 1;
  queue[tail++] = start << 1 | 1;
  for (size_t head = 0; head < tail; ++head) {
    const uint32_t state = queue[head];
    const uint32_t v = state >> 1;
    if (!reached[v]) {
      reached[v] = 1;
      nodes.push_back(v);
    }
    // Entered from a parent: on to the children unless v is in z, back up to
    // the parents when it is (a collider). Entered from a child: anywhere
    // unless v is in z.
    uint32_t open;
    if (state & 1) {
      open = in_z[v] ? 0 : 3;
    } else {
      open = in_z[v] ? 2 : 1;
    }
    if (!open) continue;
    for (uint64_t i = g.offsets[v]; i < g.offsets[v + 1]; ++i) {
      const uint32_t entry = g.entries[i];
      if (!(open >> (entry & 1) & 1)) continue;
      if (visited[entry]) continue;
      visited[entry] = 1;
      queue[tail++] = entry;
    }
  }
  return nodes;
}
