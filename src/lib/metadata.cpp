#include "lib/routines.h"

BodyResult metadata_body() { return Failure{"get_plenkor_metadata is not built yet"}; }
BodyResult make_wrappers_body(bool, SEXP) { return Failure{"make_plenkor_wrappers is not built yet"}; }
