// The door: the R layer's own library, beside the package's library (../init.cpp).
//
// The R layer asks the core through these routines instead of copying it. They
// are called only by the package's R code, as .Call(door_<name>, ...), and
// report a failure as a value or as a plain R error carrying its message
// (FailureStyle::Plain): none writes to standard error or raises the user
// routines' "User function panicked: {name}".
//
// This library has its own copy of the handle registry (lib/handles.h), so the
// handles it makes are its own: the R layer's cache holds handles made by
// door_parse_ruletable and door_parse_graph, and door_search takes only those.
// Handles a user made with parseRuletable() or parseGraph() belong to the
// package's library and go to its routines.
//
// To add a routine: its body in door/<module>_routine.cpp, its frame below,
// and one row in the table.
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "door/dagitty_routine.h"
#include "door/equivalence_routine.h"
#include "door/front_door_routine.h"
#include "door/listing_routine.h"
#include "door/name_index.h"
#include "door/pdag_routine.h"
#include "door/query_routines.h"
#include "door/table_routines.h"
#include "lib/frame.h"
#include "lib/routines.h"

extern "C" {

// A ruletable and a graph parsed as parseRuletable() and parseGraph() parse
// them, into handles of this library (R/cache.R, R/library.R).
SEXP door_parse_ruletable(SEXP ruletable, SEXP tableAsString) {
  return run_routine("door_parse_ruletable", FailureStyle::Plain, {tableAsString},
                     [&](const Flags& flags) {
                       return interruptible([&](UserInterrupt& interrupt) {
                         return parse_ruletable_body(ruletable, flags[0], interrupt);
                       });
                     });
}

SEXP door_parse_graph(SEXP graph, SEXP ruletable, SEXP tableAsString) {
  return run_routine("door_parse_graph", FailureStyle::Plain, {tableAsString},
                     [&](const Flags& flags) {
                       return interruptible([&](UserInterrupt& interrupt) {
                         return parse_graph_body(graph, ruletable, flags[0], interrupt);
                       });
                     });
}

// A user's ruletable in reachNodes() (R/reach-nodes.R): its declarations, and
// reach() with its failure's reason as a value.
SEXP door_declarations(SEXP ruletable, SEXP tableAsString) {
  return run_routine("door_declarations", FailureStyle::Plain, {tableAsString},
                     [&](const Flags& flags) {
                       return interruptible([&](UserInterrupt& interrupt) {
                         return declarations_body(ruletable, flags[0], interrupt);
                       });
                     });
}

SEXP door_reach(SEXP graph, SEXP sets, SEXP ruletable, SEXP tableAsString) {
  return run_routine("door_reach", FailureStyle::Plain, {tableAsString}, [&](const Flags& flags) {
    return interruptible([&](UserInterrupt& interrupt) {
      return value_or_reason(reach_body(graph, sets, ruletable, flags[0], false, interrupt));
    });
  });
}

// The name index of converted graphs (R/cache.R).
SEXP door_name_index(SEXP x, SEXP y, SEXP index) {
  return run_routine("name_index", FailureStyle::Plain, {}, [&](const Flags&) {
    return interruptible(
        [&](UserInterrupt& interrupt) { return name_index_body(x, y, index, interrupt); });
  });
}

// The query functions' node numbers and searches (R/arguments.R, R/door.R).
SEXP door_node_ids(SEXP nodes, SEXP args, SEXP empty) {
  return run_routine("node_ids", FailureStyle::Plain, {},
                     [&](const Flags&) { return node_ids_body(nodes, args, empty); });
}

SEXP door_search(SEXP graph, SEXP ruletables, SEXP sets, SEXP only) {
  return run_routine("search", FailureStyle::Plain, {}, [&](const Flags&) {
    return interruptible([&](UserInterrupt& interrupt) {
      return search_body(graph, ruletables, sets, only, interrupt);
    });
  });
}

// dagitty text, read by the core's reader (R/graph-dagitty.R).
SEXP door_read_dagitty(SEXP text, SEXP whole, SEXP index_from) {
  return run_routine("read_dagitty", FailureStyle::Plain, {},
                     [&](const Flags&) { return read_dagitty_body(text, whole, index_from); });
}

// Orientations of graphs of directed and undirected edges (R/pdag.R).
SEXP door_pdag_orient(SEXP what, SEXP n, SEXP directed, SEXP undirected) {
  return run_routine("pdag_orient", FailureStyle::Plain, {},
                     [&](const Flags&) { return pdag_orient_body(what, n, directed, undirected); });
}

// Equivalence classes of DAGs: CPDAGs, counting, listing, sampling
// (R/equivalence.R).
SEXP door_equivalence(SEXP what, SEXP n, SEXP directed, SEXP undirected, SEXP extra) {
  return run_routine("equivalence", FailureStyle::Plain, {}, [&](const Flags&) {
    return interruptible([&](UserInterrupt& interrupt) {
      return equivalence_body(what, n, directed, undirected, extra, interrupt);
    });
  });
}

// The largest front-door set, one search with parked states (R/front-door.R).
SEXP door_front_door(SEXP n, SEXP directed, SEXP bidirected, SEXP x, SEXP y, SEXP keep) {
  return run_routine("front_door", FailureStyle::Plain, {}, [&](const Flags&) {
    return front_door_body(n, directed, bidirected, x, y, keep);
  });
}

// The listings of separators, adjustment sets, implied independencies and
// instruments (R/find-*.R).
SEXP door_separator_listing(SEXP graph, SEXP tables, SEXP kind, SEXP x, SEXP y, SEXP include,
                            SEXP allowed, SEXP bx, SEXP bc) {
  return run_routine("separator_listing", FailureStyle::Plain, {}, [&](const Flags&) {
    return separator_listing_body(graph, tables, kind, x, y, include, allowed, bx, bc);
  });
}

SEXP door_pair_listing(SEXP graph, SEXP tables, SEXP kind, SEXP observed, SEXP from, SEXP to,
                       SEXP max, SEXP nodes, SEXP share) {
  return run_routine("pair_listing", FailureStyle::Plain, {}, [&](const Flags&) {
    return pair_listing_body(graph, tables, kind, observed, from, to, max, nodes, share);
  });
}

SEXP door_listing_next(SEXP listing, SEXP count) {
  return run_routine("listing_next", FailureStyle::Plain, {}, [&](const Flags&) {
    return interruptible(
        [&](UserInterrupt& interrupt) { return listing_next_body(listing, count, interrupt); });
  });
}

SEXP door_instruments(SEXP graph, SEXP tables, SEXP x, SEXP y, SEXP candidates, SEXP to_outcome,
                      SEXP allowed, SEXP nodes) {
  return run_routine("instruments", FailureStyle::Plain, {}, [&](const Flags&) {
    return interruptible([&](UserInterrupt& interrupt) {
      return instruments_body(graph, tables, x, y, candidates, to_outcome, allowed, nodes,
                              interrupt);
    });
  });
}

SEXP door_statements(SEXP parts, SEXP part_of, SEXP run_of, SEXP nodes) {
  return run_routine("statements", FailureStyle::Plain, {},
                     [&](const Flags&) { return statements_body(parts, part_of, run_of, nodes); });
}

// clang-format off
static const R_CallMethodDef call_routines[] = {
    {"door_parse_ruletable",        (DL_FUNC)&door_parse_ruletable,        2},
    {"door_parse_graph",            (DL_FUNC)&door_parse_graph,            3},
    {"door_declarations",           (DL_FUNC)&door_declarations,           2},
    {"door_reach",                  (DL_FUNC)&door_reach,                  4},
    {"door_name_index",             (DL_FUNC)&door_name_index,             3},
    {"door_node_ids",               (DL_FUNC)&door_node_ids,               3},
    {"door_search",                 (DL_FUNC)&door_search,                 4},
    {"door_read_dagitty",           (DL_FUNC)&door_read_dagitty,           3},
    {"door_pdag_orient",            (DL_FUNC)&door_pdag_orient,            4},
    {"door_equivalence",            (DL_FUNC)&door_equivalence,            5},
    {"door_front_door",             (DL_FUNC)&door_front_door,             6},
    {"door_separator_listing",      (DL_FUNC)&door_separator_listing,      9},
    {"door_pair_listing",           (DL_FUNC)&door_pair_listing,           9},
    {"door_listing_next",           (DL_FUNC)&door_listing_next,           2},
    {"door_instruments",            (DL_FUNC)&door_instruments,            8},
    {"door_statements",             (DL_FUNC)&door_statements,             4},
    {nullptr, nullptr, 0}};
// clang-format on

void attribute_visible R_init_plenkor_door(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, call_routines, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, FALSE);
}

}  // extern "C"
