// The largest front-door set of core/src/front_door.h on the edge matrices of
// a converted graph, for the R layer only (R/front-door.R).
#pragma once

#include "lib/frame.h"

// front_door(n, directed, bidirected, x, y, keep): `n` the number of nodes,
// `directed` and `bidirected` integer matrices of two columns holding node
// numbers 1 .. n (NULL for none), `x` and `y` one node number each, `keep` a
// logical vector of n flags, the candidates. The candidates kept, as a logical
// vector.
BodyResult front_door_body(SEXP n, SEXP directed, SEXP bidirected, SEXP x, SEXP y, SEXP keep);
