/*
 * Checks the listings of separators, of statements over node pairs and of instruments against
 * answers found the slow way: m_connected walks a small graph, and brute_separators tries every
 * subset of the free nodes with it. A Mixed graph is written out or drawn from a fixed seed,
 * graph_of turns it into a Graph, and both sides get the same problem. drain takes answers in
 * blocks, so resuming a listing between calls is tested as well. The ruletables are shared through
 * library(). Directed edges in the random graphs run from lower to higher nodes, and the closures
 * in the instrument test depend on that.
 */
#include "listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A table that does not parse is recorded as a test failure under its name, and an empty table is
// returned so that the caller still gets a value.
Ruletable library_table(const std::string& name) {
  std::ifstream file(std::string(PLENKOR_RULETABLE_DIR) + "/" + name + ".txt");
  std::stringstream text;
  text << file.rdbuf();
  auto parsed = parse_ruletable(text.str());
  if (auto* error = std::get_if<ParseRuletableError>(&parsed)) {
    ADD_FAILURE() << name << ": " << error->display();
    return Ruletable{};
  }
  return std::move(std::get<Ruletable>(parsed));
}

// The three ruletables a listing works with, parsed when the object is built.
struct Library {
  Ruletable ancestors = library_table("backdoor-ancestors");
  Ruletable moral = library_table("moral-connected");
  Ruletable dconnected = library_table("dconnected");
  // The result points into this object, so it must not outlive it. A temporary Library would leave
  // the pointers dangling.
  ListingTables tables() const { return ListingTables{&ancestors, &moral, &dconnected}; }
};

const Library& library() {
  // Built at the first call and kept until the program ends. The files are therefore parsed once
  // for all tests, and the pointers from tables() stay valid throughout.
  static const Library tables;
  return tables;
}

// A small mixed graph: directed edges from lower to higher nodes, and
// bidirected edges.
struct Mixed {
  // Counts isolated nodes too, so it can be larger than the highest node in an edge plus one.
  // graph_of makes up the difference.
  uint64_t n = 0;
  std::vector<std::pair<uint64_t, uint64_t>> directed, bidirected;
};

// Builds the Graph with the moral table's edge kinds, although the listings run other tables over
// it too. The "<->" list is passed only when it has edges. A refused graph makes std::get throw,
// which ends the test.
Graph graph_of(const Mixed& g) {
  std::vector<EdgeList> lists{{"-->", g.directed}};
  if (!g.bidirected.empty()) lists.push_back({"<->", g.bidirected});
  // A node past every edge keeps the graph n nodes long.
  auto built = build_graph(lists, library().moral);
  Graph graph = std::move(std::get<Graph>(built));
  EXPECT_LE(graph.node_count, g.n);
  if (graph.node_count < g.n) {
    // Pad with isolated nodes: every offset after the last node repeats.
    std::vector<uint64_t> offsets;
    // A graph of n nodes needs n + 1 offsets. With n = 5 and 0 --> 1 as the sole edge, node_count
    // is 2: offsets 0 to 2 are copied and offsets 3 to 5 are the entry count, so nodes 2 to 4 have
    // empty ranges.
    for (uint64_t v = 0; v <= g.n; ++v) {
      offsets.push_back(v <= graph.node_count ? graph.offset(v) : graph.entry_count());
    }
    // Replaced only after the loop, which still reads the old offsets through graph.offset. The
    // narrow copy is emptied because it still describes the shorter graph.
    graph.offsets = offsets;
    graph.narrow_offsets.clear();
    graph.node_count = g.n;
  }
  return graph;
}

// Directed edges go from a to a higher b, so the graph has no directed cycle. A pair gets at most
// one edge.
Mixed random_graph(std::mt19937& rng, uint64_t n, double p_directed, double p_bidirected) {
  std::bernoulli_distribution directed(p_directed), bidirected(p_bidirected);
  Mixed g;
  g.n = n;
  for (uint64_t a = 0; a < n; ++a) {
    for (uint64_t b = a + 1; b < n; ++b) {
      // The bidirected draw happens only when the directed one fails, so its real chance is
      // smaller than its parameter: with 0.4 and 0.3 it is 0.6 * 0.3 = 0.18 for a pair.
      if (directed(rng)) {
        g.directed.push_back({a, b});
      } else if (bidirected(rng)) {
        g.bidirected.push_back({a, b});
      }
    }
  }
  return g;
}

