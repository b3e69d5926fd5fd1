// The delay of the core's listing of DAGs, without R in the way: the time
// before each DAG of a partially directed graph's class comes out, for
// bench/equivalence-bench.R (which builds it with R CMD SHLIB beside the
// core's sources).
//
// equivalence_delays(n, from, to, count): the class of the undirected edges
// from[i] --- to[i] (one-based nodes, a chordal graph); the seconds before the
// first DAG, then between each DAG and the next, for at most `count` DAGs.
#include <R.h>
#include <Rinternals.h>

#include <chrono>
#include <vector>

#include "equivalence.h"

extern "C" SEXP equivalence_delays(SEXP n, SEXP from, SEXP to, SEXP count) {
  std::vector<PdagEdge> undirected;
  for (R_xlen_t i = 0; i < Rf_xlength(from); ++i) {
    undirected.push_back({INTEGER(from)[i] - 1, INTEGER(to)[i] - 1});
  }
  std::vector<double> gaps;
  {
    const auto start = std::chrono::steady_clock::now();
    DagStream stream(Rf_asInteger(n), {}, undirected);
    std::vector<PdagEdge> dag;
    auto last = start;
    while (static_cast<int>(gaps.size()) < Rf_asInteger(count) && stream.next(dag)) {
      const auto now = std::chrono::steady_clock::now();
      gaps.push_back(std::chrono::duration<double>(now - last).count());
      last = now;
    }
  }
  SEXP out = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(gaps.size())));
  for (size_t i = 0; i < gaps.size(); ++i) REAL(out)[i] = gaps[i];
  UNPROTECT(1);
  return out;
}
