// The search over states (node, edge, color).
//
// Tables of one call, all flat and indexed by arithmetic:
//   visited    (N', E, C')  bits;  position = state number (node * E + edge) * C' + color
//   output     (E, C')      bytes; position edge * C' + color
//   in_result  (N')         bits;  position node
// and from the ruletable
//   next colors (E, C', E)     position (edge * C' + color) * E + next edge, a
//                              row of the rule-index table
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
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

namespace {

ReachError interrupted() { return ReachError{kInterruptedMessage}; }

ReachError out_of_range(const char* table, uint64_t position, uint64_t length) {
  return ReachError{std::string(table) + ": index " + std::to_string(position) +
                    " out of range for length " + std::to_string(length)};
}

// One bit per position, in 64-bit words: the visited and in-result tables. A
// bit per state rather than a byte keeps the tables of a 10^6-node search
// (2 * 10^6 states) in 250 KB, within the core's own cache, where bytes took
// 2 MB and missed it on most neighbours.
class BitTable {
 public:
  // The words come from `storage`, whose capacity is reused: a vector that
  // already holds enough room costs a clear, not fresh pages.
  static std::optional<BitTable> create(uint64_t count, std::vector<uint64_t> storage = {}) {
    if (count > (UINT64_MAX >> 1)) return std::nullopt;
    BitTable table;
    table.count_ = count;
    table.words_ = std::move(storage);
    table.words_.assign(static_cast<size_t>((count + 63) / 64), 0);
    return table;
  }
  uint64_t size() const { return count_; }
  // Unchecked: pos < size().
  bool test(uint64_t pos) const { return words_[pos >> 6] >> (pos & 63) & 1; }
  void set(uint64_t pos) { words_[pos >> 6] |= uint64_t{1} << (pos & 63); }
  uint64_t* words() { return words_.data(); }
  std::vector<uint64_t> release() { return std::move(words_); }

 private:
  uint64_t count_ = 0;
  std::vector<uint64_t> words_;
};

// FIFO over fixed-size blocks: memory follows the frontier, states are never
// moved once pushed, and blocks emptied at the front are reused at the back.
// The search looks a few states ahead (peek) to start their memory loads early.
template <typename Item>
class StateQueue {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  // The state that the `ahead`-th pop from now returns; ahead < size().
  const Item& peek(size_t ahead) const {
    const size_t i = head_ + ahead;
    return blocks_[i >> kShift][i & (kBlock - 1)];
  }
  Item pop() {
    const Item state = blocks_.front()[head_];
    --size_;
    if (++head_ == kBlock) {
      spare_.push_back(std::move(blocks_.front()));
      spare_.back().clear();
      blocks_.pop_front();
      head_ = 0;
    }
    return state;
  }
  __attribute__((always_inline)) void push(const Item& state) {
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

  std::deque<std::vector<Item>> blocks_;
  std::vector<std::vector<Item>> spare_;
  size_t head_ = 0;  // in the front block
  size_t size_ = 0;
};

// The packed search's FIFO: one vector and the position of its head. Once per
// batch the states already taken are dropped when they are most of the
// vector, so memory stays within twice the largest frontier, and each state is
// moved at most once on average. Measured against StateQueue (blocks) on
// d-separation queries, in turn with the floor program: 1.09 to 1.11 times
// the floor's time at 10^4 nodes (1.20 with blocks), 0.45 to 0.50 at 10^6
// (0.53 to 0.57).
class PackedQueue {
 public:
  explicit PackedQueue(std::vector<uint32_t> storage) : items_(std::move(storage)) {
    items_.clear();
  }
  bool empty() const { return head_ == items_.size(); }
  size_t size() const { return items_.size() - head_; }
  // The state that the `ahead`-th pop from now returns; ahead < size().
  uint32_t peek(size_t ahead) const { return items_[head_ + ahead]; }
  uint32_t pop() { return items_[head_++]; }
  void push(uint32_t state) { items_.push_back(state); }
  void compact() {
    if (head_ >= kBatch && head_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }
  std::vector<uint32_t> release() { return std::move(items_); }

 private:
  static constexpr size_t kBatch = 4096;
  std::vector<uint32_t> items_;
  size_t head_ = 0;
};

// Memory one thread keeps from search to search: the visited and in-result
// words and the packed queue. A fresh search of 10^5 nodes took about 200 new
// pages (zeroed by the kernel on first touch) and copied its growing vectors;
// kept, they cost one clear. What is kept is bounded by worth_keeping.
struct Workspace {
  std::vector<uint64_t> visited;
  std::vector<uint64_t> in_result;
  std::vector<uint32_t> queue;

