// The listings' loops (see listing.h).
//
// ListSep decides the open nodes (allowed, not yet in the set) in increasing
// order, each in the set or out of it, and follows a branch only when a
// separator is left in it (FindSep: with I the nodes put in and R the nodes
// still allowed, one exists exactly when An(x ∪ y ∪ I) ∩ R separates). Of the
// two branches of a node v one needs no search: when v ∈ An(x ∪ y ∪ I),
// putting v in leaves the ancestral set and so the candidate An ∩ R as they
// are; when v ∉ An, leaving v out does. That branch is taken first, so the
// first answer (the candidate itself) costs the root's two searches and a
// pass over the nodes, and every later one at most a search per node.
//
// ListMinSep follows the R layer's outline step for step: a node of the
// search holds s (nodes put on x's side) and f (nodes forced into Z); its
// separator is the one nearest to x; child i of a node with separator nodes
// u_1..u_k (those not in f) moves u_i to x's side and forces u_1..u_(i-1).
// The children are walked depth first from a frame per level holding its
// u's, so s and f change by one node between siblings.
#include "listing.h"

#include <algorithm>
#include <utility>

#include "rule_plan.h"

namespace {

// A library table run as one step: its sets kept as membership vectors
// between searches, changed by clearing the old members and marking the new.
class Step {
 public:
  // Nodes are 0 .. node_count - 1.
  static std::variant<Step, ListingError> create(const Graph& graph, const Ruletable* table,
                                                 std::initializer_list<const char*> names,
                                                 uint64_t node_count) {
    if (table == nullptr) return ListingError{"a listing step has no ruletable"};
    Step step;
    step.graph_ = &graph;
    step.table_ = table;
    step.node_count_ = node_count;
    step.sets_.membership.assign(table->set_count(), std::vector<uint8_t>());
    for (const char* name : names) {
      auto found = table->sets.find(name);
      if (found == table->sets.end() || found->second >= table->set_count()) {
        return ListingError{std::string("a listing step's ruletable declares no set ") + name};
      }
      step.index_.push_back(found->second);
      step.members_.emplace_back();
      bool start = false;
      for (const StartEntry& entry : table->start) start = start || entry.set == found->second;
      step.start_.push_back(start);
      step.sets_.membership[found->second] = std::vector<uint8_t>(1, 0);
    }
    return step;
  }

  // Slot `slot` (in the order of the names given to create) holds [begin, end).
  void assign(size_t slot, const uint64_t* begin, const uint64_t* end) {
    std::vector<uint8_t>& bytes = sets_.membership[index_[slot]];
    std::vector<uint64_t>& members = members_[slot];
    for (uint64_t m : members) bytes[m] = 0;
    uint64_t largest = 0;
    for (const uint64_t* p = begin; p != end; ++p) largest = std::max(largest, *p);
    if (start_[slot]) {
      // A start set's bytes are read whole when the search seeds, so they
      // end at its largest member.
      bytes.resize(begin == end ? 1 : largest + 1, 0);
    } else if (begin != end && bytes.size() != node_count_) {
      // The rules read the other sets, and their plan is kept while the
      // vectors stay where they are (PlanCache): one vector over every node.
      bytes.resize(std::max(node_count_, largest + 1), 0);
    }
    for (const uint64_t* p = begin; p != end; ++p) bytes[*p] = 1;
    members.assign(begin, end);
  }
  void assign(size_t slot, const std::vector<uint64_t>& nodes) {
    assign(slot, nodes.data(), nodes.data() + nodes.size());
  }

  std::optional<ListingError> run(const Interrupt& interrupt,
                                  const ListedNodes& listed = ListedNodes{}) {
    if (auto error =
            reach_into(*graph_, sets_, *table_, nullptr, interrupt, result_, listed, &plans_)) {
      return ListingError{error->message};
    }
    return std::nullopt;
  }
  const std::vector<uint64_t>& reached() const { return result_; }

 private:
  Step() = default;
  const Graph* graph_ = nullptr;
  const Ruletable* table_ = nullptr;
  uint64_t node_count_ = 0;
  Sets sets_;
  PlanCache plans_;
  std::vector<uint64_t> index_;
  std::vector<bool> start_;
  std::vector<std::vector<uint64_t>> members_;
  std::vector<uint64_t> result_;
};

// A set of nodes as bytes plus the list of its members, cleared in the time
// its members take.
struct NodeSet {
  std::vector<uint8_t> in;
  std::vector<uint64_t> list;

  void reset(uint64_t n) {
    clear();
    in.resize(n, 0);
  }
  void clear() {
    for (uint64_t v : list) in[v] = 0;
    list.clear();
  }
  void add(uint64_t v) {
    if (in[v]) return;
    in[v] = 1;
    list.push_back(v);
  }
  // Removes the members added after the first `size`.
  void truncate(size_t size) {
    while (list.size() > size) {
      in[list.back()] = 0;
      list.pop_back();
    }
  }
};

enum MoralSlot : size_t { kS, kZ, kA, kMoralX, kMoralC };
enum AncestorSlot : size_t { kV, kAncestorX, kAncestorC };

// Asks the caller's hook after every few hundred searches' worth of work.
class Budget {
 public:
  explicit Budget(const Interrupt& interrupt) : counter_(interrupt) {}
  bool stop(uint64_t work) { return counter_.stop(work + 64); }

 private:
  InterruptCounter counter_;
};

ListingError interrupted_listing() { return ListingError{kInterruptedMessage}; }

}  // namespace

// The walks of the separator listings ------------------------------------------
//
// The separator listings run the two library tables' searches as walks of
// their own: An(V) in the proper back-door graph ("backdoor-ancestors") and
// connection in the moral graph of an ancestral set A ("moral-connected"),
// with the same answers and, for the second, the nodes listed in the same
// order as the table's breadth-first search lists them. That order decides
// the order of ListMinSep's children, and so which answers a max.results
// keeps.
//
// The table's states are (node, edge entered by); its rules treat a node
// entered by "-->" and by "<->" alike (both put an arrowhead at it), so a
// walk's state is (node, entered through an arrowhead). From a node outside
// Z every entry is taken; from an arrowhead state of a node in Z (a collider,
// skipped by its moral edge) only those to its parents and siblings; from a
// tail state of a node in Z none. An entry to a child or a sibling outside A
// and the removed edges b --> c (b in X, c in C) are never taken. States are
// marked with the walk's epoch, so a walk starts without clearing anything.

