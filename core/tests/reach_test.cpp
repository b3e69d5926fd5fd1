#include "reach.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "memory_limit.h"
#include "reference_reach.h"

namespace {

Ruletable table(const std::string& text) {
  auto parsed = parse_ruletable(text);
  if (auto* error = std::get_if<ParseRuletableError>(&parsed)) {
    ADD_FAILURE() << error->display();
    return Ruletable{};
  }
  return std::move(std::get<Ruletable>(parsed));
}

Graph graph_of(const std::vector<EdgeList>& edge_lists, const Ruletable& ruletable) {
  auto built = build_graph(edge_lists, ruletable);
  if (auto* error = std::get_if<ParseGraphError>(&built)) {
    ADD_FAILURE() << error->debug();
    return Graph{};
  }
  return std::move(std::get<Graph>(built));
}

Sets sets_of(const std::vector<NodeList>& node_lists, const Ruletable& ruletable) {
  auto built = build_sets(node_lists, ruletable);
  if (auto* error = std::get_if<ParseSetsError>(&built)) {
    ADD_FAILURE() << error->display();
    return Sets{};
  }
  return std::move(std::get<Sets>(built));
}

// Fixtures are written with one-based nodes, as R users give them.
struct Instance {
  std::string ruletable;
  std::vector<EdgeList> edges;
  std::vector<NodeList> sets;
};

std::vector<EdgeList> zero_based(std::vector<EdgeList> edge_lists) {
  for (EdgeList& list : edge_lists) {
    for (auto& [a, b] : list.rows) --a, --b;
  }
  return edge_lists;
}

std::vector<NodeList> zero_based(std::vector<NodeList> node_lists) {
  for (NodeList& list : node_lists) {
    for (uint64_t& v : list.nodes) --v;
  }
  return node_lists;
}

// The result as one-based nodes, "1 2 4 3", or "error: <message>".
std::string describe(const std::variant<std::vector<uint64_t>, ReachError>& result) {
  if (auto* error = std::get_if<ReachError>(&result)) return "error: " + error->message;
  std::string out;
  for (uint64_t v : std::get<std::vector<uint64_t>>(result)) {
    out += (out.empty() ? "" : " ") + std::to_string(v + 1);
  }
  return out;
}

struct Traced {
  std::string result;
  std::string trace;
};

Traced run(const Instance& instance, bool verbose) {
  const Ruletable ruletable = table(instance.ruletable);
  const Graph graph = graph_of(zero_based(instance.edges), ruletable);
  const Sets sets = sets_of(zero_based(instance.sets), ruletable);
  if (!verbose) return {describe(reach(graph, sets, ruletable, nullptr)), ""};
  char* buffer = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&buffer, &length);
  Traced traced{describe(reach(graph, sets, ruletable, out)), ""};
  std::fclose(out);
  traced.trace.assign(buffer, length);
  std::free(buffer);
  return traced;
}

std::string result_of(const Instance& instance) { return run(instance, false).result; }

std::string lines(std::initializer_list<const char*> items) {
  std::string out;
  for (const char* item : items) out += std::string(item) + "\n";
  return out;
}

const Instance kDSeparation{
    "EDGES --> <--\n"
    "SETS X, Z\n"
    "START <-- AT X\n"
    "OUTPUT ...\n"
    "--> | <-- | current in Z\n"
    "... | ... | current not in Z\n",
    {{"-->", {{1, 2}, {3, 2}, {2, 4}}}},
    {{"X", {1}}, {"Z", {4}}}};

TEST(Reach, DSeparationExample) {
  const Traced traced = run(kDSeparation, true);
  EXPECT_EQ(traced.result, "1 2 4 3");
  EXPECT_EQ(traced.trace, lines({"Initial States: (1, <--)", "Processing state (1, <--)",
                                 "  Found transition '<-- 1 --> 2', add state '(2, -->)' to queue",
                                 "Processing state (2, -->)",
                                 "  Found transition '--> 2 --> 4', add state '(4, -->)' to queue",
                                 "Processing state (4, -->)",
                                 "  Found transition '--> 4 <-- 2', add state '(2, <--)' to queue",
                                 "Processing state (2, <--)",
                                 "  Found transition '<-- 2 <-- 3', add state '(3, <--)' to queue",
                                 "Processing state (3, <--)"}));
  EXPECT_EQ(result_of(kDSeparation), "1 2 4 3");
}

