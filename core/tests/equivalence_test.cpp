#include "equivalence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "letter_edges.h"

namespace {

using EdgeSet = std::set<std::pair<int, int>>;

EdgeSet as_set(const std::vector<PdagEdge>& edges, bool symmetric = false) {
  EdgeSet out;
  for (const PdagEdge& e : edges) {
    out.insert(symmetric ? std::make_pair(std::min(e.from, e.to), std::max(e.from, e.to))
                         : std::make_pair(e.from, e.to));
  }
  return out;
}

// The CPDAG written as text, directed edges first.
std::string cpdag_text(int n, const std::string& dag) {
  std::vector<PdagEdge> d, u;
  read(dag, d, u);
  const auto cpdag = cpdag_of_dag(n, d);
  if (!cpdag) return "cycle";
  std::string out;
  for (const PdagEdge& e : cpdag->directed) {
    out += {' ', static_cast<char>('a' + e.from), '>', static_cast<char>('a' + e.to)};
  }
  for (const PdagEdge& e : cpdag->undirected) {
    out += {' ', static_cast<char>('a' + e.from), '-', static_cast<char>('a' + e.to)};
  }
  return out.empty() ? out : out.substr(1);
}

// A random DAG over n nodes: each pair i < j joined with probability p, in a
// random order of the nodes.
std::vector<PdagEdge> random_dag(int n, double p, std::mt19937_64& rng) {
  std::vector<int> perm(n);
  for (int i = 0; i < n; ++i) perm[i] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  std::bernoulli_distribution coin(p);
  std::vector<PdagEdge> out;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (coin(rng)) out.push_back({perm[i], perm[j]});
    }
  }
  return out;
}

// The CPDAG as Meek's rules make it from the DAG's unshielded colliders: a
// reference for Chickering's labelling.
Cpdag reference_cpdag(int n, const std::vector<PdagEdge>& dag) {
  const std::vector<PdagEdge> colliders = collider_edges(n, dag, {});
  const EdgeSet in_collider = as_set(colliders);
  std::vector<PdagEdge> rest;
  for (const PdagEdge& e : dag) {
    if (!in_collider.count({e.from, e.to})) rest.push_back(e);
  }
  Cpdag out;
  out.directed = meek_closure(n, colliders, rest);
  const EdgeSet oriented = as_set(out.directed, true);
  for (const PdagEdge& e : dag) {
    if (!oriented.count({std::min(e.from, e.to), std::max(e.from, e.to)})) {
      out.undirected.push_back({std::min(e.from, e.to), std::max(e.from, e.to)});
    }
  }
  return out;
}

// The DAGs of a CPDAG by brute force: every orientation of its undirected
// edges whose CPDAG is the CPDAG itself.
std::set<EdgeSet> all_dags(int n, const Cpdag& cpdag) {
  std::set<EdgeSet> out;
  const size_t u = cpdag.undirected.size();
  for (uint64_t bits = 0; bits < (uint64_t{1} << u); ++bits) {
    std::vector<PdagEdge> dag = cpdag.directed;
    for (size_t i = 0; i < u; ++i) {
      const PdagEdge e = cpdag.undirected[i];
      dag.push_back((bits >> i) & 1 ? PdagEdge{e.to, e.from} : e);
    }
    const auto back = cpdag_of_dag(n, dag);
    if (back && as_set(back->directed) == as_set(cpdag.directed) &&
        as_set(back->undirected, true) == as_set(cpdag.undirected, true)) {
      out.insert(as_set(dag));
    }
  }
  return out;
}

// The DAGs list_dags() gives, each as a set, failing the test on a repeat.
std::set<EdgeSet> listed_once(int n, const std::vector<PdagEdge>& directed,
                              const std::vector<PdagEdge>& undirected) {
  std::set<EdgeSet> listed;
  for (const auto& dag : list_dags(n, directed, undirected, 100000000)) {
    EXPECT_TRUE(listed.insert(as_set(dag)).second) << "listed twice";
  }
  return listed;
}

}  // namespace

TEST(Equivalence, CpdagOfSmallDags) {
  const struct {
    int n;
    const char* dag;
    const char* cpdag;
  } cases[] = {
      {3, "a>b b>c", "a-b b-c"},
      {3, "a>b c>b", "a>b c>b"},
      {4, "a>b c>b b>d", "a>b b>d c>b"},  // R1 below a collider
      {3, "a>b a>c b>c", "a-b a-c b-c"},  // a clique
      {4, "a>c b>c a>d d>c b>d", "a>c a>d b>c b>d c-d"},
      {4, "a>b b>c c>a", "cycle"},
      {2, "a>b a>b", "a-b"},  // repeated edge
      {1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dag);
    EXPECT_EQ(cpdag_text(c.n, c.dag), c.cpdag);
  }
}

