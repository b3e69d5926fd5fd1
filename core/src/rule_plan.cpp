/*
 * Turns each rule expression into a test that is cheap to run, then folds the tests into bit masks
 * per current edge, so that many steps are settled without walking an expression. rule_test tries
 * the cheapest form first: a constant, one membership test, a jump program, and Tree when none
 * fits. plan_packed builds the tests before the step plans, which hold pointers to them, and
 * PlanCache keeps the result until something it was built from differs. Membership bytes are read
 * in place through raw pointers, so the sets must outlive the plan.
 */
#include "rule_plan.h"

#include <algorithm>

namespace {

// The membership test `node` when well formed, else nothing.
std::optional<Branch> membership_branch(const OperatorNode& node, const MembershipVectors& sets) {
  if ((node.op != Operator::In && node.op != Operator::NotIn) || node.operands.size() != 2) {
    return std::nullopt;
  }
  const Atom* variable = std::get_if<Atom>(&node.operands[0].node);
  const Atom* set = std::get_if<Atom>(&node.operands[1].node);
  // The index is checked here because sets is indexed with it below. A refused shape leaves the
  // rule a Tree, so evaluate sees it.
  if (variable == nullptr || set == nullptr || set->kind != AtomKind::SetRef ||
      set->set_index >= sets.size() ||
      (variable->kind != AtomKind::Current && variable->kind != AtomKind::Next)) {
    return std::nullopt;
  }
  // The jump targets stay 0, which is a valid branch number, so compile_branches must set both
  // before it stores the branch; rule_test ignores them.
  Branch branch;
  branch.members = sets[set->set_index].data();
  branch.member_count = sets[set->set_index].size();
  branch.of_next = variable->kind == AtomKind::Next;
  branch.negated = node.op == Operator::NotIn;
  return branch;
}

// Lays out `expression` so that it jumps to `if_true` or `if_false`, its
// tests appended to `test.branches`; returns where it starts, or nothing when
// it is malformed or too large. Operands are laid out last first, so each
// knows where the next one starts.
std::optional<int8_t> compile_branches(const Expression& expression, const MembershipVectors& sets,
                                       int8_t if_true, int8_t if_false, RuleTest& test,
                                       int& count) {
  if (const Atom* atom = std::get_if<Atom>(&expression.node)) {
    if (atom->kind == AtomKind::True) return if_true;
    if (atom->kind == AtomKind::False) return if_false;
    // A bare node or set is no condition, and refusing it here makes the whole expression a Tree.
    return std::nullopt;
  }
  const OperatorNode& node = std::get<OperatorNode>(expression.node);
  switch (node.op) {
    case Operator::And:
    case Operator::Or: {
      // For `a and b` with targets -1 and -2, b is laid out first as branch 0 (true -1, false -2),
      // then a as branch 1 (true 0, false -2), and 1 is returned. Jumps thus lead only to lower
      // numbers or out, so run_branches ends. With no operands, `and` is true and `or` is false.
      int8_t start = node.op == Operator::And ? if_true : if_false;
      for (auto operand = node.operands.rbegin(); operand != node.operands.rend(); ++operand) {
        auto begun = node.op == Operator::And
                         ? compile_branches(*operand, sets, start, if_false, test, count)
                         : compile_branches(*operand, sets, if_true, start, test, count);
        if (!begun) return std::nullopt;
        start = *begun;
      }
      return start;
    }
    case Operator::Not:
      if (node.operands.size() != 1) return std::nullopt;
      // Negation costs no branch: the two targets are swapped.
      return compile_branches(node.operands[0], sets, if_false, if_true, test, count);
    case Operator::In:
    case Operator::NotIn: {
      auto branch = membership_branch(node, sets);
      if (!branch) return std::nullopt;
      // A test of a set seen to be empty is constant (a long vector is not
      // read for it).
      if (branch->member_count <= 64 &&
          std::find_if(branch->members, branch->members + branch->member_count, [](uint8_t member) {
            return member != 0;
          }) == branch->members + branch->member_count) {
        return branch->negated ? if_true : if_false;
      }
      // The count includes branches that a constant laid out later makes unreachable, so such an
      // expression can still end as a Tree.
      if (count == kMaxBranches) return std::nullopt;
      branch->if_true = if_true;
      branch->if_false = if_false;
      test.branches[static_cast<size_t>(count)] = *branch;
      return static_cast<int8_t>(count++);
    }
  }
  return std::nullopt;
}

RuleTest rule_test(const Expression& expression, const MembershipVectors& sets) {
  RuleTest test;
  test.expression = &expression;
  if (const Atom* atom = std::get_if<Atom>(&expression.node)) {
    if (atom->kind == AtomKind::True) test.kind = RuleTest::Always;
    if (atom->kind == AtomKind::False) test.kind = RuleTest::Never;
    return test;
  }
  const OperatorNode& node = std::get<OperatorNode>(expression.node);
  if (auto branch = membership_branch(node, sets)) {
    test.kind = branch->negated ? RuleTest::NotMember : RuleTest::Member;
    test.of_next = branch->of_next;
    test.members = branch->members;
    test.member_count = branch->member_count;
    return test;
  }
  int count = 0;
  // On failure some branches may already be filled in, but kind is still Tree and nothing reads
  // them.
  if (auto entry = compile_branches(expression, sets, kAcceptBranch, kRejectBranch, test, count)) {
    test.entry = *entry;
    test.kind = *entry == kAcceptBranch   ? RuleTest::Always
                : *entry == kRejectBranch ? RuleTest::Never
                                          : RuleTest::Branches;
    // What is left of a test is a single membership test.
    if (test.kind == RuleTest::Branches) {
      const Branch& first = test.branches[static_cast<size_t>(test.entry)];
      const bool accepts = first.if_true == kAcceptBranch && first.if_false == kRejectBranch;
      const bool refuses = first.if_true == kRejectBranch && first.if_false == kAcceptBranch;
      if (accepts || refuses) {
        // `not (current in S)` arrives with its targets swapped, so accepts and negated are both
        // false and the result is NotMember. With `not in` under a `not`, negated is true and
        // accepts false, which gives Member.
        test.kind = first.negated == accepts ? RuleTest::NotMember : RuleTest::Member;
        test.of_next = first.of_next;
        test.members = first.members;
        test.member_count = first.member_count;
      }
    }
  }
  return test;
}

// The by-current entry of `plan` for a test of `members`.
StepPlan::CurrentTest& current_entry(StepPlan& plan, const uint8_t* members,
                                     uint64_t member_count) {
  // Address and length must both match for an entry to be shared. The returned reference points
  // into by_current, so use it before the next insertion.
  auto& by_current = plan.by_current;
  auto entry = std::find_if(by_current.begin(), by_current.end(), [&](const auto& seen) {
    return seen.members == members && seen.member_count == member_count;
  });
  if (entry == by_current.end())
    entry = by_current.insert(by_current.end(), {members, member_count});
  return *entry;
}

std::vector<StepPlan> plan_steps(const Ruletable& ruletable, const std::vector<RuleTest>& tests) {
  const uint64_t edge_count = ruletable.edge_count();
  std::vector<StepPlan> plans(edge_count);
  for (uint64_t e = 0; e < edge_count; ++e) {
    StepPlan& plan = plans[e];
    for (uint64_t next = 0; next < edge_count; ++next) {
      // Rules lie in rows by current edge: with 3 edges, the step from edge 1 to edge 2 is at 1 *
      // 3 + 2 = 5. A step with no rule enters no mask and stays closed.
      const uint32_t rule = *ruletable.rule_index.at(e * edge_count + next);
      if (rule == kNoRule) continue;
      const RuleTest& test = tests[rule];
      const uint32_t bit = 1u << next;
      switch (test.kind) {
        case RuleTest::Always:
          plan.always |= bit;
          break;
        case RuleTest::Never:
          break;
        case RuleTest::Member:
        case RuleTest::NotMember:
          // A test of the current node has one answer for all candidates of a state, so it goes
          // into a mask; a test of the next node must wait for each candidate.
          if (!test.of_next) {
            StepPlan::CurrentTest& entry = current_entry(plan, test.members, test.member_count);
            (test.kind == RuleTest::Member ? entry.if_member : entry.if_not) |= bit;
            break;
          }
          plan.per_next |= bit;
          plan.tests[next] = &test;
          break;
        case RuleTest::Branches: {
          plan.tests[next] = &test;
          // This is the starting point for an ungated test; a gate replaces it below with the
          // branch after the first.
          plan.entries[next] = test.entry;
          const Branch& first = test.branches[static_cast<size_t>(test.entry)];
          // A first test of the current node that fails the step on one answer
          // is a gate; the other answer leads on to another test.
          const bool gate =
              !first.of_next && (first.if_true == kRejectBranch || first.if_false == kRejectBranch);
          if (!gate) {
            plan.per_next |= bit;
            break;
          }
          StepPlan::CurrentTest& entry = current_entry(plan, first.members, first.member_count);
          // If both answers reject, this is true and the entry below becomes kRejectBranch, so
          // each candidate is still refused.
          const bool pass_on_true = first.if_false == kRejectBranch;
          (pass_on_true != first.negated ? entry.gate_if_member : entry.gate_if_not) |= bit;
          plan.entries[next] = pass_on_true ? first.if_true : first.if_false;
          break;
        }
        case RuleTest::Tree:
          plan.per_next |= bit;
          plan.tests[next] = &test;
          break;
      }
    }
  }
  return plans;
}

}  // namespace

