#include "lib/graph_sets.h"

#include <algorithm>
#include <cmath>
#include <cpp11/protect.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/handles.h"
#include "lib/routines.h"
#include "lib/ruletable_argument.h"

namespace {

const char kNotPositive[] = "Error: expected positive integer as node id";

// A double as R prints it with 15 significant digits: fixed notation unless
// scientific notation is narrower ("268435456.6", "3e+08", "1e+300", "Inf").
std::string r_number_text(double x) {
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  char buffer[400];
  // The mantissa rounded to 15 digits tells how many are significant.
  std::snprintf(buffer, sizeof buffer, "%.14e", x);
  const std::string full = buffer;
  const size_t e = full.find('e');
  const int exponent = std::stoi(full.substr(e + 1));
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (full[i] >= '0' && full[i] <= '9') digits += full[i];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int significant = static_cast<int>(digits.size());

  std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, x);
  const std::string scientific = buffer;
  const int decimals = std::max(0, significant - exponent - 1);
  const size_t fixed_width =
      (x < 0 ? 1 : 0) + (exponent >= 0 ? exponent + 1 : 1) + decimals + (decimals > 0 ? 1 : 0);
  if (fixed_width > scientific.size()) return scientific;
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
  return buffer;
}

std::string too_large(const std::string& written) {
  return "Error: node id " + written + " is too large (the limit is " +
         std::to_string(kMaxNodeNumber) + ")";
}

// One-based R node number to zero-based node, or nothing when it is not a
// node: the test that runs for every value, kept free of the failure's
// message. R's integer NA is INT_MIN, so it fails the positive test like any
// other non-positive value.
std::optional<uint64_t> node_of(int x) {
  if (x <= 0 || static_cast<uint64_t>(x) > kMaxNodeNumber) return std::nullopt;
  return static_cast<uint64_t>(x) - 1;
}

// Doubles are rounded halves away from zero first. The limit is tested on the
// double itself: converting an out-of-range double to an integer is undefined.
std::optional<uint64_t> node_of(double x) {
  const double rounded = std::round(x);
  // NaN and NA compare false.
  if (!(rounded >= 1) || rounded > static_cast<double>(kMaxNodeNumber)) return std::nullopt;
  return static_cast<uint64_t>(rounded) - 1;
}

// Why node_of refused `x`.
Failure not_a_node(int x) { return Failure{x <= 0 ? kNotPositive : too_large(std::to_string(x))}; }
Failure not_a_node(double x) {
  return Failure{std::round(x) >= 1 ? too_large(r_number_text(x)) : kNotPositive};
}

// The element's name and its position in the list.
struct Element {
  std::string name;
  R_xlen_t index;
};

// For each distinct name its last element, in list order. Earlier elements of a
// name are dropped unread.
std::vector<Element> kept_elements(SEXP list) {
  if (list == R_NilValue) return {};
  const R_xlen_t length = Rf_xlength(list);
  const SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  std::vector<std::string> element_names;
  element_names.reserve(length);
  std::unordered_map<std::string, R_xlen_t> last;
  for (R_xlen_t i = 0; i < length; ++i) {
    if (names == R_NilValue) {
      element_names.emplace_back("NA");
    } else {
      // CHAR of NA_character_ is the text NA, the name of a missing name.
      const SEXP name = string_element(names, i);
      element_names.emplace_back(CHAR(name), LENGTH(name));
    }
    last[element_names.back()] = i;
  }
  std::vector<Element> kept;
  for (R_xlen_t i = 0; i < length; ++i) {
    if (last[element_names[i]] == i) kept.push_back({std::move(element_names[i]), i});
  }
  return kept;
}

// The values of an integer or double vector. A compact vector (1:n, say) is
// expanded on first access, an allocation that can fail with an R error, so it
// runs under unwind protection while this frame holds C++ objects.
const int* integer_values(SEXP vector) {
  return cpp11::unwind_protect([&] { return INTEGER(vector); });
}
const double* double_values(SEXP vector) {
  return cpp11::unwind_protect([&] { return REAL(vector); });
}

bool is_list_or_null(SEXP value) { return value == R_NilValue || TYPEOF(value) == VECSXP; }

// What reading the edge lists carries from one matrix to the next: the
// largest node so far and the interrupt count.
struct RowReading {
  uint64_t largest = 0;
  InterruptCounter stop;
};

// A matrix's values, column-major: the first `rows` values are the first
// endpoints, the next `rows` the second ones. A matrix with rows but no
// columns has fewer values than rows and holds no edges.
template <typename T>
struct MatrixValues {
  const T* values;
  R_xlen_t rows;
  R_xlen_t length;
};