// What an adjacency entry leads to, seen from the node left.
enum EntryKind : uint32_t { kToChild = 0, kToParent = 1, kToSibling = 2 };

// The edge indices of "-->", "<--" and "<->" as the moral table reads them.
struct EdgeKinds {
  uint64_t child = 0, parent = 0, sibling = 0;
};

class Walker {
 public:
  void reserve(uint64_t nodes) {
    state_.assign(2 * nodes, 0);
    node_.assign(nodes, 0);
    epoch_ = 0;
  }

  // Walks from `starts` (a start state is a tail state, as the table's START
  // line has it); reached(v) is called once per node reached, in the table's
  // order, and ends the walk by returning true. Returns the states queued.
  template <typename Adjacency, typename Blocked, typename Reached>
  uint64_t walk(const Adjacency& adjacency, const uint64_t* starts, size_t start_count,
                Blocked blocked, Reached reached) {
    next_epoch();
    queue_.clear();
    const uint32_t epoch = epoch_;
    bool stop = false;
    const auto enter = [&](uint64_t v, uint64_t head) {
      uint32_t& state = state_[2 * v + head];
      if (state == epoch) return;
      state = epoch;
      queue_.push_back(2 * v + head);
      if (node_[v] != epoch) {
        node_[v] = epoch;
        stop = reached(v);
      }
    };
    for (size_t i = 0; i < start_count && !stop; ++i) enter(starts[i], 0);
    for (size_t k = 0; k < queue_.size() && !stop; ++k) {
      const uint64_t state = queue_[k];
      const uint64_t v = state >> 1;
      const bool open = !blocked(v);
      if (!open && !(state & 1)) continue;
      adjacency.each(v, [&](uint64_t w, uint32_t kind) {
        if (kind == kToChild) {
          if (open) enter(w, 1);
        } else {
          enter(w, kind == kToSibling);
        }
        return stop;
      });
    }
    return queue_.size();
  }

 private:
  void next_epoch() {
    if (++epoch_ != 0) return;
    std::fill(state_.begin(), state_.end(), 0);
    std::fill(node_.begin(), node_.end(), 0);
    epoch_ = 1;
  }

  std::vector<uint32_t> state_;  // 2 * node + head
  std::vector<uint32_t> node_;
  std::vector<uint64_t> queue_;
  uint32_t epoch_ = 0;
};

// The graph as the moral walk reads it, A and the back-door edges as byte
// flags over its nodes.
struct GraphAdjacency {
  const Graph* graph;
  EdgeKinds kinds;
  const uint8_t* in_a;
  const uint8_t* bx;
  const uint8_t* bc;

  // f(w, kind) for each entry of v the walk may take, until f returns true.
  template <typename F>
  void each(uint64_t v, F f) const {
    if (v + 1 >= graph->offset_count()) return;
    const uint64_t end = graph->offset(v + 1);
    for (uint64_t i = graph->offset(v); i < end; ++i) {
      const Neighbour e = graph->entry(i);
      bool stop = false;
      if (e.edge == kinds.child) {
        if (in_a[e.node] && !(bx[v] && bc[e.node])) stop = f(e.node, kToChild);
      } else if (e.edge == kinds.parent) {
        if (!(bc[v] && bx[e.node])) stop = f(e.node, kToParent);
      } else if (e.edge == kinds.sibling) {
        if (in_a[e.node]) stop = f(e.node, kToSibling);
      }
      if (stop) return;
    }
  }
};

// The moral walk's graph of one ancestral set A, built once for a listing
// whose A stays fixed: A's nodes numbered 0, 1, ... in increasing node order,
// each entry local neighbour << 2 | kind, in the graph's entry order, only
// the entries the walk may take.
struct LocalGraph {
  std::vector<uint64_t> offsets;
  std::vector<uint32_t> entries;

  template <typename F>
  void each(uint64_t v, F f) const {
    const uint64_t end = offsets[v + 1];
    for (uint64_t i = offsets[v]; i < end; ++i) {
      if (f(entries[i] >> 2, entries[i] & 3)) return;
    }
  }
};

// The separator listings' state.
class SeparatorSteps {
 public:
  // Nodes are 0 .. node_count - 1: the graph's, and isolated ones past them.
  // Fails when a table lacks a set or an edge string the steps read.
  static std::variant<std::unique_ptr<SeparatorSteps>, ListingError> create(
      const Graph& graph, const ListingTables& tables, uint64_t node_count, uint64_t bit_words) {
    if (auto error = check_sets(tables.ancestors, {"V", "X", "C"})) return *error;
    if (auto error = check_sets(tables.moral, {"S", "Z", "A", "X", "C"})) return *error;
    EdgeKinds kinds;
    const auto directed = tables.moral->edges.find("-->");
    const auto bidirected = tables.moral->edges.find("<->");
    if (directed == tables.moral->edges.end() || bidirected == tables.moral->edges.end()) {
      return ListingError{"a listing step's ruletable declares no edge --> or <->"};
    }
    kinds.child = directed->second.index;
    kinds.parent = directed->second.reverse;
    kinds.sibling = bidirected->second.index;
    std::unique_ptr<SeparatorSteps> steps(
        new SeparatorSteps(graph, std::max(graph.node_count, node_count), kinds));
    steps->bit_words_ = bit_words;
    return steps;
  }

