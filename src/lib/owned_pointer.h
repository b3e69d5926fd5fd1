// C++ objects owned by R external pointers: the handles (lib/handles.h) and
// the name index (door/name_index.h).
//
// Any external pointer can reach a routine (other packages make them too), and
// its address may point at anything. Only addresses of objects that are alive
// are ever read as objects: every object is entered in the registry of its
// type when its pointer takes it, and leaves it when the finalizer deletes it.
// The finalizer, registered to run at exit too, clears the address before
// deleting the object, so a pointer restored from a save, or finalized, reads
// as holding nothing. Each shared library has its own registries.
#pragma once

#include <Rinternals.h>

#include <memory>
#include <unordered_set>

#include "lib/frame.h"

namespace owned_detail {

// Never destroyed: finalizers of live pointers run at R's exit, and they must
// find the registry intact whatever the order of static destruction.
template <typename T>
std::unordered_set<const T*>& live() {
  static auto* objects = new std::unordered_set<const T*>();
  return *objects;
}

template <typename T>
void finalize(SEXP pointer) {
  RLock lock;
  auto* object = static_cast<T*>(R_ExternalPtrAddr(pointer));
  R_SetExternalPtrTag(pointer, R_NilValue);
  // Cleared before the object goes, so the pointer never holds a dangling
  // address.
  R_ClearExternalPtr(pointer);
  if (object == nullptr) return;  // the call that made it failed before handing it over
  live<T>().erase(object);
  delete object;
}

}  // namespace owned_detail

// A new external pointer without an address, tagged `tag`, keeping `kept`
// alive, whose finalizer deletes the T it will own. Makes R calls that can
// fail: call it under unwind protection. The caller protects the result.
template <typename T>
SEXP new_owner_pointer(const char* tag, SEXP kept) {
  SEXP tag_value = PROTECT(Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(tag_value, 0, Rf_mkCharCE(tag, CE_UTF8));
  SEXP pointer = PROTECT(R_MakeExternalPtr(nullptr, tag_value, kept));
  R_RegisterCFinalizerEx(pointer, owned_detail::finalize<T>, TRUE);
  UNPROTECT(2);
  return pointer;
}

// Hands `object` to `pointer` (made by new_owner_pointer<T>). Nothing here can
// fail: from here on the finalizer owns the object.
template <typename T>
void hand_over(SEXP pointer, std::unique_ptr<T> object) {
  owned_detail::live<T>().insert(object.get());
  R_SetExternalPtrAddr(pointer, object.release());
}

// The live T that `value` owns, or nullptr when `value` is not an external
// pointer holding one.
template <typename T>
const T* owned_object(SEXP value) {
  if (TYPEOF(value) != EXTPTRSXP) return nullptr;
  const auto* object = static_cast<const T*>(R_ExternalPtrAddr(value));
  if (object == nullptr || owned_detail::live<T>().count(object) == 0) return nullptr;
  return object;
}