// Whether every value of a block is a node, and the largest node among them
// (zero-based) when so: the block at once, in a loop without branches that
// the compiler vectorizes. Integers are nodes from 1 to kMaxNodeNumber;
// doubles when they round to those, which is when they are at least 0.5 and
// below kMaxNodeNumber + 0.5 (NaN fails both), and the largest rounded value
// is the largest value rounded.
std::optional<uint64_t> block_largest(const int* values, R_xlen_t count) {
  int low = 1, high = 1;
  for (R_xlen_t i = 0; i < count; ++i) {
    low = std::min(low, values[i]);
    high = std::max(high, values[i]);
  }
  if (low < 1 || static_cast<uint64_t>(high) > kMaxNodeNumber) return std::nullopt;
  return static_cast<uint64_t>(high) - 1;
}
std::optional<uint64_t> block_largest(const double* values, R_xlen_t count) {
  const double limit = static_cast<double>(kMaxNodeNumber) + 0.5;
  bool outside = false;
  double high = 1;
  for (R_xlen_t i = 0; i < count; ++i) {
    outside |= !(values[i] >= 0.5) | (values[i] >= limit);
    high = std::max(high, values[i]);
  }
  if (outside) return std::nullopt;
  return static_cast<uint64_t>(std::round(high)) - 1;
}

// Checks every value, in blocks that ask the interrupt first; when a block
// holds a value that is not a node, the first such in row order (first
// endpoint before second) is the failure. The two columns are then handed
// over in place through `first` and `second` of `list`.
template <typename T>
std::optional<Failure> check_rows(const MatrixValues<T>& matrix, const T* EdgeColumns::*first,
                                  const T* EdgeColumns::*second, EdgeColumns& list,
                                  RowReading& reading) {
  const R_xlen_t rows = matrix.rows;
  const R_xlen_t n = matrix.length > rows ? std::min(rows, matrix.length - rows) : 0;
  const R_xlen_t block = static_cast<R_xlen_t>(kInterruptStride);
  for (R_xlen_t begin = 0; begin < n; begin += block) {
    if (reading.stop.ask()) return Failure{kInterruptedMessage};
    const R_xlen_t end = std::min(n, begin + block);
    const auto a = block_largest(matrix.values + begin, end - begin);
    const auto b = block_largest(matrix.values + rows + begin, end - begin);
    if (a && b) {
      reading.largest = std::max({reading.largest, *a, *b});
      continue;
    }
    for (R_xlen_t i = begin; i < end; ++i) {
      const auto first_node = node_of(matrix.values[i]);
      if (!first_node) return not_a_node(matrix.values[i]);
      const auto second_node = node_of(matrix.values[rows + i]);
      if (!second_node) return not_a_node(matrix.values[rows + i]);
      reading.largest = std::max({reading.largest, *first_node, *second_node});
    }
  }
  list.*first = matrix.values;
  list.*second = matrix.values + rows;
  list.rows = static_cast<uint64_t>(n);
  return std::nullopt;
}

std::variant<EdgeColumns, Failure> read_edge_list(std::string&& name, SEXP value,
                                                  RowReading& reading) {
  if (value != R_NilValue && !Rf_isMatrix(value)) {
    return Failure{"Error: each edge list should be given as x times 2 matrix of integers"};
  }
  EdgeColumns list;
  list.name = std::move(name);
  if (value == R_NilValue) return list;
  const R_xlen_t rows = INTEGER(Rf_getAttrib(value, R_DimSymbol))[0];
  const R_xlen_t length = Rf_xlength(value);
  std::optional<Failure> failure;
  if (Rf_isInteger(value)) {
    failure = check_rows(MatrixValues<int>{integer_values(value), rows, length},
                         &EdgeColumns::first_ints, &EdgeColumns::second_ints, list, reading);
  } else if (TYPEOF(value) == REALSXP) {
    failure = check_rows(MatrixValues<double>{double_values(value), rows, length},
                         &EdgeColumns::first_doubles, &EdgeColumns::second_doubles, list, reading);
  } else {
    failure =
        Failure{"Error: edge list matrix contains neither integers nor floating point numbers"};
  }
  if (failure) return std::move(*failure);
  return list;
}

template <typename T>
std::optional<Failure> read_values(const T* values, R_xlen_t length, NodeList& list,
                                   InterruptCounter& stop) {
  list.nodes.reserve(static_cast<size_t>(length));
  for (R_xlen_t i = 0; i < length; ++i) {
    if (stop.stop()) return Failure{kInterruptedMessage};
    const auto node = node_of(values[i]);
    if (!node) return not_a_node(values[i]);
    list.nodes.push_back(*node);
  }
  return std::nullopt;
}

