/*
 * Makes listings that R runs in steps, and turns their answers into R objects. A listing is
 * created from a graph handle, table handles and a checked problem, boxed behind an external
 * pointer, and then advanced by listing_next_body, which returns the next answers and whether it
 * is done. Pair listings can answer in a compact byte form, which statements_body later decodes
 * into the same statement objects the direct form gives. Instruments are found in one call without
 * a box. R objects are built inside unwind_protect, and core errors come back as Failures.
 */
#include "door/listing_routine.h"

#include <cmath>
#include <cpp11/protect.hpp>
#include <cpp11/sexp.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/handles.h"
#include "listing.h"

namespace {

// What a listing pointer owns. `busy` refuses a call made from an event
// handler while the listing is running (polling for interrupts can run R
// code), which would change the listing under the running one.
struct ListingBox {
  // The body that creates the box fills one of these two pointers and leaves the other null;
  // listing_next_body tells the kinds apart by testing `separators`.
  std::unique_ptr<SeparatorListing> separators;
  std::unique_ptr<PairListing> pairs;
  bool compact = false;  // pairs answered as flat vectors (compact_statements)
  bool busy = false;
};

// Runs when R collects the pointer, or at session end. The address is cleared before the delete,
// so listing_box sees null instead of freed memory, and deleting a null box does nothing.
void finalize_listing(SEXP pointer) {
  auto* box = static_cast<ListingBox*>(R_ExternalPtrAddr(pointer));
  R_ClearExternalPtr(pointer);
  delete box;
}

// The protected field of a listing pointer: list(graph, tables, nodes).
cpp11::sexp make_listing(std::unique_ptr<ListingBox> box, SEXP graph, SEXP tables, SEXP nodes) {
  std::optional<cpp11::sexp> made;
  cpp11::unwind_protect([&] {
    SEXP keep = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(keep, 0, graph);
    SET_VECTOR_ELT(keep, 1, tables);
    SET_VECTOR_ELT(keep, 2, nodes);
    // The address starts null and is set after the last R call that can fail. Until then `box`
    // still owns the listing, so an R error unwinds through it and the listing is freed once. The
    // kept list holds the graph and table handles reachable while the pointer lives.
    SEXP pointer = PROTECT(R_MakeExternalPtr(nullptr, R_NilValue, keep));
    R_RegisterCFinalizerEx(pointer, finalize_listing, TRUE);
    Rf_setAttrib(pointer, R_ClassSymbol, Rf_mkString("plenkor_listing"));
    made.emplace(pointer);
    UNPROTECT(2);
  });
  R_SetExternalPtrAddr(*made, box.release());
  return *made;
}

// Returns null for a value of another type or class, and also for a pointer whose address is null,
// as after finalizing or after restoring a saved session, so one null check by the caller covers
// these cases.
ListingBox* listing_box(SEXP value) {
  if (TYPEOF(value) != EXTPTRSXP || !Rf_inherits(value, "plenkor_listing")) return nullptr;
  return static_cast<ListingBox*>(R_ExternalPtrAddr(value));
}

// Turns one-based R numbers into zero-based ones: 3 becomes 2, NULL becomes an empty list, and 0,
// 2.5 or NA is refused. `what` names the argument in the message.
std::variant<std::vector<uint64_t>, Failure> node_numbers(SEXP value, const char* what) {
  std::vector<uint64_t> nodes;
  if (value == R_NilValue) return nodes;
  const R_xlen_t length = XLENGTH(value);
  nodes.reserve(static_cast<size_t>(length));
  for (R_xlen_t i = 0; i < length; ++i) {
    double v;
    if (TYPEOF(value) == INTSXP) {
      const int k = INTEGER(value)[i];
      v = k == NA_INTEGER ? NAN : k;
    } else if (TYPEOF(value) == REALSXP) {
      v = REAL(value)[i];
    } else {
      return Failure{std::string("listing: ") + what + " must be node numbers"};
    }
    // Written as !(v >= 1) because a comparison with NaN is false, so NA and NaN are refused too.
    // The bounds are tested before the cast, which would be undefined for a double outside
    // uint64_t.
    if (!(v >= 1) || v > static_cast<double>(kMaxNodeNumber) || v != std::floor(v)) {
      return Failure{std::string("listing: ") + what + " must be node numbers"};
    }
    nodes.push_back(static_cast<uint64_t>(v) - 1);
  }
  return nodes;
}

// NA counts as not set, since nothing but TRUE gives 1.
std::variant<std::vector<uint8_t>, Failure> node_flags(SEXP value, const char* what) {
  if (TYPEOF(value) != LGLSXP) {
    return Failure{std::string("listing: ") + what + " must be a logical vector"};
  }
  const int* flags = LOGICAL(value);
  std::vector<uint8_t> out(static_cast<size_t>(XLENGTH(value)));
  for (size_t i = 0; i < out.size(); ++i) out[i] = flags[i] == TRUE;
  return out;
}

struct Borrowed {
  const Graph* graph = nullptr;
  ListingTables tables;
};

// Looks up the graph and the step tables behind their handles. Tables are taken by position,
// ancestors, moral, then dconnected, and the third is required and read for instruments alone, so
// a list of two is enough for the other listings.
std::variant<Borrowed, Failure> borrow(SEXP graph, SEXP tables, bool instruments) {
  Borrowed out;
  out.graph = handle_graph(graph);
  if (out.graph == nullptr) return Failure{"listing: 'graph' is not a live Graph handle"};
  const R_xlen_t wanted = instruments ? 3 : 2;
  if (TYPEOF(tables) != VECSXP || XLENGTH(tables) < wanted) {
    return Failure{"listing: 'tables' must be a list of the steps' Ruletable handles"};
  }
  const Ruletable** slots[] = {&out.tables.ancestors, &out.tables.moral, &out.tables.dconnected};
  for (R_xlen_t i = 0; i < wanted; ++i) {
    *slots[i] = handle_ruletable(VECTOR_ELT(tables, i));
    if (*slots[i] == nullptr) return Failure{"listing: a table is not a live Ruletable handle"};
  }
  return out;
}

std::variant<SeparatorKind, Failure> kind_of(SEXP kind) {
  if (TYPEOF(kind) == STRSXP && XLENGTH(kind) == 1) {
    const std::string text = CHAR(STRING_ELT(kind, 0));
    if (text == "all") return SeparatorKind::All;
    if (text == "minimal") return SeparatorKind::Minimal;
  }
  return Failure{"listing: 'kind' must be \"all\" or \"minimal\""};
}

// Element `node` (zero-based) of the node names into a new vector of their
// type, for the nodes of one answer. Called inside unwind_protect.
SEXP names_of(SEXP nodes, const uint64_t* begin, const uint64_t* end) {
  // The caller must protect or store the result before the next R allocation. With nodes c("a",
  // "b", "c"), the ids 2 and 0 give c("c", "a"); with NULL nodes they give c(3L, 1L).
  const R_xlen_t length = end - begin;
  if (nodes == R_NilValue) {
    SEXP out = Rf_allocVector(INTSXP, length);
    for (R_xlen_t i = 0; i < length; ++i) INTEGER(out)[i] = static_cast<int>(begin[i] + 1);
    return out;
  }
  SEXP out = Rf_allocVector(TYPEOF(nodes), length);
  for (R_xlen_t i = 0; i < length; ++i) {
    const R_xlen_t at = static_cast<R_xlen_t>(begin[i]);
    switch (TYPEOF(nodes)) {
      case STRSXP:
        SET_STRING_ELT(out, i, STRING_ELT(nodes, at));
        break;
      case INTSXP:
        INTEGER(out)[i] = INTEGER(nodes)[at];
        break;
      default:
        REAL(out)[i] = REAL(nodes)[at];
    }
  }
  return out;
}

// Statements as list(x, y, count, data), the form a worker sends back:
// x, y and count (one-based nodes, int) for each run of statements of one
// pair, and data (raw) holding each statement's set as varints: its size,
// then each node as its difference from the one before (from -1), zigzag
// coded. A set of nodes close together takes about a byte a node, so the
// block is a fifth of four int vectors, and the receiving session's
// collector, whose full passes come sooner the more vector memory is live,
// runs less while it makes the statements. Called inside unwind_protect.
void put_varint(std::vector<uint8_t>& out, uint64_t value) {
  // Seven bits go out per byte, lowest first, with the top bit set while more follow: 300 becomes
  // 0xAC 0x02, and 0 still takes one byte.
  while (value >= 0x80) {
    out.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<uint8_t>(value));
}

SEXP compact_statements(const std::vector<Statement>& statements) {
  std::vector<int> xs, ys, counts;
  std::vector<uint8_t> data;
  for (size_t i = 0; i < statements.size(); ++i) {
    const Statement& s = statements[i];
    // A new run starts when the pair differs from the statement just before, so equal pairs are
    // merged only when adjacent. Zero-based pairs (1,2), (1,2), (1,5) give x = 2 2, y = 3 6 and
    // count = 2 1.
    if (i == 0 || s.x != statements[i - 1].x || s.y != statements[i - 1].y) {
      xs.push_back(static_cast<int>(s.x + 1));
      ys.push_back(static_cast<int>(s.y + 1));
      counts.push_back(0);
    }
    ++counts.back();
    put_varint(data, s.z.size());
    int64_t before = -1;
    for (uint64_t v : s.z) {
      // Zigzag maps small steps of either sign to small codes: 0, -1, 1, -2 become 0, 1, 2, 3. The
      // set {4, 6, 5} has steps 5, 2, -1, so its bytes are 3 for the size, then 10, 4, 1.
      const int64_t step = static_cast<int64_t>(v) - before;
      put_varint(data, (static_cast<uint64_t>(step) << 1) ^ static_cast<uint64_t>(step >> 63));
      before = static_cast<int64_t>(v);
    }
  }
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 4));
  const char* fields[] = {"x", "y", "count", "data"};
  for (int i = 0; i < 4; ++i) SET_STRING_ELT(names, i, Rf_mkChar(fields[i]));
  Rf_setAttrib(out, R_NamesSymbol, names);
  const std::vector<int>* runs[] = {&xs, &ys, &counts};
  for (int i = 0; i < 3; ++i) {
    SEXP v = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(runs[i]->size()));
    SET_VECTOR_ELT(out, i, v);
    std::copy(runs[i]->begin(), runs[i]->end(), INTEGER(v));
  }
  SEXP bytes = Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(data.size()));
  SET_VECTOR_ELT(out, 3, bytes);
  std::copy(data.begin(), data.end(), RAW(bytes));
  UNPROTECT(2);
  return out;
}