TEST(Equivalence, CpdagAgreesWithMeekRulesOnRandomDags) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int n = 2 + static_cast<int>(rng() % 14);
    const double p = 0.1 + 0.6 * static_cast<double>(rng() % 100) / 100.0;
    const std::vector<PdagEdge> dag = random_dag(n, p, rng);
    const auto mine = cpdag_of_dag(n, dag);
    ASSERT_TRUE(mine.has_value());
    const Cpdag ref = reference_cpdag(n, dag);
    EXPECT_EQ(as_set(mine->directed), as_set(ref.directed)) << "round " << round;
    EXPECT_EQ(as_set(mine->undirected, true), as_set(ref.undirected, true)) << "round " << round;
  }
}

TEST(Equivalence, CountListAndSampleAgreeWithBruteForce) {
  std::mt19937_64 rng(11);
  int checked = 0;
  for (int round = 0; round < 400 && checked < 150; ++round) {
    const int n = 3 + static_cast<int>(rng() % 8);
    const double p = 0.2 + 0.6 * static_cast<double>(rng() % 100) / 100.0;
    const Cpdag cpdag = *cpdag_of_dag(n, random_dag(n, p, rng));
    if (cpdag.undirected.size() > 14) continue;
    ++checked;
    SCOPED_TRACE("round " + std::to_string(round));
    const std::set<EdgeSet> expected = all_dags(n, cpdag);
    const auto count = count_dags(n, cpdag.directed, cpdag.undirected);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->exact, std::to_string(expected.size()));
    EXPECT_EQ(count->approx, static_cast<double>(expected.size()));
    EXPECT_EQ(listed_once(n, cpdag.directed, cpdag.undirected), expected);
    EXPECT_EQ(list_dags(n, cpdag.directed, cpdag.undirected, 2).size(),
              std::min<size_t>(2, expected.size()));
    const auto drawn = sample_dags(n, cpdag.directed, cpdag.undirected, 20, round);
    ASSERT_TRUE(drawn.has_value());
    for (const auto& dag : *drawn) EXPECT_TRUE(expected.count(as_set(dag)));
  }
  EXPECT_EQ(checked, 150);
}

TEST(Equivalence, ListsTheDagsOfMpdagsOnce) {
  // An MPDAG: a CPDAG with some undirected edges oriented as one of its DAGs
  // has them, closed under Meek's rules; its DAGs are the class's DAGs that
  // have its directed edges.
  std::mt19937_64 rng(23);
  int checked = 0;
  for (int round = 0; round < 600 && checked < 200; ++round) {
    const int n = 3 + static_cast<int>(rng() % 9);
    const double p = 0.2 + 0.7 * static_cast<double>(rng() % 100) / 100.0;
    const Cpdag cpdag = *cpdag_of_dag(n, random_dag(n, p, rng));
    if (cpdag.undirected.size() < 2 || cpdag.undirected.size() > 16) continue;
    ++checked;
    SCOPED_TRACE("round " + std::to_string(round));
    const std::set<EdgeSet> members = all_dags(n, cpdag);
    auto pick = members.begin();
    std::advance(pick, static_cast<long>(rng() % members.size()));
    std::vector<PdagEdge> knowledge = cpdag.directed, rest;
    for (const PdagEdge& e : cpdag.undirected) {
      const bool forward = pick->count({e.from, e.to}) > 0;
      if (rng() % 3 == 0) {
        knowledge.push_back(forward ? e : PdagEdge{e.to, e.from});
      } else {
        rest.push_back(e);
      }
    }
    const std::vector<PdagEdge> directed = meek_closure(n, knowledge, rest);
    const EdgeSet oriented = as_set(directed, true);
    std::vector<PdagEdge> undirected;
    for (const PdagEdge& e : cpdag.undirected) {
      if (!oriented.count({e.from, e.to})) undirected.push_back(e);
    }
    std::set<EdgeSet> expected;
    const EdgeSet given = as_set(directed);
    for (const EdgeSet& dag : members) {
      if (std::includes(dag.begin(), dag.end(), given.begin(), given.end())) expected.insert(dag);
    }
    EXPECT_EQ(listed_once(n, directed, undirected), expected);
  }
  EXPECT_EQ(checked, 200);
}

TEST(Equivalence, ListsLargeClassesInAFixedOrderAndStopsWhenAsked) {
  // A clique of 7 nodes (7! DAGs) and a chordal graph of two cliques
  // sharing an edge, side by side.
  std::vector<PdagEdge> u;
  for (int i = 0; i < 7; ++i) {
    for (int j = i + 1; j < 7; ++j) u.push_back({i, j});
  }
  std::vector<PdagEdge> none, two;
  read("h-i h-j i-j h-k i-k j-l", none, two);
  u.insert(u.end(), two.begin(), two.end());
  const std::set<EdgeSet> listed = listed_once(13, {}, u);
  EXPECT_EQ(listed.size(), size_t{5040} * std::stoul(count_dags(13, {}, two)->exact));
  const auto first = list_dags(13, {}, u, 50);
  const auto again = list_dags(13, {}, u, 50);
  ASSERT_EQ(first.size(), 50u);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(as_set(first[i]), as_set(again[i]));
  // A hook that says stop at its first question: the walk ends early.
  int asked = 0;
  const Interrupt stop{[](void* seen) { return ++*static_cast<int*>(seen) > 0; }, &asked};
  EXPECT_LT(list_dags(13, {}, u, 100000000, stop).size(), listed.size());
  EXPECT_GT(asked, 0);
}

