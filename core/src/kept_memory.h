// Memory kept from call to call for reuse. A buffer the size of a large graph
// is fresh pages when it is allocated again (the allocator hands such blocks
// back to the system when they are freed), which the kernel zeroes on first
// touch; kept, the next call of the same size costs one clear
// (bench/NOTES.md). The search's tables (search_tables.h, Workspace), the
// node lists and sets of the R layer's routines and the last graph built from
// raw lists are kept so, through KeptMemory, so that the rule for what is kept
// is one.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Whether a buffer of `bytes` is kept for the next call rather than freed:
// always up to 64 MiB, never past 512 MiB, and in between while it is at most
// a sixteenth of the memory this process may still use.
bool worth_keeping(uint64_t bytes);

// The memory a kept object holds. Overloads for other types (Graph, Sets)
// stand beside those types.
template <typename T>
uint64_t kept_bytes(const std::vector<T>& values) {
  return values.capacity() * sizeof(T);
}
template <typename T>
uint64_t kept_bytes(const std::vector<std::vector<T>>& lists) {
  uint64_t bytes = 0;
  for (const std::vector<T>& list : lists) bytes += kept_bytes(list);
  return bytes;
}

// One slot of kept memory. take() hands over what the last call left and
// leaves the slot empty, so that a call made meanwhile (from an event handler
// run while polling for interrupts, say) uses memory of its own; keep() takes
// back what a call used, when it is worth keeping.
template <typename T>
class KeptMemory {
 public:
  T take() { return std::exchange(slot_, T{}); }
  void keep(T&& used) {
    if (worth_keeping(kept_bytes(used))) slot_ = std::move(used);
  }
  // What is held now, for a caller that counts it as already its own.
  const T& held() const { return slot_; }

 private:
  T slot_{};
};
