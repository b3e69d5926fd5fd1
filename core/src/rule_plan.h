// How the search decides a rule's expression, worked out once per search.
//
// RuleTest: constants and a single membership test, the expressions most
// ruletables are made of, are answered without walking the tree, with the
// answer evaluate would give; anything else goes to evaluate, and so do
// malformed tests, whose error evaluate words.
//
// StepPlan (packed search only): the rule of a step depends only on (edge,
// next edge), so for each edge a StepPlan says which next edges are open
// before any neighbour is looked at. Constant rules and membership tests of
// the current node are settled once per state into a mask of next edges
// (bit e for next edge e); only tests that read the next node, and full
// expressions, are left to each candidate, after its visited test. An entry
// whose edge is not in the mask costs one bit test.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "expression.h"
#include "instance.h"
#include "interrupt.h"
#include "ruletable.h"
#include "search_state.h"

// The states of the START declaration: (v, edge, color) for every member v
// of each start entry's set, in start-list order and increasing node order,
// each handed to `visit` (which returns an error to stop). Asks `interrupt`
// as the sets are walked.
template <typename Visit>
std::optional<ReachError> for_each_start_state(const Ruletable& ruletable, const Sets& sets,
                                               InterruptCounter& interrupt, Visit visit) {
  for (const StartEntry& entry : ruletable.start) {
    if (entry.set >= sets.membership.size()) {
      return out_of_range("start set", entry.set, sets.membership.size());
    }
    const std::vector<uint8_t>& members = sets.membership[entry.set];
    for (uint64_t v = 0; v < members.size(); ++v) {
      if (interrupt.stop()) return interrupted();
      if (!members[v]) continue;
      if (auto error = visit(State{v, entry.edge, entry.color})) return error;
    }
  }
  return std::nullopt;
}

// A membership test of a compiled expression (RuleTest::Branches) and where
// each answer leads: to another branch, or to kAcceptBranch/kRejectBranch.
struct Branch {
  const uint8_t* members = nullptr;
  uint64_t member_count = 0;
  bool of_next = false;
  bool negated = false;  // "not in"
  int8_t if_true = 0;
  int8_t if_false = 0;
};

inline constexpr int8_t kAcceptBranch = -1;
inline constexpr int8_t kRejectBranch = -2;
// Larger expressions are walked by evaluate.
inline constexpr int kMaxBranches = 8;

// Branches: an expression of and, or, not and well-formed membership tests,
// with at most kMaxBranches tests, compiled into short-circuit jumps between
// its tests (as a compiler lays out a condition). evaluate walks every operand
// so as to report a malformed one; a well-formed tree has none to report, so
// the jumps give its answer and read only the tests they need.
struct RuleTest {
  enum Kind : uint8_t { Always, Never, Member, NotMember, Branches, Tree };
  Kind kind = Tree;
  bool of_next = false;
  const uint8_t* members = nullptr;
  uint64_t member_count = 0;
  const Expression* expression = nullptr;
  int8_t entry = kRejectBranch;
  std::array<Branch, kMaxBranches> branches{};
};

// One test per rule, in rule order; they point into the expressions and sets.
std::vector<RuleTest> rule_tests(const Ruletable& ruletable, const MembershipVectors& sets);

// A Branches test's answer for the step from `current` to `next`, from `entry` on.
inline bool run_branches(const RuleTest& test, uint64_t current, uint64_t next, int8_t entry) {
  int at = entry;
  while (at >= 0) {
    const Branch& branch = test.branches[static_cast<size_t>(at)];
    const uint64_t node = branch.of_next ? next : current;
    const bool member = node < branch.member_count && branch.members[node] != 0;
    at = member != branch.negated ? branch.if_true : branch.if_false;
  }
  return at == kAcceptBranch;
}

