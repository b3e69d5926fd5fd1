/*
 * Checks how edge rows and node lists are turned into the graph and the membership vectors that go
 * with a ruletable. Helpers parse a ruletable, build from it and print the result or the error as
 * one line of text, so the expected layout can be read in the test. A graph is laid out as one run
 * of entries per node, with offsets marking where each run begins. Other tests cover the reuse of
 * an earlier graph's memory, the two entry widths and the refusal of sets that would need too much
 * memory.
 */
#include "instance.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <random>
#include <string>
#include <vector>

#include "memory_limit.h"

namespace {

Ruletable table(const char* text) {
  auto parsed = parse_ruletable(text);
  if (auto* error = std::get_if<ParseRuletableError>(&parsed)) {
    // An ASSERT macro needs a function returning void, so the failure is recorded here and an
    // empty ruletable returned; the calling test continues but is already marked as failed.
    ADD_FAILURE() << error->display();
    return Ruletable{};
  }
  // Without the move the ruletable would be copied, because std::get on a named variant yields an
  // lvalue.
  return std::move(std::get<Ruletable>(parsed));
}

// "offsets 0 1 4 | 0: 1/0 | 1: 0/1 2/1": offsets, then each node's entries as
// neighbour/edge index; or "error: <debug form>".
std::string printed(const std::variant<Graph, ParseGraphError>& built) {
  if (auto* error = std::get_if<ParseGraphError>(&built)) return "error: " + error->debug();
  const Graph& graph = std::get<Graph>(built);
  // A graph wrongly built from a huge node has millions of offsets: too many
  // to print into a failure message.
  if (graph.node_count > 1000) return "a graph of " + std::to_string(graph.node_count) + " nodes";
  std::string out = "offsets";
  for (uint64_t v = 0; v < graph.offset_count(); ++v) out += " " + std::to_string(graph.offset(v));
  // The loop below reads offset(v + 1), so a graph whose offset count does not match its node
  // count has to be left here, before that read goes past the end.
  if (graph.offset_count() != graph.node_count + 1) return out + " (node_count mismatch)";
  for (uint64_t v = 0; v < graph.node_count; ++v) {
    out += " | " + std::to_string(v) + ":";
    // Node v owns the entries from its own offset up to the next node's. With offsets 0 1 4, node
    // 1 has entries 1, 2 and 3, and the last offset is the total number of entries.
    for (uint64_t i = graph.offset(v); i < graph.offset(v + 1); ++i) {
      out += " " + std::to_string(graph.entry(i).node) + "/" + std::to_string(graph.entry(i).edge);
    }
  }
  return out;
}

std::string built_graph(const std::vector<EdgeList>& edge_lists, const Ruletable& ruletable) {
  return printed(build_graph(edge_lists, ruletable));
}

// "X: 1 | Z: 0 0 0 1": one membership vector per declared set, in set-index
// order, named by the ruletable; or "error: <display form>".
std::string built_sets(const std::vector<NodeList>& node_lists, const Ruletable& ruletable) {
  auto built = build_sets(node_lists, ruletable);
  if (auto* error = std::get_if<ParseSetsError>(&built)) return "error: " + error->display();
  const Sets& sets = std::get<Sets>(built);
  // Checked first because names is sized by the vectors but filled with the ruletable's indices,
  // which could lie outside it if the two counts differed.
  if (sets.membership.size() != ruletable.set_count()) return "wrong number of vectors";
  std::vector<std::string> names(sets.membership.size());
  // The ruletable maps names to indices; this turns the map around so that vectors can be printed
  // in index order.
  for (const auto& [name, index] : ruletable.sets) names[index] = name;
  std::string out;
  for (size_t s = 0; s < sets.membership.size(); ++s) {
    out += (s == 0 ? "" : " | ") + names[s] + ":";
    for (uint8_t member : sets.membership[s]) out += member ? " 1" : " 0";
  }
  return out;
}

// Two strings between commas declare an edge and its reverse, so "-->" gets index 0 and "<--"
// index 1. A string on its own, like "---" further down, is its own reverse.
const char* const kDirected = "EDGES --> <--";

// Each row gives an entry to both of its nodes. Row (2, 1) adds 1/0 to node 2, which sees "-->",
// and 2/1 to node 1, which sees the same edge from the other end as "<--".
TEST(BuildGraph, LaysOutTheDocumentedExample) {
  // 1->2, 3->2, 2->4 one-based: "-->" is (0, 1), "<--" is (1, 0).
  EXPECT_EQ(built_graph({{"-->", {{0, 1}, {2, 1}, {1, 3}}}}, table(kDirected)),
            "offsets 0 1 4 5 6 | 0: 1/0 | 1: 0/1 2/1 3/0 | 2: 1/0 | 3: 1/1");
}

// The node count is the largest endpoint plus one, and at least one even without rows. Nodes that
// no row names get an empty run, repeated rows are kept, and lists are taken in the order given
// rather than by edge index.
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

// The columns that the R layer hands over in place, one-based: doubles are
// rounded halves away from zero, and both kinds lay out the graph the rows do.
TEST(BuildGraph, ReadsColumnsOfIntegersAndDoubles) {
  const Ruletable ruletable = table(kDirected);
  const std::string example = built_graph({{"-->", {{0, 1}, {2, 1}, {1, 3}}}}, ruletable);
  // These one-based columns are the rows (0, 1), (2, 1) and (1, 3) of the example.
  const int first_ints[] = {1, 3, 2}, second_ints[] = {2, 2, 4};
  // Rounds to 1, 3, 2 and 2, 2, 4, the same as the integers. The 0.5 matters: rounding halves to
  // even would make it 0, which is no one-based node.
  const double first_doubles[] = {0.5, 3.4999, 1.5}, second_doubles[] = {2.49, 2, 4.2};
  // A column pair is given either as integers or as doubles, with null pointers for the other
  // kind, followed by the number of rows.
  EdgeColumns ints{"-->", first_ints, second_ints, nullptr, nullptr, 3};
  EdgeColumns doubles{"-->", nullptr, nullptr, first_doubles, second_doubles, 3};
  // The 3 is the largest node counted from zero, although the columns themselves go up to 4.
  EXPECT_EQ(printed(build_graph(std::vector<EdgeColumns>{ints}, 3, ruletable)), example);
  EXPECT_EQ(printed(build_graph(std::vector<EdgeColumns>{doubles}, 3, ruletable)), example);
}

// A graph built into the vectors of an earlier one is the graph built fresh,
// whichever widths either of them uses.
TEST(BuildGraph, ReusesTheMemoryOfAnEarlierGraph) {
  std::string line = "EDGES e1";
  // Seventeen separate strings, so that e17 has index 16, the first that does not fit in 4 bits.
  for (int i = 2; i <= 17; ++i) line += ", e" + std::to_string(i);
  const Ruletable ruletable = table(line.c_str());
  const int a_many[] = {1, 2, 3, 4, 5, 6, 7, 8}, b_many[] = {8, 7, 6, 5, 4, 3, 2, 1};
  const int a_few[] = {2, 1}, b_few[] = {1, 3};
  const EdgeColumns many{"e1", a_many, b_many, nullptr, nullptr, 8};
  const EdgeColumns few{"e1", a_few, b_few, nullptr, nullptr, 2};
  const EdgeColumns wide{"e17", a_few, b_few, nullptr, nullptr, 2};
  const struct {
    const char* what;
    EdgeColumns earlier, now;
    // Zero-based, so 7 goes with columns that reach 8 and 2 with columns that reach 3.
    uint64_t earlier_largest, now_largest;
  } cases[] = {
      {"a smaller graph after a larger one", many, few, 7, 2},
      {"a larger graph after a smaller one", few, many, 2, 7},
      {"wide entries after packed ones", many, wide, 7, 2},
      {"packed entries after wide ones", wide, few, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto earlier = build_graph(std::vector<EdgeColumns>{c.earlier}, c.earlier_largest, ruletable);
    ASSERT_TRUE(std::holds_alternative<Graph>(earlier));
    // The earlier graph is moved in and must not be read afterwards, which is why the comparison
    // below builds a fresh one from the same columns.
    auto reused = build_graph(std::vector<EdgeColumns>{c.now}, c.now_largest, ruletable, {},
                              std::move(std::get<Graph>(earlier)));
    ASSERT_TRUE(std::holds_alternative<Graph>(reused));
    const Graph& graph = std::get<Graph>(reused);
    // Entries and offsets each come in two widths, and a graph may use only one of each. Content
    // left over from the earlier graph in the other vector would show up here.
    EXPECT_TRUE(graph.packed.empty() || graph.wide.empty());
    EXPECT_TRUE(graph.offsets.empty() || graph.narrow_offsets.empty());
    EXPECT_EQ(printed(reused),
              printed(build_graph(std::vector<EdgeColumns>{c.now}, c.now_largest, ruletable)));
  }
}

// Enough rows that the build reads ahead of the row it writes: each node's
// entries are still its rows' in row order.
TEST(BuildGraph, KeepsRowOrderInLongLists) {
  const Ruletable ruletable = table("EDGES --> <--, ---");
  // The fixed seed gives the same rows on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  // "---" has edge index 2 but is listed first, so an implementation that ordered entries by index
  // would be caught.
  std::vector<EdgeList> lists{{"---", {}}, {"-->", {}}};
  for (EdgeList& list : lists) {
    for (int i = 0; i < 300; ++i) list.rows.push_back({rng() % 40, rng() % 40});
  }
  // The expected text assumes 40 nodes, which holds only if some row names node 39.
  std::vector<std::vector<std::string>> expected(40);
  for (const EdgeList& list : lists) {
    const bool symmetric = list.name == "---";
    for (const auto& [a, b] : list.rows) {
      // The first node's entry is added before the second's, which fixes the order for a
      // self-loop, where both go to the same node. For "-->" the first sees index 0 and the second
      // 1; for "---" both see 2.
      expected[a].push_back(std::to_string(b) + "/" + (symmetric ? "2" : "0"));
      expected[b].push_back(std::to_string(a) + "/" + (symmetric ? "2" : "1"));
    }
  }
  std::string offsets = "offsets 0", entries;
  uint64_t total = 0;
  for (uint64_t v = 0; v < 40; ++v) {
    // Each offset after the leading 0 is the running total of the entries up to and including this
    // node's.
    total += expected[v].size();
    offsets += " " + std::to_string(total);
    entries += " | " + std::to_string(v) + ":";
    for (const std::string& entry : expected[v]) entries += " " + entry;
  }
  EXPECT_EQ(built_graph(lists, ruletable), offsets + entries);
}

TEST(BuildGraph, RefusesUndeclaredEdgesAndHugeNodes) {
  const Ruletable directed = table(kDirected);
  const Ruletable no_edges = table("SETS X");
  // The bound is exclusive: 268435456, or 2^28, is refused and one less is accepted. Node numbers
  // below it fit in 28 bits, which leaves 4 bits for the edge index in a 32-bit entry.
  const uint64_t too_big = kMaxNodeNumber;
  const struct {
    const char* what;
    // A reference, so the ruletables above have to outlive the table of cases.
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
  // 17 characters up to and including the opening quote, 3 of message and 2 to close.
  EXPECT_EQ(ParseGraphError{"abc"}.debug().size(), 22u);
  const struct {
    // A std::string rather than a C string, because one of the messages contains a NUL, where a C
    // string would end.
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

// A vector reaches exactly to the set's largest member: {4, 1, 2} gives five bytes with 1, 2 and 4
// set. A node beyond that length counts as not being in the set.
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

// The duplicate reported is the first element that has been seen before. In 5, 1, 1, 5 that is the
// second 1, which comes ahead of the second 5.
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

// The message of sets refused for memory, whose figure of what is left depends
// on the moment: checked as its fixed beginning and end.
void expect_refused(const std::string& built, uint64_t needed, const std::string& source) {
  // Everything up to the figure is predictable, including the number of bytes needed; only the
  // amount left varies between runs.
  const std::string head = "error: Error when parsing sets: not enough memory: the sets need " +
                           std::to_string(needed) + " bytes, more than the ";
  const std::string tail = " bytes " + source;
  EXPECT_EQ(built.substr(0, head.size()), head) << built;
  // Requires at least one character between head and tail. It must stop the function here, because
  // on a shorter text the subtraction below would wrap around and substr would throw.
  ASSERT_GT(built.size(), head.size() + tail.size()) << built;
  EXPECT_EQ(built.substr(built.size() - tail.size()), tail) << built;
  const std::string figure = built.substr(head.size(), built.size() - head.size() - tail.size());
  EXPECT_EQ(figure.find_first_not_of("0123456789"), std::string::npos) << built;
}

// Gives each set a single member, the largest node allowed, so its vector would take 2^28 bytes
// while the input stays tiny. The matching SETS line is handed back through declaration, for
// example "SETS s0, s1" for a count of 2.
std::vector<NodeList> sets_reaching_the_bound(size_t count, std::string& declaration) {
  std::vector<NodeList> node_lists;
  declaration = "SETS";
  for (size_t i = 0; i < count; ++i) {
    declaration += (i ? ", s" : " s") + std::to_string(i);
    node_lists.push_back({"s" + std::to_string(i), {kMaxNodeNumber - 1}});
  }
  return node_lists;
}

TEST(BuildSets, RefusesSetsLargerThanTheMachineBeforeAllocating) {
  // 2^16 sets that each reach the largest node: 16 TiB of membership bytes.
  std::string declaration;
  const auto node_lists = sets_reaching_the_bound(uint64_t{1} << 16, declaration);
  const Ruletable ruletable = table(declaration.c_str());
  // 2^16 sets of 2^28 bytes come to 2^44. The source is asked for at run time because it depends
  // on which limit applies on the machine running the test.
  expect_refused(built_sets(node_lists, ruletable), uint64_t{1} << 44, usable_memory().source);
}

// Under a process limit what counts is what the process has left of it, and
// the message names the limit.
TEST(BuildSets, RefusesSetsLargerThanWhatIsLeftUnderAProcessLimit) {
  const struct {
    int resource;
    const char* status_field;
    const char* source;
  } cases[] = {
      {RLIMIT_AS, "VmSize:", "left under this process's address-space limit (RLIMIT_AS)"},
      {RLIMIT_DATA, "VmData:", "left under this process's data limit (RLIMIT_DATA)"},
  };
  std::string declaration;
  const auto two_sets = sets_reaching_the_bound(2, declaration);  // 512 MiB
  const Ruletable ruletable = table(declaration.c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // Linux lists these fields in kB, and the factor 1024 makes them bytes, the unit of the
    // resource limits.
    const auto used = memory_detail::read_number("/proc/self/status", c.status_field, 1024);
    ASSERT_TRUE(used.has_value());
    struct rlimit saved;
    ASSERT_EQ(getrlimit(c.resource, &saved), 0);
    struct rlimit lowered = saved;
    // Leaves 256 MiB above present use: half of what the two sets need, but ample for the small
    // allocations made while building and reporting.
    lowered.rlim_cur = *used + (uint64_t{256} << 20);
    // Keeps a finite limit that is already lower. Raising it instead could go beyond the hard
    // limit, and setrlimit would then fail.
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < lowered.rlim_cur) {
      lowered.rlim_cur = saved.rlim_cur;
    }
    // Only the soft limit changes, so the process can put the old value back without special
    // rights.
    ASSERT_EQ(setrlimit(c.resource, &lowered), 0);
    // The text is kept and checked only after the limit is restored; a failed check in between
    // would leave the rest of the test program running under the lowered limit.
    const std::string built = built_sets(two_sets, ruletable);
    ASSERT_EQ(setrlimit(c.resource, &saved), 0);
    expect_refused(built, uint64_t{2} * kMaxNodeNumber, c.source);
  }
}

// Entries are packed in 32 bits while every edge index fits in 4 bits, and
// in 64 bits from the 17th edge string on; either way they read back the same.
TEST(Graph, PacksEntriesWhileEdgeIndicesFitFourBits) {
  // The last string has index 15 in the first round, the largest value 4 bits can hold, and 16 in
  // the second.
  for (const int strings : {16, 17}) {
    SCOPED_TRACE(strings);
    std::string line = "EDGES e1";
    for (int i = 2; i <= strings; ++i) line += ", e" + std::to_string(i);
    const Ruletable ruletable = table(line.c_str());
    const std::string last = "e" + std::to_string(strings);
    // Uses the highest and the lowest edge index and both ends of the node range, so bits spilling
    // from one part of an entry into the other would show when it is read back.
    auto built = build_graph({{last, {{5, 0}, {0, 5}}}, {"e1", {{5, 5}}}}, ruletable);
    ASSERT_TRUE(std::holds_alternative<Graph>(built));
    const Graph& graph = std::get<Graph>(built);
    EXPECT_EQ(graph.packed.empty(), strings > 16);
    // One more than the largest edge index in the graph: 16 for index 15, 17 for index 16.
    EXPECT_EQ(graph.edge_bound, static_cast<uint64_t>(strings));
    const std::string e = std::to_string(strings - 1);
    // Node 0 has two entries and node 5 has four, two from the rows shared with node 0 and two
    // from its self-loop, hence the offsets 0 2 2 2 2 2 6.
    EXPECT_EQ(built_graph({{last, {{5, 0}, {0, 5}}}, {"e1", {{5, 5}}}}, ruletable),
              "offsets 0 2 2 2 2 2 6 | 0: 5/" + e + " 5/" + e + " | 1: | 2: | 3: | 4: | 5: 0/" + e +
                  " 0/" + e + " 5/0 5/0");
  }
}

}  // namespace