TEST(Reach, ColorsInStatesAndTransitions) {
  // Next colors are tried in ascending order, whatever order the rule lists.
  const Instance instance{
      "EDGES --> <--\n"
      "COLORS red, blue\n"
      "SETS X\n"
      "START -->[red] AT X\n"
      "OUTPUT ...[blue]\n"
      "-->[red] | -->[blue, red] | true\n",
      {{"-->", {{1, 2}}}},
      {{"X", {1}}}};
  const Traced traced = run(instance, true);
  EXPECT_EQ(traced.result, "2");
  EXPECT_EQ(traced.trace,
            lines({"Initial States: 1, -->, red", "Processing state 1, -->, red",
                   "  Found transition '--> [red] 1 --> [red] 2', add state '2, -->, red' to queue",
                   "  Found transition '--> [red] 1 --> [blue] 2', add state '2, -->, blue' to "
                   "queue",
                   "Processing state 2, -->, red", "Processing state 2, -->, blue"}));
}

TEST(Reach, StartNodesOutsideTheGraph) {
  // Node 6 is only in the sets: seeded and, with an output pair, first in the
  // result, but never processed. Node 5 likewise, without an output pair.
  const Instance instance{
      "EDGES --> <--\n"
      "SETS X, Y\n"
      "START --> AT X\n"
      "START <-- AT Y\n"
      "OUTPUT -->\n"
      "... | ... | true\n",
      {{"-->", {{1, 2}}}},
      {{"X", {6, 1}}, {"Y", {5}}}};
  const Traced traced = run(instance, true);
  EXPECT_EQ(traced.result, "6 1 2");
  EXPECT_EQ(traced.trace,
            lines({"Initial States: (1, -->), (6, -->), (5, <--)", "Processing state (1, -->)",
                   "  Found transition '--> 1 --> 2', add state '(2, -->)' to queue",
                   "Processing state (2, -->)",
                   "  Found transition '--> 2 <-- 1', add state '(1, <--)' to queue",
                   "Processing state (1, <--)"}));
}

TEST(Reach, SeedsEachStartStateOnce) {
  const Instance instance{
      "EDGES ---\n"
      "SETS X, Y\n"
      "START --- AT X, Y, X\n"
      "OUTPUT ---\n"
      "--- | --- | false\n",
      {{"---", {{1, 2}}}},
      {{"X", {1}}, {"Y", {1, 2}}}};
  const Traced traced = run(instance, true);
  EXPECT_EQ(traced.result, "1 2");
  EXPECT_EQ(traced.trace, lines({"Initial States: (1, ---), (1, ---), (2, ---), (1, ---)",
                                 "Processing state (1, ---)", "Processing state (2, ---)"}));
}

TEST(Reach, RefusedCandidateIsReachedFromAnotherState) {
  // From 1 the step to 3 is refused (1 in S, 3 in T); 3 stays unvisited and is
  // reached from 2. Marking before the expression would lose node 3.
  const Instance instance{
      "EDGES ---\n"
      "SETS S, T\n"
      "START --- AT S\n"
      "OUTPUT ---\n"
      "--- | --- | current not in S or next not in T\n",
      {{"---", {{1, 3}, {1, 2}, {2, 3}}}},
      {{"S", {1}}, {"T", {3}}}};
  const Traced traced = run(instance, true);
  EXPECT_EQ(traced.result, "1 2 3");
  EXPECT_EQ(traced.trace, lines({"Initial States: (1, ---)", "Processing state (1, ---)",
                                 "  Found transition '--- 1 --- 2', add state '(2, ---)' to queue",
                                 "Processing state (2, ---)",
                                 "  Found transition '--- 2 --- 3', add state '(3, ---)' to queue",
                                 "Processing state (3, ---)"}));
}

