#include "lib/graph_sets.h"

#include <algorithm>
#include <cmath>
#include <cpp11/protect.hpp>
#include <cstdio>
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

// One-based R node number to zero-based node. R's integer NA is INT_MIN, so it
// fails the positive test like any other non-positive value.
bool to_node(int x, uint64_t& node, std::string& error) {
  if (x <= 0) {
    error = kNotPositive;
    return false;
  }
  if (static_cast<uint64_t>(x) > kMaxNodeNumber) {
    error = too_large(std::to_string(x));
    return false;
  }
  node = static_cast<uint64_t>(x) - 1;
  return true;
}

// Doubles are rounded halves away from zero first. The limit is tested on the
// double itself: converting an out-of-range double to an integer is undefined.
bool to_node(double x, uint64_t& node, std::string& error) {
  const double rounded = std::round(x);
  if (!(rounded >= 1)) {  // NaN and NA compare false
    error = kNotPositive;
    return false;
  }
  if (rounded > static_cast<double>(kMaxNodeNumber)) {
    error = too_large(r_number_text(x));
    return false;
  }
  node = static_cast<uint64_t>(rounded) - 1;
  return true;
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

// Values are column-major: the first `rows` values are the first endpoints, the
// next `rows` the second ones. A matrix with rows but no columns has fewer
// values than rows and holds no edges. Every value is checked in row order,
// first endpoint before second, and the columns are then handed over in place.
template <typename T>
bool check_rows(const T* values, R_xlen_t rows, R_xlen_t length, const T*& first, const T*& second,
                uint64_t& count, uint64_t& largest, std::string& error, InterruptCounter& stop) {
  const R_xlen_t n = length > rows ? std::min(rows, length - rows) : 0;
  // In blocks, asking `stop` before each.
  const R_xlen_t block = static_cast<R_xlen_t>(kInterruptStride);
  for (R_xlen_t begin = 0; begin < n; begin += block) {
    if (stop.ask()) {
      error = kInterruptedMessage;
      return false;
    }
    const R_xlen_t end = std::min(n, begin + block);
    for (R_xlen_t i = begin; i < end; ++i) {
      uint64_t a;
      uint64_t b;
      if (!to_node(values[i], a, error) || !to_node(values[rows + i], b, error)) return false;
      largest = std::max({largest, a, b});
    }
  }
  first = values;
  second = values + rows;
  count = static_cast<uint64_t>(n);
  return true;
}

bool read_edge_list(SEXP element, EdgeColumns& list, uint64_t& largest, std::string& error,
                    InterruptCounter& stop) {
  if (element != R_NilValue && !Rf_isMatrix(element)) {
    error = "Error: each edge list should be given as x times 2 matrix of integers";
    return false;
  }
  if (element == R_NilValue) return true;
  const R_xlen_t rows = INTEGER(Rf_getAttrib(element, R_DimSymbol))[0];
  const R_xlen_t length = Rf_xlength(element);
  if (Rf_isInteger(element)) {
    return check_rows(integer_values(element), rows, length, list.first_ints, list.second_ints,
                      list.rows, largest, error, stop);
  }
  if (TYPEOF(element) == REALSXP) {
    return check_rows(double_values(element), rows, length, list.first_doubles, list.second_doubles,
                      list.rows, largest, error, stop);
  }
  error = "Error: edge list matrix contains neither integers nor floating point numbers";
  return false;
}

template <typename T>
bool read_values(const T* values, R_xlen_t length, NodeList& list, std::string& error,
                 InterruptCounter& stop) {
  list.nodes.reserve(static_cast<size_t>(length));
  for (R_xlen_t i = 0; i < length; ++i) {
    if (stop.stop()) {
      error = kInterruptedMessage;
      return false;
    }
    uint64_t node;
    if (!to_node(values[i], node, error)) return false;
    list.nodes.push_back(node);
  }
  return true;
}

bool read_node_list(SEXP element, NodeList& list, std::string& error, InterruptCounter& stop) {
  if (element != R_NilValue && !Rf_isVector(element)) {
    error = "Error: each set should be a vector";
    return false;
  }
  if (element == R_NilValue) return true;
  const R_xlen_t length = Rf_xlength(element);
  if (Rf_isInteger(element)) {
    return read_values(integer_values(element), length, list, error, stop);
  }
  if (TYPEOF(element) == REALSXP) {
    return read_values(double_values(element), length, list, error, stop);
  }
  error = "Error: set vector contains neither integers nor floating point numbers";
  return false;
}

}  // namespace

std::variant<Graph, Failure> build_graph(SEXP graph, const Ruletable& ruletable,
                                         const Interrupt& interrupt) {
  if (!is_list_or_null(graph)) return Failure{"Error: edges should be given as list"};
  // The lists' values stay in R's memory: the graph value is held for the
  // whole call.
  std::vector<EdgeColumns> edge_lists;
  uint64_t largest = 0;
  InterruptCounter stop(interrupt);
  for (Element& element : kept_elements(graph)) {
    EdgeColumns list;
    list.name = std::move(element.name);
    std::string error;
    if (!read_edge_list(VECTOR_ELT(graph, element.index), list, largest, error, stop)) {
      return Failure{std::move(error)};
    }
    edge_lists.push_back(std::move(list));
  }
  auto built = build_graph(edge_lists, largest, ruletable, interrupt);
  if (auto* error = std::get_if<ParseGraphError>(&built)) return Failure{error->debug()};
  return std::move(std::get<Graph>(built));
}

std::variant<Sets, Failure> build_sets(SEXP sets, const Ruletable& ruletable,
                                       const Interrupt& interrupt) {
  if (!is_list_or_null(sets)) return Failure{"Error: sets should be given as list"};
  std::vector<NodeList> node_lists;
  InterruptCounter stop(interrupt);
  for (Element& element : kept_elements(sets)) {
    NodeList list{std::move(element.name), {}};
    std::string error;
    if (!read_node_list(VECTOR_ELT(sets, element.index), list, error, stop)) {
      return Failure{std::move(error)};
    }
    node_lists.push_back(std::move(list));
  }
  auto built = build_sets(node_lists, ruletable, interrupt);
  if (auto* error = std::get_if<ParseSetsError>(&built)) {
    return Failure{"Error: could not read sets: " + error->display()};
  }
  return std::move(std::get<Sets>(built));
}

// A Graph or Sets handle given as the raw value is an external pointer, not a
// list, and is rejected as such: parseGraph and parseSets always read a list.
// The handles remember the declaration they were built for, which reach
// compares with its ruletable's.
BodyResult parse_graph_body(SEXP graph, SEXP ruletable, bool table_as_string,
                            UserInterrupt& interrupt) {
  auto table = ruletable_argument(ruletable, table_as_string, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&table)) return std::move(*failure);
  const Ruletable& rules = *std::get<RuletableInUse>(table).table;
  auto built = build_graph(graph, rules, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&built)) return std::move(*failure);
  return make_handle(std::move(std::get<Graph>(built)), edge_declaration(rules));
}

BodyResult parse_sets_body(SEXP sets, SEXP ruletable, bool table_as_string,
                           UserInterrupt& interrupt) {
  auto table = ruletable_argument(ruletable, table_as_string, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&table)) return std::move(*failure);
  const Ruletable& rules = *std::get<RuletableInUse>(table).table;
  auto built = build_sets(sets, rules, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&built)) return std::move(*failure);
  return make_handle(std::move(std::get<Sets>(built)), set_declaration(rules));
}