// m-connection by walks: every collider in Z, every other node outside it,
// in the graph without the edges b --> c, b in bx, c in bc.
bool m_connected(const Mixed& g, const std::vector<uint64_t>& x, const std::vector<uint64_t>& y,
                 const std::set<uint64_t>& z, const std::set<uint64_t>& bx = {},
                 const std::set<uint64_t>& bc = {}) {
  // A step: to node `to`, with an arrowhead at `to` (head) or not, and whether
  // the edge has an arrowhead at the node left.
  struct Step {
    uint64_t to;
    bool head_at_to, head_at_from;
  };
  std::vector<std::vector<Step>> steps(g.n);
  for (auto [a, b] : g.directed) {
    // Both endpoints must match for an edge to go: with bx = {0} and bc = {1}, 0 --> 1 is removed,
    // while 0 --> 2 and 3 --> 1 stay. Bidirected edges are never removed here.
    if (bx.count(a) && bc.count(b)) continue;
    // One edge gives two steps. Leaving a there is no arrowhead behind, so a is no collider;
    // leaving b there is one, so b is a collider if the walk also came in by an arrowhead.
    steps[a].push_back({b, true, false});
    steps[b].push_back({a, false, true});
  }
  for (auto [a, b] : g.bidirected) {
    steps[a].push_back({b, true, true});
    steps[b].push_back({a, true, true});
  }
  // State: node, arrived with a head at it (2 * node + head).
  std::vector<char> seen(2 * g.n, 0);
  // A node can be queued twice, once for each way of arriving, because the two allow different
  // next steps. Marking by node alone could lose walks.
  std::vector<std::pair<uint64_t, bool>> queue;
  std::set<uint64_t> targets(y.begin(), y.end());
  // The first steps skip the collider test, since a start node is an end of the walk and not a
  // node passed through.
  for (uint64_t v : x) {
    for (const Step& s : steps[v]) {
      if (!seen[2 * s.to + s.head_at_to]) {
        seen[2 * s.to + s.head_at_to] = 1;
        queue.push_back({s.to, s.head_at_to});
      }
    }
  }
  for (size_t k = 0; k < queue.size(); ++k) {
    auto [v, head] = queue[k];
    if (targets.count(v)) return true;
    const bool in_z = z.count(v) > 0;
    for (const Step& s : steps[v]) {
      // A collider with a descendant in Z needs no rule of its own, because the walk can go down
      // and come back. With 0 --> 2, 1 --> 2, 2 --> 3 and Z = {3}, the direct turn at 2 is
      // refused, but 0, 2, 3, 2, 1 passes: 3 is a collider in Z, and 2 is passed as a non-collider
      // both times.
      const bool collider = head && s.head_at_from;
      if (collider ? !in_z : in_z) continue;
      if (!seen[2 * s.to + s.head_at_to]) {
        seen[2 * s.to + s.head_at_to] = 1;
        queue.push_back({s.to, s.head_at_to});
      }
    }
  }
  return false;
}

using SetList = std::vector<std::vector<uint64_t>>;

// Every Z with include ⊆ Z ⊆ allowed \ (x ∪ y) that m-separates x and y, and
// of those the ones without a proper subset among them.
struct Brute {
  SetList all, minimal;
};

