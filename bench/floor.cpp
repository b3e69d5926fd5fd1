// The floor: the least a d-connection query and a graph build can cost on this
// machine, written plainly for one job, as the reference plenkor is measured
// against. Loaded into R by bench/bench.R (the Makefile builds it).
//
// floor_csr(parent, child, n): CSR of a DAG from two integer columns, one
//   32-bit word per entry: neighbour << 1 | direction (0: to a child, 1: to a
//   parent). Count, prefix sum, fill, in row order.
// floor_dconnected(csr, x, z): every node d-connected to x given z, x and the
//   reached nodes of z included: breadth first over (node, direction) states,
//   one visited byte per state, a plain array as queue. The direction of a
//   state is how it was entered: 0 from a parent, 1 from a child. Returns the
//   nodes in order of their first state (one-based, doubles).
// floor_spin(k): k steps of a multiply-add chain, no memory touched: work whose
//   speed is the core's alone, to tell what two workers can gain on this
//   machine at all.
#include <R.h>
#include <Rinternals.h>

#include <cstdint>
#include <vector>

namespace {

struct Csr {
  std::vector<uint64_t> offsets;
  std::vector<uint32_t> entries;
  uint32_t n;
};

void finalize(SEXP handle) {
  delete static_cast<Csr*>(R_ExternalPtrAddr(handle));
  R_ClearExternalPtr(handle);
}

}  // namespace

extern "C" SEXP floor_csr(SEXP parent, SEXP child, SEXP nodes) {
  const R_xlen_t m = Rf_xlength(parent);
  const int* a = INTEGER(parent);
  const int* b = INTEGER(child);
  Csr* csr = new Csr;
  csr->n = static_cast<uint32_t>(Rf_asInteger(nodes));
  csr->offsets.assign(csr->n + 1, 0);
  for (R_xlen_t i = 0; i < m; ++i) {
    ++csr->offsets[a[i]];  // one-based node v counts at v, that is at zero-based v - 1 + 1
    ++csr->offsets[b[i]];
  }
  for (uint32_t v = 0; v < csr->n; ++v) csr->offsets[v + 1] += csr->offsets[v];
  std::vector<uint64_t> cursor(csr->offsets.begin(), csr->offsets.end() - 1);
  csr->entries.resize(csr->offsets.back());
  for (R_xlen_t i = 0; i < m; ++i) {
    const uint32_t p = static_cast<uint32_t>(a[i] - 1), c = static_cast<uint32_t>(b[i] - 1);
    csr->entries[cursor[p]++] = c << 1;
    csr->entries[cursor[c]++] = p << 1 | 1;
  }
  SEXP handle = PROTECT(R_MakeExternalPtr(csr, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(handle, finalize, TRUE);
  UNPROTECT(1);
  return handle;
}

extern "C" SEXP floor_dconnected(SEXP handle, SEXP x, SEXP z) {
  const Csr& g = *static_cast<Csr*>(R_ExternalPtrAddr(handle));
  std::vector<uint8_t> in_z(g.n, 0), visited(2 * size_t{g.n}, 0), reached(g.n, 0);
  for (R_xlen_t i = 0; i < Rf_xlength(z); ++i) in_z[INTEGER(z)[i] - 1] = 1;
  std::vector<uint32_t> queue, nodes;
  queue.reserve(2 * size_t{g.n});
  const uint32_t start = static_cast<uint32_t>(Rf_asInteger(x) - 1);
  visited[2 * size_t{start} + 1] = 1;
  queue.push_back(start << 1 | 1);
  for (size_t head = 0; head < queue.size(); ++head) {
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
      queue.push_back(entry);
    }
  }
  SEXP out = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(nodes.size())));
  for (size_t i = 0; i < nodes.size(); ++i) REAL(out)[i] = nodes[i] + 1.0;
  UNPROTECT(1);
  return out;
}

extern "C" SEXP floor_spin(SEXP steps) {
  const double k = Rf_asReal(steps);
  uint64_t x = 1;
  for (double i = 0; i < k; ++i) x = x * 6364136223846793005u + 1442695040888963407u;
  return Rf_ScalarReal(static_cast<double>(x >> 11));
}
