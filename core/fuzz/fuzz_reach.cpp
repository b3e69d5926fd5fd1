// Fuzz target over the ruletable parser and the search together.
//
// An input is a ruletable text, a NUL byte, and then a small graph and sets:
//   byte 0        number of edge rows r (at most what the remaining bytes hold)
//   r * 3 bytes   one row each: edge string, first node, second node
//   the rest      pairs: set name, member node
// A name byte with the high bit set names nothing the ruletable declares;
// otherwise its low bits, modulo the number of declared names, pick one.
// Nodes are the low 5 bits (0..31) in rows and any byte modulo 40 in sets, so
// some members lie outside the graph. Repeated members of a set are dropped,
// repeated rows kept. Without a NUL byte the whole input is the ruletable.
//
// Every input must end in a result or an error value: no crash, no sanitizer
// report, no exception. The outcome must not depend on the trace being
// written. Start and output entries keep the indices they were given when a
// later EDGES, COLORS or SETS line replaces a map; entries past the final
// declarations must be refused, with the same error with or without a trace.
// Otherwise a result must hold each node once, and for small tables it must
// equal a plain closure over states computed from the edge rows and the rules
// scanned first-wins.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "../tests/reference_reach.h"
#include "instance.h"
#include "reach.h"
#include "ruletable.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_reach: %s\n", what);
  std::abort();
}

struct Decoded {
  std::vector<EdgeList> edges;
  std::vector<NodeList> sets;
};

// The name a byte picks among `names`, or an undeclared one.
std::string pick_name(uint8_t byte, const std::vector<std::string>& names) {
  if ((byte & 0x80) != 0 || names.empty()) return "?undeclared";
  return names[(byte & 0x7F) % names.size()];
}

template <typename List>
List& list_named(std::vector<List>& lists, const std::string& name) {
  for (List& list : lists) {
    if (list.name == name) return list;
  }
  lists.push_back(List{name, {}});
  return lists.back();
}

Decoded decode(const uint8_t* data, size_t size, const Ruletable& ruletable) {
  Decoded decoded;
  if (size == 0) return decoded;
  const std::vector<std::string> edge_names_by_index = edge_names(ruletable);
  std::vector<std::string> set_names(ruletable.sets.size());
  for (const auto& [name, index] : ruletable.sets) {
    if (index < set_names.size()) set_names[index] = name;
  }
  size_t rows = data[0];
  size_t at = 1;
  if (rows > (size - at) / 3) rows = (size - at) / 3;
  for (size_t r = 0; r < rows; ++r, at += 3) {
    list_named(decoded.edges, pick_name(data[at], edge_names_by_index))
        .rows.emplace_back(data[at + 1] & 31, data[at + 2] & 31);
  }
  std::set<std::pair<std::string, uint64_t>> seen;
  for (; at + 1 < size; at += 2) {
    const std::string name = pick_name(data[at], set_names);
    const uint64_t node = data[at + 1] % 40;
    if (seen.insert({name, node}).second) list_named(decoded.sets, name).nodes.push_back(node);
  }
  return decoded;
}

bool entries_inside_declarations(const Ruletable& ruletable) {
  for (const StartEntry& entry : ruletable.start) {
    if (entry.set >= ruletable.set_count() || entry.edge >= ruletable.edge_count() ||
        entry.color >= ruletable.color_dim()) {
      return false;
    }
  }
  for (const OutputEntry& entry : ruletable.output) {
    if (entry.edge >= ruletable.edge_count() || entry.color >= ruletable.color_dim()) return false;
  }
  return true;
}

std::FILE* null_stream() {
  static std::FILE* stream = std::fopen("/dev/null", "w");
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = std::min(input.find('\0'), input.size());
  auto parsed = parse_ruletable(input.substr(0, split));
  if (!std::holds_alternative<Ruletable>(parsed)) return 0;
  const Ruletable& ruletable = std::get<Ruletable>(parsed);

  const size_t tail = split < size ? split + 1 : size;
  Decoded decoded = decode(data + tail, size - tail, ruletable);
  auto graph = build_graph(decoded.edges, ruletable);
  auto sets = build_sets(decoded.sets, ruletable);
  if (!std::holds_alternative<Graph>(graph) || !std::holds_alternative<Sets>(sets)) return 0;

  auto quiet = reach(std::get<Graph>(graph), std::get<Sets>(sets), ruletable, nullptr);
  auto traced = reach(std::get<Graph>(graph), std::get<Sets>(sets), ruletable, null_stream());
  if (quiet.index() != traced.index()) fail("the trace changed the outcome");
  if (!entries_inside_declarations(ruletable)) {
    const auto* quiet_error = std::get_if<ReachError>(&quiet);
    if (quiet_error == nullptr) fail("entries past the declarations were searched");
    if (quiet_error->message != std::get<ReachError>(traced).message) {
      fail("the trace changed the error");
    }
    return 0;
  }
  const auto* nodes = std::get_if<std::vector<uint64_t>>(&quiet);
  if (nodes == nullptr) return 0;
  if (*nodes != std::get<std::vector<uint64_t>>(traced)) fail("the trace changed the result");
  const std::set<uint64_t> distinct(nodes->begin(), nodes->end());
  if (distinct.size() != nodes->size()) fail("a node was reached twice");

  const uint64_t states = ruletable.edge_count() * ruletable.color_dim();
  if (states <= 64 && ruletable.rules.size() <= 64 &&
      distinct != reference::reach(decoded.edges, std::get<Sets>(sets), ruletable)) {
    fail("the result differs from the reference closure");
  }
  return 0;
}