// Time doubles with each free node and the mask holds 64 bits, so this is for graphs of a few
// nodes; the callers here stay at 8 or fewer. The include nodes go into each set whether or not
// they are allowed.
Brute brute_separators(const Mixed& g, const SeparatorProblem& p) {
  std::vector<uint64_t> free;
  std::set<uint64_t> xy(p.x.begin(), p.x.end());
  xy.insert(p.y.begin(), p.y.end());
  std::set<uint64_t> include(p.include.begin(), p.include.end());
  for (uint64_t v = 0; v < g.n; ++v) {
    if (p.allowed[v] && !xy.count(v) && !include.count(v)) free.push_back(v);
  }
  std::set<uint64_t> bx(p.bx.begin(), p.bx.end()), bc(p.bc.begin(), p.bc.end());
  Brute out;
  std::vector<uint64_t> masks;
  // Bit k of the mask stands for free[k]. With free = {2, 5, 6}, mask 5 is binary 101 and adds
  // nodes 2 and 6 to include.
  for (uint64_t mask = 0; mask < (uint64_t{1} << free.size()); ++mask) {
    std::set<uint64_t> z = include;
    for (size_t k = 0; k < free.size(); ++k) {
      if (mask >> k & 1) z.insert(free[k]);
    }
    if (!m_connected(g, p.x, p.y, z, bx, bc)) {
      out.all.emplace_back(z.begin(), z.end());
      masks.push_back(mask);
    }
  }
  // A set is minimal if no other separator's mask lies within its own: m = 1 is inside 5, since 1
  // & 5 == 1, but m = 2 is not. All pairs are compared, because a separator can contain a smaller
  // one even when dropping any single node breaks it.
  for (size_t i = 0; i < masks.size(); ++i) {
    bool minimal = true;
    for (uint64_t m : masks) {
      if (m != masks[i] && (m & masks[i]) == m) minimal = false;
    }
    if (minimal) out.minimal.push_back(out.all[i]);
  }
  // Sorting has to wait until here, since the loop above relies on out.all[i] and masks[i] being
  // the same set.
  order_sets(out.all);
  order_sets(out.minimal);
  return out;
}

// Takes every answer of a listing, `block` at a time.
template <typename Listing, typename Answers>
void drain(Listing& listing, uint64_t block, Answers& out) {
  // next adds to out and returns true once the listing is finished. An error is recorded as a
  // failure and ends the loop, so a broken listing cannot spin forever.
  for (;;) {
    auto done = listing.next(block, out, Interrupt{});
    if (auto* error = std::get_if<ListingError>(&done)) {
      ADD_FAILURE() << error->message;
      return;
    }
    if (std::get<bool>(done)) return;
  }
}

// Takes the problem by value because it sets bit_words on it. The answers come back in the
// listing's own order, so callers that compare them as sets sort first.
SetList listed(const Graph& graph, SeparatorProblem p, SeparatorKind kind, uint64_t block,
               uint64_t bit_words = 8) {
  p.bit_words = bit_words;
  auto made = SeparatorListing::create(graph, library().tables(), p, kind);
  if (auto* error = std::get_if<ListingError>(&made)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  auto& listing = std::get<std::unique_ptr<SeparatorListing>>(made);
  SetList out;
  drain(*listing, block, out);
  return out;
}

// Up to k nodes of the pool in random order. With k equal to the pool's size this is just a
// shuffle, which is how the test below uses it.
std::vector<uint64_t> sample(std::mt19937& rng, std::vector<uint64_t> pool, size_t k) {
  std::shuffle(pool.begin(), pool.end(), rng);
  pool.resize(std::min(k, pool.size()));
  return pool;
}

TEST(SeparatorListing, MatchesBruteForceOnRandomGraphs) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const uint64_t n = 3 + round % 6;
    const bool mixed = round % 2 == 1;
    Mixed g = random_graph(rng, n, 0.4, mixed ? 0.3 : 0.0);
    Graph graph = graph_of(g);
    std::vector<uint64_t> nodes(n);
    for (uint64_t v = 0; v < n; ++v) nodes[v] = v;
    nodes = sample(rng, nodes, n);
    SeparatorProblem p;
    // x and y are cut from the front of the shuffled nodes, so they are disjoint. In round 0 there
    // are 3 nodes but both sizes are 2, so the bound on y's end leaves it one node instead of
    // reading past the vector.
    const size_t xs = 1 + (round % 5 == 0), ys = 1 + (round % 7 == 0);
    p.x.assign(nodes.begin(), nodes.begin() + xs);
    p.y.assign(nodes.begin() + xs, nodes.begin() + std::min<size_t>(n, xs + ys));
    p.allowed.assign(n, 1);
    for (uint64_t v = 0; v < n; ++v) {
      if (rng() % 5 == 0) p.allowed[v] = 0;
    }
    if (round % 3 == 0) {
      // The proper back-door graph: x's edges into some nodes removed.
      p.bx = p.x;
      for (uint64_t v = 0; v < n; ++v) {
        if (rng() % 2) p.bc.push_back(v);
      }
    }
    // With a node left over, the last one is in neither x nor y and can be required in Z. It is
    // skipped when it is not allowed.
    if (round % 4 == 0 && n > xs + ys) {
      const uint64_t v = nodes[n - 1];
      if (p.allowed[v]) p.include.push_back(v);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const Brute expected = brute_separators(g, p);
    // Blocks of one and three make the listing stop and resume between answers, while the largest
    // value asks for everything in one call.
    for (uint64_t block : {uint64_t{1}, uint64_t{3}, UINT64_MAX}) {
      SetList all = listed(graph, p, SeparatorKind::All, block);
      order_sets(all);
      EXPECT_EQ(all, expected.all);
      // ListMinSep with bit sets and node by node.
      for (uint64_t words : {0, 8}) {
        SetList minimal = listed(graph, p, SeparatorKind::Minimal, block, words);
        order_sets(minimal);
        EXPECT_EQ(minimal, expected.minimal) << words << " words";
      }
    }
  }
}

