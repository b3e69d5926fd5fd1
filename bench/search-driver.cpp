// Times the core's search alone, without R: the d-connection family of
// bench/bench.R (every node draws 2 parents among earlier nodes, Z a random
// 5 %, X one node outside Z), generated here with its own random numbers.
// Used to compare two builds of the core in turn, pinned to one CPU, e.g.
//   taskset -c 1 build/bench/search-driver 1000000 15
// Usage: search-driver N REPEATS [QUERIES]; prints the median and smallest
// time per query over REPEATS rounds of QUERIES queries (different X), and
// the median of the CPU time the thread spent on them: on a busy machine the
// wall time also counts the time the process waited for its CPU.
// The process's allocator keeps freed memory (as a long-running R session's
// tends to); COLD=1 leaves its defaults, under which every large block goes
// back to the kernel when freed.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <random>
#include <variant>
#include <vector>

#include "instance.h"
#include "reach.h"
#include "ruletable.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: search-driver N REPEATS [QUERIES]\n");
    return 2;
  }
  if (std::getenv("COLD") == nullptr) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  const uint64_t n = std::strtoull(argv[1], nullptr, 10);
  const int repeats = std::atoi(argv[2]);
  const int queries = argc > 3 ? std::atoi(argv[3]) : 1;
  if (n < 3 || n >= kMaxNodeNumber || repeats < 1 || queries < 1) {
    std::fprintf(stderr, "N must be 3 to 2^28 - 1, REPEATS and QUERIES at least 1\n");
    return 2;
  }

  std::mt19937_64 random(n);
  std::vector<int> first{1}, second{2};
  for (uint64_t v = 3; v <= n; ++v) {
    const uint64_t p1 = random() % (v - 1) + 1;
    uint64_t p2 = random() % (v - 2) + 1;
    if (p2 >= p1) ++p2;
    first.push_back(static_cast<int>(p1));
    second.push_back(static_cast<int>(v));
    first.push_back(static_cast<int>(p2));
    second.push_back(static_cast<int>(v));
  }
  auto parsed = parse_ruletable(
      "EDGES --> <--\nSETS X, Z\nSTART <-- AT X\nOUTPUT ...\n"
      "--> | <-- | current in Z\n... | ... | current not in Z\n");
  const Ruletable& ruletable = std::get<Ruletable>(parsed);
  EdgeColumns columns;
  columns.name = "-->";
  columns.first_ints = first.data();
  columns.second_ints = second.data();
  columns.rows = first.size();
  auto built = build_graph(std::vector<EdgeColumns>{columns}, n - 1, ruletable);
  const Graph& graph = std::get<Graph>(built);

  std::vector<uint64_t> z;
  std::vector<uint8_t> in_z(n);
  while (z.size() < n / 20) {
    const uint64_t v = random() % n;
    if (!in_z[v]) {
      in_z[v] = 1;
      z.push_back(v);
    }
  }
  std::vector<Sets> sets;
  for (int q = 0; q < queries; ++q) {
    uint64_t x;
    do x = random() % n; while (in_z[x]);
    sets.push_back(std::get<Sets>(build_sets({NodeList{"X", {x}}, NodeList{"Z", z}}, ruletable)));
  }

  const auto cpu_ms = [] {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  };
  std::vector<double> times, cpu_times;
  uint64_t reached = 0;
  for (int r = 0; r < repeats; ++r) {
    const double cpu_start = cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    for (const Sets& s : sets) {
      auto found = reach(graph, s, ruletable, nullptr);
      if (auto* error = std::get_if<ReachError>(&found)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 1;
      }
      reached += std::get<std::vector<uint64_t>>(found).size();
    }
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count() / queries);
    cpu_times.push_back((cpu_ms() - cpu_start) / queries);
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu_times.begin(), cpu_times.end());
  const double median = times[times.size() / 2];
  std::printf(
      "%.3f ms median per query (smallest %.3f), %.1f ns per edge, %.0f nodes reached, "
      "CPU %.3f ms median\n",
      median, times[0], median * 1e6 / static_cast<double>(first.size()),
      static_cast<double>(reached) / repeats / queries, cpu_times[cpu_times.size() / 2]);
}