  template <typename T>
  static void keep(std::vector<T>& slot, std::vector<T>&& used) {
    if (worth_keeping(used.capacity() * sizeof(T))) slot = std::move(used);
  }
};

Workspace& workspace() {
  static thread_local Workspace space;
  return space;
}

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

  std::optional<ReachError> initial_states(const Ruletable& ruletable, const Sets& sets,
                                           InterruptCounter& interrupt) {
    line_ = "Initial States: ";
    bool first = true;
    for (const StartEntry& entry : ruletable.start) {
      if (entry.set >= sets.membership.size()) {
        return out_of_range("start set", entry.set, sets.membership.size());
      }
      const std::vector<uint8_t>& members = sets.membership[entry.set];
      for (uint64_t v = 0; v < members.size(); ++v) {
        if (interrupt.stop()) return interrupted();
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

// Whether the rule's test admits the step from `current` to `next`. Only a
// full expression can fail; its error is then the search's.
inline bool admits(const RuleTest& test, const Sets& sets, uint64_t current, uint64_t next,
                   std::optional<ReachError>& error) {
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

// "1 color", "2 colors", "no colors".
std::string count_of(uint64_t count, const char* singular, const char* plural) {
  if (count == 0) return std::string("no ") + plural;
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// Start and output entries keep the indices they were read with, so a later
// EDGES, COLORS or SETS line can leave them pointing past the final
// declarations (and a wildcard read with no edge strings declared gives edge
// index 0). Such an entry would name another state, or none, so the ruletable
// is refused before anything is searched.
std::optional<ReachError> stale_entry(const Ruletable& ruletable) {
  const auto refused = [&](const char* line, const char* what, uint64_t index, uint64_t count,
                           const char* singular, const char* plural) {
    return ReachError{std::string(line) + " entry uses " + what + " index " +
                      std::to_string(index) + ", but the ruletable declares " +
                      count_of(count, singular, plural) +
                      " at its end (START and OUTPUT lines are read against the EDGES, COLORS "
                      "and SETS lines before them)"};
  };
  const uint64_t edges = ruletable.edge_count();
  const uint64_t colors = ruletable.color_dim();
  for (const StartEntry& entry : ruletable.start) {
    if (entry.set >= ruletable.set_count()) {
      return refused("a START", "set", entry.set, ruletable.set_count(), "set", "sets");
    }
    if (entry.edge >= edges) {
      return refused("a START", "edge", entry.edge, edges, "edge string", "edge strings");
    }
    if (entry.color >= colors) {
      return refused("a START", "color", entry.color, ruletable.color_count(), "color", "colors");
    }
  }
  for (const OutputEntry& entry : ruletable.output) {
    if (entry.edge >= edges) {
      return refused("an OUTPUT", "edge", entry.edge, edges, "edge string", "edge strings");
    }
    if (entry.color >= colors) {
      return refused("an OUTPUT", "color", entry.color, ruletable.color_count(), "color", "colors");
    }
  }
  return std::nullopt;
}

// The dimensions of one search.
struct Dimensions {
  uint64_t edges;        // E
  uint64_t colors;       // C' = max(C, 1)
  uint64_t graph_nodes;  // N, the graph's node_count
  uint64_t table_nodes;  // N' = max(N, longest membership vector)
  uint64_t states;       // N' * E * C'
};

// Sizing: N' * E * C' states, one byte each, plus N' in-result flags. Tables
// past the largest allocation are a "capacity overflow"; tables larger than
// the memory this process may use are refused as well (see usable_memory).
std::variant<Dimensions, ReachError> size_search(const Graph& graph, const Sets& sets,
                                                 const Ruletable& ruletable) {
  Dimensions dims{ruletable.edge_count(), ruletable.color_dim(), graph.node_count, 0, 0};
  uint64_t longest_set = 0;
  for (const auto& members : sets.membership) {
    longest_set = std::max<uint64_t>(longest_set, members.size());
  }
  // Nodes from node_count on occur only in sets; they can only be start nodes.
  dims.table_nodes = std::max(dims.graph_nodes, longest_set);
  uint64_t states = 0;
  if (__builtin_mul_overflow(dims.table_nodes, dims.edges, &states) ||
      __builtin_mul_overflow(states, dims.colors, &states) || states > (UINT64_MAX >> 1)) {
    return ReachError{"capacity overflow"};
  }
  dims.states = states;
  const uint64_t table_bytes = states + dims.table_nodes;
  if (auto error = memory_shortfall("the search tables", table_bytes)) return ReachError{*error};
  return dims;
}

// How many states leave the queue between two looks up from the work: the
// main loops run in batches of this many, and ask the interrupt hook before
// each batch.
constexpr size_t kBatch = 4096;

// One search: its tables, its two phases and the two ways of expanding a
// state. Every table is created by start(); the result is taken at the end.
class Search {
 public:
  Search(const Graph& graph, const Sets& sets, const Ruletable& ruletable, const Dimensions& dims,
         std::FILE* trace, const Interrupt& interrupt, std::vector<uint64_t>& result)
      : graph_(graph),
        sets_(sets),
        ruletable_(ruletable),
        dims_(dims),
        tracer_(trace, ruletable),
        interrupt_(interrupt),
        queue_(std::move(workspace().queue)),
        result_(result) {}
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  // The tables and the queue go back to the workspace however the search ends.
  ~Search() {
    Workspace& space = workspace();
    Workspace::keep(space.visited, visited_.release());
    Workspace::keep(space.in_result, in_result_.release());
    Workspace::keep(space.queue, queue_.release());
  }

  std::optional<ReachError> start() {
    auto visited = BitTable::create(dims_.states, std::move(workspace().visited));
    if (!visited) return ReachError{"capacity overflow"};
    visited_ = std::move(*visited);
    if (tracer_.on()) {
      if (auto error = tracer_.initial_states(ruletable_, sets_, interrupt_)) return error;
    }
    auto output = ArrayNd<uint8_t>::create({dims_.edges, dims_.colors}, 0);
    if (!output) return ReachError{"capacity overflow"};
    output_ = std::move(*output);
    for (const OutputEntry& entry : ruletable_.output) {
      const uint64_t pos = entry.edge * dims_.colors + entry.color;
      uint8_t* flag = output_.at(pos);
      if (flag == nullptr) return out_of_range("output table", pos, output_.size());
      *flag = 1;
    }
    auto in_result = BitTable::create(dims_.table_nodes, std::move(workspace().in_result));
    if (!in_result) return ReachError{"capacity overflow"};
    in_result_ = std::move(*in_result);
    return std::nullopt;
  }

  // The packed search holds when nothing it reads unchecked can lie outside
  // its table: a graph from build_graph with packed entries whose edge
  // indices are below E, no colors, at most 16 edge strings, and start and
  // output lists, rule numbers and state numbers inside their tables. Any
  // other input runs the checked search, which reports the first bad read.
  bool packed_search_applies() const {
    const Graph& g = graph_;
    if (dims_.colors != 1 || dims_.edges > (uint64_t{1} << kPackedEdgeBits)) return false;
    if (g.edge_bound == kUncheckedEdges || g.edge_bound > dims_.edges) return false;
    if (g.offset_count() != g.node_count + 1 || g.offset(g.node_count) != g.packed.size()) {
      return false;
    }
    if (!g.wide.empty() || g.node_count > kMaxNodeNumber) return false;
    if (dims_.states > (uint64_t{1} << 32)) return false;
    for (const StartEntry& entry : ruletable_.start) {
      if (entry.set >= sets_.membership.size() || entry.edge >= dims_.edges || entry.color != 0) {
        return false;
      }
    }
    for (const OutputEntry& entry : ruletable_.output) {
      if (entry.edge >= dims_.edges || entry.color != 0) return false;
    }
    if (ruletable_.rule_index.size() != dims_.edges * dims_.edges) return false;
    for (uint64_t pos = 0; pos < ruletable_.rule_index.size(); ++pos) {
      const uint32_t rule = *ruletable_.rule_index.at(pos);
      if (rule != kNoRule && rule >= ruletable_.rules.size()) return false;
    }
    return true;
  }

  std::optional<ReachError> run_packed() {
    return graph_.narrow_offsets.empty() ? run_packed_with(graph_.offsets.data())
                                         : run_packed_with(graph_.narrow_offsets.data());
  }
  std::optional<ReachError> run_checked();

 private:
  template <typename Offset>
  std::optional<ReachError> run_packed_with(const Offset* offsets);

  // Adds `node` to the result when its state (edge, color) is an output state.
  // It runs for every state taken from the queue, so it is always inlined.
  __attribute__((always_inline)) std::optional<ReachError> collect(uint64_t node, uint64_t edge,
                                                                   uint64_t color) {
    if (node >= in_result_.size()) return out_of_range("in-result flags", node, in_result_.size());
    if (in_result_.test(node)) return std::nullopt;
    const uint64_t pos = edge * dims_.colors + color;
    const uint8_t* is_output = output_.at(pos);
    if (is_output == nullptr) return out_of_range("output table", pos, output_.size());
    if (*is_output) {
      result_.push_back(node);
      in_result_.set(node);
    }
    return std::nullopt;
  }

  // Seeding: every member v of each start triple's set, in start-list order
  // and increasing node order, is marked and handed to `push` when it lies in
  // the graph; a start node outside the graph is never queued, so it counts
  // for the output now.
  template <typename Push>
  std::optional<ReachError> seed(Push push) {
    for (const StartEntry& entry : ruletable_.start) {
      if (entry.set >= sets_.membership.size()) {
        return out_of_range("start set", entry.set, sets_.membership.size());
      }
      const std::vector<uint8_t>& members = sets_.membership[entry.set];
      for (uint64_t v = 0; v < members.size(); ++v) {
        if (interrupt_.stop()) return interrupted();
        if (!members[v]) continue;
        const uint64_t k = (v * dims_.edges + entry.edge) * dims_.colors + entry.color;
        if (k >= visited_.size()) return out_of_range("visited table", k, visited_.size());
        if (visited_.test(k)) continue;
        visited_.set(k);
        if (v < dims_.graph_nodes) {
          push(v, entry.edge, entry.color);
        } else if (auto error = collect(v, entry.edge, entry.color)) {
          return error;
        }
      }
    }
    return std::nullopt;
  }

  const Graph& graph_;
  const Sets& sets_;
  const Ruletable& ruletable_;
  const Dimensions dims_;
  Tracer tracer_;
  InterruptCounter interrupt_;
  BitTable visited_;
  ArrayNd<uint8_t> output_;
  BitTable in_result_;
  PackedQueue queue_;  // the packed search's
  std::vector<uint64_t>& result_;
};

// --- The packed search ------------------------------------------------------
//
// Without colors a state is its node and edge, and a queued state is the very
// word of the adjacency entry that reached it: node << 4 | edge. Its visited
// bit is at node * E + edge.
//
// Rule decision, hoisted: the rule of a step depends only on (edge, next edge),
// so for each edge a StepPlan says which next edges are open before any
// neighbour is looked at. Constant rules and membership tests of the current
// node are settled once per state into a mask of next edges; only tests that
// read the next node, and full expressions, are left to each candidate, after
// its visited test. An entry whose edge is not in the mask costs one bit test.

constexpr uint32_t kEdgeMask = (1u << kPackedEdgeBits) - 1;

struct StepPlan {
  struct CurrentTest {
    uint32_t bit;  // the next edge it decides
    const uint8_t* members;
    uint64_t member_count;
    bool member;  // the step is taken when membership equals this
  };
  uint32_t always = 0;    // next edges whose rule always admits the step
  uint32_t per_next = 0;  // next edges decided for each candidate
  std::vector<CurrentTest> by_current;
  std::array<const RuleTest*, 1u << kPackedEdgeBits> tests{};  // for per_next edges
};

std::vector<StepPlan> plan_steps(const Ruletable& ruletable, const std::vector<RuleTest>& tests) {
  const uint64_t edge_count = ruletable.edge_count();
  std::vector<StepPlan> plans(edge_count);
  for (uint64_t e = 0; e < edge_count; ++e) {
    StepPlan& plan = plans[e];
    for (uint64_t next = 0; next < edge_count; ++next) {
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
          if (!test.of_next) {
            plan.by_current.push_back(
                {bit, test.members, test.member_count, test.kind == RuleTest::Member});
            break;
          }
          [[fallthrough]];
        case RuleTest::Tree:
          plan.per_next |= bit;
          plan.tests[next] = &test;
          break;
      }
    }
  }
  return plans;
}

// The next edges open from node v under `plan`, besides the per-next ones.
inline uint32_t open_edges(const StepPlan& plan, uint64_t v) {
  uint32_t open = plan.always;
  for (const StepPlan::CurrentTest& test : plan.by_current) {
    const bool member = v < test.member_count && test.members[v] != 0;
    if (member == test.member) open |= test.bit;
  }
  return open;
}

// Prefetch: a state's node is known as soon as it is queued, long before it is
// expanded, so the loads that expansion waits on are started ahead: the
// node's offsets and membership bytes kOffsetsAhead states ahead, its first
// adjacency entries (whose position needs those offsets) kEntriesAhead ahead.
// Measured on 10^6-node d-separation queries, in turn with the floor program:
// 0.59 to 0.71 times the floor's time with it, 1.61 without; 32 and 16 ahead
// measured 0.73, and also prefetching the visited words of the entries 4
// states ahead 0.78 to 0.81, so neither is done.
constexpr size_t kOffsetsAhead = 16;
constexpr size_t kEntriesAhead = 8;

template <typename Offset>
__attribute__((always_inline)) inline void prefetch_ahead(
    const PackedQueue& queue, const Offset* offsets, const uint32_t* adjacency,
    const std::vector<std::pair<const uint8_t*, uint64_t>>& members) {
  const size_t queued = queue.size();
  if (queued > kOffsetsAhead) {
    const uint64_t v = queue.peek(kOffsetsAhead) >> kPackedEdgeBits;
    __builtin_prefetch(offsets + v);
    for (const auto& [table, count] : members) {
      if (v < count) __builtin_prefetch(table + v);
    }
  }
  if (queued > kEntriesAhead) {
    const uint64_t v = queue.peek(kEntriesAhead) >> kPackedEdgeBits;
    __builtin_prefetch(adjacency + offsets[v]);
  }
}

template <typename Offset>
std::optional<ReachError> Search::run_packed_with(const Offset* offsets) {
  PackedQueue& queue = queue_;
  auto pushed = seed([&](uint64_t v, uint64_t edge, uint64_t) {
    queue.push(static_cast<uint32_t>(v << kPackedEdgeBits | edge));
  });
  if (pushed) return pushed;

  std::vector<RuleTest> tests;
  tests.reserve(ruletable_.rules.size());
  for (const Rule& rule : ruletable_.rules) {
    tests.push_back(rule_test(rule.expression, sets_.membership));
  }
  const std::vector<StepPlan> plans = plan_steps(ruletable_, tests);
  uint32_t output_edges = 0;
  for (uint64_t e = 0; e < dims_.edges; ++e) {
    if (*output_.at(e)) output_edges |= 1u << e;
  }

  const uint64_t edge_count = dims_.edges;
  const uint32_t* adjacency = graph_.packed.data();
  uint64_t* visited = visited_.words();
  uint64_t* in_result = in_result_.words();
  std::optional<ReachError> error;

  // The membership tables that open_edges reads for every state.
  std::vector<std::pair<const uint8_t*, uint64_t>> current_members;
  for (const StepPlan& plan : plans) {
    for (const StepPlan::CurrentTest& test : plan.by_current) {
      const std::pair<const uint8_t*, uint64_t> table{test.members, test.member_count};
      if (std::find(current_members.begin(), current_members.end(), table) ==
          current_members.end()) {
        current_members.push_back(table);
      }
    }
  }

  while (!queue.empty()) {
    if (interrupt_.ask()) return interrupted();
    queue.compact();
    for (size_t batch = 0; batch < kBatch && !queue.empty(); ++batch) {
      prefetch_ahead(queue, offsets, adjacency, current_members);
      const uint32_t state = queue.pop();
      const uint64_t v = state >> kPackedEdgeBits;
      const uint32_t edge = state & kEdgeMask;
      if ((output_edges >> edge & 1) && !(in_result[v >> 6] >> (v & 63) & 1)) {
        in_result[v >> 6] |= uint64_t{1} << (v & 63);
        result_.push_back(v);
      }
      if (tracer_.on()) {
        if (auto failed = tracer_.processing(State{v, edge, 0})) return failed;
      }

      const StepPlan& plan = plans[edge];
      const uint32_t open = open_edges(plan, v);
      const uint32_t candidates = open | plan.per_next;
      if (candidates == 0) continue;
      const uint64_t end = offsets[v + 1];
      for (uint64_t i = offsets[v]; i < end; ++i) {
        const uint32_t entry = adjacency[i];
        const uint32_t next_edge = entry & kEdgeMask;
        const uint32_t bit = 1u << next_edge;
        if (!(candidates & bit)) continue;
        const uint64_t w = entry >> kPackedEdgeBits;
        const uint64_t k = w * edge_count + next_edge;
        const uint64_t seen_bit = uint64_t{1} << (k & 63);
        if (visited[k >> 6] & seen_bit) continue;
        if (!(open & bit)) {
          if (!admits(*plan.tests[next_edge], sets_, v, w, error)) {
            if (error) return error;
            continue;
          }
        }
        visited[k >> 6] |= seen_bit;
        queue.push(entry);
        if (tracer_.on()) {
          if (auto failed = tracer_.transition(State{v, edge, 0}, State{w, next_edge, 0})) {
            return failed;
          }
        }
      }
    }
  }
  return std::nullopt;
}

// --- The checked search -----------------------------------------------------
//
// Every read is checked on its flat position: the general case (colors, more
// than 16 edge strings, wide entries) and inputs that break the precondition
// (a graph or sets handle built against other declarations, a hand-made
// graph), which end in a ReachError naming the first table read outside.

std::optional<ReachError> Search::run_checked() {
  StateQueue<State> queue;
  auto pushed = seed([&](uint64_t v, uint64_t edge, uint64_t color) {
    queue.push(State{v, edge, color});
  });
  if (pushed) return pushed;

  const uint64_t edge_count = dims_.edges;
  const uint64_t color_dim = dims_.colors;
  const auto& rule_index = ruletable_.rule_index;
  // The next-color lists (E, C', E) are rows of the rule-index table.
  const uint64_t list_count = rule_index.size() / color_dim;
  const auto& rules = ruletable_.rules;
  std::vector<RuleTest> tests;
  tests.reserve(rules.size());
  for (const Rule& rule : rules) tests.push_back(rule_test(rule.expression, sets_.membership));
  const uint64_t offset_count = graph_.offset_count();
  const uint64_t entry_count = graph_.entry_count();
  std::optional<ReachError> error;

  while (!queue.empty()) {
    if (interrupt_.ask()) return interrupted();
    for (size_t batch = 0; batch < kBatch && !queue.empty(); ++batch) {
      const State state = queue.pop();
      if (auto failed = collect(state.node, state.edge, state.color)) return failed;
      if (tracer_.on()) {
        if (auto failed = tracer_.processing(state)) return failed;
      }

      if (offset_count == 0 || state.node >= offset_count - 1) {
        return out_of_range("offsets", state.node + 1, offset_count);
      }
      const uint64_t begin = graph_.offset(state.node);
      const uint64_t end = graph_.offset(state.node + 1);
      if (begin > end || end > entry_count) return out_of_range("adjacency", end, entry_count);

      const uint64_t step_base = (state.edge * color_dim + state.color) * edge_count;
      for (uint64_t i = begin; i < end; ++i) {
        const Neighbour next = graph_.entry(i);
        const uint64_t list_pos = step_base + next.edge;
        if (list_pos >= list_count) return out_of_range("next-color table", list_pos, list_count);
        // (node * E + edge) * C' + color, wrapping like every position here.
        const uint64_t state_base = (next.node * edge_count + next.edge) * color_dim;
        // The next colors are those with a rule, in ascending order.
        for (uint64_t next_color = 0; next_color < color_dim; ++next_color) {
          const uint32_t* rule = rule_index.at(list_pos * color_dim + next_color);
          if (*rule == kNoRule) continue;
          const uint64_t k = state_base + next_color;
          if (k >= visited_.size()) return out_of_range("visited table", k, visited_.size());
          if (visited_.test(k)) continue;

          if (*rule >= rules.size()) return out_of_range("rules", *rule, rules.size());
          if (!admits(tests[*rule], sets_, state.node, next.node, error)) {
            if (error) return error;
            continue;
          }

          visited_.set(k);
          const State entered{next.node, next.edge, next_color};
          queue.push(entered);
          if (tracer_.on()) {
            if (auto failed = tracer_.transition(state, entered)) return failed;
          }
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool worth_keeping(uint64_t bytes) {
  constexpr uint64_t kAlways = uint64_t{64} << 20, kNever = uint64_t{512} << 20;
  if (bytes <= kAlways) return true;
  if (bytes > kNever) return false;
  // Reading the limits costs far less than the pages of such a buffer.
  return bytes <= usable_memory().bytes / 16;
}

std::optional<ReachError> reach_into(const Graph& graph, const Sets& sets,
                                     const Ruletable& ruletable, std::FILE* trace,
                                     const Interrupt& interrupt, std::vector<uint64_t>& result) {
  result.clear();
  if (auto error = stale_entry(ruletable)) return error;
  auto sized = size_search(graph, sets, ruletable);
  if (auto* error = std::get_if<ReachError>(&sized)) return std::move(*error);
  Search search(graph, sets, ruletable, std::get<Dimensions>(sized), trace, interrupt, result);
  if (auto error = search.start()) return error;
  return search.packed_search_applies() ? search.run_packed() : search.run_checked();
}

std::variant<std::vector<uint64_t>, ReachError> reach(const Graph& graph, const Sets& sets,
                                                      const Ruletable& ruletable, std::FILE* trace,
                                                      const Interrupt& interrupt) {
  std::vector<uint64_t> result;
  if (auto error = reach_into(graph, sets, ruletable, trace, interrupt, result)) {
    return std::move(*error);
  }
  return result;
}