  // A new listing. `allowed` has one byte per node and must outlive the
  // listing (it is read, not copied, so that a pair's listing costs nothing
  // per node of the graph). Fails when a node lies outside the graph.
  std::optional<ListingError> reset(const std::vector<uint64_t>& x, const std::vector<uint64_t>& y,
                                    const std::vector<uint64_t>& include,
                                    const std::vector<uint64_t>& bx,
                                    const std::vector<uint64_t>& bc,
                                    const std::vector<uint8_t>& allowed, SeparatorKind kind) {
    for (const std::vector<uint64_t>* nodes : {&x, &y, &include, &bx, &bc}) {
      for (uint64_t v : *nodes) {
        if (v >= n_) return ListingError{"node " + std::to_string(v + 1) + " is not in the graph"};
      }
    }
    kind_ = kind;
    x_ = x;
    y_ = y;
    include_ = include;
    base_allowed_ = &allowed;
    if (bx != bx_ || bc != bc_) {
      for (uint64_t v : bx_) bx_in_[v] = 0;
      for (uint64_t v : bc_) bc_in_[v] = 0;
      bx_ = bx;
      bc_ = bc;
      for (uint64_t v : bx_) bx_in_[v] = 1;
      for (uint64_t v : bc_) bc_in_[v] = 1;
    }
    for (uint64_t v : y_marked_) y_in_[v] = 0;
    y_marked_ = y_;
    for (uint64_t v : y_) y_in_[v] = 1;
    an_.clear();
    in_set_.clear();
    s_.clear();
    f_.clear();
    sep_frames_.clear();
    min_frames_.clear();
    u_store_.clear();
    started_ = false;
    done_ = false;
    return std::nullopt;
  }

  std::variant<bool, ListingError> next(uint64_t limit, std::vector<std::vector<uint64_t>>& out,
                                        const Interrupt& interrupt) {
    Budget budget(interrupt);
    uint64_t given = 0;
    while (!done_ && given < limit) {
      auto found = kind_ == SeparatorKind::All ? next_all(budget) : next_minimal(budget);
      if (auto* error = std::get_if<ListingError>(&found)) {
        done_ = true;
        return *error;
      }
      if (!std::get<bool>(found)) {
        done_ = true;
        break;
      }
      out.push_back(answer_);
      ++given;
    }
    return done_;
  }

 private:
  SeparatorSteps(const Graph& graph, uint64_t node_count, EdgeKinds kinds)
      : graph_(&graph),
        n_(node_count),
        kinds_(kinds),
        bx_in_(node_count, 0),
        bc_in_(node_count, 0),
        y_in_(node_count, 0) {
    for (NodeSet* set : {&an_, &in_set_, &s_, &f_}) set->reset(n_);
    walker_.reserve(n_);
  }

  static std::optional<ListingError> check_sets(const Ruletable* table,
                                                std::initializer_list<const char*> names) {
    if (table == nullptr) return ListingError{"a listing step has no ruletable"};
    for (const char* name : names) {
      auto found = table->sets.find(name);
      if (found == table->sets.end() || found->second >= table->set_count()) {
        return ListingError{std::string("a listing step's ruletable declares no set ") + name};
      }
    }
    return std::nullopt;
  }

  // Adds to an_ the nodes of `starts` and their ancestors in the proper
  // back-door graph, walking no further from a node an_ already held (its
  // ancestors are in it): an_ is then An(everything it held and `starts`).
  // Returns the nodes added.
  uint64_t add_ancestors(const uint64_t* starts, size_t count) {
    size_t k = an_.list.size();
    const size_t before = k;
    for (size_t i = 0; i < count; ++i) an_.add(starts[i]);
    for (; k < an_.list.size(); ++k) {
      const uint64_t v = an_.list[k];
      if (v + 1 >= graph_->offset_count()) continue;
      const uint64_t end = graph_->offset(v + 1);
      for (uint64_t i = graph_->offset(v); i < end; ++i) {
        const Neighbour e = graph_->entry(i);
        if (e.edge == kinds_.parent && !(bc_in_[v] && bx_in_[e.node])) an_.add(e.node);
      }
    }
    return an_.list.size() - before;
  }

  // An(x ∪ y ∪ include) into an_.
  bool ancestral_set(Budget& budget) {
    scratch_.assign(x_.begin(), x_.end());
    scratch_.insert(scratch_.end(), y_.begin(), y_.end());
    scratch_.insert(scratch_.end(), include_.begin(), include_.end());
    an_.clear();
    return !budget.stop(add_ancestors(scratch_.data(), scratch_.size()));
  }

  // ListSep ------------------------------------------------------------------
  //
  // The open nodes (allowed, not in include) are decided in increasing order;
  // a frame per decided node.
  struct SepFrame {
    size_t open;       // the node's position in open_
    bool first_in;     // the free branch put the node in (else left it out)
    bool second;       // the other branch is the one taken now
    size_t an_before;  // an_'s size before the other branch grew it
  };

  // Whether An ∩ allowed separates x and y in the moral graph of An (FindSep
  // once the ancestral set is known).
  std::variant<bool, ListingError> separates(Budget& budget) {
    const GraphAdjacency adjacency{graph_, kinds_, an_.in.data(), bx_in_.data(), bc_in_.data()};
    const uint8_t* allowed = allowed_.data();
    const uint8_t* y = y_in_.data();
    bool joined = false;
    const uint64_t work = walker_.walk(
        adjacency, x_.data(), x_.size(), [&](uint64_t v) { return allowed[v] != 0; },
        [&](uint64_t v) { return joined = y[v] != 0; });
    if (budget.stop(work)) return interrupted_listing();
    return !joined;
  }

