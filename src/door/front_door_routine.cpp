/*
 * Checks the R arguments of a front-door query, converts them to zero-based C++ values and returns
 * the core's answer as a logical vector with one flag per node. The node count is checked first
 * because the edges, x, y and the candidate flags are all checked against it. A failed check
 * returns a Failure before the search starts.
 */
#include "door/front_door_routine.h"

#include <Rinternals.h>

#include <cpp11/protect.hpp>
#include <optional>
#include <string>
#include <vector>

#include "door/edge_matrices.h"
#include "front_door.h"

namespace {

// One node number of 1 .. n, zero-based; -1 when it is not one.
int node_of(SEXP v, int n) {
  if (TYPEOF(v) != INTSXP || Rf_xlength(v) != 1) return -1;
  const int k = INTEGER(v)[0];
  // With n = 3, the number 3 becomes 2 and 4 becomes -1.
  return k == NA_INTEGER || k < 1 || k > n ? -1 : k - 1;
}

}  // namespace

BodyResult front_door_body(SEXP n, SEXP directed, SEXP bidirected, SEXP x, SEXP y, SEXP keep) {
  if (TYPEOF(n) != INTSXP || Rf_xlength(n) != 1 || INTEGER(n)[0] == NA_INTEGER ||
      INTEGER(n)[0] < 1) {
    return Failure{"the number of nodes must be one positive count"};
  }
  const int nodes = INTEGER(n)[0];
  std::vector<PdagEdge> d, b;
  if (auto error = read_edges(directed, nodes, "directed edges", d, SelfLoops::Allowed))
    return Failure{*error};
  if (auto error = read_edges(bidirected, nodes, "bidirected edges", b, SelfLoops::Allowed))
    return Failure{*error};
  const int xi = node_of(x, nodes);
  const int yi = node_of(y, nodes);
  if (xi < 0 || yi < 0) return Failure{"x and y must be one node number each"};
  if (TYPEOF(keep) != LGLSXP || Rf_xlength(keep) != nodes) {
    return Failure{"the candidates must be a logical vector of one flag per node"};
  }
  std::vector<uint8_t> flags(static_cast<size_t>(nodes));
  // An NA flag is stored as NA_INTEGER, which differs from 1, so that node is not a candidate.
  for (int v = 0; v < nodes; ++v) flags[static_cast<size_t>(v)] = LOGICAL(keep)[v] == 1;
  const std::vector<uint8_t> kept = front_door_largest(nodes, d, b, xi, yi, std::move(flags));
  cpp11::sexp out = cpp11::safe[Rf_allocVector](LGLSXP, nodes);
  for (int v = 0; v < nodes; ++v) LOGICAL(out)[v] = kept[static_cast<size_t>(v)];
  return out;
}
