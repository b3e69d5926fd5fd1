// Long work asks the interrupt hook as it goes and stops with the
// "interrupted" error when told to; a hook that never stops changes nothing.
#include "interrupt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "instance.h"
#include "reach.h"
#include "ruletable.h"

namespace {

// Says stop at its `stop_at`-th question (never when 0) and counts them.
struct Hook {
  uint64_t stop_at = 0;
  uint64_t asked = 0;
  Interrupt interrupt() {
    return Interrupt{[](void* self) {
                       Hook& hook = *static_cast<Hook*>(self);
                       return ++hook.asked == hook.stop_at;
                     },
                     this};
  }
};

Ruletable parsed(const std::string& text) {
  auto result = parse_ruletable(text);
  EXPECT_TRUE(std::holds_alternative<Ruletable>(result));
  return std::get<Ruletable>(std::move(result));
}

const char kPath[] = "EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\n... | ... | true\n";
constexpr uint64_t kNodes = 100000;

EdgeList path() {
  EdgeList list{"-->", {}};
  for (uint64_t v = 0; v + 1 < kNodes; ++v) list.rows.push_back({v, v + 1});
  return list;
}

TEST(Interrupt, SearchAsksBetweenBatchesAndStops) {
  const Ruletable ruletable = parsed(kPath);
  const Graph graph = std::get<Graph>(build_graph({path()}, ruletable));
  const Sets sets = std::get<Sets>(build_sets({{"X", {0}}}, ruletable));

  Hook never;
  auto full = reach(graph, sets, ruletable, nullptr, never.interrupt());
  ASSERT_TRUE(std::holds_alternative<std::vector<uint64_t>>(full));
  EXPECT_EQ(std::get<std::vector<uint64_t>>(full).size(), kNodes);
  // 2 * kNodes states (every node by --> and <--) in batches of 4096.
  EXPECT_GE(never.asked, 2 * kNodes / 4096);

  for (uint64_t stop_at : {1, 5}) {
    Hook hook{stop_at};
    auto stopped = reach(graph, sets, ruletable, nullptr, hook.interrupt());
    ASSERT_TRUE(std::holds_alternative<ReachError>(stopped));
    EXPECT_EQ(std::get<ReachError>(stopped).message, "interrupted");
    EXPECT_EQ(hook.asked, stop_at);
  }
  // The checked search (with colors) asks as well.
  const Ruletable colored = parsed(std::string("COLORS a, b\n") + kPath);
  Hook hook{2};
  auto stopped =
      reach(std::get<Graph>(build_graph({path()}, colored)),
            std::get<Sets>(build_sets({{"X", {0}}}, colored)), colored, nullptr, hook.interrupt());
  ASSERT_TRUE(std::holds_alternative<ReachError>(stopped));
  EXPECT_EQ(std::get<ReachError>(stopped).message, "interrupted");
}

// A search keeps its tables and queue for the next one on the same thread.
// One stopped half-way leaves them full of marks and states; the searches
// after it, smaller and larger, must start from clean tables.
TEST(Interrupt, SearchesAfterAStoppedOneStartClean) {
  const Ruletable ruletable = parsed(kPath);
  const Graph graph = std::get<Graph>(build_graph({path()}, ruletable));
  const Sets from_start = std::get<Sets>(build_sets({{"X", {0}}}, ruletable));
  Hook hook{3};
  ASSERT_TRUE(std::holds_alternative<ReachError>(
      reach(graph, from_start, ruletable, nullptr, hook.interrupt())));

  const Graph small = std::get<Graph>(build_graph({{"-->", {{0, 1}, {2, 1}}}}, ruletable));
  const Sets from_two = std::get<Sets>(build_sets({{"X", {2}}}, ruletable));
  std::vector<uint64_t> result{7, 7, 7};  // cleared by the search
  EXPECT_EQ(reach_into(small, from_two, ruletable, nullptr, Interrupt{}, result), std::nullopt);
  EXPECT_EQ(result, (std::vector<uint64_t>{2, 1, 0}));

  // From the middle of the path: both halves, nearest first.
  const Sets from_middle = std::get<Sets>(build_sets({{"X", {kNodes / 2}}}, ruletable));
  auto full = reach(graph, from_middle, ruletable, nullptr);
  ASSERT_TRUE(std::holds_alternative<std::vector<uint64_t>>(full));
  const std::vector<uint64_t>& nodes = std::get<std::vector<uint64_t>>(full);
  ASSERT_EQ(nodes.size(), kNodes);
  EXPECT_EQ(nodes[0], kNodes / 2);
  EXPECT_EQ(nodes[1], kNodes / 2 - 1);
  EXPECT_EQ(nodes[2], kNodes / 2 + 1);
  EXPECT_EQ(nodes.back(), 0u);
}

TEST(Interrupt, SeedingAsksOverLongStartSets) {
  const Ruletable ruletable = parsed(kPath);
  NodeList start{"X", {}};
  for (uint64_t v = 0; v < 4 * kInterruptStride; v += 2) start.nodes.push_back(v);
  const Sets sets = std::get<Sets>(build_sets({start}, ruletable));
  const Graph graph = std::get<Graph>(build_graph({}, ruletable));
  Hook hook{1};
  auto stopped = reach(graph, sets, ruletable, nullptr, hook.interrupt());
  ASSERT_TRUE(std::holds_alternative<ReachError>(stopped));
  EXPECT_EQ(std::get<ReachError>(stopped).message, "interrupted");
}

TEST(Interrupt, ParsingAsksOverLinesAndTables) {
  // Many lines; then few lines whose tables take long to build.
  std::string lines = kPath;
  for (uint64_t i = 0; i < kInterruptStride / 4; ++i) lines += "# a comment line\n";
  std::string edges = "EDGES e0";
  for (int i = 1; i < 64; ++i) edges += ", e" + std::to_string(i);
  std::string rules = edges + "\n";
  for (int i = 0; i < 100; ++i) rules += "e" + std::to_string(i % 64) + " | ... | true\n";
  for (const std::string& text : {lines, rules}) {
    Hook never;
    EXPECT_TRUE(std::holds_alternative<Ruletable>(parse_ruletable(text, never.interrupt())));
    EXPECT_GE(never.asked, 1u);
    Hook hook{1};
    auto stopped = parse_ruletable(text, hook.interrupt());
    ASSERT_TRUE(std::holds_alternative<ParseRuletableError>(stopped));
    EXPECT_EQ(std::get<ParseRuletableError>(stopped).message, "interrupted");
  }
}

TEST(Interrupt, BuildingAsksOverRowsAndNodes) {
  const Ruletable ruletable = parsed(kPath);
  Hook never;
  EXPECT_TRUE(std::holds_alternative<Graph>(build_graph({path()}, ruletable, never.interrupt())));
  // Three passes over the rows (check, count, fill), each asking at least
  // once a stride.
  EXPECT_GE(never.asked, 3 * (kNodes - 1) / kInterruptStride);
  for (uint64_t stop_at = 1; stop_at <= never.asked; ++stop_at) {
    Hook hook{stop_at};
    auto stopped = build_graph({path()}, ruletable, hook.interrupt());
    ASSERT_TRUE(std::holds_alternative<ParseGraphError>(stopped));
    EXPECT_EQ(std::get<ParseGraphError>(stopped).message, "interrupted");
  }
  NodeList many{"X", {}};
  for (uint64_t v = 0; v < kNodes; ++v) many.nodes.push_back(v);
  Hook hook{1};
  auto stopped = build_sets({many}, ruletable, hook.interrupt());
  ASSERT_TRUE(std::holds_alternative<ParseSetsError>(stopped));
  EXPECT_EQ(std::get<ParseSetsError>(stopped).message, "interrupted");
}

}  // namespace