// The separators of one call's statements, each made once as an R vector
// and shared by every statement that has it (many do: a 300-node DAG's
// 380,503 statements have 59,939 different sets), marked as not to be
// changed in place. Fewer vectors, less for the collector to trace. The
// vectors are kept alive by the statements that hold them.
class SharedSets {
 public:
  explicit SharedSets(SEXP nodes) : nodes_(nodes) {}
  // Called inside unwind_protect.
  SEXP get(const uint64_t* begin, const uint64_t* end) {
    // `key_` is a member so that a lookup reuses its storage; a copy goes into the map when the
    // set is new. Order counts, so {1, 2} and {2, 1} are two keys.
    key_.assign(begin, end);
    auto found = made_.find(key_);
    if (found != made_.end()) return found->second;
    SEXP set = names_of(nodes_, begin, end);
    MARK_NOT_MUTABLE(set);
    // The map holds a bare SEXP that the collector does not see, so the caller must store the
    // returned vector in a protected object before allocating again.
    made_.emplace(key_, set);
    return set;
  }

 private:
  struct Hash {
    size_t operator()(const std::vector<uint64_t>& nodes) const {
      uint64_t h = 0x9E3779B97F4A7C15ULL ^ nodes.size();
      for (uint64_t v : nodes) h = (h ^ v) * 0x100000001B3ULL;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  SEXP nodes_;
  std::vector<uint64_t> key_;
  std::unordered_map<std::vector<uint64_t>, SEXP, Hash> made_;
};

// A statement's names and class, as R/find-implied.R's statement() gives
// them (dagitty's fields). Shared by every statement of a call, so marked
// as not to be changed in place. Called inside unwind_protect.
SEXP statement_fields() {
  SEXP fields = Rf_allocVector(STRSXP, 3);
  SET_STRING_ELT(fields, 0, Rf_mkChar("X"));
  SET_STRING_ELT(fields, 1, Rf_mkChar("Y"));
  SET_STRING_ELT(fields, 2, Rf_mkChar("Z"));
  MARK_NOT_MUTABLE(fields);
  return fields;
}

SEXP statement_classes() {
  SEXP classes = Rf_allocVector(STRSXP, 2);
  SET_STRING_ELT(classes, 0, Rf_mkChar("plenkor_ci"));
  SET_STRING_ELT(classes, 1, Rf_mkChar("dagitty.ci"));
  MARK_NOT_MUTABLE(classes);
  return classes;
}

// Gives `statement` (protected) the shared names and class: a pairlist of
// its own, made without Rf_setAttrib's checks, which cost more than the rest
// of a statement. Called inside unwind_protect.
void set_statement_attributes(SEXP statement, SEXP fields, SEXP classes) {
  // Protected because the next Rf_cons allocates; nothing after that one does, so the new head
  // needs no protection of its own.
  SEXP attributes = PROTECT(Rf_cons(classes, R_NilValue));
  SET_TAG(attributes, R_ClassSymbol);
  attributes = Rf_cons(fields, attributes);
  SET_TAG(attributes, R_NamesSymbol);
  SET_ATTRIB(statement, attributes);
  // SET_ATTRIB does not touch the object bit, without which R would not dispatch on the class.
  SET_OBJECT(statement, 1);
  UNPROTECT(1);
}

// NULL is accepted because names_of then answers with node numbers. Otherwise there must be a name
// for each node, and a longer vector also passes.
bool names_usable(SEXP nodes, uint64_t node_count) {
  if (nodes == R_NilValue) return true;
  const int type = TYPEOF(nodes);
  return (type == STRSXP || type == INTSXP || type == REALSXP) &&
         static_cast<uint64_t>(XLENGTH(nodes)) >= node_count;
}

}  // namespace

// Reads the arguments into a SeparatorProblem, returning the first Failure met, then has the core
// make the listing and boxes it. The separators themselves are delivered by listing_next_body, as
// one-based numbers, so no names are kept.
BodyResult separator_listing_body(SEXP graph, SEXP tables, SEXP kind, SEXP x, SEXP y, SEXP include,
                                  SEXP allowed, SEXP bx, SEXP bc) {
  auto borrowed = borrow(graph, tables, false);
  if (auto* failure = std::get_if<Failure>(&borrowed)) return std::move(*failure);
  auto listing_kind = kind_of(kind);
  if (auto* failure = std::get_if<Failure>(&listing_kind)) return std::move(*failure);
  SeparatorProblem problem;
  const std::pair<SEXP, std::vector<uint64_t>*> lists[] = {{x, &problem.x},
                                                           {y, &problem.y},
                                                           {include, &problem.include},
                                                           {bx, &problem.bx},
                                                           {bc, &problem.bc}};
  for (const auto& [value, into] : lists) {
    auto nodes = node_numbers(value, "a node set");
    if (auto* failure = std::get_if<Failure>(&nodes)) return std::move(*failure);
    *into = std::move(std::get<std::vector<uint64_t>>(nodes));
  }
  auto flags = node_flags(allowed, "'allowed'");
  if (auto* failure = std::get_if<Failure>(&flags)) return std::move(*failure);
  problem.allowed = std::move(std::get<std::vector<uint8_t>>(flags));
  const Borrowed& b = std::get<Borrowed>(borrowed);
  auto made = SeparatorListing::create(*b.graph, b.tables, std::move(problem),
                                       std::get<SeparatorKind>(listing_kind));
  if (auto* error = std::get_if<ListingError>(&made)) return Failure{"listing: " + error->message};
  auto box = std::make_unique<ListingBox>();
  box->separators = std::move(std::get<std::unique_ptr<SeparatorListing>>(made));
  return make_listing(std::move(box), graph, tables, R_NilValue);
}

BodyResult pair_listing_body(SEXP graph, SEXP tables, SEXP kind, SEXP observed, SEXP from, SEXP to,
                             SEXP max, SEXP nodes, SEXP share) {
  auto borrowed = borrow(graph, tables, false);
  if (auto* failure = std::get_if<Failure>(&borrowed)) return std::move(*failure);
  auto listing_kind = kind_of(kind);
  if (auto* failure = std::get_if<Failure>(&listing_kind)) return std::move(*failure);
  const Borrowed& b = std::get<Borrowed>(borrowed);
  // A logical `nodes` is the request for the compact form; its contents are not read, so the check
  // for names is skipped.
  const bool compact = TYPEOF(nodes) == LGLSXP;
  if (!compact && !names_usable(nodes, b.graph->node_count)) {
    return Failure{"listing: 'nodes' must name every node of the graph"};
  }
  PairsProblem problem;
  auto flags = node_flags(observed, "'observed'");
  if (auto* failure = std::get_if<Failure>(&flags)) return std::move(*failure);
  problem.observed = std::move(std::get<std::vector<uint8_t>>(flags));
  problem.kind = std::get<SeparatorKind>(listing_kind);
  const double first = Rf_asReal(from), last = Rf_asReal(to), most = Rf_asReal(max);
  // The negated comparisons refuse NaN as well, and `to` may be one less than `from`.
  if (!(first >= 1) || !(last >= first - 1) || !(most >= 0)) {
    return Failure{"listing: 'from', 'to' and 'max' must be numbers of at least 1"};
  }
  // `from` is shifted to zero-based and `to` is not, so 11 and 20 become 10 and 20, while 11 and
  // 10 become 10 and 10. An infinite `to` becomes the largest number.
  problem.from = static_cast<uint64_t>(first) - 1;
  problem.to = std::isfinite(last) ? static_cast<uint64_t>(last) : UINT64_MAX;
  // Values from 1.8e19 up, infinity included, are capped first, because 2^64 is about 1.84e19 and
  // a cast beyond the range is undefined.
  problem.max_results = most >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(most);
  if (share != R_NilValue) {
    // The places of a run of pairs that this listing takes (pair number k
    // is at place k modulo the length), as a logical vector.
    if (TYPEOF(share) != LGLSXP || XLENGTH(share) < 1) {
      return Failure{"listing: 'share' must be a logical vector of places"};
    }
    problem.share.resize(static_cast<size_t>(XLENGTH(share)));
    for (R_xlen_t i = 0; i < XLENGTH(share); ++i) {
      // Unlike in node_flags, NA is an error here and does not count as FALSE.
      if (LOGICAL(share)[i] == NA_LOGICAL) {
        return Failure{"listing: 'share' must be a logical vector of places"};
      }
      problem.share[static_cast<size_t>(i)] = LOGICAL(share)[i] != 0;
    }
  }
  auto made = PairListing::create(*b.graph, b.tables, std::move(problem));
  if (auto* error = std::get_if<ListingError>(&made)) return Failure{"listing: " + error->message};
  auto box = std::make_unique<ListingBox>();
  box->pairs = std::move(std::get<std::unique_ptr<PairListing>>(made));
  box->compact = compact;
  return make_listing(std::move(box), graph, tables, compact ? R_NilValue : nodes);
}

// Advances the listing with `count` as the limit and returns list(answers, done). The core's
// answers are gathered in C++ vectors first and become R objects afterwards, in the form that fits
// the box: node sets, one compact block or statement objects.
BodyResult listing_next_body(SEXP listing, SEXP count, UserInterrupt& interrupt) {
  ListingBox* box = listing_box(listing);
  if (box == nullptr) return Failure{"listing: not a live listing"};
  if (box->busy) return Failure{"listing: the listing is already running"};
  const double wanted = Rf_asReal(count);
  if (!(wanted >= 1)) return Failure{"listing: 'count' must be at least 1"};
  const uint64_t limit = wanted >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(wanted);
  const SEXP nodes = VECTOR_ELT(R_ExternalPtrProtected(listing), 2);
  std::vector<std::vector<uint64_t>> sets;
  std::vector<Statement> statements;
  // Set around the core call alone, since the interrupt hook may run R code that calls back with
  // this same pointer.
  box->busy = true;
  auto done = box->separators ? box->separators->next(limit, sets, interrupt.hook())
                              : box->pairs->next(limit, statements, interrupt.hook());
  box->busy = false;
  if (auto* error = std::get_if<ListingError>(&done)) {
    // An interrupt arrives as an ordinary error told apart by its message; it keeps the bare
    // message and sets the second field of Failure.
    if (error->message == kInterruptedMessage) return Failure{kInterruptedMessage, true};
    return Failure{"listing: " + error->message};
  }
  std::optional<cpp11::sexp> result;
  cpp11::unwind_protect([&] {
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 2));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(names, 0, Rf_mkChar("answers"));
    SET_STRING_ELT(names, 1, Rf_mkChar("done"));
    Rf_setAttrib(out, R_NamesSymbol, names);
    SET_VECTOR_ELT(out, 1, Rf_ScalarLogical(std::get<bool>(done)));
    if (box->separators) {
      SEXP answers = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(sets.size()));
      SET_VECTOR_ELT(out, 0, answers);
      for (size_t i = 0; i < sets.size(); ++i) {
        const std::vector<uint64_t>& z = sets[i];
        SET_VECTOR_ELT(answers, static_cast<R_xlen_t>(i),
                       names_of(R_NilValue, z.data(), z.data() + z.size()));
      }
    } else if (box->compact) {
      SET_VECTOR_ELT(out, 0, compact_statements(statements));
    } else {
      SEXP answers = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(statements.size()));
      SET_VECTOR_ELT(out, 0, answers);
      SEXP fields = PROTECT(statement_fields());
      SEXP classes = PROTECT(statement_classes());
      SharedSets sets(nodes);
      // The statements of one pair share their x and y vectors, as R values
      // that no one may change in place.
      SEXP x = R_NilValue, y = R_NilValue;
      // No node has this number, so the first statement makes its own x and y.
      uint64_t last_x = UINT64_MAX, last_y = UINT64_MAX;
      for (size_t i = 0; i < statements.size(); ++i) {
        const Statement& s = statements[i];
        SEXP statement = Rf_allocVector(VECSXP, 3);
        SET_VECTOR_ELT(answers, static_cast<R_xlen_t>(i), statement);
        set_statement_attributes(statement, fields, classes);
        if (s.x != last_x || s.y != last_y) {
          // Stored in the statement before the next allocation. Later statements of the pair can
          // reuse x and y without PROTECT because this statement, reachable from `out`, keeps them
          // alive.
          x = names_of(nodes, &s.x, &s.x + 1);
          SET_VECTOR_ELT(statement, 0, x);
          y = names_of(nodes, &s.y, &s.y + 1);
          SET_VECTOR_ELT(statement, 1, y);
          MARK_NOT_MUTABLE(x);
          MARK_NOT_MUTABLE(y);
          last_x = s.x;
          last_y = s.y;
        } else {
          SET_VECTOR_ELT(statement, 0, x);
          SET_VECTOR_ELT(statement, 1, y);
        }
        SET_VECTOR_ELT(statement, 2, sets.get(s.z.data(), s.z.data() + s.z.size()));
      }
      UNPROTECT(2);
    }
    result.emplace(out);
    UNPROTECT(2);
  });
  return *result;
}