TEST(SeparatorListing, BitSetsListTheSameMinimalSeparatorsInTheSameOrder) {
  // Ancestral sets of one to eight words of 64 nodes: the order of the
  // answers (which decides what a limit keeps) is the node-by-node walk's.
  std::mt19937 rng(3);
  // Counts the answers compared, so that the check at the end fails if the random problems had
  // hardly any separators and the comparisons meant little.
  uint64_t listed = 0;
  for (int round = 0; round < 24; ++round) {
    const uint64_t n = std::vector<uint64_t>{40, 100, 200, 500}[round % 4];
    Mixed g;
    g.n = n;
    for (uint64_t v = 1; v < n; ++v) {
      // Both parents are drawn below v, which keeps the graph acyclic. They may coincide, giving
      // the same edge twice.
      for (int k = 0; k < 2; ++k) g.directed.push_back({rng() % v, v});
      if (round % 2 == 1 && rng() % 8 == 0) g.bidirected.push_back({rng() % v, v});
    }
    Graph graph = graph_of(g);
    SeparatorProblem p;
    // x comes from the lower half and y from the last three nodes, so they never meet: with n =
    // 40, x is at most 19 and y at least 37.
    p.x = {rng() % (n / 2)};
    p.y = {n - 1 - rng() % 3};
    p.allowed.assign(n, 1);
    for (uint64_t v = 0; v < n; ++v) {
      if (rng() % 6 == 0) p.allowed[v] = 0;
    }
    if (round % 3 == 0) {
      p.bx = p.x;
      for (uint64_t v = 0; v < n; ++v) {
        if (rng() % 3 == 0) p.bc.push_back(v);
      }
    }
    SCOPED_TRACE("round " + std::to_string(round));
    auto first = [&](uint64_t words) {
      p.bit_words = words;
      auto made = SeparatorListing::create(graph, library().tables(), p, SeparatorKind::Minimal);
      SetList out;
      // The number of separators can grow exponentially with the graph, so one call takes at most
      // 3000 and the rest are left unlisted.
      std::get<std::unique_ptr<SeparatorListing>>(made)->next(3000, out, Interrupt{});
      return out;
    };
    const SetList walked = first(0);
    listed += walked.size();
    // Compared without order_sets, because the order itself is under test.
    EXPECT_EQ(first(8), walked);
  }
  EXPECT_GT(listed, 1000u);
}

TEST(SeparatorListing, FirstAnswerOfAllIsTheAncestralCandidate) {
  // x <-- c_i for many i, x --> y, and nodes off the ancestors: the first
  // set is every ancestor allowed, found without branching searches.
  Mixed g;
  g.n = 40;
  g.directed.push_back({0, 1});
  for (uint64_t c = 2; c < 30; ++c) g.directed.push_back({c, 0});
  Graph graph = graph_of(g);
  SeparatorProblem p;
  p.x = {0};
  p.y = {1};
  // Removing 0 --> 1 leaves y without edges, so every subset of the 38 other nodes separates. That
  // is 2^38 sets, which is why only two are asked for.
  p.bx = {0};
  p.bc = {1};
  p.allowed.assign(g.n, 1);
  auto made = SeparatorListing::create(graph, library().tables(), p, SeparatorKind::All);
  auto& listing = std::get<std::unique_ptr<SeparatorListing>>(made);
  SetList out;
  auto done = listing->next(2, out, Interrupt{});
  ASSERT_TRUE(std::holds_alternative<bool>(done));
  ASSERT_EQ(out.size(), 2u);
  std::vector<uint64_t> ancestors;
  for (uint64_t c = 2; c < 30; ++c) ancestors.push_back(c);
  // Nodes 30 to 39 are allowed and would separate as well, but they are no ancestors of x or y, so
  // the first answer must leave them out.
  EXPECT_EQ(out[0], ancestors);
  EXPECT_NE(out[1], out[0]);
}

