// Short dagitty texts of plain statements, read in one call, for the R layer
// only (R/graph-dagitty.R).
//
// The R reader tokenizes with one regular expression and reads the common
// text of plain statements, `dag { a -> b -> c ; d }`, in one vectorised pass
// (plainStatements()); on a graph of ten nodes the calls around that cost far
// more than the reading. This reads the same texts to the same result in C:
// an ASCII text of at most kPlainDagittyBytes bytes, optionally wrapped as
// `type {` or `type name {` ... `}` with a known graph type, whose statements
// (separated by ';' or ',') alternate node names and edges and end with a name.
// Anything else, every text the R reader would refuse among them, gives NULL,
// and the R reader reads the text with its own messages.
//
// Tokens are those of the R reader's pattern for ASCII text: quoted names
// ("..." where \" escapes a quote), circle-mark edges (@ followed by any of
// -<>@, or a run of -<> followed by @), the edges <-> <-- --> --- -> <- --
// (the first that fits), the punctuation {}[];,= and names of letters,
// digits, '_' and '.'. Space, tab, line feed, form feed and carriage return
// separate them; any other character ends the shortcut, as does a quoted
// name holding '@' (the R reader takes any token with '@' for an edge).
#pragma once

#include <cpp11/R.hpp>

#include "lib/frame.h"

inline constexpr R_xlen_t kPlainDagittyBytes = 65536;

// plain_dagitty(text, whole): `text` one string, `whole` TRUE when the text
// must be wrapped (a dagitty object) and NA when either form is accepted.
// Returns list(declared, from, to, kind, type) as plainStatements() gives the
// first four (declared nodes in order of first appearance; the endpoints and
// kind of each edge, "<-o" edges turned around), `type` the graph type in
// lower case or NA for a text that is not wrapped; or NULL.
BodyResult plain_dagitty_body(SEXP text, SEXP whole);
