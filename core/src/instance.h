// The graph and the sets that one search runs on, built from zero-based edge
// lists and node lists that the R layer has already read.
//
// Graph: compressed adjacency. Node v's entries are adjacency[offsets[v]] up to
// adjacency[offsets[v + 1]]; each is (neighbour, edge index as seen from v): a
// row (a, b) of edge string s with indices (i, j) = (index, reverse) adds (b, i)
// at a and (a, j) at b. Built count -> prefix sum -> fill.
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
#include "ruletable.h"

// The largest node number (one-based, as R users write them) that a graph or a
// set may hold. Tables grow with the largest node number, so larger numbers
// are rejected before anything is allocated.
inline constexpr uint64_t kMaxNodeNumber = (uint64_t{1} << 28);

struct Neighbour {
  uint64_t node;
  uint64_t edge;
};

struct Graph {
  std::vector<uint64_t> offsets;
  std::vector<Neighbour> adjacency;
  uint64_t node_count = 1;
};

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

// Edge lists with distinct names, in the order they are walked.
std::variant<Graph, ParseGraphError> build_graph(const std::vector<EdgeList>& edge_lists,
                                                 const Ruletable& ruletable);

struct Sets {
  MembershipVectors membership;
};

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

// Node lists with distinct names, in the order they are walked.
std::variant<Sets, ParseSetsError> build_sets(const std::vector<NodeList>& node_lists,
                                              const Ruletable& ruletable);
