// The table is open addressing with linear probing over node numbers: a slot
// holds 0 when empty, else node + 1. Beside the slots, each node keeps 32 bits
// of its name's hash, which place it in the table (hash & mask) and filter
// comparisons, so the table grows without reading a name again. Names are
// CHARSXPs: equal when they are the same CHARSXP (R keeps one per text and
// encoding) or have the same bytes; NA_STRING equals only itself.
#include "door/name_index.h"

#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cpp11/protect.hpp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lib/owned_pointer.h"
#include "name_hash.h"

namespace {

uint32_t hash_name(SEXP name) {
  if (name == NA_STRING) return 0x5bd1e995u;
  return name_hash(CHAR(name), static_cast<size_t>(LENGTH(name)));
}

bool same_name(SEXP a, SEXP b) {
  if (a == b) return true;
  if (a == NA_STRING || b == NA_STRING) return false;
  const int n = LENGTH(a);
  return n == LENGTH(b) && std::memcmp(CHAR(a), CHAR(b), static_cast<size_t>(n)) == 0;
}

class NameIndex {
 public:
  NameIndex() : slots_(16, 0), mask_(15) {}

  size_t size() const { return hashes_.size(); }

  // Brings the first slot of a name with this hash into the cache.
  void prefetch_slot(uint32_t hash) const { prefetch_line(&slots_[hash & mask_]); }

  // Brings the node in the first slot of this hash, and its name, into the
  // cache (the slot has been read ahead).
  void prefetch_entry(uint32_t hash, const SEXP* names) const {
    const uint32_t slot = slots_[hash & mask_];
    if (slot == 0) return;
    prefetch_line(&hashes_[slot - 1]);
    prefetch_line(&names[slot - 1]);
  }

  // The node named `name`, or -1. `names[i]` is the name of node i.
  int64_t find(SEXP name, uint32_t hash, const SEXP* names) const {
    for (size_t pos = hash & mask_;; pos = (pos + 1) & mask_) {
      const uint32_t slot = slots_[pos];
      if (slot == 0) return -1;
      if (hashes_[slot - 1] == hash && same_name(names[slot - 1], name)) return slot - 1;
    }
  }

  // The node named `name`, added as the next node when new (its name is then
  // appended to `names` by the caller).
  uint32_t find_or_add(SEXP name, const SEXP* names, bool& added) {
    const uint32_t hash = hash_name(name);
    size_t pos = hash & mask_;
    for (;; pos = (pos + 1) & mask_) {
      const uint32_t slot = slots_[pos];
      if (slot == 0) break;
      if (hashes_[slot - 1] == hash && same_name(names[slot - 1], name)) {
        added = false;
        return slot - 1;
      }
    }
    const auto node = static_cast<uint32_t>(hashes_.size());
    hashes_.push_back(hash);
    slots_[pos] = node + 1;
    added = true;
    // At most half full, so that a miss ends after a few probes.
    if (2 * hashes_.size() > slots_.size()) grow();
    return node;
  }

  // An index over nodes 0 .. n - 1 whose names are distinct, node i's hash
  // being hashes[i]: no name is compared.
  explicit NameIndex(std::vector<uint32_t> hashes) : hashes_(std::move(hashes)) {
    size_t size = 16;
    while (size < 2 * hashes_.size()) size *= 2;
    slots_.assign(size, 0);
    mask_ = size - 1;
    place_all();
  }

  // Drops what only the build needed.
  void seal(SEXP nodes) {
    nodes_ = nodes;
    hashes_.shrink_to_fit();
  }
  SEXP nodes() const { return nodes_; }

 private:
  void grow() {
    slots_.assign(slots_.size() * 2, 0);
    mask_ = slots_.size() - 1;
    place_all();
  }

  void place_all() {
    for (uint32_t node = 0; node < hashes_.size(); ++node) {
      size_t pos = hashes_[node] & mask_;
      while (slots_[pos] != 0) pos = (pos + 1) & mask_;
      slots_[pos] = node + 1;
    }
  }

