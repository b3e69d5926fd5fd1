// Handles: R external pointers that own a parsed Ruletable, Graph or Sets, so
// that an input used many times is converted once.
//
// A handle's address is a HandleBox, which records the kind it holds; only that
// recorded kind decides what a handle is (the tag "plenkor::{Kind}" and the
// class attribute "{Kind}" are never read back). The finalizer, registered to
// run at exit too, clears the address before deleting the box, so a handle
// restored from a save, or finalized, reads as holding nothing.
#pragma once

#include <cpp11/R.hpp>
#include <cpp11/sexp.hpp>

#include "instance.h"
#include "ruletable.h"

// Moves the object into a new handle.
cpp11::sexp make_handle(Ruletable&& ruletable);
cpp11::sexp make_handle(Graph&& graph);
cpp11::sexp make_handle(Sets&& sets);

// The object of that kind held by `value` (borrowed from the handle), or
// nullptr when `value` is not a live handle of that kind.
const Ruletable* handle_ruletable(SEXP value);
const Graph* handle_graph(SEXP value);
const Sets* handle_sets(SEXP value);
