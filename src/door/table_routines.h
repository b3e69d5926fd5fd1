// The door's questions about a user's ruletable: the declarations the parser
// reads in it, and the reason a call of reach() fails, each as a value, so that
// the R layer raises its error with the reason in it (R/reach-nodes.R).
#pragma once

#include <cpp11/R.hpp>

#include "lib/frame.h"
#include "lib/user_interrupt.h"

// declarations(ruletable, tableAsString): the table read as parseRuletable()
// reads it (a file path, or the text with tableAsString), then its EDGES,
// COLORS and SETS lines by the parser's own reader (read_declarations in
// core/src/ruletable.h). Returns list(edges = a list of character vectors, one
// or two edge strings each, colors, sets, problem = NULL or list(line,
// message), bom = whether the text begins with a byte-order mark), or
// list(reason = the failure as parseRuletable() writes it) when the table
// cannot be read. Strings are UTF-8; a NUL byte, which R strings cannot hold,
// is given as U+001A.
BodyResult declarations_body(SEXP ruletable, bool table_as_string, UserInterrupt& interrupt);

// The result of a body as a value: list(value = its result), or list(reason =
// its failure's message, as the user routine writes it to standard error). An
// interrupt stays a failure.
BodyResult value_or_reason(BodyResult result);
