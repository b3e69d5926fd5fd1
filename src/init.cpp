// The package's library: the routine table and the six registered routines.
// The R layer's own routines live in a library of their own (door/init.cpp).
//
// Each routine is one frame (lib/frame.h) around its body (lib/routines.h):
// flags are converted in argument order, then the body runs; the four user
// routines' bodies run interruptible (lib/user_interrupt.h). R keeps .Call
// arguments protected for the length of the call, so the frame holds them
// without protecting them again.
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "lib/frame.h"
#include "lib/routines.h"

extern "C" {

SEXP wrap__reach(SEXP graph, SEXP sets, SEXP ruletable, SEXP tableAsString, SEXP verbose) {
  return run_routine("reach", FailureStyle::Panic, {tableAsString, verbose},
                     [&](const Flags& flags) {
                       return interruptible([&](UserInterrupt& interrupt) {
                         return reach_body(graph, sets, ruletable, flags[0], flags[1], interrupt);
                       });
                     });
}

SEXP wrap__parseRuletable(SEXP ruletable, SEXP tableAsString) {
  return run_routine("parseRuletable", FailureStyle::Panic, {tableAsString},
                     [&](const Flags& flags) {
                       return interruptible([&](UserInterrupt& interrupt) {
                         return parse_ruletable_body(ruletable, flags[0], interrupt);
                       });
                     });
}

SEXP wrap__parseGraph(SEXP graph, SEXP ruletable, SEXP tableAsString) {
  return run_routine("parseGraph", FailureStyle::Panic, {tableAsString}, [&](const Flags& flags) {
    return interruptible([&](UserInterrupt& interrupt) {
      return parse_graph_body(graph, ruletable, flags[0], interrupt);
    });
  });
}

SEXP wrap__parseSets(SEXP sets, SEXP ruletable, SEXP tableAsString) {
  return run_routine("parseSets", FailureStyle::Panic, {tableAsString}, [&](const Flags& flags) {
    return interruptible([&](UserInterrupt& interrupt) {
      return parse_sets_body(sets, ruletable, flags[0], interrupt);
    });
  });
}

SEXP wrap__get_plenkor_metadata() {
  return run_routine("get_plenkor_metadata", FailureStyle::Plain, {},
                     [&](const Flags&) { return metadata_body(); });
}

SEXP wrap__make_plenkor_wrappers(SEXP use_symbols, SEXP package_name) {
  return run_routine(
      "make_plenkor_wrappers", FailureStyle::Plain, {use_symbols},
      [&](const Flags& flags) { return make_wrappers_body(flags[0], package_name); });
}

// clang-format off
static const R_CallMethodDef call_routines[] = {
    {"wrap__reach",                 (DL_FUNC)&wrap__reach,                 5},
    {"wrap__parseRuletable",        (DL_FUNC)&wrap__parseRuletable,        2},
    {"wrap__parseGraph",            (DL_FUNC)&wrap__parseGraph,            3},
    {"wrap__parseSets",             (DL_FUNC)&wrap__parseSets,             3},
    {"wrap__get_plenkor_metadata",  (DL_FUNC)&wrap__get_plenkor_metadata,  0},
    {"wrap__make_plenkor_wrappers", (DL_FUNC)&wrap__make_plenkor_wrappers, 2},
    {nullptr, nullptr, 0}};
// clang-format on

void attribute_visible R_init_plenkor(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, call_routines, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, FALSE);
}

}  // extern "C"
