// dagitty text read by the core's reader (core/src/dagitty.h), for edgeList()
// of a dagitty object or of text (R/graph-dagitty.R).
#pragma once

#include <cpp11/R.hpp>

#include "lib/frame.h"

// read_dagitty(text, whole, index_from): `text` one string in UTF-8, `whole`
// TRUE when the text must be wrapped as `type { ... }` (a dagitty object's
// text), `index_from` the number of nodes from which a name index is made
// (NA: never).
//
// Returns list(nodes, edges, type, marks, positions, loop, index): the node
// names in the order first named; the edges as a list named "-->", "<->",
// "---", "o->", "o-o" of two-column integer matrices of one-based node
// numbers, as tidy_edges() leaves them (dagitty.h): symmetric edges from the
// lower number, each edge once, in the order written; the declared type in
// lower case, or NULL for a text that is not wrapped; the marks as a list named
// "exposure", "outcome", "latent", "adjusted", "selected" of node numbers; the
// positions as list(node, x, y); NULL, or the node of a self-loop (the edges
// then left as written); NULL, or a name index over the nodes (name_index.h),
// handed over by the reader without hashing a name again. A text that is no
// dagitty graph gives list(error = its message, notUtf8 = whether it is not
// UTF-8 at all).
BodyResult read_dagitty_body(SEXP text, SEXP whole, SEXP index_from);