TEST(Equivalence, CountsAgreeWithTheListingOnLargerChordalGraphs) {
  // Connected chordal graphs beyond the brute force's reach: node v joins an
  // earlier node p and some of p's earlier neighbours (a clique), so every
  // orientation along the nodes' order has no unshielded collider.
  std::mt19937_64 rng(31);
  int checked = 0;
  for (int round = 0; round < 400 && checked < 60; ++round) {
    const int n = 12 + static_cast<int>(rng() % 20);
    const size_t cap = 2 + rng() % 6;
    std::vector<std::vector<int>> earlier(n);
    std::vector<PdagEdge> u;
    for (int v = 1; v < n; ++v) {
      const int p = static_cast<int>(rng() % static_cast<uint64_t>(v));
      earlier[v] = {p};
      for (int q : earlier[p]) {
        if (earlier[v].size() < cap && rng() % 3 != 0) earlier[v].push_back(q);
      }
      for (int q : earlier[v]) u.push_back({q, v});
    }
    const auto count = count_dags(n, {}, u);
    ASSERT_TRUE(count.has_value());
    if (count->exact.size() > 4) continue;
    ++checked;
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(std::to_string(listed_once(n, {}, u).size()), count->exact);
    const auto drawn = sample_dags(n, {}, u, 5, round);
    ASSERT_TRUE(drawn.has_value());
    for (const auto& dag : *drawn) {
      const auto back = cpdag_of_dag(n, dag);  // a member: its CPDAG is the graph
      ASSERT_TRUE(back.has_value());
      EXPECT_TRUE(back->directed.empty());
      EXPECT_EQ(as_set(back->undirected, true), as_set(u, true));
    }
  }
  EXPECT_EQ(checked, 60);
}

TEST(Equivalence, CountsBeyondDoubles) {
  // A clique of n nodes has n! DAGs, a tree of n nodes n; components multiply.
  auto clique = [](int n, int offset, std::vector<PdagEdge>& u) {
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) u.push_back({offset + i, offset + j});
    }
  };
  std::vector<PdagEdge> u;
  clique(20, 0, u);
  EXPECT_EQ(count_dags(20, {}, u)->exact, "2432902008176640000");
  clique(25, 20, u);
  const auto both = count_dags(45, {}, u);
  EXPECT_EQ(both->exact, "37737254063669622951147441236213760000000000");
  EXPECT_DOUBLE_EQ(both->approx, 2432902008176640000.0 * 15511210043330985984000000.0);
  std::vector<PdagEdge> tree;
  std::mt19937_64 rng(3);
  for (int v = 1; v < 100000; ++v) tree.push_back({static_cast<int>(rng() % v), v});
  EXPECT_EQ(count_dags(100000, {}, tree)->exact, "100000");
  // A triangle with a pendant edge (no tree) has 6 orientations with c --> d
  // and 2 with d --> c.
  std::vector<PdagEdge> none, triangle;
  read("a-b b-c a-c c-d", none, triangle);
  EXPECT_EQ(count_dags(4, none, triangle)->exact, "8");
  std::vector<PdagEdge> big;
  clique(200, 0, big);
  EXPECT_EQ(count_dags(200, {}, big)->approx, std::numeric_limits<double>::infinity());
}

TEST(Equivalence, RefusesChainComponentsThatAreNotChordal) {
  std::vector<PdagEdge> d, u;
  read("a-b b-c c-d d-a", d, u);
  EXPECT_FALSE(count_dags(4, d, u).has_value());
  EXPECT_FALSE(sample_dags(4, d, u, 1, 0).has_value());
}

TEST(Equivalence, SamplesUniformly) {
  // Each DAG drawn about equally often: a - b - c - d - e with b - d (10
  // DAGs), a tree (one DAG per source), two cliques side by side.
  const struct {
    int n;
    const char* graph;
    size_t members;
  } cases[] = {
      {5, "a-b b-c c-d b-d d-e", 10},
      {6, "a-b b-c b-d d-e d-f", 6},
      {6, "a-b b-c a-c d-e e-f d-f", 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graph);
    std::vector<PdagEdge> d, u;
    read(c.graph, d, u);
    EXPECT_EQ(count_dags(c.n, d, u)->exact, std::to_string(c.members));
    const size_t draws = 20000;
    std::map<EdgeSet, size_t> seen;
    const auto drawn = sample_dags(c.n, d, u, draws, 42);
    for (const auto& dag : *drawn) ++seen[as_set(dag)];
    EXPECT_EQ(seen.size(), c.members);
    double chi = 0;
    const double expected = static_cast<double>(draws) / static_cast<double>(c.members);
    for (const auto& s : seen) chi += (s.second - expected) * (s.second - expected) / expected;
    // The 0.999 quantile of chi-square with members - 1 degrees of freedom is
    // well below 4 * members for these sizes.
    EXPECT_LT(chi, 4.0 * static_cast<double>(c.members));
  }
}