// Finds the instruments for one x and one y in a single call. Conversion stops at the first bad
// argument; the answer is a list of list(I, Z), a node and its set, in the order the core gives.
BodyResult instruments_body(SEXP graph, SEXP tables, SEXP x, SEXP y, SEXP candidates,
                            SEXP to_outcome, SEXP allowed, SEXP nodes, UserInterrupt& interrupt) {
  auto borrowed = borrow(graph, tables, true);
  if (auto* failure = std::get_if<Failure>(&borrowed)) return std::move(*failure);
  const Borrowed& b = std::get<Borrowed>(borrowed);
  if (!names_usable(nodes, b.graph->node_count)) {
    return Failure{"listing: 'nodes' must name every node of the graph"};
  }
  InstrumentProblem problem;
  auto xs = node_numbers(x, "'x'");
  if (auto* failure = std::get_if<Failure>(&xs)) return std::move(*failure);
  auto ys = node_numbers(y, "'y'");
  if (auto* failure = std::get_if<Failure>(&ys)) return std::move(*failure);
  // node_numbers accepts any length, NULL included, so the sizes are checked before element 0 is
  // read.
  if (std::get<std::vector<uint64_t>>(xs).size() != 1 ||
      std::get<std::vector<uint64_t>>(ys).size() != 1) {
    return Failure{"listing: 'x' and 'y' must be one node each"};
  }
  problem.x = std::get<std::vector<uint64_t>>(xs)[0];
  problem.y = std::get<std::vector<uint64_t>>(ys)[0];
  auto cs = node_numbers(candidates, "'candidates'");
  if (auto* failure = std::get_if<Failure>(&cs)) return std::move(*failure);
  problem.candidates = std::move(std::get<std::vector<uint64_t>>(cs));
  auto on = node_numbers(to_outcome, "'to_outcome'");
  if (auto* failure = std::get_if<Failure>(&on)) return std::move(*failure);
  problem.to_outcome = std::move(std::get<std::vector<uint64_t>>(on));
  auto flags = node_flags(allowed, "'allowed'");
  if (auto* failure = std::get_if<Failure>(&flags)) return std::move(*failure);
  problem.allowed = std::move(std::get<std::vector<uint8_t>>(flags));
  auto found = list_instruments(*b.graph, b.tables, std::move(problem), interrupt.hook());
  if (auto* error = std::get_if<ListingError>(&found)) {
    if (error->message == kInterruptedMessage) return Failure{kInterruptedMessage, true};
    return Failure{"listing: " + error->message};
  }
  const std::vector<Instrument>& ivs = std::get<std::vector<Instrument>>(found);
  std::optional<cpp11::sexp> result;
  cpp11::unwind_protect([&] {
    SEXP out = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(ivs.size())));
    SEXP fields = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(fields, 0, Rf_mkChar("I"));
    SET_STRING_ELT(fields, 1, Rf_mkChar("Z"));
    MARK_NOT_MUTABLE(fields);
    for (size_t i = 0; i < ivs.size(); ++i) {
      SEXP iv = Rf_allocVector(VECSXP, 2);
      SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), iv);
      Rf_setAttrib(iv, R_NamesSymbol, fields);
      SET_VECTOR_ELT(iv, 0, names_of(nodes, &ivs[i].node, &ivs[i].node + 1));
      SET_VECTOR_ELT(iv, 1, names_of(nodes, ivs[i].z.data(), ivs[i].z.data() + ivs[i].z.size()));
    }
    result.emplace(out);
    UNPROTECT(2);
  });
  return *result;
}

