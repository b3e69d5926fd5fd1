// The search over states (node, edge, color).
//
// Tables of one call, all flat and indexed by arithmetic:
//   visited    (N', E, C')  bytes; position = state number (node * E + edge) * C' + color
//   output     (E, C')      bytes; position edge * C' + color
//   in_result  (N')         bytes; position node
// and from the ruletable
//   next_colors (E, C', E)     position (edge * C' + color) * E + next edge
//   rule_index  (E, C', E, C') position next-color position * C' + next color.
// Positions are computed with wrapping arithmetic and checked against the
// table's length before every read, so a graph or sets built against another
// ruletable ends in a ReachError rather than a read outside a table.
//
// A state is marked visited only when it is seeded or a step into it is taken,
// and the visited test comes before the rule's expression: each state is
// queued at most once, while a candidate refused from one state can still be
// reached from another.
#include "reach.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>

namespace {

ReachError out_of_range(const char* table, uint64_t position, uint64_t length) {
  return ReachError{std::string(table) + ": index " + std::to_string(position) +
                    " out of range for length " + std::to_string(length)};
}

// FIFO over fixed-size blocks: memory follows the frontier, states are never
// moved once pushed, and blocks emptied at the front are reused at the back.
// The search looks a few states ahead (peek) to start their memory loads early.
class StateQueue {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  // The state that the `ahead`-th pop from now returns; ahead < size().
  const State& peek(size_t ahead) const {
    const size_t i = head_ + ahead;
    return blocks_[i >> kShift][i & (kBlock - 1)];
  }
  State pop() {
    const State state = blocks_.front()[head_];
    --size_;
    if (++head_ == kBlock) {
      spare_.push_back(std::move(blocks_.front()));
      spare_.back().clear();
      blocks_.pop_front();
      head_ = 0;
    }
    return state;
  }
  void push(const State& state) {
    if (blocks_.empty() || blocks_.back().size() == kBlock) add_block();
    blocks_.back().push_back(state);
    ++size_;
  }

 private:
  static constexpr size_t kShift = 12;
  static constexpr size_t kBlock = size_t{1} << kShift;

  void add_block() {
    if (spare_.empty()) {
      blocks_.emplace_back().reserve(kBlock);
    } else {
      blocks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
  }

  std::deque<std::vector<State>> blocks_;
  std::vector<std::vector<State>> spare_;
  size_t head_ = 0;  // in the front block
  size_t size_ = 0;
};

// How a rule's expression is decided. Constants and a single membership test,
// the expressions most ruletables are made of, are answered without walking the
// tree, with the answer evaluate would give; anything else goes to evaluate,
// and so do malformed tests, whose error evaluate words.
struct RuleTest {
  enum Kind : uint8_t { Always, Never, Member, NotMember, Tree };
  Kind kind = Tree;
  bool of_next = false;
  const uint8_t* members = nullptr;
  uint64_t member_count = 0;
  const Expression* expression = nullptr;
};

RuleTest rule_test(const Expression& expression, const MembershipVectors& sets) {
  RuleTest test;
  test.expression = &expression;
  if (const Atom* atom = std::get_if<Atom>(&expression.node)) {
    if (atom->kind == AtomKind::True) test.kind = RuleTest::Always;
    if (atom->kind == AtomKind::False) test.kind = RuleTest::Never;
    return test;
  }
  const OperatorNode& node = std::get<OperatorNode>(expression.node);
  if ((node.op != Operator::In && node.op != Operator::NotIn) || node.operands.size() != 2) {
    return test;
  }
  const Atom* variable = std::get_if<Atom>(&node.operands[0].node);
  const Atom* set = std::get_if<Atom>(&node.operands[1].node);
  if (variable == nullptr || set == nullptr || set->kind != AtomKind::SetRef ||
      set->set_index >= sets.size() ||
      (variable->kind != AtomKind::Current && variable->kind != AtomKind::Next)) {
    return test;
  }
  test.kind = node.op == Operator::In ? RuleTest::Member : RuleTest::NotMember;
  test.of_next = variable->kind == AtomKind::Next;
  test.members = sets[set->set_index].data();
  test.member_count = sets[set->set_index].size();
  return test;
}

// A hint only: the address is always inside its table.
inline void prefetch(const void* address) { __builtin_prefetch(address, 0, 3); }

// Formats and writes the trace. Constructed for every search but holds no
// names and does no work unless it has a stream.
class Tracer {
 public:
  Tracer(std::FILE* out, const Ruletable& ruletable) : out_(out) {
    if (out_ == nullptr) return;
    edges_ = edge_names(ruletable);
    colors_ = color_names(ruletable);
    with_colors_ = ruletable.color_count() > 0;
  }

