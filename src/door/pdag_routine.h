// The operations of core/src/pdag.h on the edge matrices of a converted graph,
// for the R layer only (R/pdag.R).
#pragma once

#include "lib/frame.h"

// pdag_orient(what, n, directed, undirected): `n` the number of nodes,
// `directed` and `undirected` integer matrices of two columns holding node
// numbers 1 .. n (NULL for none). `what` names the operation:
// - "extension": the edges (from, to) of a consistent extension, NULL when
//   there is none;
// - "closure": the directed edges after Meek's rules;
// - "colliders": the directed edges of unshielded colliders.
BodyResult pdag_orient_body(SEXP what, SEXP n, SEXP directed, SEXP undirected);