  std::variant<bool, ListingError> next_all(Budget& budget) {
    if (!started_) {
      started_ = true;
      allowed_.assign(base_allowed_->begin(), base_allowed_->end());
      allowed_.resize(n_, 0);
      for (uint64_t v : x_) allowed_[v] = 0;
      for (uint64_t v : y_) allowed_[v] = 0;
      if (!ancestral_set(budget)) return interrupted_listing();
      for (uint64_t v : include_) in_set_.add(v);
      open_.clear();
      for (uint64_t v = 0; v < n_; ++v) {
        if (allowed_[v] && !in_set_.in[v]) open_.push_back(v);
      }
      auto ok = separates(budget);
      if (auto* error = std::get_if<ListingError>(&ok)) return *error;
      if (!std::get<bool>(ok)) return false;
      descend(0);
      return true;
    }
    while (!sep_frames_.empty()) {
      SepFrame& frame = sep_frames_.back();
      const uint64_t v = open_[frame.open];
      if (frame.second) {
        undo_second(frame);
        sep_frames_.pop_back();
        continue;
      }
      // Undo the free branch, then take the other one if it holds a separator.
      if (frame.first_in) {
        in_set_.truncate(in_set_.list.size() - 1);
        allowed_[v] = 0;
      } else {
        allowed_[v] = 1;
        in_set_.add(v);
        frame.an_before = an_.list.size();
        // An(x ∪ y ∪ I ∪ {v}) = An(x ∪ y ∪ I) ∪ An(v): only v's ancestors are new.
        if (budget.stop(add_ancestors(&v, 1))) return interrupted_listing();
      }
      frame.second = true;
      auto ok = separates(budget);
      if (auto* error = std::get_if<ListingError>(&ok)) return *error;
      if (std::get<bool>(ok)) {
        descend(sep_frames_.back().open + 1);
        return true;
      }
      undo_second(sep_frames_.back());
      sep_frames_.pop_back();
    }
    return false;
  }

  void undo_second(const SepFrame& frame) {
    if (frame.first_in) {
      allowed_[open_[frame.open]] = 1;
      return;
    }
    in_set_.truncate(in_set_.list.size() - 1);
    an_.truncate(frame.an_before);
  }

  // Takes the free branch of every open node from position `from` on; the set
  // is then an answer.
  void descend(size_t from) {
    for (size_t k = from; k < open_.size(); ++k) {
      const uint64_t v = open_[k];
      const bool first_in = an_.in[v] != 0;
      if (first_in) {
        in_set_.add(v);
      } else {
        allowed_[v] = 0;
      }
      sep_frames_.push_back(SepFrame{k, first_in, false, 0});
    }
    answer_ = in_set_.list;
    std::sort(answer_.begin(), answer_.end());
  }

  // ListMinSep ---------------------------------------------------------------
  //
  // A is An(x ∪ y ∪ include) throughout, so the listing runs on A's own
  // graph (local_), every node below by its local number: s_, f_, u_store_
  // and the flags hold local numbers.
  struct MinFrame {
    size_t u_begin;
    size_t u_count;
    size_t next;  // children begun
  };

  void build_local() {
    global_.assign(an_.list.begin(), an_.list.end());
    std::sort(global_.begin(), global_.end());
    const uint64_t count = global_.size();
    if (local_of_.size() < n_) local_of_.resize(n_);
    for (uint64_t l = 0; l < count; ++l) local_of_[global_[l]] = static_cast<uint32_t>(l);
    local_.offsets.assign(1, 0);
    local_.entries.clear();
    const uint8_t* in_a = an_.in.data();
    for (uint64_t v : global_) {
      if (v + 1 < graph_->offset_count()) {
        const uint64_t end = graph_->offset(v + 1);
        for (uint64_t i = graph_->offset(v); i < end; ++i) {
          const Neighbour e = graph_->entry(i);
          uint32_t kind;
          if (e.edge == kinds_.child) {
            if (!in_a[e.node] || (bx_in_[v] && bc_in_[e.node])) continue;
            kind = kToChild;
          } else if (e.edge == kinds_.parent) {
            if (bc_in_[v] && bx_in_[e.node]) continue;
            kind = kToParent;
          } else if (e.edge == kinds_.sibling) {
            if (!in_a[e.node]) continue;
            kind = kToSibling;
          } else {
            continue;
          }
          local_.entries.push_back(local_of_[e.node] << 2 | kind);
        }
      }
      local_.offsets.push_back(local_.entries.size());
    }
    const std::vector<uint8_t>& allowed = *base_allowed_;
    local_allowed_.assign(count, 0);
    local_include_.assign(count, 0);
    local_y_.assign(count, 0);
    local_mark_.assign(count, 0);
    for (uint64_t l = 0; l < count; ++l) {
      local_allowed_[l] = global_[l] < allowed.size() && allowed[global_[l]];
    }
    const auto to_local = [&](const std::vector<uint64_t>& nodes, std::vector<uint64_t>& out) {
      out.clear();
      for (uint64_t v : nodes) out.push_back(local_of_[v]);
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
    };
    to_local(x_, local_x_);
    to_local(y_, local_y_list_);
    to_local(include_, local_include_list_);
    for (uint64_t l : local_x_) local_allowed_[l] = 0;
    for (uint64_t l : local_y_list_) {
      local_allowed_[l] = 0;
      local_y_[l] = 1;
    }
    for (uint64_t l : local_include_list_) local_include_[l] = 1;
    build_bits();
  }

  void build_bits() {
    const uint64_t count = global_.size();
    const uint64_t needed = (count + 63) / 64;
    words_ = needed <= bit_words_ ? needed : 0;
    // evaluate() walks 1, 2, 4 or 8 words: rows that wide, the rest zero.
    const uint64_t w = words_ <= 2 ? words_ : words_ <= 4 ? 4 : 8;
    if (words_ == 0) {
      // s and f keep their bits all the same; nothing reads them.
      s_bits_.assign(needed, 0);
      f_bits_.assign(needed, 0);
      return;
    }
    for (std::vector<uint64_t>* rows : {&child_bits_, &parent_bits_, &sibling_bits_}) {
      rows->assign(count * w, 0);
    }
    for (uint64_t l = 0; l < count; ++l) {
      for (uint64_t i = local_.offsets[l]; i < local_.offsets[l + 1]; ++i) {
        const uint32_t entry = local_.entries[i];
        std::vector<uint64_t>& rows = (entry & 3) == kToChild    ? child_bits_
                                      : (entry & 3) == kToParent ? parent_bits_
                                                                 : sibling_bits_;
        const uint64_t m = entry >> 2;
        rows[l * w + (m >> 6)] |= uint64_t{1} << (m & 63);
      }
    }
    for (std::vector<uint64_t>* bits :
         {&allowed_bits_, &include_bits_, &x_bits_, &y_bits_, &s_bits_, &f_bits_}) {
      bits->assign(w, 0);
    }
    for (uint64_t l = 0; l < count; ++l) {
      if (local_allowed_[l]) flip(allowed_bits_, l);
      if (local_include_[l]) flip(include_bits_, l);
    }
    for (uint64_t l : local_x_) flip(x_bits_, l);
    for (uint64_t l : local_y_list_) flip(y_bits_, l);
  }

