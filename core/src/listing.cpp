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

// The two steps of the separator listings and the state of one listing.
class SeparatorSteps {
 public:
  // Nodes are 0 .. node_count - 1: the graph's, and isolated ones past them.
  static std::variant<std::unique_ptr<SeparatorSteps>, ListingError> create(
      const Graph& graph, const ListingTables& tables, uint64_t node_count) {
    const uint64_t n = std::max(graph.node_count, node_count);
    auto ancestors = Step::create(graph, tables.ancestors, {"V", "X", "C"}, n);
    if (auto* error = std::get_if<ListingError>(&ancestors)) return *error;
    auto moral = Step::create(graph, tables.moral, {"S", "Z", "A", "X", "C"}, n);
    if (auto* error = std::get_if<ListingError>(&moral)) return *error;
    std::unique_ptr<SeparatorSteps> steps(new SeparatorSteps(
        n, std::move(std::get<Step>(ancestors)), std::move(std::get<Step>(moral))));
    return steps;
  }

  // A new listing; `allowed` is copied. Fails when a node lies outside the
  // graph.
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
    allowed_.assign(allowed.begin(), allowed.end());
    allowed_.resize(n_, 0);
    for (uint64_t v : x_) allowed_[v] = 0;
    for (uint64_t v : y_) allowed_[v] = 0;
    // Back-door sets change only here.
    if (bx != bx_ || bc != bc_ || first_reset_) {
      bx_ = bx;
      bc_ = bc;
      ancestors_.assign(kAncestorX, bx_);
      ancestors_.assign(kAncestorC, bc_);
      moral_.assign(kMoralX, bx_);
      moral_.assign(kMoralC, bc_);
      first_reset_ = false;
    }
    for (uint64_t v : y_listed_) y_words_[v / 64] = 0;
    y_listed_ = y_;
    for (uint64_t v : y_) y_words_[v / 64] |= uint64_t{1} << (v % 64);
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
      auto found = kind_ == SeparatorKind::All ? next_all(budget, interrupt)
                                               : next_minimal(budget, interrupt);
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
  SeparatorSteps(uint64_t node_count, Step ancestors, Step moral)
      : n_(node_count),
        ancestors_(std::move(ancestors)),
        moral_(std::move(moral)),
        y_words_((node_count + 63) / 64, 0) {
    for (NodeSet* set : {&an_, &in_set_, &s_, &f_, &mark_}) set->reset(n_);
  }

  // An(x ∪ y ∪ include) into an_, its members in the search's order.
  std::optional<ListingError> ancestral_set(Budget& budget, const Interrupt& interrupt) {
    scratch_.assign(x_.begin(), x_.end());
    scratch_.insert(scratch_.end(), y_.begin(), y_.end());
    scratch_.insert(scratch_.end(), include_.begin(), include_.end());
    ancestors_.assign(kV, scratch_);
    if (auto error = ancestors_.run(interrupt)) return error;
    if (budget.stop(ancestors_.reached().size())) return interrupted_listing();
    an_.clear();
    for (uint64_t v : ancestors_.reached()) an_.add(v);
    moral_.assign(kA, an_.list);
    return std::nullopt;
  }

  // Whether An ∩ allowed separates x and y in the moral graph of An (FindSep
  // once the ancestral set is known): one search that lists y's nodes only.
  std::variant<bool, ListingError> separates(Budget& budget, const Interrupt& interrupt) {
    scratch_.clear();
    for (uint64_t v : an_.list) {
      if (allowed_[v]) scratch_.push_back(v);
    }
    moral_.assign(kS, x_);
    moral_.assign(kZ, scratch_);
    if (auto error = moral_.run(interrupt, ListedNodes{y_words_.data(), y_words_.size()})) {
      return *error;
    }
    if (budget.stop(an_.list.size())) return interrupted_listing();
    return moral_.reached().empty();
  }

  // ListSep ------------------------------------------------------------------
  struct SepFrame {
    uint64_t node;
    bool first_in;     // the free branch put the node in (else left it out)
    bool second;       // the other branch is the one taken now
    size_t an_before;  // an_'s size before the other branch grew it
  };

