#include "instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Ruletable table(const char* text) {
  auto parsed = parse_ruletable(text);
  if (auto* error = std::get_if<ParseRuletableError>(&parsed)) {
    ADD_FAILURE() << error->display();
    return Ruletable{};
  }
  return std::move(std::get<Ruletable>(parsed));
}

// "offsets 0 1 4 | 0: 1/0 | 1: 0/1 2/1": offsets, then each node's entries as
// neighbour/edge index; or "error: <debug form>".
std::string built_graph(const std::vector<EdgeList>& edge_lists, const Ruletable& ruletable) {
  auto built = build_graph(edge_lists, ruletable);
  if (auto* error = std::get_if<ParseGraphError>(&built)) return "error: " + error->debug();
  const Graph& graph = std::get<Graph>(built);
  std::string out = "offsets";
  for (uint64_t offset : graph.offsets) out += " " + std::to_string(offset);
  if (graph.offsets.size() != graph.node_count + 1) return out + " (node_count mismatch)";
  for (uint64_t v = 0; v < graph.node_count; ++v) {
    out += " | " + std::to_string(v) + ":";
    for (uint64_t i = graph.offsets[v]; i < graph.offsets[v + 1]; ++i) {
      out += " " + std::to_string(graph.entry(i).node) + "/" + std::to_string(graph.entry(i).edge);
    }
  }
  return out;
}

// "X: 1 | Z: 0 0 0 1": one membership vector per declared set, in set-index
// order, named by the ruletable; or "error: <display form>".
std::string built_sets(const std::vector<NodeList>& node_lists, const Ruletable& ruletable) {
  auto built = build_sets(node_lists, ruletable);
  if (auto* error = std::get_if<ParseSetsError>(&built)) return "error: " + error->display();
  const Sets& sets = std::get<Sets>(built);
  if (sets.membership.size() != ruletable.set_count()) return "wrong number of vectors";
  std::vector<std::string> names(sets.membership.size());
  for (const auto& [name, index] : ruletable.sets) names[index] = name;
  std::string out;
  for (size_t s = 0; s < sets.membership.size(); ++s) {
    out += (s == 0 ? "" : " | ") + names[s] + ":";
    for (uint8_t member : sets.membership[s]) out += member ? " 1" : " 0";
  }
  return out;
}

const char* const kDirected = "EDGES --> <--";

TEST(BuildGraph, LaysOutTheDocumentedExample) {
  // 1->2, 3->2, 2->4 one-based: "-->" is (0, 1), "<--" is (1, 0).
  EXPECT_EQ(built_graph({{"-->", {{0, 1}, {2, 1}, {1, 3}}}}, table(kDirected)),
            "offsets 0 1 4 5 6 | 0: 1/0 | 1: 0/1 2/1 3/0 | 2: 1/0 | 3: 1/1");
}

TEST(BuildGraph, CountsEveryEndpoint) {
  const Ruletable ruletable = table("EDGES --> <--, ---");
  const struct {
    const char* what;
    std::vector<EdgeList> edge_lists;
    const char* graph;
  } cases[] = {
      {"no lists", {}, "offsets 0 0 | 0:"},
      {"a declared list without rows", {{"-->", {}}}, "offsets 0 0 | 0:"},
      {"a self-loop: index at the tail first, reverse at the head",
       {{"-->", {{1, 1}}}},
       "offsets 0 0 2 | 0: | 1: 1/0 1/1"},
      {"a row given twice", {{"<--", {{0, 1}, {0, 1}}}}, "offsets 0 2 4 | 0: 1/1 1/1 | 1: 0/0 0/0"},
      {"a symmetric edge has one index", {{"---", {{0, 1}}}}, "offsets 0 1 2 | 0: 1/2 | 1: 0/2"},
      {"the largest endpoint sets node_count",
       {{"---", {{0, 4}}}},
       "offsets 0 1 1 1 1 2 | 0: 4/2 | 1: | 2: | 3: | 4: 0/2"},
      {"lists follow one another, rows in order",
       {{"---", {{1, 0}}}, {"-->", {{1, 2}, {0, 1}}}},
       "offsets 0 2 5 6 | 0: 1/2 1/0 | 1: 0/2 2/0 0/1 | 2: 1/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(built_graph(c.edge_lists, ruletable), c.graph);
  }
}

TEST(BuildGraph, RefusesUndeclaredEdgesAndHugeNodes) {
  const Ruletable directed = table(kDirected);
  const Ruletable no_edges = table("SETS X");
  const uint64_t too_big = kMaxNodeNumber;
  const struct {
    const char* what;
    const Ruletable& ruletable;
    std::vector<EdgeList> edge_lists;
    const char* error;
  } cases[] = {
      {"undeclared, even without rows",
       directed,
       {{"==>", {}}},
       "ParseGraphError(\"edge ==> was not specified in rule table\")"},
      {"after declared lists",
       directed,
       {{"-->", {{0, 1}}}, {"NA", {{0, 1}}}},
       "ParseGraphError(\"edge NA was not specified in rule table\")"},
      {"no edges declared",
       no_edges,
       {{"-->", {}}},
       "ParseGraphError(\"edge --> was not specified in rule table\")"},
      {"a node at the bound",
       directed,
       {{"-->", {{0, 1}, {too_big, 0}}}},
       "ParseGraphError(\"node 268435456 exceeds the largest supported node 268435455\")"},
      {"a saturated node",
       directed,
       {{"-->", {{0, UINT64_MAX}}}},
       "ParseGraphError(\"node 18446744073709551615 exceeds the largest supported node "
       "268435455\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(built_graph(c.edge_lists, c.ruletable), std::string("error: ") + c.error);
  }
  // No rows at all: the one-node graph, whatever the ruletable declares.
  EXPECT_EQ(built_graph({}, no_edges), "offsets 0 0 | 0:");
}

TEST(ParseGraphError, DebugFormEscapesTheMessage) {
  EXPECT_EQ(ParseGraphError{"abc"}.debug(), "ParseGraphError(\"abc\")");
  EXPECT_EQ(ParseGraphError{"abc"}.debug().size(), 22u);
  const struct {
    std::string message;
    const char* debug;
  } cases[] = {
      {"say \"hi\"", R"(ParseGraphError("say \"hi\""))"},
      {"a\\b", R"(ParseGraphError("a\\b"))"},
      {"line\nnext\r\ttab", R"(ParseGraphError("line\nnext\r\ttab"))"},
      {std::string("nul\0", 4), R"(ParseGraphError("nul\0"))"},
      {"esc\x1b del\x7f", R"(ParseGraphError("esc\u{1b} del\u{7f}"))"},
      {"c1 \xc2\x85 kept \xc3\xa9 'q'", R"(ParseGraphError("c1 \u{85} kept )"
                                        "\xc3\xa9"
                                        R"( 'q'"))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ParseGraphError{c.message}.debug(), c.debug);
  }
}

