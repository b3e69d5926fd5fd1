#include "kept_memory.h"

#include "memory_limit.h"

bool worth_keeping(uint64_t bytes) {
  constexpr uint64_t kAlways = uint64_t{64} << 20, kNever = uint64_t{512} << 20;
  if (bytes <= kAlways) return true;
  if (bytes > kNever) return false;
  // Reading the limits costs far less than the pages of such a buffer.
  return bytes <= usable_memory().bytes / 16;
}