  std::variant<bool, ListingError> next_minimal(Budget& budget) {
    if (!started_) {
      started_ = true;
      if (!ancestral_set(budget)) return interrupted_listing();
      build_local();
      if (budget.stop(local_.entries.size())) return interrupted_listing();
      auto found = evaluate(budget);
      if (auto* error = std::get_if<ListingError>(&found)) return *error;
      if (std::get<bool>(found)) return true;
    }
    while (!min_frames_.empty()) {
      MinFrame& frame = min_frames_.back();
      if (frame.next > 0) {
        // Child next - 1 is done: its node leaves s, and joins f for the
        // children after it.
        const uint64_t u = u_store_[frame.u_begin + frame.next - 1];
        flip(s_bits_, u);
        s_.truncate(s_.list.size() - 1);
        if (frame.next < frame.u_count) {
          flip(f_bits_, u);
          f_.add(u);
        }
      }
      if (frame.next == frame.u_count) {
        for (size_t k = f_.list.size() - (frame.u_count - 1); k < f_.list.size(); ++k) {
          flip(f_bits_, f_.list[k]);
        }
        f_.truncate(f_.list.size() - (frame.u_count - 1));
        u_store_.resize(frame.u_begin);
        min_frames_.pop_back();
        continue;
      }
      flip(s_bits_, u_store_[frame.u_begin + frame.next]);
      s_.add(u_store_[frame.u_begin + frame.next]);
      ++frame.next;
      auto found = evaluate(budget);
      if (auto* error = std::get_if<ListingError>(&found)) return *error;
      if (std::get<bool>(found)) return true;
    }
    return false;
  }

  // The separator of the current node nearest to x, when it holds f: then the
  // answer, and a frame for its children.
  std::variant<bool, ListingError> evaluate(Budget& budget) {
    switch (words_) {
      case 1:
        return evaluate_bits<1>(budget);
      case 2:
        return evaluate_bits<2>(budget);
      case 3:
      case 4:
        return evaluate_bits<4>(budget);
      case 5:
      case 6:
      case 7:
      case 8:
        return evaluate_bits<8>(budget);
      default:
        return evaluate_walk(budget);
    }
  }

  // The same node by node: the first walk lists the border in the table's
  // order, the second marks the border's nodes that y's side reaches.
  std::variant<bool, ListingError> evaluate_walk(Budget& budget) {
    const uint8_t* allowed = local_allowed_.data();
    const uint8_t* include = local_include_.data();
    const uint8_t* in_s = s_.in.data();
    const uint8_t* in_f = f_.in.data();
    const uint8_t* y = local_y_.data();
    // block = (A ∩ allowed) \ include \ s; the walk blocks at block ∪ include.
    const auto blocks = [&](uint64_t l) { return allowed[l] && !include[l] && !in_s[l]; };
    start_.assign(local_x_.begin(), local_x_.end());
    start_.insert(start_.end(), s_.list.begin(), s_.list.end());
    std::sort(start_.begin(), start_.end());
    border_.clear();
    bool joined = false;
    uint64_t forced_in_border = 0;
    uint64_t work = walker_.walk(
        local_, start_.data(), start_.size(), [&](uint64_t l) { return blocks(l) || include[l]; },
        [&](uint64_t l) {
          if (y[l]) return joined = true;
          if (blocks(l)) {
            border_.push_back(l);
            forced_in_border += in_f[l];
          }
          return false;
        });
    if (budget.stop(work)) return interrupted_listing();
    // The separator lies in the border; a node of f outside it settles the
    // node without the second walk.
    if (joined || forced_in_border != f_.list.size()) return false;
    // The border's nodes that y's side reaches, y walking up to them.
    uint8_t* mark = local_mark_.data();
    for (uint64_t l : border_) mark[l] = 1;
    size_t left = border_.size();
    if (left > 0) {
      work = walker_.walk(
          local_, local_y_list_.data(), local_y_list_.size(),
          [&](uint64_t l) { return mark[l] != 0 || include[l]; },
          [&](uint64_t l) {
            if (mark[l] != 1) return false;
            mark[l] = 2;
            return --left == 0;
          });
      if (budget.stop(work)) return interrupted_listing();
    }
    z_.clear();
    uint64_t forced = 0;
    for (uint64_t l : border_) {
      if (mark[l] == 2) {
        z_.push_back(l);
        forced += in_f[l];
      }
      mark[l] = 0;
    }
    if (forced != f_.list.size()) return false;
    answer_.assign(z_.begin(), z_.end());
    answer_.insert(answer_.end(), local_include_list_.begin(), local_include_list_.end());
    std::sort(answer_.begin(), answer_.end());
    answer_.erase(std::unique(answer_.begin(), answer_.end()), answer_.end());
    for (uint64_t& l : answer_) l = global_[l];
    const size_t begin = u_store_.size();
    for (uint64_t l : z_) {
      if (!in_f[l]) u_store_.push_back(l);
    }
    if (u_store_.size() > begin) min_frames_.push_back(MinFrame{begin, u_store_.size() - begin, 0});
    return true;
  }