  bool on() const { return out_ != nullptr; }

  std::optional<ReachError> initial_states(const Ruletable& ruletable, const Sets& sets) {
    line_ = "Initial States: ";
    bool first = true;
    for (const StartEntry& entry : ruletable.start) {
      if (entry.set >= sets.membership.size()) {
        return out_of_range("start set", entry.set, sets.membership.size());
      }
      const std::vector<uint8_t>& members = sets.membership[entry.set];
      for (uint64_t v = 0; v < members.size(); ++v) {
        if (!members[v]) continue;
        if (!first) line_ += ", ";
        first = false;
        if (auto error = append_state(State{v, entry.edge, entry.color})) return error;
        // A start set can hold millions of nodes: hand the line over in pieces.
        if (line_.size() >= kSpill) {
          if (auto error = write(false)) return error;
        }
      }
    }
    return end_line();
  }

  std::optional<ReachError> processing(const State& state) {
    line_ = "Processing state ";
    if (auto error = append_state(state)) return error;
    return end_line();
  }

  std::optional<ReachError> transition(const State& from, const State& to) {
    line_ = "  Found transition '";
    if (auto error = append_step_end(from)) return error;
    line_ += ' ';
    if (auto error = append_step_end(to)) return error;
    line_ += "', add state '";
    if (auto error = append_state(to)) return error;
    line_ += "' to queue";
    return end_line();
  }

 private:
  static constexpr size_t kSpill = 1 << 16;

  void append_node(uint64_t node) { line_ += std::to_string(node + 1); }

  std::optional<ReachError> append_edge(uint64_t edge) {
    if (edge >= edges_.size()) return out_of_range("edge names", edge, edges_.size());
    line_ += edges_[edge];
    return std::nullopt;
  }

  std::optional<ReachError> append_color(uint64_t color) {
    if (color >= colors_.size()) return out_of_range("color names", color, colors_.size());
    line_ += colors_[color];
    return std::nullopt;
  }

  std::optional<ReachError> append_bracketed_color(uint64_t color) {
    line_ += '[';
    if (auto error = append_color(color)) return error;
    line_ += ']';
    return std::nullopt;
  }

  // One end of a transition: "{edge} [{color}] {node}", the color only when
  // colors are declared.
  std::optional<ReachError> append_step_end(const State& state) {
    if (auto error = append_edge(state.edge)) return error;
    line_ += ' ';
    if (with_colors_) {
      if (auto error = append_bracketed_color(state.color)) return error;
      line_ += ' ';
    }
    append_node(state.node);
    return std::nullopt;
  }

  // With colors a state is a flat "node, edge, color"; without, "(node, edge)".
  std::optional<ReachError> append_state(const State& state) {
    if (!with_colors_) line_ += '(';
    append_node(state.node);
    line_ += ", ";
    if (auto error = append_edge(state.edge)) return error;
    if (with_colors_) {
      line_ += ", ";
      if (auto error = append_color(state.color)) return error;
    } else {
      line_ += ')';
    }
    return std::nullopt;
  }

  std::optional<ReachError> end_line() {
    line_ += '\n';
    return write(true);
  }

  // A stream without a valid handle swallows the trace: the search goes on
  // as if every line had been written. Any other failure ends the search.
  std::optional<ReachError> write(bool flush) {
    if (dropped_) {
      line_.clear();
      return std::nullopt;
    }
    errno = 0;
    bool ok = std::fwrite(line_.data(), 1, line_.size(), out_) == line_.size();
    if (ok && flush) ok = std::fflush(out_) == 0;
    line_.clear();
    if (ok) return std::nullopt;
    const int error = errno;
    if (error == EBADF) {
      dropped_ = true;
      return std::nullopt;
    }
    return ReachError{std::string("failed printing to stdout: ") + std::strerror(error)};
  }