  std::variant<bool, ListingError> next_all(Budget& budget, const Interrupt& interrupt) {
    if (!started_) {
      started_ = true;
      if (auto error = ancestral_set(budget, interrupt)) return *error;
      for (uint64_t v : include_) in_set_.add(v);
      auto ok = separates(budget, interrupt);
      if (auto* error = std::get_if<ListingError>(&ok)) return *error;
      if (!std::get<bool>(ok)) return false;
      descend(0);
      return true;
    }
    while (!sep_frames_.empty()) {
      SepFrame& frame = sep_frames_.back();
      const uint64_t v = frame.node;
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
        ancestors_.assign(kV, &v, &v + 1);
        if (auto error = ancestors_.run(interrupt)) return *error;
        if (budget.stop(ancestors_.reached().size())) return interrupted_listing();
        for (uint64_t a : ancestors_.reached()) an_.add(a);
        if (an_.list.size() != frame.an_before) moral_.assign(kA, an_.list);
      }
      frame.second = true;
      auto ok = separates(budget, interrupt);
      if (auto* error = std::get_if<ListingError>(&ok)) return *error;
      if (std::get<bool>(ok)) {
        descend(v + 1);
        return true;
      }
      undo_second(sep_frames_.back());
      sep_frames_.pop_back();
    }
    return false;
  }

  void undo_second(const SepFrame& frame) {
    if (frame.first_in) {
      allowed_[frame.node] = 1;
      return;
    }
    in_set_.truncate(in_set_.list.size() - 1);
    if (an_.list.size() != frame.an_before) {
      an_.truncate(frame.an_before);
      moral_.assign(kA, an_.list);
    }
  }

  // Takes the free branch of every open node from `from` on; the set is then
  // an answer.
  void descend(uint64_t from) {
    for (uint64_t v = from; v < n_; ++v) {
      if (!allowed_[v] || in_set_.in[v]) continue;
      const bool first_in = an_.in[v] != 0;
      if (first_in) {
        in_set_.add(v);
      } else {
        allowed_[v] = 0;
      }
      sep_frames_.push_back(SepFrame{v, first_in, false, 0});
    }
    answer_ = in_set_.list;
    std::sort(answer_.begin(), answer_.end());
  }

  // ListMinSep ---------------------------------------------------------------
  struct MinFrame {
    size_t u_begin;
    size_t u_count;
    size_t next;  // children begun
  };

  std::variant<bool, ListingError> next_minimal(Budget& budget, const Interrupt& interrupt) {
    if (!started_) {
      started_ = true;
      if (auto error = ancestral_set(budget, interrupt)) return *error;
      for (uint64_t v : include_) in_set_.add(v);
      auto found = evaluate(budget, interrupt);
      if (auto* error = std::get_if<ListingError>(&found)) return *error;
      if (std::get<bool>(found)) return true;
    }
    while (!min_frames_.empty()) {
      MinFrame& frame = min_frames_.back();
      if (frame.next > 0) {
        // Child next - 1 is done: its node leaves s, and joins f for the
        // children after it.
        const uint64_t u = u_store_[frame.u_begin + frame.next - 1];
        s_.truncate(s_.list.size() - 1);
        if (frame.next < frame.u_count) f_.add(u);
      }
      if (frame.next == frame.u_count) {
        f_.truncate(f_.list.size() - (frame.u_count - 1));
        u_store_.resize(frame.u_begin);
        min_frames_.pop_back();
        continue;
      }
      s_.add(u_store_[frame.u_begin + frame.next]);
      ++frame.next;
      auto found = evaluate(budget, interrupt);
      if (auto* error = std::get_if<ListingError>(&found)) return *error;
      if (std::get<bool>(found)) return true;
    }
    return false;
  }

  // The separator of the current node nearest to x, when it holds f: then the
  // answer, and a frame for its children.
  std::variant<bool, ListingError> evaluate(Budget& budget, const Interrupt& interrupt) {
    // block = (An ∩ allowed) \ include \ s; the search blocks at block ∪ include.
    const auto blocks = [&](uint64_t v) { return allowed_[v] && !in_set_.in[v] && !s_.in[v]; };
    scratch_.clear();
    for (uint64_t v : an_.list) {
      if (blocks(v) || in_set_.in[v]) scratch_.push_back(v);
    }
    start_.assign(x_.begin(), x_.end());
    start_.insert(start_.end(), s_.list.begin(), s_.list.end());
    moral_.assign(kS, start_);
    moral_.assign(kZ, scratch_);
    if (auto error = moral_.run(interrupt)) return *error;
    if (budget.stop(an_.list.size())) return interrupted_listing();
    border_.clear();
    uint64_t forced_in_border = 0;
    for (uint64_t v : moral_.reached()) {
      if (y_words_[v / 64] >> (v % 64) & 1) return false;
      if (blocks(v)) {
        border_.push_back(v);
        forced_in_border += f_.in[v];
      }
    }
    // The separator lies in the border; a node of f outside it settles the
    // node without the second search.
    if (forced_in_border != f_.list.size()) return false;
    scratch_.assign(border_.begin(), border_.end());
    scratch_.insert(scratch_.end(), include_.begin(), include_.end());
    moral_.assign(kS, y_);
    moral_.assign(kZ, scratch_);
    if (auto error = moral_.run(interrupt)) return *error;
    if (budget.stop(an_.list.size())) return interrupted_listing();
    for (uint64_t v : moral_.reached()) mark_.add(v);
    z_.clear();
    uint64_t forced = 0;
    for (uint64_t v : border_) {
      if (!mark_.in[v]) continue;
      z_.push_back(v);
      forced += f_.in[v];
    }
    mark_.clear();
    if (forced != f_.list.size()) return false;
    answer_.assign(z_.begin(), z_.end());
    answer_.insert(answer_.end(), include_.begin(), include_.end());
    std::sort(answer_.begin(), answer_.end());
    answer_.erase(std::unique(answer_.begin(), answer_.end()), answer_.end());
    const size_t begin = u_store_.size();
    for (uint64_t v : z_) {
      if (!f_.in[v]) u_store_.push_back(v);
    }
    if (u_store_.size() > begin) min_frames_.push_back(MinFrame{begin, u_store_.size() - begin, 0});
    return true;
  }

  const uint64_t n_;
  Step ancestors_;
  Step moral_;
  SeparatorKind kind_ = SeparatorKind::Minimal;
  std::vector<uint64_t> x_, y_, include_, bx_, bc_;
  std::vector<uint8_t> allowed_;
  std::vector<uint64_t> y_words_, y_listed_;
  bool first_reset_ = true;
  bool started_ = false, done_ = false;
  NodeSet an_, in_set_, s_, f_, mark_;
  std::vector<SepFrame> sep_frames_;
  std::vector<MinFrame> min_frames_;
  std::vector<uint64_t> u_store_;
  std::vector<uint64_t> scratch_, start_, border_, z_, answer_;
};

// SeparatorListing -------------------------------------------------------------

std::variant<std::unique_ptr<SeparatorListing>, ListingError> SeparatorListing::create(
    const Graph& graph, const ListingTables& tables, SeparatorProblem problem, SeparatorKind kind) {
  auto steps = SeparatorSteps::create(graph, tables, problem.allowed.size());
  if (auto* error = std::get_if<ListingError>(&steps)) return *error;
  std::unique_ptr<SeparatorListing> listing(new SeparatorListing());
  listing->steps_ = std::move(std::get<std::unique_ptr<SeparatorSteps>>(steps));
  if (auto error = listing->steps_->reset(problem.x, problem.y, problem.include, problem.bx,
                                          problem.bc, problem.allowed, kind)) {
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
  auto steps = SeparatorSteps::create(graph, tables, n);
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
    const uint64_t place = problem_.period > 1 ? number % problem_.period : 0;
    if (place >= problem_.share_begin && place < problem_.share_end) return true;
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
