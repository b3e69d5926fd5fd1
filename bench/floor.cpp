// The floor: the least a d-connection query and a graph build can cost on this
// machine, as the reference plenkor is measured against (the graph and the
// search are in bench/floor.h). Loaded into R by bench/bench.R (the Makefile
// builds it).
//
// floor_csr(parent, child, n): the CSR of a DAG from two integer columns.
// floor_dconnected(csr, x, z): every node d-connected to x given z (one-based,
//   doubles, in order of their first state).
// floor_spin(k): k steps of a multiply-add chain, no memory touched: work whose
//   speed is the core's alone, to tell what two workers can gain on this
//   machine at all.
#include <R.h>
#include <Rinternals.h>

#include <cstdint>
#include <vector>

#include "floor.h"

namespace {

void finalize(SEXP handle) {
  delete static_cast<FloorCsr*>(R_ExternalPtrAddr(handle));
  R_ClearExternalPtr(handle);
}

}  // namespace

extern "C" SEXP floor_csr(SEXP parent, SEXP child, SEXP nodes) {
  auto* csr = new FloorCsr(floor_csr(INTEGER(parent), INTEGER(child),
                                     static_cast<size_t>(Rf_xlength(parent)),
                                     static_cast<uint32_t>(Rf_asInteger(nodes))));
  SEXP handle = PROTECT(R_MakeExternalPtr(csr, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(handle, finalize, TRUE);
  UNPROTECT(1);
  return handle;
}

extern "C" SEXP floor_dconnected(SEXP handle, SEXP x, SEXP z) {
  const FloorCsr& g = *static_cast<FloorCsr*>(R_ExternalPtrAddr(handle));
  std::vector<uint8_t> in_z(g.n, 0);
  for (R_xlen_t i = 0; i < Rf_xlength(z); ++i) in_z[INTEGER(z)[i] - 1] = 1;
  const std::vector<uint32_t> nodes =
      floor_dconnected(g, static_cast<uint32_t>(Rf_asInteger(x) - 1), in_z);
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
