// The bodies of the registered routines. Each runs inside the frame of
// run_routine and gives its R result or a Failure; none calls into R's error
// machinery itself.
#pragma once

#include "lib/frame.h"
#include "lib/user_interrupt.h"

// The four user routines' bodies stop when `interrupt` has seen a Ctrl-C.
// parseRuletable(ruletable, tableAsString)
BodyResult parse_ruletable_body(SEXP ruletable, bool table_as_string, UserInterrupt& interrupt);
// parseGraph(graph, ruletable, tableAsString)
BodyResult parse_graph_body(SEXP graph, SEXP ruletable, bool table_as_string,
                            UserInterrupt& interrupt);
// parseSets(sets, ruletable, tableAsString)
BodyResult parse_sets_body(SEXP sets, SEXP ruletable, bool table_as_string,
                           UserInterrupt& interrupt);
// reach(graph, sets, ruletable, tableAsString, verbose)
BodyResult reach_body(SEXP graph, SEXP sets, SEXP ruletable, bool table_as_string, bool verbose,
                      UserInterrupt& interrupt);
// get_plenkor_metadata()
BodyResult metadata_body();
// make_plenkor_wrappers(use_symbols, package_name)
BodyResult make_wrappers_body(bool use_symbols, SEXP package_name);