TEST(Reach, FirstMatchingRuleDecides) {
  const struct {
    const char* rules;
    const char* result;
  } cases[] = {
      {"--> | --> | false\n... | ... | true\n", "1 3"},  // 1 -> 2 blocked, 1 <- 3 open
      {"... | ... | true\n--> | --> | false\n", "1 2 3"},
      {"--> | --> | next in X\n... | ... | false\n", "1"},
      {"--> | --> | current in X\n", "1 2"},  // no rule for a step into <--
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    const Instance instance{
        std::string("EDGES --> <--\nSETS X\nSTART --> AT X\nOUTPUT ...\n") + c.rules,
        {{"-->", {{1, 2}, {3, 1}}}},
        {{"X", {1}}}};
    EXPECT_EQ(result_of(instance), c.result);
  }
}

TEST(Reach, ProcessesEveryReachedStateOnce) {
  // A complete graph on four nodes has many paths into each state.
  const Instance instance{
      "EDGES --> <--\n"
      "SETS X\n"
      "START --> AT X\n"
      "OUTPUT <--\n"
      "... | ... | true\n",
      {{"-->", {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}, {1, 2}, {4, 1}}}},
      {{"X", {1, 3}}}};
  const Traced traced = run(instance, true);
  EXPECT_EQ(traced.result, "4 1 2 3");
  std::istringstream in(traced.trace);
  std::set<std::string> processed;
  size_t processing_lines = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Processing state ", 0) != 0) continue;
    ++processing_lines;
    processed.insert(line);
  }
  EXPECT_EQ(processing_lines, 8u);  // every (node, edge) state, once
  EXPECT_EQ(processed.size(), 8u);
}