  // Bit sets of A's nodes, W words each (A's words_ <= W; the words past
  // words_ stay zero). A node's children, parents and siblings are rows of
  // W words.
  static void flip(std::vector<uint64_t>& bits, uint64_t l) {
    bits[l >> 6] ^= uint64_t{1} << (l & 63);
  }

  // The nodes the moral walk reaches from `start` with Z blocking, as
  // walk() reaches them, into `reached`: a bit per (node, head) state, each
  // expanded once. Returns the nodes expanded.
  template <int W>
  uint64_t closure(const uint64_t* start, const uint64_t* z, uint64_t* reached) {
    if constexpr (W == 1) return closure_word(*start, *z, *reached);
    uint64_t tail[W], head[W], todo_tail[W], todo_head[W];
    for (int k = 0; k < W; ++k) {
      tail[k] = todo_tail[k] = start[k];
      head[k] = todo_head[k] = 0;
    }
    const uint64_t* child = child_bits_.data();
    const uint64_t* parent = parent_bits_.data();
    const uint64_t* sibling = sibling_bits_.data();
    const auto add = [&](const uint64_t* row, uint64_t* into, uint64_t* todo) {
      for (int k = 0; k < W; ++k) {
        const uint64_t fresh = row[k] & ~into[k];
        into[k] |= fresh;
        todo[k] |= fresh;
      }
    };
    uint64_t expanded = 0;
    for (bool more = true; more;) {
      more = false;
      for (int w = 0; w < W; ++w) {
        while (todo_tail[w] | todo_head[w]) {
          more = true;
          // Tail states first; a node's open head state adds nothing its
          // tail state has not.
          const bool from_tail = todo_tail[w] != 0;
          uint64_t& todo = from_tail ? todo_tail[w] : todo_head[w];
          const int b = __builtin_ctzll(todo);
          todo &= todo - 1;
          const uint64_t l = static_cast<uint64_t>(w) * 64 + b;
          const uint64_t bit = uint64_t{1} << b;
          const size_t row = l * W;
          ++expanded;
          if (!(z[w] & bit)) {
            // Open: every entry. Its other state needs no expanding.
            if (from_tail) {
              if (head[w] & bit) todo_head[w] &= ~bit;
              head[w] |= bit;
            } else {
              tail[w] |= bit;
              todo_tail[w] &= ~bit;
            }
            add(child + row, head, todo_head);
            add(sibling + row, head, todo_head);
            add(parent + row, tail, todo_tail);
          } else if (!from_tail) {
            // A collider in Z: to its parents and siblings.
            add(sibling + row, head, todo_head);
            add(parent + row, tail, todo_tail);
          }
        }
      }
    }
    for (int k = 0; k < W; ++k) reached[k] = tail[k] | head[k];
    return expanded;
  }

  // closure<1> with every set in a register.
  uint64_t closure_word(uint64_t start, uint64_t z, uint64_t& reached) {
    const uint64_t* child = child_bits_.data();
    const uint64_t* parent = parent_bits_.data();
    const uint64_t* sibling = sibling_bits_.data();
    uint64_t tail = start, head = 0, todo_tail = start, todo_head = 0;
    uint64_t expanded = 0;
    for (;;) {
      uint64_t l, bit;
      bool from_tail;
      if (todo_tail) {
        l = __builtin_ctzll(todo_tail);
        bit = uint64_t{1} << l;
        todo_tail &= todo_tail - 1;
        from_tail = true;
      } else if (todo_head) {
        l = __builtin_ctzll(todo_head);
        bit = uint64_t{1} << l;
        todo_head &= todo_head - 1;
        from_tail = false;
      } else {
        break;
      }
      ++expanded;
      uint64_t to_head = sibling[l], to_tail = parent[l];
      if (!(z & bit)) {
        // Open: every entry; its other state needs no expanding.
        to_head |= child[l];
        tail |= bit;
        head |= bit;
        todo_tail &= ~bit;
        todo_head &= ~bit;
      } else if (from_tail) {
        continue;
      }
      const uint64_t fresh_head = to_head & ~head, fresh_tail = to_tail & ~tail;
      head |= fresh_head;
      todo_head |= fresh_head;
      tail |= fresh_tail;
      todo_tail |= fresh_tail;
    }
    reached = tail | head;
    return expanded;
  }

  template <int W>
  std::variant<bool, ListingError> evaluate_bits(Budget& budget) {
    const uint64_t* allowed = allowed_bits_.data();
    const uint64_t* include = include_bits_.data();
    const uint64_t* s = s_bits_.data();
    const uint64_t* f = f_bits_.data();
    const uint64_t* x = x_bits_.data();
    const uint64_t* y = y_bits_.data();
    // block = (A ∩ allowed) \ include \ s; the walk blocks at block ∪ include.
    uint64_t block[W], z1[W], start[W], reached[W];
    for (int k = 0; k < W; ++k) {
      block[k] = allowed[k] & ~include[k] & ~s[k];
      z1[k] = block[k] | include[k];
      start[k] = x[k] | s[k];
    }
    uint64_t work = closure<W>(start, z1, reached);
    uint64_t miss = 0;
    uint64_t border[W], z2[W];
    for (int k = 0; k < W; ++k) {
      miss |= reached[k] & y[k];
      border[k] = reached[k] & block[k];
      // The separator lies in the border; a node of f outside it settles
      // the node without the second walk.
      miss |= f[k] & ~border[k];
      z2[k] = border[k] | include[k];
    }
    if (miss) {
      if (budget.stop(work)) return interrupted_listing();
      return false;
    }
    work += closure<W>(y, z2, reached);
    if (budget.stop(work)) return interrupted_listing();
    uint64_t z[W], u[W];
    uint64_t count = 0;
    for (int k = 0; k < W; ++k) {
      z[k] = border[k] & reached[k];
      miss |= f[k] & ~z[k];
      u[k] = z[k] & ~f[k];
      count += __builtin_popcountll(u[k]);
    }
    if (miss) return false;
    answer_.clear();
    for (int k = 0; k < W; ++k) {
      for (uint64_t bits = z[k] | include[k]; bits; bits &= bits - 1) {
        answer_.push_back(global_[static_cast<uint64_t>(k) * 64 + __builtin_ctzll(bits)]);
      }
    }
    // A separator. Its nodes outside f are the children's, in the order the
    // first walk lists them: walked again when there are two or more.
    const size_t begin = u_store_.size();
    if (count == 1) {
      for (int k = 0; k < W; ++k) {
        if (u[k]) u_store_.push_back(static_cast<uint64_t>(k) * 64 + __builtin_ctzll(u[k]));
      }
    } else if (count > 1) {
      start_.clear();
      for (int k = 0; k < W; ++k) {
        for (uint64_t bits = start[k]; bits; bits &= bits - 1) {
          start_.push_back(static_cast<uint64_t>(k) * 64 + __builtin_ctzll(bits));
        }
      }
      const uint64_t* blocked = z1;
      work = walker_.walk(
          local_, start_.data(), start_.size(),
          [&](uint64_t l) { return (blocked[l >> 6] >> (l & 63) & 1) != 0; },
          [&](uint64_t l) {
            if (u[l >> 6] >> (l & 63) & 1) u_store_.push_back(l);
            return u_store_.size() - begin == count;
          });
      if (budget.stop(work)) return interrupted_listing();
    }
    if (u_store_.size() > begin) min_frames_.push_back(MinFrame{begin, u_store_.size() - begin, 0});
    return true;
  }

