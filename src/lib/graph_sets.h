// Graphs and sets from R values: the graph list (edge strings to x-by-2
// matrices) and the sets list (set names to vectors of node numbers).
//
// Both lists are read the same way: elements are keyed by name, the last
// element of a name wins and earlier ones are never looked at, an unnamed
// element is named "NA". The kept elements are walked in R list order, each name
// at the position of its last element, so which of several faults is reported
// is fixed. Node numbers arrive one-based and leave zero-based; numbers above
// kMaxNodeNumber are refused while reading, before the core allocates anything
// that grows with the largest node.
#pragma once

#include <cpp11/R.hpp>
#include <variant>

#include "instance.h"
#include "interrupt.h"
#include "lib/frame.h"
#include "ruletable.h"

// Reads `graph` (NULL or a list) and builds the Graph against the ruletable's
// EDGES declaration. A ParseGraphError fails with its debug form. Reading and
// building ask `interrupt` as rows are done.
std::variant<Graph, Failure> build_graph(SEXP graph, const Ruletable& ruletable,
                                         const Interrupt& interrupt);
// The same, the graph's vectors reusing the memory of `storage` (see the
// core's build_graph).
std::variant<Graph, Failure> build_graph(SEXP graph, const Ruletable& ruletable,
                                         const Interrupt& interrupt, Graph storage);

// Reads `sets` (NULL or a list) and builds the Sets against the ruletable's SETS
// declaration. A ParseSetsError fails with "Error: could not read sets: " and
// its display form. Asks `interrupt` like build_graph.
std::variant<Sets, Failure> build_sets(SEXP sets, const Ruletable& ruletable,
                                       const Interrupt& interrupt);
