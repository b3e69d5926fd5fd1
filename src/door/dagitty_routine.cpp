/*
 * Carries a dagitty text from R through the core's reader and back as an R list.
 * read_dagitty_body() checks its arguments, has the core parse the text, and returns either a list
 * describing the error or the graph. For a graph, tidy_edges() runs first, and graph_value() then
 * builds the result from the tidied edges and the self-loop it reported. The small helpers each
 * make one R value, turning the core's zero-based node numbers into one-based ones.
 */
#include "door/dagitty_routine.h"

#include <Rinternals.h>

#include <cpp11/protect.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "dagitty.h"
#include "door/name_index.h"

namespace {

// The slots of a new list hold NULL, so one that the caller leaves unset reads as NULL in R.
// Callers fill slots by number, in the order of `names`.
cpp11::sexp named_list(std::initializer_list<const char*> names) {
  cpp11::sexp out = cpp11::safe[Rf_allocVector](VECSXP, static_cast<R_xlen_t>(names.size()));
  cpp11::sexp labels = cpp11::safe[Rf_allocVector](STRSXP, static_cast<R_xlen_t>(names.size()));
  R_xlen_t i = 0;
  for (const char* name : names) SET_STRING_ELT(labels, i++, cpp11::safe[Rf_mkChar](name));
  cpp11::safe[Rf_setAttrib](out, R_NamesSymbol, labels);
  return out;
}

cpp11::sexp utf8_string(std::string_view text) {
  cpp11::sexp out = cpp11::safe[Rf_allocVector](STRSXP, 1);
  SET_STRING_ELT(out, 0,
                 cpp11::safe[Rf_mkCharLenCE](text.data(), static_cast<int>(text.size()), CE_UTF8));
  return out;
}

// An n x 2 integer matrix of one-based node numbers.
cpp11::sexp edge_matrix(const std::vector<DagittyEdge>& edges) {
  const R_xlen_t m = static_cast<R_xlen_t>(edges.size());
  cpp11::sexp out = cpp11::safe[Rf_allocMatrix](INTSXP, static_cast<int>(m), 2);
  int* cells = INTEGER(out);
  // R stores a matrix by column: the `from` numbers fill the first m cells, the `to` numbers the
  // next m. Edges 0 to 1 and 1 to 2 give the cells 1, 2, 2, 3.
  for (R_xlen_t k = 0; k < m; ++k) {
    cells[k] = static_cast<int>(edges[k].from) + 1;
    cells[m + k] = static_cast<int>(edges[k].to) + 1;
  }
  return out;
}

cpp11::sexp numbers(const std::vector<uint32_t>& nodes) {
  cpp11::sexp out = cpp11::safe[Rf_allocVector](INTSXP, static_cast<R_xlen_t>(nodes.size()));
  for (size_t k = 0; k < nodes.size(); ++k) INTEGER(out)[k] = static_cast<int>(nodes[k]) + 1;
  return out;
}

cpp11::sexp positions(const std::vector<DagittyPosition>& given) {
  const R_xlen_t n = static_cast<R_xlen_t>(given.size());
  cpp11::sexp node = cpp11::safe[Rf_allocVector](INTSXP, n);
  cpp11::sexp x = cpp11::safe[Rf_allocVector](REALSXP, n);
  cpp11::sexp y = cpp11::safe[Rf_allocVector](REALSXP, n);
  for (R_xlen_t k = 0; k < n; ++k) {
    INTEGER(node)[k] = static_cast<int>(given[k].node) + 1;
    REAL(x)[k] = given[k].x;
    REAL(y)[k] = given[k].y;
  }
  cpp11::sexp out = named_list({"node", "x", "y"});
  SET_VECTOR_ELT(out, 0, node);
  SET_VECTOR_ELT(out, 1, x);
  SET_VECTOR_ELT(out, 2, y);
  return out;
}

// `loop` the node of a self-loop (the edges then as written), else the
// edges are tidy; a name index when `index_from` nodes or more and no loop.
cpp11::sexp graph_value(DagittyGraph& g, std::optional<uint32_t> loop, int index_from) {
  const R_xlen_t n = static_cast<R_xlen_t>(g.nodes.size());
  cpp11::sexp nodes = cpp11::safe[Rf_allocVector](STRSXP, n);
  // One unwind protection for all names: each costs more than making a name.
  cpp11::unwind_protect([&] {
    // An R error jumps out of this block, so nothing that needs its destructor run may be created
    // inside it; a string_view does not.
    for (R_xlen_t k = 0; k < n; ++k) {
      const std::string_view name = g.nodes[k];
      SET_STRING_ELT(nodes, k, Rf_mkCharLenCE(name.data(), static_cast<int>(name.size()), CE_UTF8));
    }
  });
  cpp11::sexp edges = named_list({"-->", "<->", "---", "o->", "o-o"});
  for (size_t kind = 0; kind < kDagittyKinds; ++kind) {
    // A kind without edges stays NULL, whereas a mark without nodes gets an integer vector of
    // length zero below.
    if (!g.edges[kind].empty()) {
      SET_VECTOR_ELT(edges, static_cast<R_xlen_t>(kind), edge_matrix(g.edges[kind]));
    }
  }
  cpp11::sexp marks = named_list({"exposure", "outcome", "latent", "adjusted", "selected"});
  for (size_t mark = 0; mark < kDagittyMarks; ++mark) {
    SET_VECTOR_ELT(marks, static_cast<R_xlen_t>(mark), numbers(g.marks[mark]));
  }
  cpp11::sexp out = named_list({"nodes", "edges", "type", "marks", "positions", "loop", "index"});
  SET_VECTOR_ELT(out, 0, nodes);
  SET_VECTOR_ELT(out, 1, edges);
  if (!g.type.empty()) SET_VECTOR_ELT(out, 2, utf8_string(g.type));
  SET_VECTOR_ELT(out, 3, marks);
  SET_VECTOR_ELT(out, 4, positions(g.positions));
  // NA_INTEGER is the smallest int, so without its own test `n >= index_from` would hold for NA
  // and an index would be made where none is wanted.
  if (loop) {
    SET_VECTOR_ELT(out, 5, numbers({*loop}));
  } else if (index_from != NA_INTEGER && n >= index_from) {
    SET_VECTOR_ELT(out, 6, adopt_name_index(nodes, std::move(g.name_hashes)));
  }
  return out;
}

}  // namespace

