// Times the core's search alone, without R: the d-connection family of
// bench/bench.R (every node draws 2 parents among earlier nodes, Z a random
// 5 %, X one node outside Z), generated here with its own random numbers.
// Used to compare two builds of the core in turn, pinned to one CPU, e.g.
//   taskset -c 1 build/bench/search-driver 1000000 15
// Usage: search-driver N REPEATS [QUERIES]; prints the median and smallest
// time per query over REPEATS rounds of QUERIES queries (different X), and
// the median of the CPU time the thread spent on them: on a busy machine the
// wall time also counts the time the process waited for its CPU. Each round
// also runs, in turn with the search, the same queries on the floor program's
// search (bench/floor.h) and one build of the
// graph from the two columns as integers and as doubles (what `reach` on raw
// lists does first); their CPU times are printed as ratios to the search's.
// LOCAL=1 numbers the nodes so that the search's reads lie near each other
// (renumber_locally). The process's allocator keeps freed memory (as a long-running R session's
// tends to); COLD=1 leaves its defaults, under which every large block goes
// back to the kernel when freed.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <variant>
#include <vector>

#include "floor.h"
#include "instance.h"
#include "interrupt.h"
#include "reach.h"
#include "ruletable.h"

namespace {

// The floor's marks of z, made for each query as bench/floor.cpp makes them.
std::vector<uint8_t> floor_marks(const FloorCsr& g, const std::vector<uint64_t>& z) {
  std::vector<uint8_t> in_z(g.n, 0);
  for (uint64_t v : z) in_z[v] = 1;
  return in_z;
}

// What reading the graph alone costs: for `states` nodes drawn at random,
// the node's two offsets and all its adjacency entries, summed, with the
// search's prefetch (offsets 16 nodes ahead, entries 8 ahead) and nothing
// else: no visited bits, no sets, no queue. The search expands about this
// many states in an order about as scattered (parents are drawn at random),
// so its time over this one's is what its own work adds to the memory's.
uint64_t read_graph(const Graph& graph, const std::vector<uint32_t>& order) {
  const uint32_t* offsets = graph.narrow_offsets.data();
  const uint32_t* entries = graph.packed.data();
  uint64_t sum = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i + 16 < order.size()) __builtin_prefetch(offsets + order[i + 16]);
    if (i + 8 < order.size()) __builtin_prefetch(entries + offsets[order[i + 8]]);
    const uint32_t v = order[i];
    for (uint32_t k = offsets[v]; k < offsets[v + 1]; ++k) sum += entries[k];
  }
  return sum;
}

