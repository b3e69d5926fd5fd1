// The door's routines of the query functions (R/arguments.R, R/door.R), for the
// package's own R code only: node names to node numbers for a small graph, and
// searches on a parsed graph with parsed library tables and sets of node numbers.
//
// They do what the R layer and reach() would do for a query whose arguments
// are already known to be well formed, without reach()'s argument forms
// (files, texts, raw lists, flags): on a graph of ten nodes those cost more
// than the search. Whenever the shortcut does not apply, node_ids answers NULL
// and the R layer takes its general path, which raises the user's errors.
#pragma once

#include <cpp11/R.hpp>

#include "lib/frame.h"
#include "lib/user_interrupt.h"

// node_ids(nodes, args, empty): `nodes` the node names of a graph (a
// character vector), `args` a named list of query arguments, `empty` the
// names of those that may be empty (NULL or a character vector). When every
// argument is a character vector of names, or NULL or empty and allowed to be,
// each name ASCII, a node, and no node named twice over all arguments,
// returns the list of their node numbers (integer vectors, one-based, named
// as `args`); otherwise NULL. Names are
// compared as CHARSXPs: R keeps one CHARSXP per ASCII text, so for an ASCII
// name that is the comparison match() makes. Nodes are scanned in order, as
// match() takes the first.
BodyResult node_ids_body(SEXP nodes, SEXP args, SEXP empty);

// search(graph, ruletables, sets, only): `graph` a Graph handle; `ruletables`
// a Ruletable handle or a list of them, one per step; `sets` a named list of
// node-number vectors (one-based) for one table, or a list of such lists, one
// per step. An element of a step's sets that is a list of one whole number k
// stands for the nodes step k reached (k before the step). A set may repeat a
// node. Returns the reached nodes (one-based integers, in order of discovery)
// for one table, or a list of them, one per step. `only` NULL, or node
// numbers for one table or a list of NULL or node numbers per step: a step
// given numbers returns just those of them it reached, in their order (a
// query that asks whether y is reached then allocates nothing the size of the
// graph). Every handle must be live and the graph built for each table's EDGES
// declaration; each set name must be declared by its table.
BodyResult search_body(SEXP graph, SEXP ruletables, SEXP sets, SEXP only, UserInterrupt& interrupt);
