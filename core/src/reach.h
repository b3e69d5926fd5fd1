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

// The same search, writing the nodes into `result` (cleared first; on an
// error it holds what was found so far). A caller that keeps `result` from
// call to call reuses its memory.
std::optional<ReachError> reach_into(const Graph& graph, const Sets& sets,
                                     const Ruletable& ruletable, std::FILE* trace,
                                     const Interrupt& interrupt, std::vector<uint64_t>& result);