  const Graph* graph_;
  const uint64_t n_;
  const EdgeKinds kinds_;
  SeparatorKind kind_ = SeparatorKind::Minimal;
  std::vector<uint64_t> x_, y_, include_, bx_, bc_;
  const std::vector<uint8_t>* base_allowed_ = nullptr;
  std::vector<uint8_t> allowed_;  // ListSep's, changed as nodes are decided
  std::vector<uint8_t> bx_in_, bc_in_, y_in_;
  std::vector<uint64_t> y_marked_;
  bool started_ = false, done_ = false;
  Walker walker_;
  NodeSet an_, in_set_, s_, f_;
  std::vector<uint64_t> open_;
  std::vector<SepFrame> sep_frames_;
  // ListMinSep's graph of A and its flags, by local number.
  LocalGraph local_;
  std::vector<uint64_t> global_;
  std::vector<uint32_t> local_of_;
  std::vector<uint8_t> local_allowed_, local_include_, local_y_, local_mark_;
  std::vector<uint64_t> local_x_, local_y_list_, local_include_list_;
  // The same as bit sets, when A fits bit_words_ words (words_ of them, else
  // words_ is 0 and the walks go node by node).
  uint64_t bit_words_ = 8;
  uint64_t words_ = 0;
  std::vector<uint64_t> child_bits_, parent_bits_, sibling_bits_;
  std::vector<uint64_t> allowed_bits_, include_bits_, x_bits_, y_bits_, s_bits_, f_bits_;
  std::vector<MinFrame> min_frames_;
  std::vector<uint64_t> u_store_;
  std::vector<uint64_t> scratch_, start_, border_, z_, answer_;
};

// SeparatorListing -------------------------------------------------------------

std::variant<std::unique_ptr<SeparatorListing>, ListingError> SeparatorListing::create(
    const Graph& graph, const ListingTables& tables, SeparatorProblem problem, SeparatorKind kind) {
  auto steps = SeparatorSteps::create(graph, tables, problem.allowed.size(), problem.bit_words);
  if (auto* error = std::get_if<ListingError>(&steps)) return *error;
  std::unique_ptr<SeparatorListing> listing(new SeparatorListing());
  listing->steps_ = std::move(std::get<std::unique_ptr<SeparatorSteps>>(steps));
  listing->allowed_ = std::move(problem.allowed);
  if (auto error = listing->steps_->reset(problem.x, problem.y, problem.include, problem.bx,
                                          problem.bc, listing->allowed_, kind)) {
    return *error;
  }
  return listing;
}

SeparatorListing::~SeparatorListing() = default;

std::variant<bool, ListingError> SeparatorListing::next(uint64_t limit,
                                                        std::vector<std::vector<uint64_t>>& out,
                                                        const Interrupt& interrupt) {
  return steps_->next(limit, out, interrupt);
}

void order_sets(std::vector<std::vector<uint64_t>>& sets) {
  std::sort(sets.begin(), sets.end(),
            [](const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
              if (a.size() != b.size()) return a.size() < b.size();
              return a < b;
            });
}

// PairListing ------------------------------------------------------------------

std::variant<std::unique_ptr<PairListing>, ListingError> PairListing::create(
    const Graph& graph, const ListingTables& tables, PairsProblem problem) {
  const uint64_t n = std::max<uint64_t>(graph.node_count, problem.observed.size());
  auto steps = SeparatorSteps::create(graph, tables, n, problem.bit_words);
  if (auto* error = std::get_if<ListingError>(&steps)) return *error;
  std::unique_ptr<PairListing> listing(new PairListing());
  listing->graph_ = &graph;
  listing->n_ = n;
  listing->steps_ = std::move(std::get<std::unique_ptr<SeparatorSteps>>(steps));
  problem.observed.resize(n, 0);
  listing->problem_ = std::move(problem);
  listing->adjacent_.assign(n, 0);
  return listing;
}

PairListing::~PairListing() = default;

// Moves to the next pair u < v of observed nodes that no edge joins, with u
// in [from, to); false when there is none.
bool PairListing::next_pair() {
  const uint64_t n = n_;
  const std::vector<uint8_t>& observed = problem_.observed;
  const auto mark_neighbours = [&](uint64_t u, uint8_t value) {
    if (u + 1 >= graph_->offset_count()) return;
    for (uint64_t i = graph_->offset(u); i < graph_->offset(u + 1); ++i) {
      const uint64_t w = graph_->entry(i).node;
      if (w < n) adjacent_[w] = value;
    }
  };
  if (!started_) {
    started_ = true;
    u_ = std::min(problem_.from, n);
    v_ = u_;
    while (u_ < n && !observed[u_]) v_ = ++u_;
    if (u_ >= n || u_ >= problem_.to) return false;
    mark_neighbours(u_, 1);
  }
  for (;;) {
    ++v_;
    while (v_ < n && (!observed[v_] || adjacent_[v_])) ++v_;
    if (v_ < n) return true;
    mark_neighbours(u_, 0);
    ++u_;
    while (u_ < n && !observed[u_]) ++u_;
    if (u_ >= n || u_ >= problem_.to) return false;
    mark_neighbours(u_, 1);
    v_ = u_;
  }
}

