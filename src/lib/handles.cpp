// Handles own their object through a HandleBox; the variant's active member is
// the kind the box records, so a box cannot claim one kind and hold another.
// A box is owned by its external pointer as lib/owned_pointer.h says: only
// live boxes are ever read as boxes.
#include "lib/handles.h"

#include <cpp11/protect.hpp>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "lib/frame.h"
#include "lib/owned_pointer.h"

namespace {

struct HandleBox {
  std::variant<Graph, Ruletable, Sets> object;
  HandleDeclarations declarations;
};

struct KindNames {
  const char* tag;
  const char* class_name;
};

template <typename T>
constexpr KindNames kind_names();
template <>
constexpr KindNames kind_names<Graph>() {
  return {"plenkor::Graph", "Graph"};
}
template <>
constexpr KindNames kind_names<Ruletable>() {
  return {"plenkor::Ruletable", "Ruletable"};
}
template <>
constexpr KindNames kind_names<Sets>() {
  return {"plenkor::Sets", "Sets"};
}

template <typename T>
cpp11::sexp make_handle_of(T&& object, HandleDeclarations&& declarations) {
  constexpr KindNames names = kind_names<T>();
  auto box = std::make_unique<HandleBox>(HandleBox{std::move(object), std::move(declarations)});
  // Every R call that can fail runs here, while the box still belongs to this
  // frame: an R error becomes a C++ exception and the unique_ptr frees the
  // box. The pointer is made without an address; a pointer left behind by a
  // failure is finalized with nothing to delete. Nothing in the lambda owns a
  // resource, since an R error jumps over its destructors; `handle` is engaged
  // only once its hold on the pointer is complete.
  std::optional<cpp11::sexp> handle;
  cpp11::unwind_protect([&] {
    SEXP pointer = PROTECT(new_owner_pointer<HandleBox>(names.tag, R_NilValue));
    SEXP class_name = PROTECT(Rf_mkString(names.class_name));
    Rf_setAttrib(pointer, R_ClassSymbol, class_name);
    handle.emplace(pointer);
    UNPROTECT(2);
  });
  hand_over(*handle, std::move(box));
  return std::move(*handle);
}

const HandleBox* live_box(SEXP value) { return owned_object<HandleBox>(value); }

template <typename T>
const T* handle_object(SEXP value) {
  const HandleBox* box = live_box(value);
  return box == nullptr ? nullptr : std::get_if<T>(&box->object);
}

}  // namespace

cpp11::sexp make_handle(Ruletable&& ruletable) {
  HandleDeclarations declarations{edge_declaration(ruletable), set_declaration(ruletable)};
  return make_handle_of(std::move(ruletable), std::move(declarations));
}
cpp11::sexp make_handle(Graph&& graph, std::string edge_declaration) {
  return make_handle_of(std::move(graph), HandleDeclarations{std::move(edge_declaration), {}});
}
cpp11::sexp make_handle(Sets&& sets, std::string set_declaration) {
  return make_handle_of(std::move(sets), HandleDeclarations{{}, std::move(set_declaration)});
}

const Ruletable* handle_ruletable(SEXP value) { return handle_object<Ruletable>(value); }
const Graph* handle_graph(SEXP value) { return handle_object<Graph>(value); }
const Sets* handle_sets(SEXP value) { return handle_object<Sets>(value); }
const HandleDeclarations* handle_declarations(SEXP value) {
  const HandleBox* box = live_box(value);
  return box == nullptr ? nullptr : &box->declarations;
}
