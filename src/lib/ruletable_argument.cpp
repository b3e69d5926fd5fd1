#include "lib/routines.h"

BodyResult parse_ruletable_body(SEXP, bool) { return Failure{"parseRuletable is not built yet"}; }
