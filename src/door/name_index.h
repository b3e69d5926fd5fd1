// The name index of a converted graph: node names numbered in order of first
// appearance, and a hash table from a name to its number that later queries
// look names up in without hashing every node name again.
//
// An index is an external pointer (tag "plenkor::NameIndex") that owns the
// table and keeps the character vector of the node names alive in its
// protected field; the table holds only numbers and compares names through
// that vector. Names are compared by their bytes, so the R side hands in
// names in UTF-8 (or ASCII, or native in a UTF-8 locale). A restored or
// finalized index has no address and is built again by the R side.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/frame.h"
#include "lib/user_interrupt.h"

// name_index(x, y, index):
// - `index` NULL: numbers the names of the character vectors `x` and `y` in
//   the order x[1], y[1], x[2], y[2], ... (y may be shorter, or empty), and
//   returns list(nodes = the distinct names, x = numbers of x, y = numbers of
//   y, index = a new index over nodes). Returns NULL when a name is marked
//   Latin-1: the caller converts to UTF-8 and asks again.
// - `index` a live index: returns the numbers of the names in `x`, NA for
//   names that are not nodes; NULL when `index` is not a live index.
BodyResult name_index_body(SEXP x, SEXP y, SEXP index, UserInterrupt& interrupt);

// A new index over `nodes`, a character vector of distinct names in UTF-8 (or
// ASCII) that the caller protects, `hashes[i]` being name_hash() (name_hash.h)
// of the bytes of nodes[i]: a reader that numbered the names with that hash
// hands them over, and no name is hashed or compared again.
cpp11::sexp adopt_name_index(SEXP nodes, std::vector<uint32_t> hashes);
