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
//
// The tables and queues live in search_tables.h, the rule decisions in
// rule_plan.h and the trace in trace.h; this file sizes a search and runs it.
#include "reach.h"

#include <algorithm>
#include <utility>

#include "memory_limit.h"
#include "rule_plan.h"
#include "search_tables.h"
#include "trace.h"

namespace {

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

// N' * E * C' states; more than a bit table can number are a "capacity
// overflow".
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
  return dims;
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t saturating_mul(uint64_t a, uint64_t b) {
  uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}
// What is still to be allocated when `kept` bytes of it are at hand.
uint64_t beyond(uint64_t bytes, uint64_t kept) { return bytes > kept ? bytes - kept : 0; }

// The start nodes inside the graph (which are queued) and outside it (which
// go straight to the node list), summed over the START entries. Counted only
// with `exact`; otherwise every position of a start set counts as a member,
// a bound that costs no reading.
struct StartNodes {
  uint64_t in_graph = 0;
  uint64_t outside = 0;
};

StartNodes start_nodes(const Ruletable& ruletable, const Sets& sets, uint64_t graph_nodes,
                       bool exact) {
  StartNodes nodes;
  for (const StartEntry& entry : ruletable.start) {
    if (entry.set >= sets.membership.size()) continue;  // the search reports it
    const std::vector<uint8_t>& members = sets.membership[entry.set];
    const auto split = members.begin() +
                       static_cast<std::ptrdiff_t>(std::min<uint64_t>(members.size(), graph_nodes));
    uint64_t in_graph = static_cast<uint64_t>(split - members.begin());
    uint64_t outside = static_cast<uint64_t>(members.end() - split);
    if (exact) {
      in_graph -= static_cast<uint64_t>(std::count(members.begin(), split, 0));
      outside -= static_cast<uint64_t>(std::count(split, members.end(), 0));
    }
    nodes.in_graph += in_graph;
    nodes.outside += outside;
  }
  return nodes;
}

// How many states leave the queue between two looks up from the work: the
// main loops run in batches of this many, and ask the interrupt hook before
// each batch.
constexpr size_t kBatch = 4096;

// Prefetch: a state's node is known as soon as it is queued, long before it is
// expanded, so the loads that expansion waits on are started ahead: the node's
// offsets and membership bytes kOffsetsAhead states ahead, its first adjacency
// entries (whose position needs those offsets) kEntriesAhead ahead. The
// distances, and leaving the visited words alone, are what measured fastest
// (bench/NOTES.md).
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

constexpr uint32_t kEdgeMask = (1u << kPackedEdgeBits) - 1;

// Steps without branches pay a store to the visited word for every candidate,
// taken or not: a gain while the words stay in the core's own cache, a loss
// once they do not (bench/NOTES.md). Up to 256 KiB of visited words.
inline bool steps_without_branches(uint64_t visited_bits) {
  return visited_bits <= uint64_t{256} * 1024 * 8;
}

// One search: its tables, its two phases and the two ways of expanding a
// state. Every table is created by start(); the result is taken at the end.
class Search {
 public:
  Search(const Graph& graph, const Sets& sets, const Ruletable& ruletable, const Dimensions& dims,
         std::FILE* trace, const Interrupt& interrupt, std::vector<uint64_t>& result,
         const ListedNodes& listed, PlanCache* plans)
      : graph_(graph),
        sets_(sets),
        ruletable_(ruletable),
        dims_(dims),
        tracer_(trace, ruletable),
        interrupt_(interrupt),
        queue_(workspace().queue.take()),
        result_(result),
        listed_(listed),
        plans_(plans) {}
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  // The tables and the queue go back to the workspace however the search ends.
  ~Search() {
    Workspace& space = workspace();
    space.visited.keep(visited_.release());
    space.in_result.keep(in_result_.release());
    space.queue.keep(queue_.release());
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

  // Refuses a search whose memory is more than this process may still take,
  // before any of it is allocated: the visited and in-result bits, the output
  // flags, and the most that the queue and the node list can hold. The queue
  // holds each state at most once, a seeded one or one entered through an
  // adjacency entry (at most entries * C' of them), and never more than the
  // graph's states; the node list holds a node per queued state or start node
  // outside the graph, and never more than N'. Memory kept from the last
  // search is already the process's, so it is taken off.
  std::optional<ReachError> check_memory(bool packed) const {
    uint64_t bytes = search_bytes(start_nodes(ruletable_, sets_, dims_.graph_nodes, false), packed);
    // Counting the start nodes reads the start sets; only worth it when the
    // bound from their lengths is large enough to be looked at.
    if (bytes > kUncheckedBytes) {
      bytes = search_bytes(start_nodes(ruletable_, sets_, dims_.graph_nodes, true), packed);
    }
    if (auto error = memory_shortfall("the search tables", bytes)) return ReachError{*error};
    return std::nullopt;
  }

  std::optional<ReachError> start() {
    auto visited = BitTable::create(dims_.states, workspace().visited.take());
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
    auto in_result = BitTable::create(dims_.table_nodes, workspace().in_result.take());
    if (!in_result) return ReachError{"capacity overflow"};
    in_result_ = std::move(*in_result);
    return std::nullopt;
  }

  std::optional<ReachError> run_packed() {
    return graph_.narrow_offsets.empty() ? run_packed_with(graph_.offsets.data())
                                         : run_packed_with(graph_.narrow_offsets.data());
  }
  std::optional<ReachError> run_checked();

 private:
  uint64_t search_bytes(const StartNodes& start, bool packed) const {
    const Workspace& kept = workspace();
    const uint64_t graph_states = dims_.graph_nodes * dims_.edges * dims_.colors;  // <= states
    const uint64_t entered = saturating_mul(graph_.entry_count(), dims_.colors);
    const uint64_t queued = std::min(graph_states, saturating_add(start.in_graph, entered));
    const uint64_t listed = std::min(dims_.table_nodes, saturating_add(queued, start.outside));
    const uint64_t word_bytes = sizeof(uint64_t);
    const uint64_t parts[] = {
        beyond(BitTable::word_count(dims_.states) * word_bytes,
               kept.visited.held().capacity() * word_bytes),
        beyond(BitTable::word_count(dims_.table_nodes) * word_bytes,
               kept.in_result.held().capacity() * word_bytes),
        saturating_mul(dims_.edges, dims_.colors),
        packed ? beyond(saturating_mul(queued, sizeof(uint32_t)), queue_.capacity_bytes())
               : saturating_mul(queued, sizeof(State)),
        beyond(saturating_mul(listed, sizeof(uint64_t)), result_.capacity() * sizeof(uint64_t)),
    };
    uint64_t bytes = 0;
    for (uint64_t part : parts) bytes = saturating_add(bytes, part);
    return bytes;
  }

  // What the packed search reads for every state, loaded once into locals:
  // a store through `visited` could otherwise stand for a member of this
  // object, which would then be read again after every step.
  template <typename Offset>
  struct PackedView {
    const Offset* offsets;
    const uint32_t* adjacency;
    uint64_t* visited;
    uint64_t* in_result;
    uint64_t edge_count;
    bool branchless;  // steps_without_branches(): the visited words are few
  };

  template <typename Offset>
  std::optional<ReachError> run_packed_with(const Offset* offsets);
  template <typename Offset>
  __attribute__((always_inline)) std::optional<ReachError> expand_packed(uint32_t state,
                                                                         PackedView<Offset> view,
                                                                         const PackedPlan& plan);
  template <typename Offset>
  __attribute__((always_inline)) void queue_open_steps(uint64_t begin, uint64_t end, uint32_t open,
                                                       PackedView<Offset> view);
  template <typename Offset>
  __attribute__((always_inline)) std::optional<ReachError> queue_admitted_steps(
      uint32_t state, uint64_t begin, uint64_t end, uint32_t open, uint32_t per_next,
      PackedView<Offset> view, const StepPlan& step);
  std::optional<ReachError> expand_checked(const State& state, StateQueue<State>& queue,
                                           const std::vector<RuleTest>& tests);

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
      if (listed_.lists(node)) result_.push_back(node);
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
    return for_each_start_state(
        ruletable_, sets_, interrupt_, [&](const State& state) -> std::optional<ReachError> {
          const uint64_t k = (state.node * dims_.edges + state.edge) * dims_.colors + state.color;
          if (k >= visited_.size()) return out_of_range("visited table", k, visited_.size());
          if (visited_.test(k)) return std::nullopt;
          visited_.set(k);
          if (state.node < dims_.graph_nodes) {
            push(state);
            return std::nullopt;
          }
          return collect(state.node, state.edge, state.color);
        });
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
  const ListedNodes listed_;
  PlanCache* plans_;
};

// --- The packed search ------------------------------------------------------
//
// Without colors a state is its node and edge, and a queued state is the very
// word of the adjacency entry that reached it: node << 4 | edge. Its visited
// bit is at node * E + edge. Rules are decided through a PackedPlan
// (rule_plan.h).

template <typename Offset>
std::optional<ReachError> Search::run_packed_with(const Offset* offsets) {
  PackedQueue& queue = queue_;
  auto pushed = seed([&](const State& state) {
    queue.push(static_cast<uint32_t>(state.node << kPackedEdgeBits | state.edge));
  });
  if (pushed) return pushed;
  std::optional<PackedPlan> own;
  const PackedPlan& plan = plans_ != nullptr
                               ? plans_->plan(ruletable_, sets_.membership)
                               : own.emplace(plan_packed(ruletable_, sets_.membership));
  const PackedView<Offset> view{
      offsets,          graph_.packed.data(),
      visited_.words(), in_result_.words(),
      dims_.edges,      !tracer_.on() && steps_without_branches(visited_.size())};
  while (!queue.empty()) {
    if (interrupt_.ask()) return interrupted();
    queue.compact();
    for (size_t batch = 0; batch < kBatch && !queue.empty(); ++batch) {
      prefetch_ahead(queue, offsets, view.adjacency, plan.current_members);
      if (auto failed = expand_packed(queue.pop(), view, plan)) return failed;
    }
  }
  return std::nullopt;
}

// Collects the state's node when it is an output state, then queues every
// neighbour state its rules admit.
template <typename Offset>
__attribute__((always_inline)) inline std::optional<ReachError> Search::expand_packed(
    uint32_t state, PackedView<Offset> view, const PackedPlan& plan) {
  const uint64_t v = state >> kPackedEdgeBits;
  const uint32_t edge = state & kEdgeMask;
  uint64_t* in_result = view.in_result;
  if ((plan.output_edges >> edge & 1) && !(in_result[v >> 6] >> (v & 63) & 1)) {
    in_result[v >> 6] |= uint64_t{1} << (v & 63);
    if (listed_.lists(v)) result_.push_back(v);
  }
  if (tracer_.on()) {
    if (auto failed = tracer_.processing(State{v, edge, 0})) return failed;
  }

  const StepPlan& step = plan.steps[edge];
  uint32_t per_next;
  const uint32_t open = open_edges(step, v, per_next);
  const uint32_t candidates = open | per_next;
  if (candidates == 0) return std::nullopt;
  const uint64_t begin = view.offsets[v];
  const uint64_t end = view.offsets[v + 1];
  if (view.branchless && per_next == 0) {
    queue_open_steps(begin, end, open, view);
    return std::nullopt;
  }
  return queue_admitted_steps(state, begin, end, open, per_next, view, step);
}

// Queues the untaken neighbour states of adjacency entries begin to end along
// the open edges, when no rule needs a test. Whether a neighbour's state is
// taken follows no pattern a branch predictor can learn; here it is computed,
// its visited bit set by it and the queue's tail moved by it.
template <typename Offset>
__attribute__((always_inline)) inline void Search::queue_open_steps(uint64_t begin, uint64_t end,
                                                                    uint32_t open,
                                                                    PackedView<Offset> view) {
  uint64_t* visited = view.visited;
  queue_.make_room(end - begin);
  uint32_t* queued = queue_.data();
  size_t tail = queue_.tail();
  for (uint64_t i = begin; i < end; ++i) {
    const uint32_t entry = view.adjacency[i];
    const uint32_t next_edge = entry & kEdgeMask;
    const uint64_t k = (entry >> kPackedEdgeBits) * view.edge_count + next_edge;
    uint64_t& word = visited[k >> 6];
    const uint64_t taken = (open >> next_edge & 1) & ~(word >> (k & 63)) & 1;
    word |= taken << (k & 63);
    queued[tail] = entry;
    tail += taken;
  }
  queue_.set_tail(tail);
}

// Queues the untaken neighbour states of adjacency entries begin to end that
// the step's rules admit: along an open edge at once, along another when the
// rule's test for that next edge holds.
template <typename Offset>
__attribute__((always_inline)) inline std::optional<ReachError> Search::queue_admitted_steps(
    uint32_t state, uint64_t begin, uint64_t end, uint32_t open, uint32_t per_next,
    PackedView<Offset> view, const StepPlan& step) {
  const uint64_t v = state >> kPackedEdgeBits;
  const uint32_t edge = state & kEdgeMask;
  const uint32_t candidates = open | per_next;
  uint64_t* visited = view.visited;
  std::optional<ReachError> error;
  for (uint64_t i = begin; i < end; ++i) {
    const uint32_t entry = view.adjacency[i];
    const uint32_t next_edge = entry & kEdgeMask;
    const uint32_t bit = 1u << next_edge;
    if (!(candidates & bit)) continue;
    const uint64_t w = entry >> kPackedEdgeBits;
    const uint64_t k = w * view.edge_count + next_edge;
    const uint64_t seen_bit = uint64_t{1} << (k & 63);
    if (visited[k >> 6] & seen_bit) continue;
    if (!(open & bit)) {
      const RuleTest& test = *step.tests[next_edge];
      // Compiled tests are the common case; they cannot fail.
      if (test.kind == RuleTest::Branches) {
        if (!run_branches(test, v, w, step.entries[next_edge])) continue;
      } else if (!admits(test, sets_, v, w, error, step.entries[next_edge])) {
        if (error) return error;
        continue;
      }
    }
    visited[k >> 6] |= seen_bit;
    queue_.push(entry);
    if (tracer_.on()) {
      if (auto failed = tracer_.transition(State{v, edge, 0}, State{w, next_edge, 0})) {
        return failed;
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
  auto pushed = seed([&](const State& state) { queue.push(state); });
  if (pushed) return pushed;
  const std::vector<RuleTest> tests = rule_tests(ruletable_, sets_.membership);
  while (!queue.empty()) {
    if (interrupt_.ask()) return interrupted();
    for (size_t batch = 0; batch < kBatch && !queue.empty(); ++batch) {
      const State state = queue.pop();
      if (auto failed = collect(state.node, state.edge, state.color)) return failed;
      if (tracer_.on()) {
        if (auto failed = tracer_.processing(state)) return failed;
      }
      if (auto failed = expand_checked(state, queue, tests)) return failed;
    }
  }
  return std::nullopt;
}

// Queues every neighbour state of `state` that its rules admit.
std::optional<ReachError> Search::expand_checked(const State& state, StateQueue<State>& queue,
                                                 const std::vector<RuleTest>& tests) {
  const uint64_t offset_count = graph_.offset_count();
  const uint64_t entry_count = graph_.entry_count();
  if (offset_count == 0 || state.node >= offset_count - 1) {
    return out_of_range("offsets", state.node + 1, offset_count);
  }
  const uint64_t begin = graph_.offset(state.node);
  const uint64_t end = graph_.offset(state.node + 1);
  if (begin > end || end > entry_count) return out_of_range("adjacency", end, entry_count);

  const auto& rule_index = ruletable_.rule_index;
  const uint64_t color_dim = dims_.colors;
  // The next-color lists (E, C', E) are rows of the rule-index table.
  const uint64_t list_count = rule_index.size() / color_dim;
  const uint64_t step_base = (state.edge * color_dim + state.color) * dims_.edges;
  std::optional<ReachError> error;
  for (uint64_t i = begin; i < end; ++i) {
    const Neighbour next = graph_.entry(i);
    const uint64_t list_pos = step_base + next.edge;
    if (list_pos >= list_count) return out_of_range("next-color table", list_pos, list_count);
    // (node * E + edge) * C' + color, wrapping like every position here.
    const uint64_t state_base = (next.node * dims_.edges + next.edge) * color_dim;
    // The next colors are those with a rule, in ascending order.
    for (uint64_t next_color = 0; next_color < color_dim; ++next_color) {
      const uint32_t* rule = rule_index.at(list_pos * color_dim + next_color);
      if (*rule == kNoRule) continue;
      const uint64_t k = state_base + next_color;
      if (k >= visited_.size()) return out_of_range("visited table", k, visited_.size());
      if (visited_.test(k)) continue;

      if (*rule >= tests.size()) return out_of_range("rules", *rule, tests.size());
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
  return std::nullopt;
}

}  // namespace

std::optional<ReachError> reach_into(const Graph& graph, const Sets& sets,
                                     const Ruletable& ruletable, std::FILE* trace,
                                     const Interrupt& interrupt, std::vector<uint64_t>& result,
                                     const ListedNodes& listed, PlanCache* plans) {
  result.clear();
  if (auto error = stale_entry(ruletable)) return error;
  auto sized = size_search(graph, sets, ruletable);
  if (auto* error = std::get_if<ReachError>(&sized)) return std::move(*error);
  Search search(graph, sets, ruletable, std::get<Dimensions>(sized), trace, interrupt, result,
                listed, plans);
  const bool packed = search.packed_search_applies();
  if (auto error = search.check_memory(packed)) return error;
  if (auto error = search.start()) return error;
  return packed ? search.run_packed() : search.run_checked();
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
