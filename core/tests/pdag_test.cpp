#include "pdag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "letter_edges.h"

namespace {

std::string show(const std::vector<PdagEdge>& edges) {
  std::string out;
  for (const PdagEdge& e : edges) {
    if (!out.empty()) out += ' ';
    out += {static_cast<char>('a' + e.from), '>', static_cast<char>('a' + e.to)};
  }
  return out;
}

// The directed edges of Meek's closure of a graph over n nodes.
std::string closure(int n, const std::string& text) {
  std::vector<PdagEdge> directed, undirected;
  read(text, directed, undirected);
  return show(meek_closure(n, directed, undirected));
}

// The extension's edges, or "none".
std::string extension(int n, const std::string& text) {
  std::vector<PdagEdge> directed, undirected;
  read(text, directed, undirected);
  const auto dag = consistent_extension(n, directed, undirected);
  return dag ? show(*dag) : "none";
}

}  // namespace

TEST(Pdag, MeekRulesOrientWhatTheyForce) {
  const struct {
    int n;
    const char* graph;
    const char* directed;
  } cases[] = {
      {3, "a>b b-c", "a>b b>c"},                      // R1
      {3, "a>b a-c b-c", "a>b"},                      // shielded: nothing
      {4, "a>b b-c c-d", "a>b b>c c>d"},              // R1 along a chain
      {3, "a>b b>c a-c", "a>b a>c b>c"},              // R2
      {4, "a-b a-c a-d c>b d>b", "a>b d>b c>b"},      // R3
      {4, "a-b a-c a-d c>b d>b c-d", "c>b d>b"},      // R3 needs c, d apart
      {4, "a-b a-d d>b c>d a-c", "a>b c>d d>b"},      // R4
      {4, "a-b a-d d>b c>d a-c b-c", "c>b c>d d>b"},  // c adjacent to b: R2 only
      {2, "a>b a-b", "a>b"},                          // a pair counts once, directed
      // A CPDAG: c --> e <-- d, e --> a, e --> b with a --- b left alone,
      // whatever the order of the nodes (R4 must not fire).
      {5, "c>e d>e e>a e>b a-b", "c>e d>e e>a e>b"},
      {5, "a>c b>c c>d c>e d-e", "a>c b>c c>d c>e"},
      {5, "d>a e>a a>b a>c b-c", "d>a e>a a>b a>c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graph);
    std::vector<PdagEdge> d, u;
    read(c.directed, d, u);
    EXPECT_EQ(closure(c.n, c.graph), show(meek_closure(c.n, d, {})));
  }
}

TEST(Pdag, ExtensionOrientsWithoutNewCollidersOrSaysNone) {
  const struct {
    int n;
    const char* graph;
    const char* dag;
  } cases[] = {
      {3, "a-b b-c", "b>a c>b"},          // a leaves first, then b
      {3, "a>b c>b", "a>b c>b"},          // nothing to orient
      {3, "a>b b-c", "a>b b>c"},          // c leaves first
      {4, "a>b c>b b-d", "a>b c>b b>d"},  // d leaves first: b --> d
      {3, "a>b c>b b-a", "a>b c>b"},      // the directed edge of a pair wins
      {4, "a-b b-c c-d d-a", "none"},     // a chordless cycle
      {3, "a>b b>c c>a", "none"},         // a directed cycle
      // c --- g can be oriented neither way: f keeps its edge into c after
      // its undirected edge to d is oriented f --> d.
      {8, "d>a b>g f>c c-g f-d f>h", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graph);
    EXPECT_EQ(extension(c.n, c.graph), c.dag);
  }
}

TEST(Pdag, ColliderEdgesAreUnshielded) {
  std::vector<PdagEdge> d, u;
  read("a>c b>c c-d d>e a-b f>e", d, u);
  EXPECT_EQ(show(collider_edges(6, d, u)), "d>e f>e");
}
