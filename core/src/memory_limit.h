// How much memory this process may still take: the machine's available
// memory, the process's address-space and data limits (rlimits) and its
// control group's limit, read from /proc and /sys when asked. Builders of
// tables that grow with the input ask before allocating them.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

// The memory this process may still take, and the limit that sets it. Dense
// tables larger than this are refused up front: the allocator may grant them,
// and the kernel then ends the whole process while they are zeroed (or the
// allocation fails deep inside the build).
struct MemoryLimit {
  uint64_t bytes = UINT64_MAX;
  // Completes "more than the {bytes} bytes ...".
  const char* source = "of this machine";
};

namespace memory_detail {

// A number from the start of a line of a /proc or cgroup file, scaled; nothing
// for "max", a missing file or anything unreadable.
inline std::optional<uint64_t> read_number(const std::string& path, const std::string& key = "",
                                           uint64_t scale = 1) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size(), key) != 0) continue;
    const char* digits = line.c_str() + key.size();
    while (*digits == ' ' || *digits == '\t') ++digits;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(digits, &end, 10);
    if (end == digits || errno != 0 || value > UINT64_MAX / scale) return std::nullopt;
    return static_cast<uint64_t>(value) * scale;
  }
  return std::nullopt;
}

// What is left of a per-process limit after what the process already uses.
inline uint64_t left_under(uint64_t limit, std::optional<uint64_t> used) {
  const uint64_t in_use = used.value_or(0);
  return limit > in_use ? limit - in_use : 0;
}

// The smallest memory limit of this process's control group and its parents,
// for the unified hierarchy (v2) and the memory controller of v1. In a
// container the group's path may not exist under the mount, which then shows
// the container's own group at its root.
inline std::optional<uint64_t> cgroup_limit() {
  std::optional<uint64_t> smallest;
  auto consider = [&](const std::string& file) {
    const auto limit = read_number(file);
    if (limit && (!smallest || *limit < *smallest)) smallest = limit;
  };
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    std::string root, file;
    if (controllers.empty()) {
      root = "/sys/fs/cgroup";
      file = "/memory.max";
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      root = "/sys/fs/cgroup/memory";
      file = "/memory.limit_in_bytes";
    } else {
      continue;
    }
    for (;;) {
      consider(root + (path == "/" ? "" : path) + file);
      if (path.empty() || path == "/") break;
      path.erase(path.rfind('/'));
      if (path.empty()) path = "/";
    }
  }
  return smallest;
}

}  // namespace memory_detail

// The smallest of: the memory available on the machine; what is left under the address-space limit
// (RLIMIT_AS, against the process's virtual size) and under the data limit
// (RLIMIT_DATA, against its data size); the control group's memory limit.
inline MemoryLimit usable_memory() {
  using namespace memory_detail;
  MemoryLimit limit;
  auto consider = [&](uint64_t bytes, const char* source) {
    if (bytes < limit.bytes) limit = MemoryLimit{bytes, source};
  };
  // Memory the kernel can hand out without killing anyone: free and
  // reclaimable pages plus free swap; all physical pages on a kernel that does
  // not tell.
  const auto available = read_number("/proc/meminfo", "MemAvailable:", 1024);
  const auto swap = read_number("/proc/meminfo", "SwapFree:", 1024);
  if (available && swap && *available <= UINT64_MAX - *swap) {
    consider(*available + *swap, "available on this machine");
  } else {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page_size > 0) {
      const uint64_t count = static_cast<uint64_t>(pages), size = static_cast<uint64_t>(page_size);
      consider(count > UINT64_MAX / size ? UINT64_MAX : count * size, "of this machine");
    }
  }
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    consider(left_under(rl.rlim_cur, read_number("/proc/self/status", "VmSize:", 1024)),
             "left under this process's address-space limit (RLIMIT_AS)");
  }
  if (getrlimit(RLIMIT_DATA, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    consider(left_under(rl.rlim_cur, read_number("/proc/self/status", "VmData:", 1024)),
             "left under this process's data limit (RLIMIT_DATA)");
  }
  if (auto cgroup = cgroup_limit()) consider(*cgroup, "of its control group's memory limit");
  return limit;
}

// Up to this many bytes memory_shortfall reads nothing: the limits cost more
// to read (a few files under /proc and /sys) than a search of that size takes,
// and a process that cannot find 16 MiB fails its next allocation anyway.
inline constexpr uint64_t kUncheckedBytes = uint64_t{16} << 20;

// "not enough memory: {what} need {bytes} bytes, more than the {n} bytes
// {source}" when `bytes` exceed the usable memory; nothing when they fit or
// are at most kUncheckedBytes.
inline std::optional<std::string> memory_shortfall(const std::string& what, uint64_t bytes) {
  if (bytes <= kUncheckedBytes) return std::nullopt;
  const MemoryLimit limit = usable_memory();
  if (bytes <= limit.bytes) return std::nullopt;
  return "not enough memory: " + what + " need " + std::to_string(bytes) +
         " bytes, more than the " + std::to_string(limit.bytes) + " bytes " + limit.source;
}
