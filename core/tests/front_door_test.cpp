#include "front_door.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "letter_edges.h"

namespace {

// The candidates kept, as letters.
std::string kept(int n, const std::string& edges, char x, char y, const std::string& candidates) {
  std::vector<PdagEdge> d, b;
  read(edges, d, b);
  std::vector<uint8_t> keep(n, 0);
  for (char c : candidates) keep[c - 'a'] = 1;
  keep = front_door_largest(n, d, b, x - 'a', y - 'a', keep);
  std::string out;
  for (int v = 0; v < n; ++v) {
    if (keep[v]) out += static_cast<char>('a' + v);
  }
  return out;
}

// The same fixpoint by rounds: a search from y that passes no kept candidate
// drops those it enters along an arrowhead, until a round drops none.
std::vector<uint8_t> by_rounds(int n, const std::vector<PdagEdge>& d,
                               const std::vector<PdagEdge>& b, int x, int y,
                               std::vector<uint8_t> keep) {
  keep[x] = keep[y] = 0;
  for (;;) {
    std::vector<uint8_t> seen(2 * n, 0);
    std::vector<int> queue{2 * y};
    seen[2 * y] = 1;
    std::vector<int> drop;
    for (size_t i = 0; i < queue.size(); ++i) {
      const int v = queue[i] / 2;
      const bool head = queue[i] % 2;
      if (keep[v]) {
        if (head) drop.push_back(v);
        continue;
      }
      const auto go = [&](int w, bool to_head, bool collider) {
        if (collider ? v != x : v == x) return;
        const int s = 2 * w + (to_head ? 1 : 0);
        if (!seen[s]) {
          seen[s] = 1;
          queue.push_back(s);
        }
      };
      for (const PdagEdge& e : d) {
        if (e.from == v) go(e.to, true, false);
        if (e.to == v) go(e.from, false, head);
      }
      for (const PdagEdge& e : b) {
        if (e.from == v) go(e.to, true, head);
        if (e.to == v) go(e.from, true, head);
      }
    }
    if (drop.empty()) return keep;
    for (int v : drop) keep[v] = 0;
  }
}

TEST(FrontDoor, DropsCandidatesWithAnOpenBackDoorPath) {
  const struct {
    int n;
    const char* edges;
    const char* candidates;
    const char* kept;
  } cases[] = {
      // x = a, y = b throughout. m = c: a -> c -> b, a <-> b.
      {3, "a>c c>b a=b", "c", "c"},
      // c <-> b: c's back-door path to b is open.
      {3, "a>c c>b a=b c=b", "c", ""},
      // d -> c, d -> b: open unless d is kept too.
      {4, "a>c c>b a=b d>c d>b", "cd", "cd"},
      {4, "a>c c>b a=b d>c d>b", "c", ""},
      // d -> c, d -> a: x blocks the fork at a... d -> a <- e -> b opens a
      // collider at a, which x is.
      {5, "a>c c>b d>c d>a e>a e>b", "c", ""},
      {4, "a>c c>b d>c d>a", "c", "c"},
      // Dropped in the second round: e is dropped (f -> e, f -> b, f not a
      // candidate), then c's path c <- d -> e -> b is open through it.
      {6, "a>c c>b a=b d>c d>e e>b f>e f>b", "ce", ""},
      // With f a candidate, e keeps, and so c.
      {6, "a>c c>b a=b d>c d>e e>b f>e f>b", "cef", "cef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edges);
    EXPECT_EQ(kept(c.n, c.edges, 'a', 'b', c.candidates), c.kept);
  }
}

TEST(FrontDoor, AgreesWithRoundsOnRandomGraphs) {
  std::mt19937 rng(26);
  for (int k = 0; k < 400; ++k) {
    const int n = 3 + static_cast<int>(rng() % 10);
    std::vector<PdagEdge> d, b;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        if (rng() % 100 < 30) d.push_back({i, j});
        if (rng() % 100 < 10) b.push_back({i, j});
      }
    }
    const int x = static_cast<int>(rng() % n);
    int y = static_cast<int>(rng() % n);
    if (y == x) y = (x + 1) % n;
    std::vector<uint8_t> keep(n);
    for (auto& f : keep) f = rng() % 100 < 70;
    SCOPED_TRACE(k);
    EXPECT_EQ(front_door_largest(n, d, b, x, y, keep), by_rounds(n, d, b, x, y, keep));
  }
}

}  // namespace