namespace {

// One compact block as statements_body reads it: where each run's data
// begins, checked to hold well-formed sets of nodes below node_count.
struct CompactPart {
  // These pointers are borrowed from the block's R vectors and are valid while the `parts`
  // argument lives; nothing is copied.
  const int* x = nullptr;
  const int* y = nullptr;
  const int* count = nullptr;
  const uint8_t* data = nullptr;
  // It has one entry more than there are runs: two runs of 4 and 3 bytes give {0, 4, 7}, so run r
  // spans run_begin[r] to run_begin[r + 1].
  std::vector<size_t> run_begin;  // byte offset of each run, and the end
};

// Reads what put_varint wrote and moves `at` past it: 0xAC 0x02 gives 44 + (2 << 7) = 300. Returns
// false when the data ends inside a number or when ten bytes pass without a closing one.
bool get_varint(const uint8_t* data, size_t size, size_t& at, uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= size) return false;
    const uint8_t byte = data[at++];
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// Walks the whole block once, decoding the sets without keeping them, to check them and to record
// where runs begin. The block may come from another session, so types, lengths, node numbers and
// byte counts are tested before statements_body relies on them.
std::variant<CompactPart, Failure> read_part(SEXP part, uint64_t node_count) {
  const Failure malformed{"listing: 'parts' must be compact blocks list(x, y, count, data)"};
  if (TYPEOF(part) != VECSXP || XLENGTH(part) != 4) return malformed;
  for (int i = 0; i < 3; ++i) {
    if (TYPEOF(VECTOR_ELT(part, i)) != INTSXP) return malformed;
  }
  if (TYPEOF(VECTOR_ELT(part, 3)) != RAWSXP) return malformed;
  const R_xlen_t runs = XLENGTH(VECTOR_ELT(part, 0));
  if (XLENGTH(VECTOR_ELT(part, 1)) != runs || XLENGTH(VECTOR_ELT(part, 2)) != runs)
    return malformed;
  CompactPart out;
  out.x = INTEGER(VECTOR_ELT(part, 0));
  out.y = INTEGER(VECTOR_ELT(part, 1));
  out.count = INTEGER(VECTOR_ELT(part, 2));
  out.data = RAW(VECTOR_ELT(part, 3));
  const size_t size = static_cast<size_t>(XLENGTH(VECTOR_ELT(part, 3)));
  const Failure outside{"listing: 'parts' hold a node outside the graph"};
  const auto valid = [&](int v) { return v >= 1 && static_cast<uint64_t>(v) <= node_count; };
  size_t at = 0;
  out.run_begin.reserve(static_cast<size_t>(runs) + 1);
  for (R_xlen_t r = 0; r < runs; ++r) {
    out.run_begin.push_back(at);
    if (!valid(out.x[r]) || !valid(out.y[r])) return outside;
    if (out.count[r] < 0) return malformed;
    for (int k = 0; k < out.count[r]; ++k) {
      uint64_t length = 0, code = 0;
      // A size above the node count is refused before it can drive the loop.
      if (!get_varint(out.data, size, at, length) || length > node_count) return malformed;
      int64_t node = -1;
      for (uint64_t i = 0; i < length; ++i) {
        // With n nodes, the steps of a valid set run from -(n - 1) to n, so this bound refuses
        // none of them, and it keeps the addition below from overflowing.
        if (!get_varint(out.data, size, at, code) || (code >> 1) > node_count) return malformed;
        // Undoes the zigzag: an even code gives its half, an odd one its half with all bits
        // flipped, so 10 gives 5 and 1 gives -1.
        node += static_cast<int64_t>((code >> 1) ^ (~(code & 1) + 1));
        if (node < 0 || static_cast<uint64_t>(node) >= node_count) return outside;
      }
    }
  }
  // Bytes left over mean that the counts and the data disagree.
  if (at != size) return malformed;
  out.run_begin.push_back(at);
  return out;
}

}  // namespace

