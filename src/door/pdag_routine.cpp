/*
 * Turns R's arguments into two edge lists over one node count, runs the graph operation a string
 * selects on them, and returns its edges as a matrix; bad arguments end in a Failure.
 */
#include "door/pdag_routine.h"

#include <Rinternals.h>

#include <cpp11/protect.hpp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "door/edge_matrices.h"
#include "pdag.h"

BodyResult pdag_orient_body(SEXP what, SEXP n, SEXP directed, SEXP undirected) {
  if (TYPEOF(what) != STRSXP || Rf_xlength(what) != 1) {
    return Failure{"the operation must be one string"};
  }
  // The type must be integer: 5L passes, a double 5 does not; zero nodes are allowed.
  if (TYPEOF(n) != INTSXP || Rf_xlength(n) != 1 || INTEGER(n)[0] == NA_INTEGER ||
      INTEGER(n)[0] < 0) {
    return Failure{"the number of nodes must be one count"};
  }
  const int nodes = INTEGER(n)[0];
  std::vector<PdagEdge> d, u;
  if (auto error = read_edges(directed, nodes, "directed edges", d)) return Failure{*error};
  if (auto error = read_edges(undirected, nodes, "undirected edges", u)) return Failure{*error};
  // NA passes the check above and reads as "NA" here, so it ends in the last Failure.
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
