#include "door/query_routines.h"

#include <Rinternals.h>

#include <algorithm>
#include <cpp11/protect.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lib/handles.h"
#include "reach.h"
#include "search_tables.h"

namespace {

bool is_ascii(SEXP text) {
  const char* bytes = CHAR(text);
  for (int i = 0, n = LENGTH(text); i < n; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

// A character vector whose elements can be read in place: an ALTREP vector
// (the deferred as.character(1:n), say) makes them on first access, which can
// fail with an R error.
bool plain_strings(SEXP value) { return TYPEOF(value) == STRSXP && !ALTREP(value); }

// The one-based node number a set element stands for, or nothing when it is
// not a node.
std::optional<uint64_t> node_number(double x) {
  // NaN and NA compare false.
  if (!(x >= 1) || x > static_cast<double>(kMaxNodeNumber) || x != static_cast<uint64_t>(x)) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(x);
}

// Appends the zero-based nodes of an integer or double vector of node numbers.
// An ALTREP vector (sort() and seq_len() make them) is read a region at a
// time, which may run R code: under cpp11::safe, its error leaves through the
// frame.
template <typename T>
std::optional<Failure> append_nodes(SEXP value, const std::string& what,
                                    std::vector<uint64_t>& nodes) {
  constexpr R_xlen_t kRegion = 4096;
  T region[kRegion];
  const R_xlen_t length = XLENGTH(value);
  for (R_xlen_t at = 0; at < length; at += kRegion) {
    const T* values = region;
    R_xlen_t count = std::min(kRegion, length - at);
    if constexpr (std::is_same_v<T, int>) {
      if (ALTREP(value)) {
        count = cpp11::safe[INTEGER_GET_REGION](value, at, count, region);
      } else {
        values = INTEGER(value) + at;
      }
    } else {
      if (ALTREP(value)) {
        count = cpp11::safe[REAL_GET_REGION](value, at, count, region);
      } else {
        values = REAL(value) + at;
      }
    }
    for (R_xlen_t i = 0; i < count; ++i) {
      double x = values[i];
      if constexpr (std::is_same_v<T, int>) x = values[i] == NA_INTEGER ? 0.0 : values[i];
      const auto node = node_number(x);
      if (!node) return Failure{"search: " + what + " holds a value that is not a node"};
      nodes.push_back(*node - 1);
    }
  }
  return std::nullopt;
}

// The zero-based nodes of a vector of node numbers (NULL for none); `what`
// names the argument in the messages.
std::variant<std::vector<uint64_t>, Failure> node_numbers(SEXP value, const std::string& what) {
  std::vector<uint64_t> nodes;
  const R_xlen_t length = value == R_NilValue ? 0 : XLENGTH(value);
  nodes.reserve(static_cast<size_t>(length));
  if (TYPEOF(value) == INTSXP) {
    if (auto failure = append_nodes<int>(value, what, nodes)) return std::move(*failure);
  } else if (TYPEOF(value) == REALSXP) {
    if (auto failure = append_nodes<double>(value, what, nodes)) return std::move(*failure);
  } else if (value != R_NilValue) {
    return Failure{"search: " + what + " must be node numbers"};
  }
  return nodes;
}

// The step whose reached nodes a set element of step `step` stands for when
// it is list(k): k - 1, zero-based.
std::variant<size_t, Failure> earlier_step(SEXP value, R_xlen_t step) {
  if (XLENGTH(value) != 1 || Rf_length(VECTOR_ELT(value, 0)) != 1 ||
      !Rf_isNumeric(VECTOR_ELT(value, 0))) {
    return Failure{"search: a set given as a list must hold one step number"};
  }
  const double k = Rf_asReal(VECTOR_ELT(value, 0));
  if (!(k >= 1) || k > static_cast<double>(step) || k != static_cast<R_xlen_t>(k)) {
    return Failure{"search: a set may only name an earlier step"};
  }
  return static_cast<size_t>(k) - 1;
}

// Fills `sets` with the sets of one step against its table: one membership
// vector per declared set, empty for a set not given. A set element is node
// numbers, or list(k) for the nodes step k reached. `sets` may hold the
// vectors of an earlier search, whose memory is reused.
std::optional<Failure> step_sets(SEXP value, const Ruletable& rules, R_xlen_t step,
                                 const std::vector<std::vector<uint64_t>>& reached, Sets& sets) {
  if (TYPEOF(value) != VECSXP) return Failure{"search: the sets must be a named list"};
  const SEXP names = Rf_getAttrib(value, R_NamesSymbol);
  if (!plain_strings(names)) return Failure{"search: the sets must be a named list"};
  for (auto& member : sets.membership) member.clear();
  sets.membership.resize(static_cast<size_t>(rules.set_count()));
  for (R_xlen_t i = 0; i < XLENGTH(value); ++i) {
    const auto found = rules.sets.find(CHAR(STRING_ELT(names, i)));
    if (found == rules.sets.end() || found->second >= sets.membership.size()) {
      return Failure{std::string("search: the table declares no set ") +
                     CHAR(STRING_ELT(names, i))};
    }
    const SEXP element = VECTOR_ELT(value, i);
    std::variant<std::vector<uint64_t>, Failure> given;
    const std::vector<uint64_t>* nodes = nullptr;
    if (TYPEOF(element) == VECSXP) {
      auto earlier = earlier_step(element, step);
      if (auto* failure = std::get_if<Failure>(&earlier)) return std::move(*failure);
      nodes = &reached[std::get<size_t>(earlier)];
    } else {
      given = node_numbers(element, "a set");
      if (auto* failure = std::get_if<Failure>(&given)) return std::move(*failure);
      nodes = &std::get<std::vector<uint64_t>>(given);
    }
    uint64_t largest = 0;
    for (uint64_t node : *nodes) largest = std::max(largest, node);
    std::vector<uint8_t>& member = sets.membership[found->second];
    member.assign(static_cast<size_t>(largest) + 1, 0);
    for (uint64_t node : *nodes) member[node] = 1;
  }
  return std::nullopt;
}

// The nodes one-based in a new R integer vector. Allocation may raise an R
// error; under cpp11::safe it becomes an exception that the frame turns back
// into R's unwind.
cpp11::sexp integer_nodes(const std::vector<uint64_t>& nodes) {
  cpp11::sexp result = cpp11::safe[Rf_allocVector](INTSXP, static_cast<R_xlen_t>(nodes.size()));
  int* out = INTEGER(result);
  for (size_t i = 0; i < nodes.size(); ++i) out[i] = static_cast<int>(nodes[i] + 1);
  return result;
}

// A bit per node from 0 to the largest of `up_to`, set for those of `nodes`.
std::vector<uint64_t> node_bits(const std::vector<uint64_t>& nodes,
                                const std::vector<uint64_t>& up_to) {
  const uint64_t largest = up_to.empty() ? 0 : *std::max_element(up_to.begin(), up_to.end());
  std::vector<uint64_t> bits(static_cast<size_t>(largest / 64 + 1), 0);
  for (uint64_t node : nodes) {
    if (node <= largest) bits[node / 64] |= uint64_t{1} << (node % 64);
  }
  return bits;
}

// Those of `wanted` that are among `reached`, in the order of `wanted`.
std::vector<uint64_t> reached_among(const std::vector<uint64_t>& wanted,
                                    const std::vector<uint64_t>& reached) {
  std::vector<uint64_t> found;
  if (wanted.empty() || reached.empty()) return found;
  const std::vector<uint64_t> bits = node_bits(reached, wanted);
  for (uint64_t node : wanted) {
    if (bits[node / 64] >> (node % 64) & 1) found.push_back(node);
  }
  return found;
}

// The wanted nodes of each step ('only'): none for a step that returns all it
// reached.
using Wanted = std::vector<std::optional<std::vector<uint64_t>>>;

// `only` checked and read for each of the `steps` steps, before any search
// runs.
std::variant<Wanted, Failure> wanted_nodes(SEXP only, bool steps_given, R_xlen_t steps) {
  Wanted wanted(static_cast<size_t>(steps));
  for (R_xlen_t step = 0; step < steps; ++step) {
    const SEXP value = !steps_given         ? only
                       : only == R_NilValue ? R_NilValue
                                            : VECTOR_ELT(only, step);
    if (value == R_NilValue) continue;
    auto nodes = node_numbers(value, "'only'");
    if (auto* failure = std::get_if<Failure>(&nodes)) return std::move(*failure);
    wanted[static_cast<size_t>(step)] = std::move(std::get<std::vector<uint64_t>>(nodes));
  }
  return wanted;
}

// Whether a later step reads each step's nodes as a set (list(k)).
std::vector<bool> steps_read_later(SEXP sets_value, bool steps_given, R_xlen_t steps) {
  std::vector<bool> read_later(static_cast<size_t>(steps), false);
  for (R_xlen_t step = 1; steps_given && step < steps; ++step) {
    const SEXP step_value = VECTOR_ELT(sets_value, step);
    if (TYPEOF(step_value) != VECSXP) continue;
    for (R_xlen_t i = 0; i < XLENGTH(step_value); ++i) {
      const SEXP element = VECTOR_ELT(step_value, i);
      if (TYPEOF(element) != VECSXP) continue;
      if (auto earlier = earlier_step(element, step); std::holds_alternative<size_t>(earlier)) {
        read_later[std::get<size_t>(earlier)] = true;
      }
    }
  }
  return read_later;
}

// The R result: each step's reached nodes (those wanted, when some are), a
// list of them when the steps were given as a list.
cpp11::sexp search_result(const std::vector<std::vector<uint64_t>>& reached, const Wanted& wanted,
                          bool steps_given) {
  auto step_result = [&](size_t step) {
    const auto& nodes = reached[step];
    const auto& filter = wanted[step];
    return filter ? integer_nodes(reached_among(*filter, nodes)) : integer_nodes(nodes);
  };
  if (!steps_given) return step_result(0);
  const auto steps = static_cast<R_xlen_t>(wanted.size());
  cpp11::sexp result = cpp11::safe[Rf_allocVector](VECSXP, steps);
  for (R_xlen_t step = 0; step < steps; ++step) {
    SET_VECTOR_ELT(result, step, step_result(static_cast<size_t>(step)));
  }
  return result;
}

}  // namespace

BodyResult node_ids_body(SEXP nodes, SEXP args, SEXP empty) {
  const SEXP arg_names = Rf_getAttrib(args, R_NamesSymbol);
  if (!plain_strings(nodes) || TYPEOF(args) != VECSXP || !plain_strings(arg_names) ||
      !(empty == R_NilValue || plain_strings(empty))) {
    return cpp11::sexp(R_NilValue);
  }
  const R_xlen_t node_count = XLENGTH(nodes);
  const SEXP* names = STRING_PTR_RO(nodes);
  const R_xlen_t count = XLENGTH(args);
  for (R_xlen_t k = 0; k < count; ++k) {
    const SEXP v = VECTOR_ELT(args, k);
    if (v == R_NilValue || (TYPEOF(v) == STRSXP && XLENGTH(v) == 0)) {
      // Argument names are ASCII identifiers of the R layer's own calls.
      const SEXP arg = STRING_ELT(arg_names, k);
      const R_xlen_t allowed = empty == R_NilValue ? 0 : XLENGTH(empty);
      const SEXP* first = empty == R_NilValue ? nullptr : STRING_PTR_RO(empty);
      if (std::find(first, first + allowed, arg) == first + allowed) return cpp11::sexp(R_NilValue);
    } else if (!plain_strings(v)) {
      return cpp11::sexp(R_NilValue);
    }
  }
  cpp11::sexp result = cpp11::safe[Rf_allocVector](VECSXP, count);
  std::vector<uint8_t> seen(static_cast<size_t>(node_count), 0);
  for (R_xlen_t k = 0; k < count; ++k) {
    const SEXP v = VECTOR_ELT(args, k);
    const R_xlen_t length = v == R_NilValue ? 0 : XLENGTH(v);
    const SEXP ids = cpp11::safe[Rf_allocVector](INTSXP, length);
    SET_VECTOR_ELT(result, k, ids);
    int* out = INTEGER(ids);
    for (R_xlen_t i = 0; i < length; ++i) {
      const SEXP name = STRING_ELT(v, i);
      if (name == NA_STRING || !is_ascii(name)) return cpp11::sexp(R_NilValue);
      const SEXP* at = std::find(names, names + node_count, name);
      if (at == names + node_count || seen[at - names]) return cpp11::sexp(R_NilValue);
      seen[at - names] = 1;
      out[i] = static_cast<int>(at - names) + 1;
    }
  }
  cpp11::safe[Rf_setAttrib](result, R_NamesSymbol, arg_names);
  return result;
}

BodyResult search_body(SEXP graph_value, SEXP ruletables, SEXP sets_value, SEXP only,
                       UserInterrupt& interrupt) {
  const Graph* graph = handle_graph(graph_value);
  if (graph == nullptr) return Failure{"search: 'graph' is not a live Graph handle"};
  const std::string& edges = handle_declarations(graph_value)->edges;
  const bool steps_given = TYPEOF(ruletables) == VECSXP;
  const R_xlen_t steps = steps_given ? XLENGTH(ruletables) : 1;
  if (steps_given && (TYPEOF(sets_value) != VECSXP || XLENGTH(sets_value) != steps)) {
    return Failure{"search: one list of sets per table expected"};
  }
  if (steps_given && only != R_NilValue && (TYPEOF(only) != VECSXP || XLENGTH(only) != steps)) {
    return Failure{"search: 'only' must be NULL or a list of one element per table"};
  }
  auto wanted_or_failure = wanted_nodes(only, steps_given, steps);
  if (auto* failure = std::get_if<Failure>(&wanted_or_failure)) return std::move(*failure);
  const Wanted& wanted = std::get<Wanted>(wanted_or_failure);

  // The node lists' and the sets' memory is kept from call to call
  // (kept_memory.h), like the search's own tables.
  static KeptMemory<std::vector<std::vector<uint64_t>>> kept_lists;
  static KeptMemory<Sets> kept_sets;
  std::vector<std::vector<uint64_t>> reached = kept_lists.take();
  reached.resize(static_cast<size_t>(steps));
  Sets sets = kept_sets.take();
  // A step asked for some nodes lists only those, unless a later step reads
  // its nodes as a set; its list is then kept whole and filtered at the end.
  const std::vector<bool> read_later = steps_read_later(sets_value, steps_given, steps);
  std::vector<uint64_t> listed_words;
  for (R_xlen_t step = 0; step < steps; ++step) {
    const SEXP table_value = steps_given ? VECTOR_ELT(ruletables, step) : ruletables;
    const Ruletable* rules = handle_ruletable(table_value);
    if (rules == nullptr) return Failure{"search: a table is not a live Ruletable handle"};
    if (handle_declarations(table_value)->edges != edges) {
      return Failure{"search: the graph was built for other edges than a table declares"};
    }
    const SEXP step_value = steps_given ? VECTOR_ELT(sets_value, step) : sets_value;
    if (auto failure = step_sets(step_value, *rules, step, reached, sets))
      return std::move(*failure);
    ListedNodes listed;
    const auto& filter = wanted[static_cast<size_t>(step)];
    if (filter && !read_later[static_cast<size_t>(step)]) {
      listed_words = node_bits(*filter, *filter);
      listed = ListedNodes{listed_words.data(), listed_words.size()};
    }
    if (auto error = reach_into(*graph, sets, *rules, nullptr, interrupt.hook(),
                                reached[static_cast<size_t>(step)], listed)) {
      return Failure{std::move(error->message)};
    }
  }

  cpp11::sexp result = search_result(reached, wanted, steps_given);
  for (auto& nodes : reached) nodes.clear();
  kept_lists.keep(std::move(reached));
  kept_sets.keep(std::move(sets));
  return result;
}