std::variant<NodeList, Failure> read_node_list(std::string&& name, SEXP value,
                                               InterruptCounter& stop) {
  if (value != R_NilValue && !Rf_isVector(value)) {
    return Failure{"Error: each set should be a vector"};
  }
  NodeList list{std::move(name), {}};
  if (value == R_NilValue) return list;
  const R_xlen_t length = Rf_xlength(value);
  std::optional<Failure> failure;
  if (Rf_isInteger(value)) {
    failure = read_values(integer_values(value), length, list, stop);
  } else if (TYPEOF(value) == REALSXP) {
    failure = read_values(double_values(value), length, list, stop);
  } else {
    failure = Failure{"Error: set vector contains neither integers nor floating point numbers"};
  }
  if (failure) return std::move(*failure);
  return list;
}

// The graph and the sets lists are read alike: NULL or a list (else
// `not_a_list`), and `read(name, value)` for each kept element, in list
// order, until one fails.
template <typename Item, typename Read>
std::variant<std::vector<Item>, Failure> read_list(SEXP list, const char* not_a_list, Read read) {
  if (!is_list_or_null(list)) return Failure{not_a_list};
  std::vector<Item> items;
  for (Element& element : kept_elements(list)) {
    const SEXP value = VECTOR_ELT(list, element.index);
    auto item = read(std::move(element.name), value);
    if (auto* failure = std::get_if<Failure>(&item)) return std::move(*failure);
    items.push_back(std::move(std::get<Item>(item)));
  }
  return items;
}

}  // namespace

std::variant<Graph, Failure> build_graph(SEXP graph, const Ruletable& ruletable,
                                         const Interrupt& interrupt) {
  return build_graph(graph, ruletable, interrupt, Graph{});
}

std::variant<Graph, Failure> build_graph(SEXP graph, const Ruletable& ruletable,
                                         const Interrupt& interrupt, Graph storage) {
  // The lists' values stay in R's memory: the graph value is held for the
  // whole call.
  RowReading reading{0, InterruptCounter(interrupt)};
  auto lists = read_list<EdgeColumns>(graph, "Error: edges should be given as list",
                                      [&](std::string&& name, SEXP value) {
                                        return read_edge_list(std::move(name), value, reading);
                                      });
  if (auto* failure = std::get_if<Failure>(&lists)) return std::move(*failure);
  auto built = build_graph(std::get<std::vector<EdgeColumns>>(lists), reading.largest, ruletable,
                           interrupt, std::move(storage));
  if (auto* error = std::get_if<ParseGraphError>(&built)) return Failure{error->debug()};
  return std::move(std::get<Graph>(built));
}

std::variant<Sets, Failure> build_sets(SEXP sets, const Ruletable& ruletable,
                                       const Interrupt& interrupt) {
  InterruptCounter stop(interrupt);
  auto lists = read_list<NodeList>(
      sets, "Error: sets should be given as list",
      [&](std::string&& name, SEXP value) { return read_node_list(std::move(name), value, stop); });
  if (auto* failure = std::get_if<Failure>(&lists)) return std::move(*failure);
  auto built = build_sets(std::get<std::vector<NodeList>>(lists), ruletable, interrupt);
  if (auto* error = std::get_if<ParseSetsError>(&built)) {
    return Failure{"Error: could not read sets: " + error->display()};
  }
  return std::move(std::get<Sets>(built));
}

namespace {

template <typename T>
using Builder = std::variant<T, Failure> (*)(SEXP value, const Ruletable& ruletable,
                                             const Interrupt& interrupt);

// parseGraph and parseSets: the ruletable argument, then `build` reads
// `value` into a new handle that remembers `declaration` of the ruletable.
template <typename T>
BodyResult parse_into_handle(SEXP value, SEXP ruletable, bool table_as_string,
                             UserInterrupt& interrupt, Builder<T> build,
                             std::string (*declaration)(const Ruletable&)) {
  auto table = ruletable_argument(ruletable, table_as_string, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&table)) return std::move(*failure);
  const Ruletable& rules = *std::get<RuletableInUse>(table).table;
  auto built = build(value, rules, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&built)) return std::move(*failure);
  return make_handle(std::move(std::get<T>(built)), declaration(rules));
}

}  // namespace

// A Graph or Sets handle given as the raw value is an external pointer, not a
// list, and is rejected as such: parseGraph and parseSets always read a list.
// The handles remember the declaration they were built for, which reach
// compares with its ruletable's.
BodyResult parse_graph_body(SEXP graph, SEXP ruletable, bool table_as_string,
                            UserInterrupt& interrupt) {
  return parse_into_handle<Graph>(graph, ruletable, table_as_string, interrupt, build_graph,
                                  edge_declaration);
}

BodyResult parse_sets_body(SEXP sets, SEXP ruletable, bool table_as_string,
                           UserInterrupt& interrupt) {
  return parse_into_handle<Sets>(sets, ruletable, table_as_string, interrupt, build_sets,
                                 set_declaration);
}
