#include "door/pdag_routine.h"

#include <Rinternals.h>

#include <cpp11/protect.hpp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pdag.h"

namespace {

// The rows of an edge matrix as zero-based edges, or the reason it is not
// one.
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
    if (from == NA_INTEGER || to == NA_INTEGER || from < 1 || to < 1 || from > n || to > n ||
        from == to) {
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

}  // namespace

BodyResult pdag_orient_body(SEXP what, SEXP n, SEXP directed, SEXP undirected) {
  if (TYPEOF(what) != STRSXP || Rf_xlength(what) != 1) {
    return Failure{"the operation must be one string"};
  }
  if (TYPEOF(n) != INTSXP || Rf_xlength(n) != 1 || INTEGER(n)[0] == NA_INTEGER ||
      INTEGER(n)[0] < 0) {
    return Failure{"the number of nodes must be one count"};
  }
  const int nodes = INTEGER(n)[0];
  std::vector<PdagEdge> d, u;
  if (auto error = read_edges(directed, nodes, "directed edges", d)) return Failure{*error};
  if (auto error = read_edges(undirected, nodes, "undirected edges", u)) return Failure{*error};
  const char* op = CHAR(STRING_ELT(what, 0));
  if (std::strcmp(op, "extension") == 0) {
    auto dag = consistent_extension(nodes, d, u);
    if (!dag) return cpp11::sexp(R_NilValue);
    return edge_matrix(*dag);
  }
  if (std::strcmp(op, "closure") == 0) return edge_matrix(meek_closure(nodes, d, u));
  if (std::strcmp(op, "colliders") == 0) return edge_matrix(collider_edges(nodes, d, u));
  return Failure{std::string("no operation '") + op + "'"};
}
