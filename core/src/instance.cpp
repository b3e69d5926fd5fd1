// Graph and sets construction. Both refuse node numbers at or past
// kMaxNodeNumber before allocating anything sized by them, so a stray huge
// node (a saturated double, say) is an error value, not an exhausted heap.
#include "instance.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "memory_limit.h"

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

// How far ahead of the row being written the build starts the loads that
// the row will wait on: the count pass and the fill read and write one word
// at either endpoint, at random in arrays larger than the caches, and each
// row's endpoints are known long before (the rows are read in order).
constexpr uint64_t kRowsAhead = 16;

// Row i of a list, zero-based (a, b).
struct PairRows {
  const std::pair<uint64_t, uint64_t>* rows;
  std::pair<uint64_t, uint64_t> operator()(uint64_t i) const { return rows[i]; }
};
struct IntRows {
  const int* first;
  const int* second;
  std::pair<uint64_t, uint64_t> operator()(uint64_t i) const {
    return {static_cast<uint64_t>(first[i]) - 1, static_cast<uint64_t>(second[i]) - 1};
  }
};
// The caller has checked every value to round to 1 .. kMaxNodeNumber, so
// each is at least 0.5 and below 2^29: there x + 0.5 is exact (or, below 1,
// rounds to a value that truncates alike), and truncating it is std::round's
// half away from zero, without a call per value.
struct DoubleRows {
  const double* first;
  const double* second;
  static uint64_t node(double x) { return static_cast<uint64_t>(x + 0.5) - 1; }
  std::pair<uint64_t, uint64_t> operator()(uint64_t i) const {
    return {node(first[i]), node(second[i])};
  }
};

// Rows 0 .. rows - 1 read by `read`, in blocks of kInterruptStride, `stop`
// asked before each; row i goes to visit(a, b) after row i + kRowsAhead has
// gone to ahead(a, b). False when stop said stop.
template <typename Read, typename Visit, typename Ahead>
bool visit_rows(uint64_t rows, Read read, InterruptCounter& stop, Visit& visit, Ahead& ahead) {
  for (uint64_t begin = 0; begin < rows; begin += kInterruptStride) {
    if (stop.ask()) return false;
    const uint64_t end = std::min(rows, begin + kInterruptStride);
    for (uint64_t i = begin; i < end; ++i) {
      if (i + kRowsAhead < rows) {
        const auto [a, b] = read(i + kRowsAhead);
        ahead(a, b);
      }
      const auto [a, b] = read(i);
      visit(a, b);
    }
  }
  return true;
}

// Each list's rows as zero-based (a, b), in row order: `make(k)` gives the
// visit and ahead functions of list k. False when `stop` said stop.
template <typename Make>
bool for_each_row(const std::vector<EdgeList>& lists, InterruptCounter& stop, Make make) {
  for (size_t k = 0; k < lists.size(); ++k) {
    auto [visit, ahead] = make(k);
    if (!visit_rows(lists[k].rows.size(), PairRows{lists[k].rows.data()}, stop, visit, ahead)) {
      return false;
    }
  }
  return true;
}

template <typename Make>
bool for_each_row(const std::vector<EdgeColumns>& lists, InterruptCounter& stop, Make make) {
  for (size_t k = 0; k < lists.size(); ++k) {
    const EdgeColumns& list = lists[k];
    auto [visit, ahead] = make(k);
    bool done = true;
    if (list.first_ints != nullptr) {
      done = visit_rows(list.rows, IntRows{list.first_ints, list.second_ints}, stop, visit, ahead);
    } else if (list.first_doubles != nullptr) {
      done = visit_rows(list.rows, DoubleRows{list.first_doubles, list.second_doubles}, stop, visit,
                        ahead);
    }
    if (!done) return false;
  }
  return true;
}

uint64_t row_count(const EdgeList& list) { return list.rows.size(); }
uint64_t row_count(const EdgeColumns& list) { return list.rows; }

// The edge indices of every list's name, in list order.
template <typename Lists>
std::variant<std::vector<EdgeIndices>, ParseGraphError> resolve_edges(const Lists& lists,
                                                                      const Ruletable& ruletable) {
  std::vector<EdgeIndices> indices;
  indices.reserve(lists.size());
  for (const auto& list : lists) {
    auto found = ruletable.edges.find(list.name);
    if (found == ruletable.edges.end()) {
      return ParseGraphError{"edge " + list.name + " was not specified in rule table"};
    }
    indices.push_back(found->second);
  }
  return indices;
}

// Count -> prefix sum -> fill without a cursor array: v's endpoints are
// counted at offsets[v + 2], so that after the prefix sum offsets[v + 1] is
// where v's entries start; the fill writes each row's two entries there,
// moving offsets[v + 1] on to where v's entries end, which is where v + 1's
// start. The extra last word is then dropped.