  std::vector<uint32_t> slots_;
  size_t mask_;
  std::vector<uint32_t> hashes_;
  SEXP nodes_ = R_NilValue;  // kept alive by the index's protected field
};

const NameIndex* live_index(SEXP value) { return owned_object<NameIndex>(value); }

// Element i of a character vector; only a vector made by R's ALTREP framework
// can fail to give one, so only such a read goes through the frame's guard.
SEXP element(SEXP vector, bool altrep, R_xlen_t i) {
  return altrep ? string_element(vector, i) : STRING_ELT(vector, i);
}

// Names marked Latin-1 have other bytes than the same names in UTF-8.
bool latin1(SEXP name) { return name != NA_STRING && Rf_getCharCE(name) == CE_LATIN1; }

cpp11::sexp new_integers(R_xlen_t n) { return cpp11::safe[Rf_allocVector](INTSXP, n); }

// Each name costs a few reads at random places (its CHARSXP, its slot, the
// node's hash and name), each waiting on the one before. Names are taken a
// block at a time, one read of each name after the other, so that the reads
// of different names overlap instead of waiting in turn. An ALTREP vector's
// element may be made on reading and is kept by nothing but this frame, so
// those go one at a time: reading the next could collect it.
BodyResult lookup(const NameIndex& index, SEXP x, UserInterrupt& interrupt) {
  constexpr R_xlen_t kBlock = 16;
  const R_xlen_t n = Rf_xlength(x);
  const bool altrep = ALTREP(x);
  cpp11::sexp out = new_integers(n);
  int* ids = INTEGER(out);
  const SEXP* names = STRING_PTR_RO(index.nodes());
  InterruptCounter counter(interrupt.hook());
  SEXP block[kBlock];
  uint32_t hashes[kBlock];
  const R_xlen_t step = altrep ? 1 : kBlock;
  for (R_xlen_t start = 0; start < n; start += step) {
    const R_xlen_t count = std::min(step, n - start);
    for (R_xlen_t k = 0; k < count; ++k) {
      block[k] = element(x, altrep, start + k);
      prefetch_line(block[k]);
    }
    for (R_xlen_t k = 0; k < count; ++k) {
      if (latin1(block[k])) return cpp11::sexp(R_NilValue);
      hashes[k] = hash_name(block[k]);
      index.prefetch_slot(hashes[k]);
    }
    for (R_xlen_t k = 0; k < count; ++k) index.prefetch_entry(hashes[k], names);
    for (R_xlen_t k = 0; k < count; ++k) {
      if (counter.stop()) return Failure{kInterruptedMessage, true};
      const int64_t node = index.find(block[k], hashes[k], names);
      ids[start + k] = node < 0 ? NA_INTEGER : static_cast<int>(node + 1);
    }
  }
  return out;
}

// list(nodes = `names`, x = x_ids, y = y_ids, index = a pointer that owns
// `index`). Every R call that can fail runs under unwind protection while the
// index still belongs to this frame; nothing inside the lambda owns a
// resource.
cpp11::sexp index_result(std::unique_ptr<NameIndex> index, const std::vector<SEXP>& names,
                         SEXP x_ids, SEXP y_ids) {
  std::optional<cpp11::sexp> result;
  cpp11::unwind_protect([&] {
    SEXP nodes = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(names.size())));
    for (size_t i = 0; i < names.size(); ++i)
      SET_STRING_ELT(nodes, static_cast<R_xlen_t>(i), names[i]);
    SEXP pointer = PROTECT(new_owner_pointer<NameIndex>("plenkor::NameIndex", nodes));
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
    SET_VECTOR_ELT(out, 0, nodes);
    SET_VECTOR_ELT(out, 1, x_ids);
    SET_VECTOR_ELT(out, 2, y_ids);
    SET_VECTOR_ELT(out, 3, pointer);
    SEXP labels = PROTECT(Rf_allocVector(STRSXP, 4));
    const char* const label_text[] = {"nodes", "x", "y", "index"};
    for (int i = 0; i < 4; ++i) SET_STRING_ELT(labels, i, Rf_mkChar(label_text[i]));
    Rf_setAttrib(out, R_NamesSymbol, labels);
    result.emplace(out);
    UNPROTECT(4);
  });
  index->seal(VECTOR_ELT(*result, 0));
  hand_over(VECTOR_ELT(*result, 3), std::move(index));
  return std::move(*result);
}

BodyResult build(SEXP x, SEXP y, UserInterrupt& interrupt) {
  const R_xlen_t nx = Rf_xlength(x);
  const R_xlen_t ny = Rf_xlength(y);
  if (nx > INT_MAX || ny > INT_MAX) return Failure{"too many names for one graph"};
  const bool altrep_x = ALTREP(x);
  const bool altrep_y = ALTREP(y);
  cpp11::sexp x_ids = new_integers(nx);
  cpp11::sexp y_ids = new_integers(ny);
  int* xi = INTEGER(x_ids);
  int* yi = INTEGER(y_ids);
  auto index = std::make_unique<NameIndex>();
  // The names of the nodes found so far; x and y keep them alive.
  std::vector<SEXP> names;
  InterruptCounter counter(interrupt.hook());
  auto number = [&](SEXP vector, bool altrep, R_xlen_t i, int* ids) {
    const SEXP name = element(vector, altrep, i);
    if (latin1(name)) return false;
    bool added = false;
    const uint32_t node = index->find_or_add(name, names.data(), added);
    if (added) names.push_back(name);
    ids[i] = static_cast<int>(node + 1);
    return true;
  };
  for (R_xlen_t i = 0; i < std::max(nx, ny); ++i) {
    if (counter.stop(2)) return Failure{kInterruptedMessage, true};
    // find_or_add reads names only through the pointer it is given, before the
    // push_back that may move them.
    if (i < nx && !number(x, altrep_x, i, xi)) return cpp11::sexp(R_NilValue);
    if (i < ny && !number(y, altrep_y, i, yi)) return cpp11::sexp(R_NilValue);
  }

  return index_result(std::move(index), names, x_ids, y_ids);
}

}  // namespace

cpp11::sexp adopt_name_index(SEXP nodes, std::vector<uint32_t> hashes) {
  auto index = std::make_unique<NameIndex>(std::move(hashes));
  SEXP pointer = R_NilValue;
  cpp11::unwind_protect(
      [&] { pointer = new_owner_pointer<NameIndex>("plenkor::NameIndex", nodes); });
  cpp11::sexp out(pointer);
  index->seal(nodes);
  hand_over(pointer, std::move(index));
  return out;
}

BodyResult name_index_body(SEXP x, SEXP y, SEXP index, UserInterrupt& interrupt) {
  if (TYPEOF(x) != STRSXP) return Failure{"names must be a character vector"};
  if (index == R_NilValue) {
    if (TYPEOF(y) != STRSXP) return Failure{"names must be a character vector"};
    return build(x, y, interrupt);
  }
  const NameIndex* live = live_index(index);
  if (live == nullptr) return cpp11::sexp(R_NilValue);
  return lookup(*live, x, interrupt);
}