std::vector<RuleTest> rule_tests(const Ruletable& ruletable, const MembershipVectors& sets) {
  std::vector<RuleTest> tests;
  tests.reserve(ruletable.rules.size());
  // The loop must take each rule by reference, since the test keeps the address of its expression.
  for (const Rule& rule : ruletable.rules) tests.push_back(rule_test(rule.expression, sets));
  return tests;
}

PackedPlan plan_packed(const Ruletable& ruletable, const MembershipVectors& sets) {
  PackedPlan plan;
  // Later moves of the plan keep the step plans' pointers good, because moving a vector leaves its
  // elements in place.
  plan.tests = rule_tests(ruletable, sets);
  plan.steps = plan_steps(ruletable, plan.tests);
  for (const OutputEntry& entry : ruletable.output) plan.output_edges |= 1u << entry.edge;
  for (const StepPlan& step : plan.steps) {
    // by_current has no repeats within one edge, but several edges may test the same set, hence
    // the search before adding.
    for (const StepPlan::CurrentTest& test : step.by_current) {
      const std::pair<const uint8_t*, uint64_t> table{test.members, test.member_count};
      auto& seen = plan.current_members;
      if (std::find(seen.begin(), seen.end(), table) == seen.end()) seen.push_back(table);
    }
  }
  return plan;
}