  std::FILE* out_;
  std::vector<std::string> edges_;
  std::vector<std::string> colors_;
  bool with_colors_ = false;
  bool dropped_ = false;
  std::string line_;
};

}  // namespace

std::variant<std::vector<uint64_t>, ReachError> reach(const Graph& graph, const Sets& sets,
                                                      const Ruletable& ruletable,
                                                      std::FILE* trace) {
  const uint64_t edge_count = ruletable.edge_count();
  const uint64_t color_dim = ruletable.color_dim();
  const uint64_t node_count = graph.node_count;
  uint64_t longest_set = 0;
  for (const auto& members : sets.membership) {
    longest_set = std::max<uint64_t>(longest_set, members.size());
  }
  // Nodes from node_count on occur only in sets; they can only be start nodes.
  const uint64_t table_nodes = std::max(node_count, longest_set);

  // N' * E * C' states, one byte each, plus N' in-result flags. Tables past the
  // largest allocation are a "capacity overflow"; tables larger than physical
  // memory are refused as well (see usable_memory).
  uint64_t states = 0;
  if (__builtin_mul_overflow(table_nodes, edge_count, &states) ||
      __builtin_mul_overflow(states, color_dim, &states) || states > (UINT64_MAX >> 1)) {
    return ReachError{"capacity overflow"};
  }
  const uint64_t table_bytes = states + table_nodes;
  if (auto error = memory_shortfall("the search tables", table_bytes)) return ReachError{*error};
  auto visited = ArrayNd<uint8_t>::create({table_nodes, edge_count, color_dim}, 0);
  if (!visited) return ReachError{"capacity overflow"};
  StateQueue queue;

  Tracer tracer(trace, ruletable);
  if (tracer.on()) {
    if (auto error = tracer.initial_states(ruletable, sets)) return *error;
  }

  auto output = ArrayNd<uint8_t>::create({edge_count, color_dim}, 0);
  if (!output) return ReachError{"capacity overflow"};
  for (const OutputEntry& entry : ruletable.output) {
    const uint64_t pos = entry.edge * color_dim + entry.color;
    uint8_t* flag = output->at(pos);
    if (flag == nullptr) return out_of_range("output table", pos, output->size());
    *flag = 1;
  }

  auto in_result = ArrayNd<uint8_t>::create({table_nodes}, 0);
  if (!in_result) return ReachError{"capacity overflow"};
  std::vector<uint64_t> result;

  // Adds `node` to the result when its state (edge, color) is an output state.
  // It runs for every state taken from the queue, so it is always inlined.
  auto collect = [&](uint64_t node, uint64_t edge, uint64_t color) __attribute__((always_inline))
                     ->std::optional<ReachError> {
    uint8_t* added = in_result->at(node);
    if (added == nullptr) return out_of_range("in-result flags", node, in_result->size());
    if (*added) return std::nullopt;
    const uint64_t pos = edge * color_dim + color;
    const uint8_t* is_output = output->at(pos);
    if (is_output == nullptr) return out_of_range("output table", pos, output->size());
    if (*is_output) {
      result.push_back(node);
      *added = 1;
    }
    return std::nullopt;
  };

  for (const StartEntry& entry : ruletable.start) {
    if (entry.set >= sets.membership.size()) {
      return out_of_range("start set", entry.set, sets.membership.size());
    }
    const std::vector<uint8_t>& members = sets.membership[entry.set];
    for (uint64_t v = 0; v < members.size(); ++v) {
      if (!members[v]) continue;
      const uint64_t k = (v * edge_count + entry.edge) * color_dim + entry.color;
      uint8_t* seen = visited->at(k);
      if (seen == nullptr) return out_of_range("visited table", k, visited->size());
      if (*seen) continue;
      *seen = 1;
      if (v < node_count) {
        queue.push(State{v, entry.edge, entry.color});
      } else if (auto error = collect(v, entry.edge, entry.color)) {
        // No place in the graph: never queued, so it counts for the output now.
        return *error;
      }
    }
  }

  const auto& next_colors = ruletable.next_colors;
  const auto& rule_index = ruletable.rule_index;
  const auto& rules = ruletable.rules;
  std::vector<RuleTest> tests;
  tests.reserve(rules.size());
  for (const Rule& rule : rules) tests.push_back(rule_test(rule.expression, sets.membership));

  const std::vector<uint64_t>& offsets = graph.offsets;
  const std::vector<Neighbour>& adjacency = graph.adjacency;
  // The adjacency range of a queued state's node, or false when the range
  // checks of the main loop would refuse it.
  auto range_of = [&](const State& state, uint64_t& begin, uint64_t& end) {
    if (offsets.empty() || state.node >= offsets.size() - 1) return false;
    begin = offsets[state.node];
    end = offsets[state.node + 1];
    return begin <= end && end <= adjacency.size();
  };

  // The search is bound by memory latency: the offsets, adjacency entries and
  // visited bytes of a state's node are cold when it leaves the queue. The
  // queue says which states come next, so their loads are started ahead in
  // three stages, each needing what the stage before fetched: offsets
  // kOffsetsAhead states ahead, adjacency entries kEntriesAhead ahead, and the
  // visited bytes and in-result flag kVisitedAhead ahead. Entries past the
  // first kWarmEntries of a node are warmed from the inner loop instead.
  constexpr size_t kOffsetsAhead = 24;
  constexpr size_t kEntriesAhead = 12;
  constexpr size_t kVisitedAhead = 6;
  constexpr uint64_t kWarmEntries = 16;
  auto warm_visited = [&](const Neighbour& entry) {
    const uint64_t k = (entry.node * edge_count + entry.edge) * color_dim;
    if (const uint8_t* seen = visited->at(k)) prefetch(seen);
  };

  while (!queue.empty()) {
    if (queue.size() > kOffsetsAhead) {
      const uint64_t node = queue.peek(kOffsetsAhead).node;
      if (!offsets.empty() && node < offsets.size() - 1) {
        prefetch(&offsets[node]);
        prefetch(&offsets[node + 1]);
      }
    }
    uint64_t begin = 0;
    uint64_t end = 0;
    if (queue.size() > kEntriesAhead && range_of(queue.peek(kEntriesAhead), begin, end)) {
      const uint64_t warm_end = std::min(end, begin + kWarmEntries);
      for (uint64_t i = begin; i < warm_end; i += 64 / sizeof(Neighbour)) prefetch(&adjacency[i]);
      if (warm_end > begin) prefetch(&adjacency[warm_end - 1]);
    }
    if (queue.size() > kVisitedAhead) {
      const State& ahead = queue.peek(kVisitedAhead);
      if (const uint8_t* added = in_result->at(ahead.node)) prefetch(added);
      if (range_of(ahead, begin, end)) {
        const uint64_t warm_end = std::min(end, begin + kWarmEntries);
        for (uint64_t i = begin; i < warm_end; ++i) warm_visited(adjacency[i]);
      }
    }

    const State state = queue.pop();
    if (auto error = collect(state.node, state.edge, state.color)) return *error;
    if (tracer.on()) {
      if (auto error = tracer.processing(state)) return *error;
    }

    if (offsets.empty() || state.node >= offsets.size() - 1) {
      return out_of_range("offsets", state.node + 1, offsets.size());
    }
    begin = offsets[state.node];
    end = offsets[state.node + 1];
    if (begin > end || end > adjacency.size()) {
      return out_of_range("adjacency", end, adjacency.size());
    }

    const uint64_t step_base = (state.edge * color_dim + state.color) * edge_count;
    for (uint64_t i = begin; i < end; ++i) {
      if (i + kWarmEntries < end) warm_visited(adjacency[i + kWarmEntries]);
      const Neighbour next = adjacency[i];
      const uint64_t list_pos = step_base + next.edge;
      const std::vector<uint64_t>* colors = next_colors.at(list_pos);
      if (colors == nullptr) return out_of_range("next-color table", list_pos, next_colors.size());
      // (node * E + edge) * C' + color, wrapping like every position here.
      const uint64_t state_base = (next.node * edge_count + next.edge) * color_dim;
      for (uint64_t next_color : *colors) {
        const uint64_t k = state_base + next_color;
        uint8_t* seen = visited->at(k);
        if (seen == nullptr) return out_of_range("visited table", k, visited->size());
        if (*seen) continue;

        const uint64_t rule_pos = list_pos * color_dim + next_color;
        const uint64_t* rule = rule_index.at(rule_pos);
        if (rule == nullptr) return out_of_range("rule-index table", rule_pos, rule_index.size());
        if (*rule >= rules.size()) return out_of_range("rules", *rule, rules.size());
        const RuleTest& test = tests[*rule];
        bool allowed = false;
        switch (test.kind) {
          case RuleTest::Always:
            allowed = true;
            break;
          case RuleTest::Never:
            break;
          case RuleTest::Member:
          case RuleTest::NotMember: {
            const uint64_t node = test.of_next ? next.node : state.node;
            const bool member = node < test.member_count && test.members[node] != 0;
            allowed = member == (test.kind == RuleTest::Member);
            break;
          }
          case RuleTest::Tree: {
            auto evaluated = evaluate(*test.expression, sets.membership, state.node, next.node);
            if (auto* error = std::get_if<EvaluateError>(&evaluated)) {
              return ReachError{error->message};
            }
            allowed = std::get<bool>(evaluated);
            break;
          }
        }
        if (!allowed) continue;

        *seen = 1;
        const State entered{next.node, next.edge, next_color};
        queue.push(entered);
        if (tracer.on()) {
          if (auto error = tracer.transition(state, entered)) return *error;
        }
      }
    }
  }
  return result;
}
