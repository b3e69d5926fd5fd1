// The search: breadth-first over states (node, edge, color).
//
// A state's number is (node * E + edge) * C' + color, its flat position in the
// visited table of shape (N', E, C'), where N' = max(node_count, longest
// membership vector). Every state is queued at most once, so a search is linear
// in the size of the graph for a fixed ruletable. Every table read is checked
// on its flat position: a graph or sets built against another ruletable ends the
// search with a ReachError instead of reading outside a table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "instance.h"
#include "interrupt.h"
#include "ruletable.h"
#include "search_state.h"

// Zero-based nodes reached in an output state, each once, in order of
// addition. With a non-null `trace`, writes the trace lines to it as the
// search goes. A ruletable whose start or output entries lie past its final
// declarations is refused before the search. The search asks `interrupt`
// between batches of states and ends with kInterruptedMessage when told to.
std::variant<std::vector<uint64_t>, ReachError> reach(const Graph& graph, const Sets& sets,
                                                      const Ruletable& ruletable, std::FILE* trace,
                                                      const Interrupt& interrupt = Interrupt{});

// Which reached nodes a search writes into its result: every one, or those
// whose bit is set in `words` (a node past the words is not written). The
// search itself is the same either way; a caller that asks whether a few
// nodes are reached then does not write a list the size of the graph.
struct ListedNodes {
  const uint64_t* words = nullptr;  // nullptr: every node
  uint64_t word_count = 0;

  bool lists(uint64_t node) const {
    return words == nullptr || (node / 64 < word_count && (words[node / 64] >> (node % 64) & 1));
  }
};

class PlanCache;

// The same search, writing the nodes into `result` (cleared first; on an
// error it holds what was found so far), those of `listed` only. A caller
// that keeps `result` from call to call reuses its memory; one that passes
// `plans` (rule_plan.h) reuses the rule decisions of its last search.
std::optional<ReachError> reach_into(const Graph& graph, const Sets& sets,
                                     const Ruletable& ruletable, std::FILE* trace,
                                     const Interrupt& interrupt, std::vector<uint64_t>& result,
                                     const ListedNodes& listed = ListedNodes{},
                                     PlanCache* plans = nullptr);