// Makes the statement objects for chosen runs of compact blocks, in the order of `part_of` and
// `run_of`, which are one-based and read in step. A run named twice is decoded twice. The blocks
// and the choice are checked in full before the result list is allocated.
BodyResult statements_body(SEXP parts, SEXP part_of, SEXP run_of, SEXP nodes) {
  // NULL is not accepted, as the length of `nodes` is the node count that the blocks are checked
  // against.
  if (TYPEOF(nodes) != STRSXP && TYPEOF(nodes) != INTSXP && TYPEOF(nodes) != REALSXP) {
    return Failure{"listing: 'nodes' must be the graph's node names"};
  }
  const uint64_t node_count = static_cast<uint64_t>(XLENGTH(nodes));
  if (TYPEOF(parts) != VECSXP) return Failure{"listing: 'parts' must be a list of compact blocks"};
  std::vector<CompactPart> read;
  for (R_xlen_t i = 0; i < XLENGTH(parts); ++i) {
    auto part = read_part(VECTOR_ELT(parts, i), node_count);
    if (auto* failure = std::get_if<Failure>(&part)) return std::move(*failure);
    read.push_back(std::move(std::get<CompactPart>(part)));
  }
  if (TYPEOF(part_of) != INTSXP || TYPEOF(run_of) != INTSXP ||
      XLENGTH(part_of) != XLENGTH(run_of)) {
    return Failure{"listing: 'part_of' and 'run_of' must be integer vectors of one length"};
  }
  const R_xlen_t taken = XLENGTH(part_of);
  R_xlen_t count = 0;
  for (R_xlen_t i = 0; i < taken; ++i) {
    // NA_INTEGER is negative, so the tests below 1 catch it. run_begin has one entry more than
    // there are runs, hence the >=: with two runs its size is 3 and r may be 1 or 2.
    const int p = INTEGER(part_of)[i], r = INTEGER(run_of)[i];
    if (p < 1 || static_cast<size_t>(p) > read.size() || r < 1 ||
        static_cast<size_t>(r) >= read[p - 1].run_begin.size()) {
      return Failure{"listing: 'part_of' and 'run_of' name a run that is not there"};
    }
    // Summed first so that the result list is allocated once, at its final length.
    count += read[p - 1].count[r - 1];
  }
  std::optional<cpp11::sexp> result;
  cpp11::unwind_protect([&] {
    SEXP out = PROTECT(Rf_allocVector(VECSXP, count));
    SEXP fields = PROTECT(statement_fields());
    SEXP classes = PROTECT(statement_classes());
    SharedSets sets(nodes);
    R_xlen_t made = 0;
    for (R_xlen_t i = 0; i < taken; ++i) {
      const CompactPart& part = read[INTEGER(part_of)[i] - 1];
      const R_xlen_t r = INTEGER(run_of)[i] - 1;
      // The statements of one pair share their x and y vectors, as R values
      // that no one may change in place.
      const uint64_t ids[2] = {static_cast<uint64_t>(part.x[r] - 1),
                               static_cast<uint64_t>(part.y[r] - 1)};
      // Protected because, unlike in listing_next_body, no statement holds them yet when the next
      // allocation comes.
      SEXP x = PROTECT(names_of(nodes, ids, ids + 1));
      SEXP y = PROTECT(names_of(nodes, ids + 1, ids + 2));
      MARK_NOT_MUTABLE(x);
      MARK_NOT_MUTABLE(y);
      size_t at = part.run_begin[r];
      const size_t end = part.run_begin[r + 1];
      std::vector<uint64_t> z;
      for (int k = 0; k < part.count[r]; ++k) {
        uint64_t length = 0, code = 0;
        // The result is not tested: read_part has already decoded these same bytes with success,
        // and `end` is where it saw the run finish.
        get_varint(part.data, end, at, length);
        z.clear();
        int64_t node = -1;
        for (uint64_t j = 0; j < length; ++j) {
          get_varint(part.data, end, at, code);
          node += static_cast<int64_t>((code >> 1) ^ (~(code & 1) + 1));
          z.push_back(static_cast<uint64_t>(node));
        }
        SEXP statement = Rf_allocVector(VECSXP, 3);
        SET_VECTOR_ELT(out, made++, statement);
        set_statement_attributes(statement, fields, classes);
        SET_VECTOR_ELT(statement, 0, x);
        SET_VECTOR_ELT(statement, 1, y);
        SET_VECTOR_ELT(statement, 2, sets.get(z.data(), z.data() + z.size()));
      }
      UNPROTECT(2);
    }
    result.emplace(out);
    UNPROTECT(3);
  });
  return *result;
}
