// dagitty text read by the core's reader (core/src/dagitty.h), for edgeList()
// of a dagitty object or of text (R/graph-dagitty.R).
#pragma once

#include <cpp11/R.hpp>

#include "lib/frame.h"

// read_dagitty(text, whole): `text` one string in UTF-8, `whole` TRUE when the
// text must be wrapped as `type { ... }` (a dagitty object's text).
//
// Returns list(nodes, edges, type, marks, positions): the node names in the
// order first named; the edges as a list named "-->", "<->", "---", "o->",
// "o-o" of two-column integer matrices of one-based node numbers, in the
// order written; the declared type in lower case, or NULL for a text that is
// not wrapped; the marks as a list named "exposure", "outcome", "latent",
// "adjusted", "selected" of node numbers; the positions as list(node, x, y).
// A text that is no dagitty graph gives list(error = its message).
BodyResult read_dagitty_body(SEXP text, SEXP whole);