TEST(SeparatorListing, StopsWhenAskedTo) {
  // 2^22 separators of x = 0 and y = 1 (any set of x's parents), and 2^20
  // minimal ones on a ladder x --> a_i --> b_i --> y (a_i or b_i each).
  Mixed parents, ladder;
  parents.n = 24;
  for (uint64_t v = 2; v < parents.n; ++v) parents.directed.push_back({v, 0});
  ladder.n = 42;
  // Rung i uses nodes 2 + 2i and 3 + 2i: the first is 0 --> 2 --> 3 --> 1 and the last 0 --> 40
  // --> 41 --> 1, which makes 42 nodes.
  for (uint64_t i = 0; i < 20; ++i) {
    ladder.directed.push_back({0, 2 + 2 * i});
    ladder.directed.push_back({2 + 2 * i, 3 + 2 * i});
    ladder.directed.push_back({3 + 2 * i, 1});
  }
  const struct {
    const Mixed* g;
    SeparatorKind kind;
    uint64_t words;
  } cases[] = {{&parents, SeparatorKind::All, 8},
               {&ladder, SeparatorKind::Minimal, 8},
               {&ladder, SeparatorKind::Minimal, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.g->n) + " nodes, " + std::to_string(c.words) + " words");
    Graph graph = graph_of(*c.g);
    SeparatorProblem p;
    p.x = {0};
    p.y = {1};
    p.allowed.assign(c.g->n, 1);
    p.bit_words = c.words;
    auto made = SeparatorListing::create(graph, library().tables(), p, c.kind);
    auto& listing = std::get<std::unique_ptr<SeparatorListing>>(made);
    SetList out;
    const Interrupt always{[](void*) { return true; }, nullptr};
    // The block has no real limit, so a listing that ignored the hook would run to its end. The
    // size check below shows that it stopped before that.
    auto done = listing->next(UINT64_MAX, out, always);
    ASSERT_TRUE(std::holds_alternative<ListingError>(done));
    EXPECT_EQ(std::get<ListingError>(done).message, kInterruptedMessage);
    EXPECT_LT(out.size(), uint64_t{1} << 20);
  }
}

TEST(SeparatorListing, RefusesNodesOutsideTheGraphAndTablesWithoutTheSets) {
  Mixed g;
  g.n = 3;
  g.directed = {{0, 1}, {1, 2}};
  Graph graph = graph_of(g);
  SeparatorProblem p;
  p.x = {0};
  p.y = {7};
  p.allowed.assign(3, 1);
  auto made = SeparatorListing::create(graph, library().tables(), p, SeparatorKind::All);
  ASSERT_TRUE(std::holds_alternative<ListingError>(made));
  // Nodes count from 0 in the code but from 1 in the message, so node 7 is reported as 8.
  EXPECT_EQ(std::get<ListingError>(made).message, "node 8 is not in the graph");
  ListingTables swapped{&library().moral, &library().ancestors, nullptr};
  // y must be a node of the graph again, or the node error would come back in place of the one
  // about the tables.
  p.y = {2};
  made = SeparatorListing::create(graph, swapped, p, SeparatorKind::All);
  ASSERT_TRUE(std::holds_alternative<ListingError>(made));
  EXPECT_EQ(std::get<ListingError>(made).message, "a listing step's ruletable declares no set V");
}

std::vector<Statement> pair_statements(const Graph& graph, PairsProblem problem, uint64_t block,
                                       uint64_t bit_words = 8) {
  problem.bit_words = bit_words;
  auto made = PairListing::create(graph, library().tables(), problem);
  auto& listing = std::get<std::unique_ptr<PairListing>>(made);
  std::vector<Statement> out;
  drain(*listing, block, out);
  return out;
}

