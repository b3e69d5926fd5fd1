// The graph and the sets that one search runs on, built from zero-based edge
// lists and node lists that the R layer has already read.
//
// Graph: compressed adjacency. Node v's entries are positions offsets[v] up to
// offsets[v + 1]; each is (neighbour, edge index as seen from v): a row (a, b)
// of edge string s with indices (i, j) = (index, reverse) adds (b, i) at a and
// (a, j) at b. Built count -> prefix sum -> fill. An entry is one packed word,
// neighbour << shift | edge index:
//   packed  32 bits, shift kPackedEdgeBits (4), when every edge index of the
//           graph is below 16: nodes stay below 2^28, so the neighbour fits
//           the other 28 bits;
//   wide    64 bits, shift 32, otherwise.
// Exactly one of the two holds the entries (both are empty without edges).
// The offsets are 32-bit words (narrow_offsets) when the entries number at
// most 2^32 - 1, as in every graph R can hand over in practice, and 64-bit
// (offsets) otherwise or in a hand-made Graph; the other vector is empty.
// Half the width keeps twice as many of them in the caches, which matters to
// a search that reads one offset pair per state at random (bench/NOTES.md).
//
// Sets: one membership vector per declared set, one byte per node, of length
// 1 + the largest member (1 for a given empty set, 0 for a set not given).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "expression.h"
#include "interrupt.h"
#include "kept_memory.h"
#include "ruletable.h"

// The largest node number (one-based, as R users write them) that a graph or a
// set may hold. Tables grow with the largest node number, so larger numbers
// are rejected before anything is allocated.
inline constexpr uint64_t kMaxNodeNumber = (uint64_t{1} << 28);

inline constexpr unsigned kPackedEdgeBits = 4;
inline constexpr unsigned kWideEdgeBits = 32;
// edge_bound of a Graph whose entries no builder has vouched for.
inline constexpr uint64_t kUncheckedEdges = UINT64_MAX;

struct Neighbour {
  uint64_t node;
  uint64_t edge;
};

struct Graph {
  std::vector<uint64_t> offsets;
  std::vector<uint32_t> narrow_offsets;
  std::vector<uint32_t> packed;
  std::vector<uint64_t> wide;
  uint64_t node_count = 1;
  // 1 + the largest edge index of an entry (0 without entries), as build_graph
  // wrote it. A hand-made Graph keeps kUncheckedEdges, and the search then
  // checks each of its reads.
  uint64_t edge_bound = kUncheckedEdges;

  uint64_t entry_count() const { return packed.empty() ? wide.size() : packed.size(); }
  // The number of offsets, and offset v; v < offset_count().
  uint64_t offset_count() const {
    return narrow_offsets.empty() ? offsets.size() : narrow_offsets.size();
  }
  uint64_t offset(uint64_t v) const {
    return narrow_offsets.empty() ? offsets[v] : narrow_offsets[v];
  }
  // Entry i unpacked; i < entry_count().
  Neighbour entry(uint64_t i) const {
    if (!packed.empty()) {
      return Neighbour{packed[i] >> kPackedEdgeBits, packed[i] & ((1u << kPackedEdgeBits) - 1)};
    }
    return Neighbour{wide[i] >> kWideEdgeBits, wide[i] & ((uint64_t{1} << kWideEdgeBits) - 1)};
  }
};

// The memory a graph holds, for KeptMemory (kept_memory.h).
inline uint64_t kept_bytes(const Graph& graph) {
  return kept_bytes(graph.offsets) + kept_bytes(graph.narrow_offsets) + kept_bytes(graph.packed) +
         kept_bytes(graph.wide);
}

struct ParseGraphError {
  std::string message;
  // ParseGraphError("...") with quotes, backslashes and control characters
  // escaped: the only form in which it is ever shown.
  std::string debug() const;
};

// The rows of one edge string, zero-based, in matrix row order.
struct EdgeList {
  std::string name;
  std::vector<std::pair<uint64_t, uint64_t>> rows;
};

// Edge lists with distinct names, in the order they are walked. Asks
// `interrupt` as rows are done (message kInterruptedMessage when told to stop).
std::variant<Graph, ParseGraphError> build_graph(const std::vector<EdgeList>& edge_lists,
                                                 const Ruletable& ruletable,
                                                 const Interrupt& interrupt = Interrupt{});

// Rows read in place from two columns of one-based node numbers, integers or
// doubles (rounded halves away from zero), row i being (first[i], second[i]).
// The caller has checked every value to lie in 1 .. kMaxNodeNumber; `largest`
// is the largest of them, zero-based. This is how the R layer hands over a
// matrix without copying its rows.
struct EdgeColumns {
  std::string name;
  const int* first_ints = nullptr;
  const int* second_ints = nullptr;
  const double* first_doubles = nullptr;
  const double* second_doubles = nullptr;
  uint64_t rows = 0;
};

// The graph's vectors reuse the memory of `storage` (a graph an earlier call
// built, say): a caller that builds a graph for every call keeps the last
// one's, and the pages are not fresh each time.
std::variant<Graph, ParseGraphError> build_graph(const std::vector<EdgeColumns>& lists,
                                                 uint64_t largest, const Ruletable& ruletable,
                                                 const Interrupt& interrupt = Interrupt{},
                                                 Graph storage = Graph{});

struct Sets {
  MembershipVectors membership;
};

// The memory sets hold, for KeptMemory (kept_memory.h).
inline uint64_t kept_bytes(const Sets& sets) { return kept_bytes(sets.membership); }

struct ParseSetsError {
  std::string message;
  // "Error when parsing sets: {message}"
  std::string display() const;
};

// The members of one set name, zero-based, in vector order, repeats kept.
struct NodeList {
  std::string name;
  std::vector<uint64_t> nodes;
};

// Node lists with distinct names, in the order they are walked. Asks
// `interrupt` as nodes are done, like build_graph.
std::variant<Sets, ParseSetsError> build_sets(const std::vector<NodeList>& node_lists,
                                              const Ruletable& ruletable,
                                              const Interrupt& interrupt = Interrupt{});
