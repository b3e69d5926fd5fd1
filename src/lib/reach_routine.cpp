#include "lib/routines.h"

BodyResult reach_body(SEXP, SEXP, SEXP, bool, bool) { return Failure{"reach is not built yet"}; }
