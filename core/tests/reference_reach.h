// The reference search of the core tests (reach_test.cpp) and the fuzzer
// (core/fuzz/fuzz_reach.cpp): the closure of the start states under every
// allowed step, over an explicit set of states. Steps are found from the edge
// lists themselves and rules by scanning them first-wins, so neither the
// adjacency layout nor the compiled tables are trusted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "expression.h"
#include "instance.h"
#include "ruletable.h"

namespace reference {

inline bool admits(const Pattern& pattern, uint64_t index) {
  if (auto* single = std::get_if<PatternSingle>(&pattern)) return single->index == index;
  if (auto* list = std::get_if<PatternList>(&pattern)) {
    return std::find(list->indices.begin(), list->indices.end(), index) != list->indices.end();
  }
  return true;
}

// The nodes of output states in the closure. `states_in_graph`, when given,
// receives the number of reached states whose node is in the graph (below 1 +
// the largest node of an edge). Throws std::runtime_error when a rule's
// expression cannot be evaluated.
inline std::set<uint64_t> reach(const std::vector<EdgeList>& edge_lists, const Sets& sets,
                                const Ruletable& ruletable, size_t* states_in_graph = nullptr) {
  using Key = std::tuple<uint64_t, uint64_t, uint64_t>;
  uint64_t node_count = 1;
  for (const EdgeList& list : edge_lists) {
    for (const auto& [a, b] : list.rows) node_count = std::max({node_count, a + 1, b + 1});
  }
  const uint64_t colors = ruletable.color_dim();
  std::set<Key> reached;
  std::deque<Key> work;
  for (const StartEntry& entry : ruletable.start) {
    const auto& members = sets.membership.at(entry.set);
    for (uint64_t v = 0; v < members.size(); ++v) {
      if (members[v] && reached.insert({v, entry.edge, entry.color}).second) {
        work.push_back({v, entry.edge, entry.color});
      }
    }
  }
  while (!work.empty()) {
    const auto [v, e, c] = work.front();
    work.pop_front();
    std::vector<std::pair<uint64_t, uint64_t>> steps;  // (neighbour, edge seen from v)
    for (const EdgeList& list : edge_lists) {
      const EdgeIndices indices = ruletable.edges.at(list.name);
      for (const auto& [a, b] : list.rows) {
        if (a == v) steps.push_back({b, indices.index});
        if (b == v) steps.push_back({a, indices.reverse});
      }
    }
    for (const auto& [w, e2] : steps) {
      for (uint64_t c2 = 0; c2 < colors; ++c2) {
        for (const Rule& rule : ruletable.rules) {
          if (!admits(rule.prev_edge, e) || !admits(rule.prev_color, c) ||
              !admits(rule.next_edge, e2) || !admits(rule.next_color, c2)) {
            continue;
          }
          auto allowed = evaluate(rule.expression, sets.membership, v, w);
          if (!std::holds_alternative<bool>(allowed)) throw std::runtime_error("evaluation failed");
          if (std::get<bool>(allowed) && reached.insert({w, e2, c2}).second) {
            work.push_back({w, e2, c2});
          }
          break;
        }
      }
    }
  }
  std::set<std::pair<uint64_t, uint64_t>> outputs;
  for (const OutputEntry& entry : ruletable.output) outputs.insert({entry.edge, entry.color});
  std::set<uint64_t> result;
  if (states_in_graph != nullptr) *states_in_graph = 0;
  for (const auto& [v, e, c] : reached) {
    if (outputs.count({e, c})) result.insert(v);
    if (states_in_graph != nullptr && v < node_count) ++*states_in_graph;
  }
  return result;
}

}  // namespace reference
