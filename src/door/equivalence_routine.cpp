/*
 * Runs one operation on the equivalence class of a DAG, chosen by a string, and carries values
 * between R and the core's C++ functions. The node count and both edge matrices are read first,
 * whatever the operation, because read_edges needs the count; then one branch calls the core with
 * them. A bad argument comes back as a Failure with its message, while an input the core has no
 * answer for comes back as R's NULL. Results pass through edge_matrix into R lists.
 */
#include "door/equivalence_routine.h"

#include <Rinternals.h>

#include <cpp11/protect.hpp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "door/edge_matrices.h"
#include "equivalence.h"

namespace {

cpp11::sexp matrix_list(const std::vector<std::vector<PdagEdge>>& dags) {
  cpp11::sexp out = cpp11::safe[Rf_allocVector](VECSXP, static_cast<R_xlen_t>(dags.size()));
  for (size_t i = 0; i < dags.size(); ++i) {
    // The list is already held by a cpp11::sexp when edge_matrix allocates, so a collection in
    // between cannot free it.
    SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), edge_matrix(dags[i]));
  }
  return out;
}

// Whether `v` is an integer vector of `length` non-negative counts.
bool counts(SEXP v, R_xlen_t length) {
  if (TYPEOF(v) != INTSXP || Rf_xlength(v) != length) return false;
  for (R_xlen_t i = 0; i < length; ++i) {
    if (INTEGER(v)[i] == NA_INTEGER || INTEGER(v)[i] < 0) return false;
  }
  return true;
}

}  // namespace

BodyResult equivalence_body(SEXP what, SEXP n, SEXP directed, SEXP undirected, SEXP extra,
                            UserInterrupt& interrupt) {
  if (TYPEOF(what) != STRSXP || Rf_xlength(what) != 1) {
    return Failure{"the operation must be one string"};
  }
  if (!counts(n, 1)) return Failure{"the number of nodes must be one count"};
  const int nodes = INTEGER(n)[0];
  std::vector<PdagEdge> d, u;
  if (auto error = read_edges(directed, nodes, "directed edges", d)) return Failure{*error};
  if (auto error = read_edges(undirected, nodes, "undirected edges", u)) return Failure{*error};
  const char* op = CHAR(STRING_ELT(what, 0));
  if (std::strcmp(op, "cpdag") == 0) {
    const auto cpdag = cpdag_of_dag(nodes, d);
    if (!cpdag) return cpp11::sexp(R_NilValue);
    cpp11::sexp out = cpp11::safe[Rf_allocVector](VECSXP, 2);
    SET_VECTOR_ELT(out, 0, edge_matrix(cpdag->directed));
    SET_VECTOR_ELT(out, 1, edge_matrix(cpdag->undirected));
    return out;
  }
  if (std::strcmp(op, "count") == 0) {
    const auto count = count_dags(nodes, d, u, interrupt.hook());
    if (!count) return cpp11::sexp(R_NilValue);
    cpp11::sexp out = cpp11::safe[Rf_allocVector](VECSXP, 2);
    SET_VECTOR_ELT(out, 0, cpp11::safe[Rf_mkString](count->exact.c_str()));
    SET_VECTOR_ELT(out, 1, cpp11::safe[Rf_ScalarReal](count->approx));
    return out;
  }
  if (std::strcmp(op, "list") == 0) {
    // `extra` is checked per operation, so "cpdag" and "count" ignore it.
    if (!counts(extra, 1)) return Failure{"the limit must be one count"};
    return matrix_list(
        list_dags(nodes, d, u, static_cast<size_t>(INTEGER(extra)[0]), interrupt.hook()));
  }
  if (std::strcmp(op, "sample") == 0) {
    if (!counts(extra, 3)) return Failure{"the draws and the seed must be three counts"};
    // The second count gives the bits from 31 up and the third the low 31, so distinct pairs give
    // distinct seeds: 1 and 2 make 2^31 + 2 = 2147483650.
    const uint64_t seed =
        (static_cast<uint64_t>(INTEGER(extra)[1]) << 31) | static_cast<uint64_t>(INTEGER(extra)[2]);
    const auto dags =
        sample_dags(nodes, d, u, static_cast<size_t>(INTEGER(extra)[0]), seed, interrupt.hook());
    if (!dags) return cpp11::sexp(R_NilValue);
    return matrix_list(*dags);
  }
  return Failure{std::string("no operation '") + op + "'"};
}
