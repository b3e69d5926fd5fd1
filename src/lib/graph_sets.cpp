#include "lib/routines.h"

BodyResult parse_graph_body(SEXP, SEXP, bool) { return Failure{"parseGraph is not built yet"}; }
BodyResult parse_sets_body(SEXP, SEXP, bool) { return Failure{"parseSets is not built yet"}; }