// LOCAL=1: the same graph, Z and X with the nodes numbered in the order a
// breadth-first walk over the skeleton from the first X reaches them (the
// rest after, in their old order). The search then does the same work in the
// same order, but the nodes it takes in turn lie near each other in memory:
// its time over the time without LOCAL is what the scattered reads cost.
void renumber_locally(std::vector<int>& first, std::vector<int>& second, std::vector<uint64_t>& z,
                      std::vector<uint32_t>& starts, uint64_t n) {
  const FloorCsr csr = floor_csr(first.data(), second.data(), first.size(), static_cast<uint32_t>(n));
  constexpr uint32_t kUnseen = UINT32_MAX;
  std::vector<uint32_t> number(n, kUnseen), walk{starts[0]};
  number[starts[0]] = 0;
  for (size_t head = 0; head < walk.size(); ++head) {
    const uint32_t v = walk[head];
    for (uint64_t i = csr.offsets[v]; i < csr.offsets[v + 1]; ++i) {
      const uint32_t w = csr.entries[i] >> 1;
      if (number[w] != kUnseen) continue;
      number[w] = static_cast<uint32_t>(walk.size());
      walk.push_back(w);
    }
  }
  uint32_t next = static_cast<uint32_t>(walk.size());
  for (uint32_t& k : number) {
    if (k == kUnseen) k = next++;
  }
  for (int& v : first) v = static_cast<int>(number[v - 1]) + 1;
  for (int& v : second) v = static_cast<int>(number[v - 1]) + 1;
  for (uint64_t& v : z) v = number[v];
  for (uint32_t& v : starts) v = number[v];
}

}  // namespace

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
  std::vector<uint64_t> z;
  std::vector<uint8_t> in_z(n);
  while (z.size() < n / 20) {
    const uint64_t v = random() % n;
    if (!in_z[v]) {
      in_z[v] = 1;
      z.push_back(v);
    }
  }
  std::vector<uint32_t> starts;
  for (int q = 0; q < queries; ++q) {
    uint64_t x;
    do x = random() % n;
    while (in_z[x]);
    starts.push_back(static_cast<uint32_t>(x));
  }
  if (std::getenv("LOCAL") != nullptr) renumber_locally(first, second, z, starts, n);
  const Ruletable& ruletable = std::get<Ruletable>(parsed);
  EdgeColumns columns;
  columns.name = "-->";
  columns.first_ints = first.data();
  columns.second_ints = second.data();
  columns.rows = first.size();
  auto built = build_graph(std::vector<EdgeColumns>{columns}, n - 1, ruletable);
  const Graph& graph = std::get<Graph>(built);
  std::vector<Sets> sets;
  for (uint32_t x : starts) {
    sets.push_back(std::get<Sets>(build_sets({NodeList{"X", {x}}, NodeList{"Z", z}}, ruletable)));
  }
  const FloorCsr csr = floor_csr(first.data(), second.data(), first.size(), static_cast<uint32_t>(n));
  const std::vector<double> first_doubles(first.begin(), first.end());
  const std::vector<double> second_doubles(second.begin(), second.end());

  const auto cpu_ms = [] {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  };
  // CPU milliseconds of f().
  const auto cpu_of = [&](auto f) {
    const double start = cpu_ms();
    f();
    return cpu_ms() - start;
  };
  // The build that `reach` on raw lists starts with: the two columns read in
  // place, integers or doubles.
  const auto build_from = [&](EdgeColumns columns) {
    columns.name = "-->";
    columns.rows = first.size();
    auto graph = build_graph(std::vector<EdgeColumns>{columns}, n - 1, ruletable);
    if (std::holds_alternative<ParseGraphError>(graph)) std::abort();
  };
  EdgeColumns ints, doubles;
  ints.first_ints = first.data();
  ints.second_ints = second.data();
  doubles.first_doubles = first_doubles.data();
  doubles.second_doubles = second_doubles.data();

  // As many random nodes as the search expands states (two per node).
  std::vector<uint32_t> order(2 * n);
  for (uint32_t& v : order) v = static_cast<uint32_t>(random() % n);

  std::vector<double> times, cpu_times, floor_ratios, int_ratios, double_ratios, read_ratios;
  uint64_t reached = 0;
  for (int r = 0; r < repeats; ++r) {
    const double cpu_start = cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    for (size_t q = 0; q < sets.size(); ++q) {
      auto found = reach(graph, sets[q], ruletable, nullptr);
      if (auto* error = std::get_if<ReachError>(&found)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 1;
      }
      const auto& nodes = std::get<std::vector<uint64_t>>(found);
      reached += nodes.size();
      // The first query of the first round is checked against the floor's
      // nodes: the same set (the order differs, the floor seeds otherwise).
      if (r == 0 && q == 0) {
        std::vector<uint32_t> expected = floor_dconnected(csr, starts[0], floor_marks(csr, z));
        std::vector<uint64_t> got(nodes.begin(), nodes.end());
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        if (!std::equal(got.begin(), got.end(), expected.begin(), expected.end())) {
          std::fprintf(stderr, "the search and the floor reach different nodes\n");
          return 1;
        }
      }
    }
    const auto end = std::chrono::steady_clock::now();
    const double cpu = (cpu_ms() - cpu_start) / queries;
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count() / queries);
    cpu_times.push_back(cpu);
    uint64_t floor_reached = 0;
    const double floor_cpu = cpu_of([&] {
                               for (uint32_t x : starts)
                                 floor_reached += floor_dconnected(csr, x, floor_marks(csr, z)).size();
                             }) /
                             queries;
    if (floor_reached == 0) return 1;
    floor_ratios.push_back(cpu / floor_cpu);
    uint64_t sum = 0;
    read_ratios.push_back(cpu / cpu_of([&] { sum = read_graph(graph, order); }));
    if (sum == 0) return 1;
    int_ratios.push_back(cpu_of([&] { build_from(ints); }) / cpu);
    double_ratios.push_back(cpu_of([&] { build_from(doubles); }) / cpu);
  }
  const auto median_of = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  const double median = median_of(times);
  std::printf(
      "%.3f ms median per query (smallest %.3f), %.1f ns per edge, %.0f nodes reached, "
      "CPU %.3f ms median\n"
      "CPU medians: search / floor %.3f; search / reading the graph %.3f; build from integers / "
      "search %.3f, from doubles %.3f\n",
      median, *std::min_element(times.begin(), times.end()),
      median * 1e6 / static_cast<double>(first.size()),
      static_cast<double>(reached) / repeats / queries, median_of(cpu_times),
      median_of(floor_ratios), median_of(read_ratios), median_of(int_ratios),
      median_of(double_ratios));
}
