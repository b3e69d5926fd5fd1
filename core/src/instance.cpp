// Graph and sets construction. Both refuse node numbers at or past
// kMaxNodeNumber before allocating anything sized by them, so a stray huge
// node (a saturated double, say) is an error value, not an exhausted heap.
#include "instance.h"

#include <algorithm>

namespace {

// The escapes with a letter of their own; nullptr for any other byte.
const char* named_escape(char ch) {
  switch (ch) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\0':
      return "\\0";
    default:
      return nullptr;
  }
}

// The message between quotes, escaped so that the debug form shows every
// byte an R name carried: other control characters, C1 ones (U+0080..U+009F)
// included, become \u{hex}.
void append_escaped(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  auto append_code = [&out](unsigned code) {
    out += "\\u{";
    if (code >= 16) out += kHex[code >> 4];
    out += kHex[code & 15];
    out += '}';
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    const unsigned char following =
        i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (const char* escape = named_escape(text[i])) {
      out += escape;
    } else if (ch < 0x20 || ch == 0x7f) {
      append_code(ch);
    } else if (ch == 0xc2 && following >= 0x80 && following <= 0x9f) {
      append_code(following);
      ++i;
    } else {
      out += text[i];
    }
  }
}

// The filling pass: each row writes one entry at either endpoint, in row order,
// at the endpoint's cursor (its next free position). False when interrupted.
template <typename Word>
bool fill_entries(const std::vector<EdgeList>& edge_lists, const std::vector<EdgeIndices>& indices,
                  const std::vector<uint64_t>& offsets, unsigned shift, std::vector<Word>& entries,
                  InterruptCounter& stop) {
  std::vector<uint64_t> cursor(offsets.begin(), offsets.end() - 1);
  entries.resize(offsets.back());
  for (size_t k = 0; k < edge_lists.size(); ++k) {
    const Word index = static_cast<Word>(indices[k].index);
    const Word reverse = static_cast<Word>(indices[k].reverse);
    for (const auto& [a, b] : edge_lists[k].rows) {
      if (stop.stop()) return false;
      entries[cursor[a]++] = static_cast<Word>(b) << shift | index;
      entries[cursor[b]++] = static_cast<Word>(a) << shift | reverse;
    }
  }
  return true;
}

}  // namespace

std::string ParseGraphError::debug() const {
  std::string out = "ParseGraphError(\"";
  append_escaped(out, message);
  out += "\")";
  return out;
}

std::variant<Graph, ParseGraphError> build_graph(const std::vector<EdgeList>& edge_lists,
                                                 const Ruletable& ruletable,
                                                 const Interrupt& interrupt) {
  InterruptCounter stop(interrupt);
  const ParseGraphError interrupted{kInterruptedMessage};
  uint64_t largest = 0;
  bool any_row = false;
  for (const EdgeList& list : edge_lists) {
    for (const auto& [a, b] : list.rows) {
      if (stop.stop()) return interrupted;
      const uint64_t top = std::max(a, b);
      if (top >= kMaxNodeNumber) {
        return ParseGraphError{"node " + std::to_string(top) +
                               " exceeds the largest supported node " +
                               std::to_string(kMaxNodeNumber - 1)};
      }
      largest = std::max(largest, top);
      any_row = true;
    }
  }

  // Every name is resolved, empty lists included, before the arrays sized by
  // node_count exist: an undeclared edge string costs no allocation.
  std::vector<EdgeIndices> indices;
  indices.reserve(edge_lists.size());
  for (const EdgeList& list : edge_lists) {
    auto found = ruletable.edges.find(list.name);
    if (found == ruletable.edges.end()) {
      return ParseGraphError{"edge " + list.name + " was not specified in rule table"};
    }
    indices.push_back(found->second);
  }

  Graph graph;
  graph.node_count = any_row ? largest + 1 : 1;
  const size_t n = static_cast<size_t>(graph.node_count);

  // offsets[v + 1] counts v's endpoints first, so the prefix sum needs no
  // separate degree array.
  graph.offsets.assign(n + 1, 0);
  for (const EdgeList& list : edge_lists) {
    for (const auto& [a, b] : list.rows) {
      if (stop.stop()) return interrupted;
      ++graph.offsets[a + 1];
      ++graph.offsets[b + 1];
    }
  }
  for (size_t v = 0; v < n; ++v) graph.offsets[v + 1] += graph.offsets[v];

  uint64_t edge_bound = 0;
  for (size_t k = 0; k < edge_lists.size(); ++k) {
    if (edge_lists[k].rows.empty()) continue;
    edge_bound = std::max({edge_bound, indices[k].index + 1, indices[k].reverse + 1});
  }
  graph.edge_bound = edge_bound;
  const bool filled =
      edge_bound <= (uint64_t{1} << kPackedEdgeBits)
          ? fill_entries(edge_lists, indices, graph.offsets, kPackedEdgeBits, graph.packed, stop)
          : fill_entries(edge_lists, indices, graph.offsets, kWideEdgeBits, graph.wide, stop);
  if (!filled) return interrupted;
  return graph;
}

std::string ParseSetsError::display() const { return "Error when parsing sets: " + message; }

std::variant<Sets, ParseSetsError> build_sets(const std::vector<NodeList>& node_lists,
                                              const Ruletable& ruletable,
                                              const Interrupt& interrupt) {
  InterruptCounter stop(interrupt);
  // Each set may be as long as the largest node allows; many of them together
  // must still fit in memory, which is checked before anything is allocated.
  uint64_t total_bytes = 0;
  for (const NodeList& list : node_lists) {
    if (stop.stop(list.nodes.size())) return ParseSetsError{kInterruptedMessage};
    uint64_t largest = 0;
    for (uint64_t node : list.nodes) largest = std::max(largest, node);
    if (largest < kMaxNodeNumber) total_bytes += largest + 1;
  }
  if (auto error = memory_shortfall("the sets", total_bytes)) return ParseSetsError{*error};

  Sets sets;
  sets.membership.resize(static_cast<size_t>(ruletable.set_count()));
  for (const NodeList& list : node_lists) {
    uint64_t largest = 0;
    for (uint64_t node : list.nodes) largest = std::max(largest, node);

    auto found = ruletable.sets.find(list.name);
    if (found == ruletable.sets.end()) {
      return ParseSetsError{"set " + list.name + " was not specified in rule table"};
    }
    // The set-name map numbers its names 0..S-1; anything else is a broken
    // ruletable, refused here rather than written past the vectors.
    if (found->second >= sets.membership.size()) {
      return ParseSetsError{"set " + list.name + " has index " + std::to_string(found->second) +
                            " past the declared sets"};
    }
    if (largest >= kMaxNodeNumber) {
      return ParseSetsError{"node " + std::to_string(largest) + " in set " + list.name +
                            " exceeds the largest supported node " +
                            std::to_string(kMaxNodeNumber - 1)};
    }

    std::vector<uint8_t>& member = sets.membership[found->second];
    member.assign(static_cast<size_t>(largest) + 1, 0);
    // Zeroing the vector is work too.
    if (stop.stop(largest)) return ParseSetsError{kInterruptedMessage};
    for (uint64_t node : list.nodes) {
      if (stop.stop()) return ParseSetsError{kInterruptedMessage};
      if (member[node]) {
        return ParseSetsError{"found duplicate entry " + std::to_string(node) + " in set " +
                              list.name};
      }
      member[node] = 1;
    }
  }
  return sets;
}