// Looks at directed edges in either direction and ignores bidirected ones. That is enough for its
// caller, whose graphs have none.
bool adjacent(const Mixed& g, uint64_t a, uint64_t b) {
  for (auto [p, c] : g.directed) {
    if ((p == a && c == b) || (p == b && c == a)) return true;
  }
  return false;
}

TEST(PairListing, ListsEveryNonadjacentPairInOrderAndHonoursLimits) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    const uint64_t n = 4 + round % 4;
    Mixed g = random_graph(rng, n, 0.35, 0.0);
    Graph graph = graph_of(g);
    PairsProblem problem;
    problem.observed.assign(n, 1);
    if (round % 3 == 0) problem.observed[rng() % n] = 0;
    problem.kind = round % 2 ? SeparatorKind::All : SeparatorKind::Minimal;
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Statement> expected;
    // Pairs are built with u < v in ascending order, and the sets within a pair in the order of
    // order_sets. The listing is later compared place by place, so it has to produce this order
    // itself.
    for (uint64_t u = 0; u < n; ++u) {
      for (uint64_t v = u + 1; v < n; ++v) {
        if (!problem.observed[u] || !problem.observed[v] || adjacent(g, u, v)) continue;
        SeparatorProblem p;
        p.x = {u};
        p.y = {v};
        // An unobserved node can be neither an end of a pair nor a member of Z.
        p.allowed = problem.observed;
        Brute b = brute_separators(g, p);
        for (auto& z : problem.kind == SeparatorKind::All ? b.all : b.minimal) {
          expected.push_back(Statement{u, v, z});
        }
      }
    }
    const auto same = [](const std::vector<Statement>& a, const std::vector<Statement>& b,
                         size_t count) {
      // Compares only the first count statements, so the lengths are checked separately. A list
      // that is too short counts as different and is not read past its end.
      if (a.size() < count || b.size() < count) return false;
      for (size_t i = 0; i < count; ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
      }
      return true;
    };
    for (uint64_t words : {0, 8}) {
      std::vector<Statement> all = pair_statements(graph, problem, 2, words);
      EXPECT_EQ(all.size(), expected.size());
      EXPECT_TRUE(same(all, expected, expected.size())) << words << " words";
    }
    // A limit: every pair before the last one listed is whole, and the last
    // one's statements are some of its own.
    if (expected.size() > 2) {
      problem.max_results = expected.size() - 2;
      std::vector<Statement> some = pair_statements(graph, problem, 1);
      ASSERT_EQ(some.size(), expected.size() - 2);
      // Counts the statements before the last pair's. If the full list has two statements for pair
      // A and three for B, a limit of 3 gives whole = 2: both of A's must match in order, and the
      // one of B's need only be among the expected.
      size_t whole = 0;
      while (whole < some.size() &&
             (some[whole].x != some.back().x || some[whole].y != some.back().y)) {
        ++whole;
      }
      EXPECT_TRUE(same(some, expected, whole));
      for (size_t i = whole; i < some.size(); ++i) {
        bool known = false;
        for (const Statement& s : expected) {
          known = known || (s.x == some[i].x && s.y == some[i].y && s.z == some[i].z);
        }
        EXPECT_TRUE(known);
      }
    }
    // A range of first nodes lists those pairs alone.
    problem.max_results = UINT64_MAX;
    // The range is half open: first nodes 1 and 2 are listed, 3 is not.
    problem.from = 1;
    problem.to = 3;
    std::vector<Statement> ranged = pair_statements(graph, problem, 5);
    std::vector<Statement> inside;
    for (const Statement& s : expected) {
      if (s.x >= 1 && s.x < 3) inside.push_back(s);
    }
    EXPECT_EQ(ranged.size(), inside.size());
    EXPECT_TRUE(same(ranged, inside, inside.size()));
    // Shares of the pairs by their numbers: together they list every
    // statement once, each share the pairs at its places.
    problem.from = 0;
    problem.to = UINT64_MAX;
    // Each of the five places is set in exactly one share, so the shares split the pairs. A pair's
    // number is taken modulo 5: pair 7 falls on place 2 and belongs to the third share.
    const std::vector<std::vector<uint8_t>> shares{
        {1, 0, 0, 1, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 1}};
    size_t listed = 0;
    for (const std::vector<uint8_t>& share : shares) {
      problem.share = share;
      std::vector<Statement> part = pair_statements(graph, problem, 3);
      listed += part.size();
      for (const Statement& s : part) {
        // A pair's number is its place among the nonadjacent observed pairs,
        // those without statements included.
        uint64_t number = 0;
        for (uint64_t u = 0; u < n; ++u) {
          for (uint64_t v = u + 1; v < n; ++v) {
            if (!problem.observed[u] || !problem.observed[v] || adjacent(g, u, v)) continue;
            if (u == s.x && v == s.y) EXPECT_TRUE(share[number % 5]);
            ++number;
          }
        }
      }
    }
    EXPECT_EQ(listed, expected.size());
    problem.share.clear();
  }
}