// The next pair of this listing's share; false when there is none.
bool PairListing::next_shared_pair() {
  while (next_pair()) {
    const uint64_t number = pair_number_++;
    const std::vector<uint8_t>& share = problem_.share;
    if (share.empty() || share[number % share.size()]) return true;
  }
  return false;
}

std::variant<bool, ListingError> PairListing::next(uint64_t limit, std::vector<Statement>& out,
                                                   const Interrupt& interrupt) {
  static const std::vector<uint64_t> none;
  uint64_t given = 0;
  while (given < limit) {
    if (pending_next_ < pending_.size()) {
      out.push_back(Statement{u_, v_, std::move(pending_[pending_next_++])});
      ++given;
      ++emitted_;
      continue;
    }
    if (done_ || emitted_ >= problem_.max_results || !next_shared_pair()) {
      done_ = true;
      return true;
    }
    pending_.clear();
    pending_next_ = 0;
    x_.assign(1, u_);
    y_.assign(1, v_);
    if (auto error = steps_->reset(x_, y_, none, none, none, problem_.observed, problem_.kind)) {
      return *error;
    }
    auto listed = steps_->next(problem_.max_results - emitted_, pending_, interrupt);
    if (auto* error = std::get_if<ListingError>(&listed)) return *error;
    order_sets(pending_);
  }
  return done_;
}

// Instruments --------------------------------------------------------------------

std::variant<std::vector<Instrument>, ListingError> list_instruments(const Graph& graph,
                                                                     const ListingTables& tables,
                                                                     InstrumentProblem problem,
                                                                     const Interrupt& interrupt) {
  const uint64_t n = std::max<uint64_t>(graph.node_count, problem.allowed.size());
  for (uint64_t v : problem.candidates) {
    if (v >= n) return ListingError{"node " + std::to_string(v + 1) + " is not in the graph"};
  }
  for (uint64_t v : problem.to_outcome) {
    if (v >= n) return ListingError{"node " + std::to_string(v + 1) + " is not in the graph"};
  }
  if (problem.x >= n || problem.y >= n) return ListingError{"exposure or outcome not in the graph"};
  auto ancestors_step = Step::create(graph, tables.ancestors, {"V", "X", "C"}, n);
  if (auto* error = std::get_if<ListingError>(&ancestors_step)) return *error;
  auto moral_step = Step::create(graph, tables.moral, {"S", "Z", "A", "X", "C"}, n);
  if (auto* error = std::get_if<ListingError>(&moral_step)) return *error;
  auto connected_step = Step::create(graph, tables.dconnected, {"X", "Z"}, n);
  if (auto* error = std::get_if<ListingError>(&connected_step)) return *error;
  Step& ancestors = std::get<Step>(ancestors_step);
  Step& moral = std::get<Step>(moral_step);
  Step& connected = std::get<Step>(connected_step);
  const std::vector<uint64_t> x{problem.x};
  ancestors.assign(kAncestorX, x);
  ancestors.assign(kAncestorC, problem.to_outcome);
  moral.assign(kMoralX, x);
  moral.assign(kMoralC, problem.to_outcome);
  std::vector<uint8_t>& allowed = problem.allowed;
  allowed.resize(n, 0);
  allowed[problem.y] = 0;
  std::vector<uint64_t> x_word((n + 63) / 64, 0);
  x_word[problem.x / 64] = uint64_t{1} << (problem.x % 64);
  NodeSet reached;
  reached.reset(n);
  std::vector<uint64_t> pair(2), z0, z1, z;
  Budget budget(interrupt);
  std::vector<Instrument> found;
  for (uint64_t i : problem.candidates) {
    const uint8_t saved = allowed[i];
    allowed[i] = 0;
    // FindMinSep with the outcome first: it keeps what borders the outcome.
    pair[0] = problem.y;
    pair[1] = i;
    ancestors.assign(kV, pair);
    if (auto error = ancestors.run(interrupt)) return *error;
    const std::vector<uint64_t>& an = ancestors.reached();
    z0.clear();
    for (uint64_t v : an) {
      if (allowed[v]) z0.push_back(v);
    }
    moral.assign(kA, an);
    moral.assign(kS, pair.data(), pair.data() + 1);
    moral.assign(kZ, z0);
    if (auto error = moral.run(interrupt)) return *error;
    bool separable = true;
    for (uint64_t v : moral.reached()) {
      if (v == i) separable = false;
      reached.add(v);
    }
    z1.clear();
    for (uint64_t v : z0) {
      if (reached.in[v]) z1.push_back(v);
    }
    reached.clear();
    if (budget.stop(an.size())) return interrupted_listing();
    if (separable) {
      moral.assign(kS, &i, &i + 1);
      moral.assign(kZ, z1);
      if (auto error = moral.run(interrupt)) return *error;
      for (uint64_t v : moral.reached()) reached.add(v);
      z.clear();
      for (uint64_t v : z1) {
        if (reached.in[v]) z.push_back(v);
      }
      reached.clear();
      std::sort(z.begin(), z.end());
      connected.assign(0, &i, &i + 1);
      connected.assign(1, z);
      if (auto error = connected.run(interrupt, ListedNodes{x_word.data(), x_word.size()})) {
        return *error;
      }
      if (!connected.reached().empty()) found.push_back(Instrument{i, z});
    }
    allowed[i] = saved;
  }
  return found;
}