namespace {

void named_sets(const Expression& expression, std::vector<uint64_t>& out) {
  if (const Atom* atom = std::get_if<Atom>(&expression.node)) {
    if (atom->kind == AtomKind::SetRef) out.push_back(atom->set_index);
    return;
  }
  for (const Expression& operand : std::get<OperatorNode>(expression.node).operands) {
    named_sets(operand, out);
  }
}

}  // namespace

const PackedPlan& PlanCache::plan(const Ruletable& ruletable, const MembershipVectors& sets) {
  if (ruletable_ != &ruletable) {
    ruletable_ = &ruletable;
    named_.clear();
    for (const Rule& rule : ruletable.rules) named_sets(rule.expression, named_);
    // Sorting brings repeated indices together, which unique needs to drop them.
    std::sort(named_.begin(), named_.end());
    named_.erase(std::unique(named_.begin(), named_.end()), named_.end());
    plan_.reset();
  }
  // After a change of ruletable plan_ is empty, so this is false and the plan is rebuilt whatever
  // the reads say.
  bool same = plan_.has_value() && reads_.size() == named_.size();
  reads_.resize(named_.size());
  for (size_t i = 0; i < named_.size(); ++i) {
    Read read{nullptr, 0, true};
    if (named_[i] < sets.size()) {
      const std::vector<uint8_t>& members = sets[named_[i]];
      read.data = members.data();
      read.size = members.size();
      // The plan folds a test of an empty set of at most 64 bytes.
      read.empty = members.size() <= 64 && std::all_of(members.begin(), members.end(),
                                                       [](uint8_t member) { return member == 0; });
    }
    // The loop goes on after a difference so that every read is refreshed for the next call. Bytes
    // changed in place in a longer set need no new plan, as its tests read them when run.
    same = same && reads_[i] == read;
    reads_[i] = read;
  }
  // Rebuilding destroys the old plan, so a reference from an earlier call is good only until then.
  if (!same) plan_.emplace(plan_packed(ruletable, sets));
  return *plan_;
}
