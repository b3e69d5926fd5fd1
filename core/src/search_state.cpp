/*
 * Builds the search's failure values: the fixed interruption message, and range failures naming
 * table, index and length.
 */
#include "search_state.h"

#include "interrupt.h"

ReachError interrupted() { return ReachError{kInterruptedMessage}; }

ReachError out_of_range(const char* table, uint64_t position, uint64_t length) {
  return ReachError{std::string(table) + ": index " + std::to_string(position) +
                    " out of range for length " + std::to_string(length)};
}
