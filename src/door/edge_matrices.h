// Edge matrices between R and the core: R gives and takes edges as integer
// matrices of two columns holding one-based node numbers (from, to); the
// core's graph algorithms (pdag.h, equivalence.h, front_door.h) read and
// write them as zero-based PdagEdge lists.
#pragma once

#include <cpp11/R.hpp>
#include <cpp11/sexp.hpp>
#include <optional>
#include <string>
#include <vector>

#include "pdag.h"

// Whether an edge may join a node to itself.
enum class SelfLoops { Refused, Allowed };

// Appends the rows of `m` (R's NULL: no rows) to `out` as zero-based edges
// between nodes 1 .. n; the reason when `m` is not such a matrix, worded
// with `label` ("directed edges must ...").
std::optional<std::string> read_edges(SEXP m, int n, const char* label, std::vector<PdagEdge>& out,
                                      SelfLoops loops = SelfLoops::Refused);

// The edges as an R integer matrix of two columns, one-based.
cpp11::sexp edge_matrix(const std::vector<PdagEdge>& edges);
