// The listings of core/src/listing.h for the R layer (R/find-separators.R,
// R/find-adjustment.R, R/find-implied.R, R/find-instruments.R).
//
// A listing is an external pointer of class "plenkor_listing" that owns its
// core listing and keeps the graph and table handles it borrows (and the node
// names it answers in) alive in its protected field. R asks it for blocks of
// answers until it says it is done, so R holds only the answers it asked for.
// Node arguments are one-based node numbers (integer or double) the R layer
// has checked; tables are a list of Ruletable handles of this library:
// "backdoor-ancestors", "moral-connected" and, for instruments, "dconnected".
#pragma once

#include "lib/frame.h"
#include "lib/user_interrupt.h"

// separator_listing(graph, tables, kind, x, y, include, allowed, bx, bc):
// `kind` "all" or "minimal", `allowed` a logical vector over the nodes.
BodyResult separator_listing_body(SEXP graph, SEXP tables, SEXP kind, SEXP x, SEXP y, SEXP include,
                                  SEXP allowed, SEXP bx, SEXP bc);

// pair_listing(graph, tables, kind, observed, from, to, max, nodes, share):
// the statements of pairs whose first node lies in from .. to (one-based,
// both included), at most `max` (a number, Inf for no limit), answered with
// the elements of `nodes` (the graph's node names); with `nodes` FALSE, each
// block is list(x, y, count, data): x, y and count of each run of statements
// of one pair, data their sets as varints (what a worker sends back). `share`
// NULL, or a logical vector of places: only the pairs whose zero-based number
// in that order, modulo its length, is a place where it is TRUE.
BodyResult pair_listing_body(SEXP graph, SEXP tables, SEXP kind, SEXP observed, SEXP from, SEXP to,
                             SEXP max, SEXP nodes, SEXP share);

// listing_next(listing, count): list(answers, done). Answers of a separator
// listing are integer vectors of sorted one-based nodes, in the listing's own
// order; those of a pair listing are statements list(X, Y, Z) of node names
// of class c("plenkor_ci", "dagitty.ci"), as R/find-implied.R's statement()
// makes them, in the order of the pairs and, within a pair, by size and
// nodes.
BodyResult listing_next_body(SEXP listing, SEXP count, UserInterrupt& interrupt);

// instruments(graph, tables, x, y, candidates, to_outcome, allowed, nodes): the
// instruments as a list of list(I, Z) of node names.
BodyResult instruments_body(SEXP graph, SEXP tables, SEXP x, SEXP y, SEXP candidates,
                            SEXP to_outcome, SEXP allowed, SEXP nodes, UserInterrupt& interrupt);

// statements(parts, part_of, run_of, nodes): the statements list(X, Y, Z) of
// node names (`nodes`, the graph's) of the compact blocks pair_listing gives
// with nodes FALSE: run run_of[i] of part part_of[i] (one-based), in turn.
BodyResult statements_body(SEXP parts, SEXP part_of, SEXP run_of, SEXP nodes);
