// What a search step is about and how a search fails: the state (node, edge,
// color) and the ReachError every part of the search returns. Kept apart from
// reach.h so that the rule plan and the tracer, which reach.cpp uses, need not
// include the search itself.
#pragma once

#include <cstdint>
#include <string>

struct State {
  uint64_t node;
  uint64_t edge;
  uint64_t color;
};

// A failure of the search: a start or output entry past the declarations, a
// failed range check, "capacity overflow", "not enough memory: ...", "failed
// printing to stdout: {error}", or kInterruptedMessage.
struct ReachError {
  std::string message;
};

// The failed range check "{table}: index {position} out of range for length
// {length}".
ReachError out_of_range(const char* table, uint64_t position, uint64_t length);
// kInterruptedMessage.
ReachError interrupted();