TEST(Reach, EmptyStartsAndNoOutputs) {
  const struct {
    const char* what;
    Instance instance;
    const char* result;
    const char* trace;
  } cases[] = {
      {"no START line",
       {"EDGES ---\nSETS X\nOUTPUT ---\n... | ... | true\n", {{"---", {{1, 2}}}}, {{"X", {1}}}},
       "",
       "Initial States: \n"},
      {"an empty start set",
       {"EDGES ---\nSETS X\nSTART --- AT X\nOUTPUT ---\n", {{"---", {{1, 2}}}}, {{"X", {}}}},
       "",
       "Initial States: \n"},
      {"no output pair: still searched to the end",
       {"EDGES --> <--\nSETS X\nSTART --> AT X\nOUTPUT <--\n--> | --> | true\n",
        {{"-->", {{1, 2}}}},
        {{"X", {1}}}},
       "",
       "Initial States: (1, -->)\nProcessing state (1, -->)\n"
       "  Found transition '--> 1 --> 2', add state '(2, -->)' to queue\n"
       "Processing state (2, -->)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Traced traced = run(c.instance, true);
    EXPECT_EQ(traced.result, c.result);
    EXPECT_EQ(traced.trace, c.trace);
  }
}

TEST(Reach, TraceForms) {
  // A start set larger than one piece of the initial-states line, which is
  // handed over in pieces while it is built.
  std::vector<uint64_t> many;
  std::string initial = "Initial States: ";
  for (uint64_t v = 1; v <= 20000; ++v) {
    many.push_back(v);
    initial += (v > 1 ? ", (" : "(") + std::to_string(v) + ", ---)";
  }
  const struct {
    const char* what;
    Instance instance;
    std::string trace;
  } cases[] = {
      {"one declared color is printed like several",
       {"EDGES ---\nCOLORS red\nSETS X\nSTART --- AT X\nOUTPUT ---\n--- | --- | true\n",
        {{"---", {{1, 2}}}},
        {{"X", {1}}}},
       lines({"Initial States: 1, ---, red", "Processing state 1, ---, red",
              "  Found transition '--- [red] 1 --- [red] 2', add state '2, ---, red' to queue",
              "Processing state 2, ---, red"})},
      {"a long initial-states line is written whole",
       {"EDGES ---\nSETS X\nSTART --- AT X\nOUTPUT ---\n--- | --- | false\n",
        {{"---", {{1, 2}}}},
        {{"X", many}}},
       initial + "\n" + lines({"Processing state (1, ---)", "Processing state (2, ---)"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Traced traced = run(c.instance, true);
    // Compared whole only when short enough to print.
    ASSERT_EQ(traced.trace.size(), c.trace.size());
    EXPECT_TRUE(traced.trace == c.trace) << traced.trace.substr(0, 200);
  }
}

// Graph, sets and ruletable built separately, as handles would give them.
std::string mismatched(const std::string& graph_table, const std::vector<EdgeList>& edges,
                       const std::string& sets_table, const std::vector<NodeList>& node_lists,
                       const std::string& search_table, bool verbose = false) {
  const Ruletable for_graph = table(graph_table);
  const Ruletable for_sets = table(sets_table);
  const Ruletable ruletable = table(search_table);
  const Graph graph = graph_of(edges, for_graph);
  const Sets sets = sets_of(node_lists, for_sets);
  std::FILE* sink = verbose ? std::tmpfile() : nullptr;
  std::string result = describe(reach(graph, sets, ruletable, sink));
  if (sink) std::fclose(sink);
  return result;
}

TEST(Reach, LookupsOutsideATableEndInAnError) {
  const std::string directed =
      "EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\n... | ... | true\n";
  const struct {
    const char* what;
    std::string graph_table;
    std::vector<EdgeList> edges;
    std::string sets_table;
    std::vector<NodeList> sets;
    std::string search_table;
    const char* result;
  } cases[] = {
      {"a graph with a third edge type",
       "EDGES --> <--, ---",
       {{"---", {{0, 1}}}},
       "SETS X",
       {{"X", {0}}},
       directed,
       "error: next-color table: index 4 out of range for length 4"},
      {"sets with fewer sets than the START line names",
       "EDGES --> <--",
       {},
       "SETS X",
       {{"X", {0}}},
       "EDGES --> <--\nSETS X, Z\nSTART <-- AT Z\n",
       "error: start set: index 1 out of range for length 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mismatched(c.graph_table, c.edges, c.sets_table, c.sets, c.search_table), c.result);
  }
}

TEST(Reach, EntriesPastTheFinalDeclarationsAreRefusedBeforeSearching) {
  // START and OUTPUT entries keep the indices they were read with; the search
  // refuses those past the final declarations, with or without a trace, and
  // whether their sets have members or not.
  const std::string past =
      " at its end (START and OUTPUT lines are read against the EDGES, "
      "COLORS and SETS lines before them)";
  const struct {
    const char* table;
    const char* sets;
    std::string error;
  } cases[] = {
      {"OUTPUT ...\n", "",
       "error: an OUTPUT entry uses edge index 0, but the ruletable declares "
       "no edge strings" +
           past},
      {"SETS X\nSTART ... AT X\n", "X",
       "error: a START entry uses edge index 0, but the ruletable declares no edge strings" + past},
      {"SETS X\nSTART ... AT X\n", "",
       "error: a START entry uses edge index 0, but the ruletable declares no edge strings" + past},
      // Two colors when START was read, one at the end (the fuzzing finding
      // stale-color-index: the quiet search returned a meaningless result).
      {"EDGES ---\nCOLORS r, g\nSETS X\nSTART ---[...] AT X\nCOLORS r\n--- | --- | true\n", "X",
       "error: a START entry uses color index 1, but the ruletable declares 1 color" + past},
      {"EDGES ---, -->  <--\nSETS X\nSTART --- AT X\nOUTPUT <--\nEDGES ---\n", "X",
       "error: an OUTPUT entry uses edge index 2, but the ruletable declares 1 edge string" + past},
      {"EDGES ---\nSETS X, Y\nSTART --- AT Y\nSETS X\n", "X",
       "error: a START entry uses set index 1, but the ruletable declares 1 set" + past},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Ruletable ruletable = table(c.table);
    const Graph graph = graph_of({}, ruletable);
    std::vector<NodeList> node_lists;
    if (*c.sets) node_lists.push_back({c.sets, {0}});
    const Sets sets = sets_of(node_lists, ruletable);
    std::FILE* sink = std::tmpfile();
    EXPECT_EQ(describe(reach(graph, sets, ruletable, nullptr)), c.error);
    EXPECT_EQ(describe(reach(graph, sets, ruletable, sink)), c.error);
    std::rewind(sink);
    EXPECT_EQ(std::fgetc(sink), EOF);  // not a line of trace
    std::fclose(sink);
  }
  // The same entries read after the last declaration are searched.
  const Ruletable fine = table("EDGES ---\nCOLORS r\nSETS X\nSTART ---[...] AT X\nOUTPUT ...\n");
  EXPECT_EQ(describe(reach(graph_of({}, fine), sets_of({{"X", {0}}}, fine), fine, nullptr)), "1");
}

TEST(Reach, VisitedCandidatesAreNotEvaluated) {
  // The rule reads Z, which sets built against "SETS X" do not have: evaluating
  // it fails. Both candidates below are already seeded, so nothing is evaluated.
  const std::string search_table =
      "EDGES ---\nSETS X, Z\nSTART --- AT X\nOUTPUT ---\n--- | --- | next in Z\n";
  EXPECT_EQ(mismatched("EDGES ---", {{"---", {{0, 1}}}}, "SETS X", {{"X", {0, 1}}}, search_table),
            "1 2");
  // Node 3 is new, so its step is evaluated, and the missing set ends the search.
  EXPECT_EQ(
      mismatched("EDGES ---", {{"---", {{0, 1}, {1, 2}}}}, "SETS X", {{"X", {0, 1}}}, search_table),
      "error: unexpected error: set index 1 out of range for 1 sets");
}

uint64_t wide_entry(uint64_t node, uint64_t edge) { return node << kWideEdgeBits | edge; }

TEST(Reach, HandMadeGraphsAreRangeChecked) {
  const Ruletable ruletable = table("EDGES ---\nSETS X\nSTART --- AT X\n... | ... | true\n");
  const Sets sets = sets_of({{"X", {0}}}, ruletable);
  Graph no_offsets;
  Graph past_adjacency;
  past_adjacency.offsets = {0, 2};
  past_adjacency.wide = {wide_entry(0, 0)};
  Graph neighbour_outside;
  neighbour_outside.offsets = {0, 1};
  neighbour_outside.wide = {wide_entry(7, 0)};
  Graph unknown_edge;
  unknown_edge.offsets = {0, 1};
  unknown_edge.wide = {wide_entry(0, 3)};
  const struct {
    const char* what;
    const Graph& graph;
    const char* result;
  } cases[] = {
      {"no offsets", no_offsets, "error: offsets: index 1 out of range for length 0"},
      {"range past the adjacency", past_adjacency,
       "error: adjacency: index 2 out of range for length 1"},
      {"a neighbour past the tables", neighbour_outside,
       "error: visited table: index 7 out of range for length 1"},
      {"an edge past the tables", unknown_edge,
       "error: next-color table: index 3 out of range for length 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(describe(reach(c.graph, sets, ruletable, nullptr)), c.result);
  }
}

TEST(Reach, LongSearchesKeepBreadthFirstOrder) {
  // A binary tree in heap order: breadth first visits 1, 2, 3, ... in turn.
  // Thousands of states pass through the queue at once, and the search looks
  // ahead into it, so a hand-cut graph must still fail at the state that
  // first meets the cut, not at one seen ahead of it.
  const uint64_t nodes = 20000;
  const Ruletable ruletable =
      table("EDGES ---\nSETS X\nSTART --- AT X\nOUTPUT ---\n--- | --- | true\n");
  EdgeList tree{"---", {}};
  for (uint64_t v = 1; v < nodes; ++v) tree.rows.push_back({(v - 1) / 2, v});
  Graph graph = graph_of({tree}, ruletable);
  const Sets sets = sets_of({{"X", {0}}}, ruletable);
  std::string in_order;
  for (uint64_t v = 1; v <= nodes; ++v) in_order += (v > 1 ? " " : "") + std::to_string(v);
  EXPECT_EQ(describe(reach(graph, sets, ruletable, nullptr)), in_order);
  // A graph of more than 2^32 - 1 entries keeps 64-bit offsets; the search
  // reads them alike.
  ASSERT_TRUE(graph.offsets.empty());
  Graph wide_offsets = graph;
  wide_offsets.offsets.assign(graph.narrow_offsets.begin(), graph.narrow_offsets.end());
  wide_offsets.narrow_offsets.clear();
  EXPECT_EQ(describe(reach(wide_offsets, sets, ruletable, nullptr)), in_order);

  graph.narrow_offsets.resize(nodes - 99);  // nodes 19901 to 20000 lose their entries
  EXPECT_EQ(describe(reach(graph, sets, ruletable, nullptr)),
            "error: offsets: index 19901 out of range for length 19901");
}

TEST(Reach, CapacityOverflow) {
  const Ruletable two_edges = table("EDGES --> <--");
  const Ruletable four_edges = table("EDGES --> <--, ==> <==");
  Graph huge;
  huge.node_count = uint64_t{1} << 62;
  const Sets none;
  // 2^63 bytes is one past the largest allocation; 2^64 states overflow.
  EXPECT_EQ(describe(reach(huge, none, two_edges, nullptr)), "error: capacity overflow");
  EXPECT_EQ(describe(reach(huge, none, four_edges, nullptr)), "error: capacity overflow");
}

TEST(Reach, RefusesTablesLargerThanMemory) {
  // 2^40 nodes and two edge strings: 2^41 visited bits and 2^40 in-result
  // bits, 384 GiB, within what can be addressed but beyond any machine this
  // runs on. A thread of its own has kept no memory from earlier searches.
  const Ruletable two_edges = table("EDGES --> <--");
  Graph huge;
  huge.node_count = uint64_t{1} << 40;
  std::string result;
  std::thread([&] { result = describe(reach(huge, Sets{}, two_edges, nullptr)); }).join();
  EXPECT_EQ(result.rfind("error: not enough memory: the search tables need 412316860418 bytes, "
                         "more than the ",
                         0),
            0u)
      << result;
}

// A start set reaching node 10^8 beside a two-node graph: 4 * 10^8 states
// take 50 MB of visited bits and 12.5 MB of in-result bits, and only the
// three nodes that can be found need room in the queue and the node list.
// Under an address-space limit of what the process uses now and 256 MiB more
// the search runs (counted in bytes, the tables would need 500 MB).
TEST(Reach, CountsTheBitsAndEntriesTheSearchAllocates) {
  const Ruletable ruletable = table(
      "EDGES --> <--, <->, ---\nSETS V\nSTART <-- AT V\nOUTPUT ...\n"
      "<-- | <-- | true");
  const Graph graph = graph_of({{"-->", {{0, 1}}}}, ruletable);
  const Sets sets = sets_of({{"V", {1, 99999999}}}, ruletable);
  EXPECT_EXIT(
      {
        const auto used = memory_detail::read_number("/proc/self/status", "VmSize:", 1024);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = used.value_or(0) + (uint64_t{256} << 20);
        if (!used || setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
        std::fputs(describe(reach(graph, sets, ruletable, nullptr)).c_str(), stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "100000000 2 1$");
}

TEST(Reach, TraceWriteFailures) {
  // No valid handle for writing: the trace is dropped and the search goes on.
  const Ruletable ruletable = table(kDSeparation.ruletable);
  const Graph graph = graph_of(zero_based(kDSeparation.edges), ruletable);
  const Sets sets = sets_of(zero_based(kDSeparation.sets), ruletable);
  std::FILE* read_only = std::fopen("/dev/null", "r");
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(describe(reach(graph, sets, ruletable, read_only)), "1 2 4 3");
  std::fclose(read_only);

  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(describe(reach(graph, sets, ruletable, full)),
            "error: failed printing to stdout: No space left on device");
  std::fclose(full);
}

struct RandomInstance {
  std::string ruletable;
  std::vector<EdgeList> edges;
  std::vector<NodeList> sets;
};

RandomInstance random_instance(std::mt19937& rng) {
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  struct Edges {
    const char* line;
    std::vector<std::string> names;
  };
  const Edges edge_choices[] = {
      {"--> <--", {"-->", "<--"}},
      {"--> <--, ---", {"-->", "<--", "---"}},
      {"---, ~~~", {"---", "~~~"}},
  };
  const std::vector<std::string> color_choices[] = {{}, {"r", "g"}, {"r", "g", "b"}};
  const std::vector<std::string> set_names = {"A", "B", "C"};
  const char* const expressions[] = {
      "true",
      "true",
      "false",
      "current in A",
      "next not in B",
      "current in C or next in A",
      "not (current in B and next in C)",
      "current not in A and next not in C",
      "current not in A and next in B and not (current in C and next in A)",
      "not (current in A or not next in B) or (current in C and true)"};

  const Edges& edges = edge_choices[pick(3)];
  const std::vector<std::string>& colors = color_choices[pick(3)];
  auto field = [&]() {
    std::string text;
    switch (pick(3)) {
      case 0:
        text = "...";
        break;
      case 1:
        text = edges.names[pick(edges.names.size())];
        break;
      default:
        text = edges.names[pick(edges.names.size())] + ", " + edges.names[pick(edges.names.size())];
    }
    if (!colors.empty()) {
      switch (pick(3)) {
        case 0:
          break;
        case 1:
          text += " [" + colors[pick(colors.size())] + "]";
          break;
        default:
          text += "[" + colors[pick(colors.size())] + ", " + colors[pick(colors.size())] + "]";
      }
    }
    return text;
  };

  RandomInstance instance;
  std::string& t = instance.ruletable;
  t = std::string("EDGES ") + edges.line + "\n";
  if (!colors.empty()) {
    t += "COLORS ";
    for (size_t i = 0; i < colors.size(); ++i) t += (i ? ", " : "") + colors[i];
    t += "\n";
  }
  t += "SETS A, B, C\n";
  for (size_t k = 1 + pick(2); k > 0; --k) {
    t += "START " + field() + " AT " + set_names[pick(3)] + "\n";
  }
  for (size_t k = 1 + pick(2); k > 0; --k) t += "OUTPUT " + field() + "\n";
  for (size_t k = 1 + pick(4); k > 0; --k) {
    t += field() + " | " + field() + " | " + expressions[pick(std::size(expressions))] + "\n";
  }

  const uint64_t nodes = 1 + pick(10);
  for (size_t k = pick(4); k > 0; --k) {
    EdgeList list{edges.names[pick(edges.names.size())], {}};
    for (size_t r = pick(12); r > 0; --r) list.rows.push_back({pick(nodes), pick(nodes)});
    instance.edges.push_back(std::move(list));
  }
  for (const std::string& name : set_names) {
    if (pick(4) == 0) continue;  // not given
    std::set<uint64_t> members;
    for (size_t r = pick(4); r > 0; --r) members.insert(pick(nodes + 3));  // some outside the graph
    instance.sets.push_back({name, {members.begin(), members.end()}});
  }
  return instance;
}

TEST(Reach, AgreesWithAReferenceSearchOnRandomInstances) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 400; ++round) {
    RandomInstance instance = random_instance(rng);
    // Names of one edge string may repeat; the last list of a name wins.
    std::vector<EdgeList> distinct;
    for (EdgeList& list : instance.edges) {
      auto same = std::find_if(distinct.begin(), distinct.end(),
                               [&](const EdgeList& seen) { return seen.name == list.name; });
      if (same != distinct.end())
        *same = std::move(list);
      else
        distinct.push_back(std::move(list));
    }
    std::ostringstream description;
    description << instance.ruletable;
    for (const EdgeList& list : distinct) {
      description << list.name << ":";
      for (const auto& [a, b] : list.rows) description << " " << a << "-" << b;
      description << "\n";
    }
    for (const NodeList& list : instance.sets) {
      description << list.name << ":";
      for (uint64_t v : list.nodes) description << " " << v;
      description << "\n";
    }
    SCOPED_TRACE(description.str());

    const Ruletable ruletable = table(instance.ruletable);
    const Graph graph = graph_of(distinct, ruletable);
    const Sets sets = sets_of(instance.sets, ruletable);
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    auto found = reach(graph, sets, ruletable, out);
    std::fclose(out);
    const std::string trace(buffer, length);
    std::free(buffer);
    ASSERT_TRUE(std::holds_alternative<std::vector<uint64_t>>(found)) << describe(found);

    size_t states_in_graph = 0;
    const std::set<uint64_t> expected =
        reference::reach(distinct, sets, ruletable, &states_in_graph);
    const auto& nodes = std::get<std::vector<uint64_t>>(found);
    EXPECT_EQ(std::set<uint64_t>(nodes.begin(), nodes.end()), expected);
    EXPECT_EQ(nodes.size(), expected.size()) << "a node appears twice";

    // One processing line per reached state inside the graph, none twice.
    std::istringstream in(trace);
    std::set<std::string> processed;
    size_t processing_lines = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Processing state ", 0) != 0) continue;
      ++processing_lines;
      processed.insert(line);
    }
    EXPECT_EQ(processing_lines, states_in_graph);
    EXPECT_EQ(processed.size(), states_in_graph);

    EXPECT_EQ(describe(reach(graph, sets, ruletable, nullptr)), describe(found));
  }
}

// Searches without colors on a packed graph run the packed search, with the
// rule decision made per state; the same graph unpacked, or not vouched for by
// build_graph, runs the checked search. Both must give the same result in the
// same order and the same trace, byte for byte. Untraced, the packed search
// takes a neighbour's step without branches where its rule needs only the
// current node; its nodes must still come in the same order.
TEST(Reach, PackedAndCheckedSearchesAgreeExactly) {
  std::mt19937 rng(20261216);
  int packed_runs = 0;
  for (int round = 0; round < 400; ++round) {
    const RandomInstance instance = random_instance(rng);
    const Ruletable ruletable = table(instance.ruletable);
    auto built = build_graph(instance.edges, ruletable);
    if (!std::holds_alternative<Graph>(built)) continue;  // a repeated name, say
    const Graph& graph = std::get<Graph>(built);
    const Sets sets = sets_of(instance.sets, ruletable);
    Graph unchecked = graph;
    unchecked.edge_bound = kUncheckedEdges;
    Graph wide = graph;
    wide.packed.clear();
    wide.wide.clear();
    for (uint64_t i = 0; i < graph.entry_count(); ++i) {
      wide.wide.push_back(wide_entry(graph.entry(i).node, graph.entry(i).edge));
    }
    auto traced = [&](const Graph& g) {
      char* buffer = nullptr;
      size_t length = 0;
      std::FILE* out = open_memstream(&buffer, &length);
      std::string result = describe(reach(g, sets, ruletable, out));
      std::fclose(out);
      result += "\n" + std::string(buffer, length);
      std::free(buffer);
      return result;
    };
    SCOPED_TRACE(instance.ruletable);
    const std::string expected = traced(unchecked);
    EXPECT_EQ(traced(graph), expected);
    EXPECT_EQ(traced(wide), expected);
    EXPECT_EQ(describe(reach(graph, sets, ruletable, nullptr)),
              describe(reach(unchecked, sets, ruletable, nullptr)));
    // Listing only some nodes writes just those of the full result, in its
    // order, in both searches; bits past the graph and words too few for it
    // included.
    auto full = reach(graph, sets, ruletable, nullptr);
    if (const auto* all = std::get_if<std::vector<uint64_t>>(&full)) {
      std::vector<uint64_t> words(rng() % 3, 0);
      for (auto& word : words)
        word = (uint64_t{rng()} << 32 | rng()) & (uint64_t{rng()} << 32 | rng());
      const ListedNodes listed{words.data(), words.size()};
      std::vector<uint64_t> expected_listed;
      for (uint64_t node : *all) {
        if (listed.lists(node)) expected_listed.push_back(node);
      }
      for (const Graph* g : {&graph, static_cast<const Graph*>(&unchecked)}) {
        std::vector<uint64_t> got = {7};
        EXPECT_FALSE(reach_into(*g, sets, ruletable, nullptr, Interrupt{}, got, listed));
        EXPECT_EQ(got, expected_listed);
      }
    }
    if (ruletable.color_count() == 0 && !graph.packed.empty()) ++packed_runs;
  }
  EXPECT_GT(packed_runs, 50);  // the packed search did run
}

}  // namespace
