/*
 * Converts edge lists between R's one-based integer matrices and the core's zero-based PdagEdge
 * vectors, checking node numbers on the way in. Both directions rely on R storing a matrix by
 * column: with three rows, cells 0 to 2 are `from` and cells 3 to 5 are `to`.
 */
#include "door/edge_matrices.h"

#include <cpp11/protect.hpp>

// Stops at the first bad row, with the rows before it already appended, so after a failure `out`
// holds part of the matrix.
std::optional<std::string> read_edges(SEXP m, int n, const char* label, std::vector<PdagEdge>& out,
                                      SelfLoops loops) {
  if (m == R_NilValue) return std::nullopt;
  if (TYPEOF(m) != INTSXP || Rf_xlength(m) % 2 != 0) {
    return std::string(label) + " must be an integer matrix of two columns";
  }
  const R_xlen_t rows = Rf_xlength(m) / 2;
  const int* v = INTEGER(m);
  out.reserve(out.size() + static_cast<size_t>(rows));
  for (R_xlen_t i = 0; i < rows; ++i) {
    const int from = v[i];
    const int to = v[i + rows];
    const bool outside =
        from == NA_INTEGER || to == NA_INTEGER || from < 1 || to < 1 || from > n || to > n;
    if (loops == SelfLoops::Allowed && outside) {
      return std::string(label) + " must join nodes of the graph";
    }
    if (loops == SelfLoops::Refused && (outside || from == to)) {
      return std::string(label) + " must join two different nodes of the graph";
    }
    out.push_back({from - 1, to - 1});
  }
  return std::nullopt;
}

cpp11::sexp edge_matrix(const std::vector<PdagEdge>& edges) {
  const R_xlen_t rows = static_cast<R_xlen_t>(edges.size());
  cpp11::sexp out = cpp11::safe[Rf_allocMatrix](INTSXP, static_cast<int>(rows), 2);
  int* v = INTEGER(out);
  for (R_xlen_t i = 0; i < rows; ++i) {
    v[i] = edges[i].from + 1;
    v[i + rows] = edges[i].to + 1;
  }
  return out;
}