// Whether the rule's test admits the step from `current` to `next`; a
// Branches test starts at `entry` (its own entry, or where a plan's gate on
// the current node leaves it). Only a full expression can fail; its error is
// then the search's.
inline bool admits(const RuleTest& test, const Sets& sets, uint64_t current, uint64_t next,
                   std::optional<ReachError>& error, int8_t entry) {
  switch (test.kind) {
    case RuleTest::Always:
      return true;
    case RuleTest::Never:
      return false;
    case RuleTest::Member:
    case RuleTest::NotMember: {
      const uint64_t node = test.of_next ? next : current;
      const bool member = node < test.member_count && test.members[node] != 0;
      return member == (test.kind == RuleTest::Member);
    }
    case RuleTest::Branches:
      return run_branches(test, current, next, entry);
    case RuleTest::Tree:
      break;
  }
  auto evaluated = evaluate(*test.expression, sets.membership, current, next);
  if (auto* failed = std::get_if<EvaluateError>(&evaluated)) {
    error = ReachError{failed->message};
    return false;
  }
  return std::get<bool>(evaluated);
}

inline bool admits(const RuleTest& test, const Sets& sets, uint64_t current, uint64_t next,
                   std::optional<ReachError>& error) {
  return admits(test, sets, current, next, error, test.entry);
}

struct StepPlan {
  // The rules decided by the current node's membership of one set: the next
  // edges they open when it is a member, and when it is not. Tests of one set
  // share an entry, so a state reads each set's byte once.
  // A Branches test that opens with a test of the current node, failing the
  // step when it fails, is gated: the gate is settled once per state like the
  // tests above, and only the rest of the test is left to each candidate
  // (gate_if_member, gate_if_not: the per-candidate next edges it lets by).
  struct CurrentTest {
    const uint8_t* members;
    uint64_t member_count;
    uint32_t if_member = 0;
    uint32_t if_not = 0;
    uint32_t gate_if_member = 0;
    uint32_t gate_if_not = 0;
  };
  uint32_t always = 0;    // next edges whose rule always admits the step
  uint32_t per_next = 0;  // next edges decided for each candidate, ungated
  std::vector<CurrentTest> by_current;
  std::array<const RuleTest*, 1u << kPackedEdgeBits> tests{};  // for per-candidate edges
  std::array<int8_t, 1u << kPackedEdgeBits> entries{};         // where their Branches tests start
};

// Everything the packed search decides before its first state. Not copied:
// the step plans point into `tests`.
struct PackedPlan {
  std::vector<RuleTest> tests;
  std::vector<StepPlan> steps;  // by edge
  uint32_t output_edges = 0;    // bit e: edge e is an output state
  // The membership tables that open_edges reads for every state, each once.
  std::vector<std::pair<const uint8_t*, uint64_t>> current_members;

  PackedPlan() = default;
  PackedPlan(PackedPlan&&) = default;
  PackedPlan(const PackedPlan&) = delete;
  PackedPlan& operator=(const PackedPlan&) = delete;
};

// For a ruletable the packed search accepts: at most 16 edge strings, no
// colors, rule numbers and output entries inside their tables.
PackedPlan plan_packed(const Ruletable& ruletable, const MembershipVectors& sets);

// A packed plan kept between the searches of one ruletable by a caller that
// runs many of them (a listing): planning costs about as much as a search of
// a few dozen states. The plan reads the membership vectors of the sets the
// rules name, by address and length, and whether a short one is empty; it is
// made again when any of these differ. The caller keeps the ruletable alive
// and unchanged while it uses the cache.
class PlanCache {
 public:
  const PackedPlan& plan(const Ruletable& ruletable, const MembershipVectors& sets);

 private:
  struct Read {
    const uint8_t* data;
    uint64_t size;
    bool empty;
    bool operator==(const Read& other) const {
      return data == other.data && size == other.size && empty == other.empty;
    }
  };
  const Ruletable* ruletable_ = nullptr;
  std::vector<uint64_t> named_;  // the sets the rules name
  std::vector<Read> reads_;
  std::optional<PackedPlan> plan_;
};

// The next edges open from node v under `plan`; `per_next` is set to those
// left to each candidate (the ungated ones and those whose gate v passes).
inline uint32_t open_edges(const StepPlan& plan, uint64_t v, uint32_t& per_next) {
  uint32_t open = plan.always;
  per_next = plan.per_next;
  for (const StepPlan::CurrentTest& test : plan.by_current) {
    const bool member = v < test.member_count && test.members[v] != 0;
    open |= member ? test.if_member : test.if_not;
    per_next |= member ? test.gate_if_member : test.gate_if_not;
  }
  return open;
}
