#include "door/front_door_routine.h"

#include <Rinternals.h>

#include <cpp11/protect.hpp>
#include <optional>
#include <string>
#include <vector>

#include "front_door.h"

namespace {

// The rows of an edge matrix as zero-based edges, or the reason it is not one.
std::optional<std::string> read_edges(SEXP m, int n, const char* label,
                                      std::vector<PdagEdge>& out) {
  if (m == R_NilValue) return std::nullopt;
  if (TYPEOF(m) != INTSXP || Rf_xlength(m) % 2 != 0) {
    return std::string(label) + " must be an integer matrix of two columns";
  }
  const R_xlen_t rows = Rf_xlength(m) / 2;
  const int* v = INTEGER(m);
  out.reserve(static_cast<size_t>(rows));
  for (R_xlen_t i = 0; i < rows; ++i) {
    const int from = v[i];
    const int to = v[i + rows];
    if (from == NA_INTEGER || to == NA_INTEGER || from < 1 || to < 1 || from > n || to > n) {
      return std::string(label) + " must join nodes of the graph";
    }
    out.push_back({from - 1, to - 1});
  }
  return std::nullopt;
}

// One node number of 1 .. n, zero-based; -1 when it is not one.
int node_of(SEXP v, int n) {
  if (TYPEOF(v) != INTSXP || Rf_xlength(v) != 1) return -1;
  const int k = INTEGER(v)[0];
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
  if (auto error = read_edges(directed, nodes, "directed edges", d)) return Failure{*error};
  if (auto error = read_edges(bidirected, nodes, "bidirected edges", b)) return Failure{*error};
  const int xi = node_of(x, nodes);
  const int yi = node_of(y, nodes);
  if (xi < 0 || yi < 0) return Failure{"x and y must be one node number each"};
  if (TYPEOF(keep) != LGLSXP || Rf_xlength(keep) != nodes) {
    return Failure{"the candidates must be a logical vector of one flag per node"};
  }
  std::vector<uint8_t> flags(static_cast<size_t>(nodes));
  for (int v = 0; v < nodes; ++v) flags[static_cast<size_t>(v)] = LOGICAL(keep)[v] == 1;
  const std::vector<uint8_t> kept = front_door_largest(nodes, d, b, xi, yi, std::move(flags));
  cpp11::sexp out = cpp11::safe[Rf_allocVector](LGLSXP, nodes);
  for (int v = 0; v < nodes; ++v) LOGICAL(out)[v] = kept[static_cast<size_t>(v)];
  return out;
}
