// The 32-bit hash of a node name's bytes, and the prefetch of table slots,
// shared by the tables that number names: the dagitty reader's (dagitty.h) and the R layer's name
// index (src/door/name_index.h), so that the reader can hand its names over to an index without
// hashing them again. Eight bytes at a time, then the last ones (with the length, which tells them
// apart), then a final mix; the table position is the hash's low bits, so every bit is mixed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint32_t name_hash(const char* p, size_t n) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  // The last 0 to 7 bytes as one word, read without a byte loop (a word put
  // together byte by byte in memory stalls the load that reads it back).
  uint64_t w = 0;
  if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    w = first | (uint64_t{last} << 32);
  } else if (n > 0) {
    const auto byte = [&](size_t k) { return uint64_t{static_cast<unsigned char>(p[k])}; };
    w = byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16);
  }
  h = (h ^ w) * 0x94d049bb133111ebull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return static_cast<uint32_t>(h >> 32);
}

// Brings the cache line at `p` in ahead of its use. The empty statement that
// uses the address keeps the compiler from dropping a loop of prefetches
// alone, which has no effect it must keep.
inline void prefetch_line(const void* p) {
  __builtin_prefetch(p);
  asm volatile("" : : "r"(p));
}
