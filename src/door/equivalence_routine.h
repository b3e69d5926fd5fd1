// The operations of core/src/equivalence.h on the edge matrices of a
// converted graph, for the R layer only (R/equivalence.R).
#pragma once

#include "lib/frame.h"
#include "lib/user_interrupt.h"

// equivalence(what, n, directed, undirected, extra): `n` the number of nodes,
// `directed` and `undirected` integer matrices of two columns holding node
// numbers 1 .. n (NULL for none). `what` names the operation:
// - "cpdag": the CPDAG of the DAG of `directed`, list(directed, undirected);
//   NULL when the edges have a directed cycle;
// - "count": the number of DAGs of the CPDAG, list(exact = decimal string,
//   approx = double); NULL when a chain component is not chordal; a user's
//   Ctrl-C stops it, as it stops "list" and "sample";
// - "list": at most `extra[1]` DAGs of the graph, closed under Meek's rules,
//   as a list of edge matrices;
// - "sample": `extra[1]` DAGs of the CPDAG drawn uniformly, with the seed
//   made of the two counts extra[2], extra[3] below 2^31; NULL as for "count".
BodyResult equivalence_body(SEXP what, SEXP n, SEXP directed, SEXP undirected, SEXP extra,
                            UserInterrupt& interrupt);