TEST(BuildSets, OneMembershipVectorPerDeclaredSet) {
  const Ruletable ruletable = table("SETS X, Z");
  const struct {
    const char* what;
    std::vector<NodeList> node_lists;
    const char* sets;
  } cases[] = {
      {"both given", {{"X", {0}}, {"Z", {3}}}, "X: 1 | Z: 0 0 0 1"},
      {"a set not given is empty", {{"X", {0}}}, "X: 1 | Z:"},
      {"a set given empty has length 1", {{"X", {}}}, "X: 0 | Z:"},
      {"nothing given", {}, "X: | Z:"},
      {"any order", {{"Z", {4, 1, 2}}}, "X: | Z: 0 1 1 0 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(built_sets(c.node_lists, ruletable), c.sets);
  }
}

TEST(BuildSets, RefusesUndeclaredSetsDuplicatesAndHugeNodes) {
  const Ruletable ruletable = table("SETS X, Z");
  const Ruletable no_sets = table("EDGES -->");
  const struct {
    const char* what;
    const Ruletable& ruletable;
    std::vector<NodeList> node_lists;
    const char* error;
  } cases[] = {
      {"a repeated member, zero-based",
       ruletable,
       {{"X", {1, 1}}},
       "found duplicate entry 1 in set X"},
      {"the first repeat in vector order",
       ruletable,
       {{"Z", {5, 1, 1, 5}}},
       "found duplicate entry 1 in set Z"},
      {"an undeclared name",
       ruletable,
       {{"X", {0}}, {"W", {0}}},
       "set W was not specified in rule table"},
      {"no sets declared", no_sets, {{"X", {}}}, "set X was not specified in rule table"},
      {"a member at the bound",
       ruletable,
       {{"X", {0, kMaxNodeNumber}}},
       "node 268435456 in set X exceeds the largest supported node 268435455"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(built_sets(c.node_lists, c.ruletable),
              std::string("error: Error when parsing sets: ") + c.error);
  }
}

TEST(BuildSets, RefusesSetsLargerThanMemoryBeforeAllocating) {
  // 128 sets that each reach the largest node: 32 GiB of membership bytes.
  std::string declaration = "SETS s0";
  for (int i = 1; i < 128; ++i) declaration += ", s" + std::to_string(i);
  const Ruletable ruletable = table(declaration.c_str());
  std::vector<NodeList> node_lists;
  for (int i = 0; i < 128; ++i)
    node_lists.push_back({"s" + std::to_string(i), {kMaxNodeNumber - 1}});
  const uint64_t needed = 128 * kMaxNodeNumber;
  if (physical_memory() >= needed) GTEST_SKIP() << "this machine could hold the sets";
  EXPECT_EQ(built_sets(node_lists, ruletable),
            "error: Error when parsing sets: not enough memory: the sets need 34359738368 bytes, "
            "more than the " +
                std::to_string(physical_memory()) + " bytes of this machine");
}

// Entries are packed in 32 bits while every edge index fits in 4 bits, and
// in 64 bits from the 17th edge string on; either way they read back the same.
TEST(Graph, PacksEntriesWhileEdgeIndicesFitFourBits) {
  for (const int strings : {16, 17}) {
    SCOPED_TRACE(strings);
    std::string line = "EDGES e1";
    for (int i = 2; i <= strings; ++i) line += ", e" + std::to_string(i);
    const Ruletable ruletable = table(line.c_str());
    const std::string last = "e" + std::to_string(strings);
    auto built = build_graph({{last, {{5, 0}, {0, 5}}}, {"e1", {{5, 5}}}}, ruletable);
    ASSERT_TRUE(std::holds_alternative<Graph>(built));
    const Graph& graph = std::get<Graph>(built);
    EXPECT_EQ(graph.packed.empty(), strings > 16);
    EXPECT_EQ(graph.edge_bound, static_cast<uint64_t>(strings));
    const std::string e = std::to_string(strings - 1);
    EXPECT_EQ(built_graph({{last, {{5, 0}, {0, 5}}}, {"e1", {{5, 5}}}}, ruletable),
              "offsets 0 2 2 2 2 2 6 | 0: 5/" + e + " 5/" + e + " | 1: | 2: | 3: | 4: | 5: 0/" + e +
                  " 0/" + e + " 5/0 5/0");
  }
}

}  // namespace
