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
#include <string>

#include "instance.h"
#include "ruletable.h"

// The declarations a handle's object has (a Ruletable) or was built for (a
// Graph its EDGES, Sets their SETS), as edge_declaration and set_declaration
// write them; the other one is empty. A graph or sets handle is used only with
// a ruletable of the same declaration.
struct HandleDeclarations {
  std::string edges;
  std::string sets;
};

// Moves the object into a new handle.
cpp11::sexp make_handle(Ruletable&& ruletable);
cpp11::sexp make_handle(Graph&& graph, std::string edge_declaration);
cpp11::sexp make_handle(Sets&& sets, std::string set_declaration);

// The object of that kind held by `value` (borrowed from the handle), or
// nullptr when `value` is not a live handle of that kind.
const Ruletable* handle_ruletable(SEXP value);
const Graph* handle_graph(SEXP value);
const Sets* handle_sets(SEXP value);
// The declarations of a live handle of any kind, or nullptr.
const HandleDeclarations* handle_declarations(SEXP value);