// Z makes i an instrument: i is d-connected to x given Z and d-separated from
// y given Z without x's first causal edges.
bool instrument_with(const Mixed& g, const InstrumentProblem& p, uint64_t i,
                     const std::set<uint64_t>& z) {
  // Removing x's edges into nodes that lead to y cuts the causal paths at their first edge. Only
  // the check against y uses the reduced graph; the one against x keeps every edge.
  std::set<uint64_t> bx{p.x}, bc(p.to_outcome.begin(), p.to_outcome.end());
  return m_connected(g, {i}, {p.x}, z) && !m_connected(g, {i}, {p.y}, z, bx, bc);
}

TEST(Instruments, EachConditioningSetMakesItsInstrument) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    const uint64_t n = 4 + round % 5;
    Mixed g = random_graph(rng, n, 0.4, 0.0);
    Graph graph = graph_of(g);
    InstrumentProblem p;
    // x is never the last node, so y can be drawn from those above it. With n = 4 and x = 2, y
    // must be 3.
    p.x = rng() % (n - 1);
    p.y = p.x + 1 + rng() % (n - 1 - p.x);
    // Nodes with a directed path to y that avoids x, descendants of x among
    // them on causal paths, and y's descendants, by closure over the edges.
    std::vector<char> to_y(n, 0), below_x(n, 0), below_y(n, 0);
    // Going down from the highest node, all children of v are settled before v, so one pass
    // suffices. x is never marked, which keeps paths through it from counting.
    to_y[p.y] = 1;
    for (uint64_t v = n; v-- > 0;) {
      for (auto [a, b] : g.directed) {
        if (a == v && to_y[b] && v != p.x) to_y[v] = 1;
      }
    }
    // Going up, parents are settled before their children. A node counts as below x only when
    // reached from x itself or from a node that leads to y without passing x.
    below_x[p.x] = below_y[p.y] = 1;
    for (uint64_t v = 0; v < n; ++v) {
      for (auto [a, b] : g.directed) {
        if (b == v && below_x[a] && (a == p.x || to_y[a])) below_x[v] = 1;
        if (b == v && below_y[a]) below_y[v] = 1;
      }
    }
    p.allowed.assign(n, 1);
    for (uint64_t v = 0; v < n; ++v) {
      if (to_y[v] && v != p.x) p.to_outcome.push_back(v);
      // Z may not use nodes on a causal path from x to y, nor y or its descendants. x itself stays
      // allowed here, as to_y is not set for it.
      if ((below_x[v] && to_y[v]) || below_y[v]) p.allowed[v] = 0;
      if (v != p.x && !below_y[v]) p.candidates.push_back(v);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    auto found = list_instruments(graph, library().tables(), p, Interrupt{});
    ASSERT_TRUE(std::holds_alternative<std::vector<Instrument>>(found));
    std::set<uint64_t> listed;
    for (const Instrument& iv : std::get<std::vector<Instrument>>(found)) {
      listed.insert(iv.node);
      // Each returned set is checked by walks on the Mixed graph, independently of the Graph and
      // the ruletables that produced it.
      EXPECT_TRUE(instrument_with(g, p, iv.node, std::set<uint64_t>(iv.z.begin(), iv.z.end())))
          << "instrument " << iv.node;
    }
  }
}

}  // namespace