// The count and the prefix sum over `n` nodes. False when `stop` said stop.
template <typename Lists, typename Offset>
bool count_entries(const Lists& lists, size_t n, InterruptCounter& stop,
                   std::vector<Offset>& offsets_vector) {
  offsets_vector.assign(n + 2, 0);
  Offset* offsets = offsets_vector.data();
  const bool counted = for_each_row(lists, stop, [offsets](size_t) {
    auto visit = [offsets](uint64_t a, uint64_t b) {
      ++offsets[a + 2];
      ++offsets[b + 2];
    };
    auto ahead = [offsets](uint64_t a, uint64_t b) {
      __builtin_prefetch(offsets + a + 2, 1);
      __builtin_prefetch(offsets + b + 2, 1);
    };
    return std::pair{visit, ahead};
  });
  if (!counted) return false;
  for (size_t i = 2; i <= n + 1; ++i) offsets[i] += offsets[i - 1];
  return true;
}

// The fill: every row's two entries, neighbour << shift | edge index, after
// count_entries over the same `n` nodes. False when `stop` said stop.
template <typename Lists, typename Offset, typename Word>
bool fill_entries(const Lists& lists, const std::vector<EdgeIndices>& indices, size_t n,
                  unsigned shift, InterruptCounter& stop, std::vector<Offset>& offsets_vector,
                  std::vector<Word>& entries) {
  Offset* offsets = offsets_vector.data();
  // Every entry is written by the fill: what a reused vector held is not
  // cleared first.
  entries.resize(offsets[n + 1]);
  Word* out = entries.data();
  Offset* next = offsets + 1;
  const bool filled = for_each_row(lists, stop, [&](size_t k) {
    const Word index = static_cast<Word>(indices[k].index);
    const Word reverse = static_cast<Word>(indices[k].reverse);
    auto visit = [=](uint64_t a, uint64_t b) {
      out[next[a]++] = static_cast<Word>(b) << shift | index;
      out[next[b]++] = static_cast<Word>(a) << shift | reverse;
    };
    // Where the entries go is known only once next[a] is read, which is
    // itself a miss: its line is fetched now, the entry's when the row
    // comes.
    auto ahead = [next](uint64_t a, uint64_t b) {
      __builtin_prefetch(next + a, 1);
      __builtin_prefetch(next + b, 1);
    };
    return std::pair{visit, ahead};
  });
  offsets_vector.pop_back();
  return filled;
}

// Names resolved, every list's, then count -> prefix sum -> fill, each row
// writing one entry at either endpoint, in row order.
template <typename Lists>
std::variant<Graph, ParseGraphError> assemble(const Lists& lists, uint64_t node_count,
                                              const Ruletable& ruletable, InterruptCounter& stop,
                                              Graph storage = Graph{}) {
  // Every name is resolved, empty lists included, before the arrays sized by
  // node_count exist: an undeclared edge string costs no allocation.
  auto resolved = resolve_edges(lists, ruletable);
  if (auto* error = std::get_if<ParseGraphError>(&resolved)) return std::move(*error);
  const std::vector<EdgeIndices>& indices = std::get<std::vector<EdgeIndices>>(resolved);

  // The vectors of `storage` keep their memory; the two that this graph does
  // not use are emptied, and the two it uses are written in full.
  Graph graph = std::move(storage);
  graph.node_count = node_count;
  const size_t n = static_cast<size_t>(node_count);
  uint64_t entry_total = 0;
  uint64_t edge_bound = 0;
  for (size_t k = 0; k < lists.size(); ++k) {
    const uint64_t rows = row_count(lists[k]);
    if (rows == 0) continue;
    entry_total += 2 * rows;
    edge_bound = std::max({edge_bound, indices[k].index + 1, indices[k].reverse + 1});
  }
  graph.edge_bound = edge_bound;
  const bool packed = edge_bound <= (uint64_t{1} << kPackedEdgeBits);
  if (packed) {
    graph.wide.clear();
  } else {
    graph.packed.clear();
  }

  auto build = [&](auto& offsets) {
    if (!count_entries(lists, n, stop, offsets)) return false;
    return packed ? fill_entries(lists, indices, n, kPackedEdgeBits, stop, offsets, graph.packed)
                  : fill_entries(lists, indices, n, kWideEdgeBits, stop, offsets, graph.wide);
  };
  bool filled;
  if (entry_total <= UINT32_MAX) {
    graph.offsets.clear();
    filled = build(graph.narrow_offsets);
  } else {
    graph.narrow_offsets.clear();
    filled = build(graph.offsets);
  }
  if (!filled) return ParseGraphError{kInterruptedMessage};
  return graph;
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
  uint64_t largest = 0;
  bool any_row = false;
  for (const EdgeList& list : edge_lists) {
    for (const auto& [a, b] : list.rows) {
      if (stop.stop()) return ParseGraphError{kInterruptedMessage};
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

  return assemble(edge_lists, any_row ? largest + 1 : 1, ruletable, stop);
}

std::variant<Graph, ParseGraphError> build_graph(const std::vector<EdgeColumns>& lists,
                                                 uint64_t largest, const Ruletable& ruletable,
                                                 const Interrupt& interrupt, Graph storage) {
  InterruptCounter stop(interrupt);
  bool any_row = false;
  for (const EdgeColumns& list : lists) any_row = any_row || list.rows > 0;
  return assemble(lists, any_row ? largest + 1 : 1, ruletable, stop, std::move(storage));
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