BodyResult read_dagitty_body(SEXP text, SEXP whole, SEXP index_from) {
  if (TYPEOF(text) != STRSXP || XLENGTH(text) != 1 || STRING_ELT(text, 0) == NA_STRING) {
    return Failure{"read_dagitty: expected one string as the text"};
  }
  if (TYPEOF(whole) != LGLSXP || XLENGTH(whole) != 1) {
    return Failure{"read_dagitty: expected TRUE or NA as 'whole'"};
  }
  if (TYPEOF(index_from) != INTSXP || XLENGTH(index_from) != 1) {
    return Failure{"read_dagitty: expected one integer as 'index_from'"};
  }
  const SEXP chars = string_element(text, 0);
  const std::string_view bytes(CHAR(chars), static_cast<size_t>(LENGTH(chars)));
  // FALSE counts the same as NA here: both accept a text with or without the wrapping.
  const DagittyForm form = LOGICAL(whole)[0] == TRUE ? DagittyForm::Wrapped : DagittyForm::Any;
  auto read = read_dagitty(bytes, form);
  // A text that cannot be read is an ordinary result for R to inspect; Failure is kept for
  // arguments of the wrong type or length.
  if (const auto* error = std::get_if<DagittyError>(&read)) {
    cpp11::sexp out = named_list({"error", "notUtf8"});
    SET_VECTOR_ELT(out, 0, utf8_string(error->message));
    SET_VECTOR_ELT(out, 1, cpp11::safe[Rf_ScalarLogical](error->not_utf8));
    return out;
  }
  DagittyGraph& graph = std::get<DagittyGraph>(read);
  // Must come before graph_value(), which copies the edges out and makes a name index only when
  // there is no loop.
  const std::optional<uint32_t> loop = tidy_edges(graph);
  return graph_value(graph, loop, INTEGER(index_from)[0]);
}
