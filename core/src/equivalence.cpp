// Counting works on the chain components one at a time. A subproblem is a
// connected chordal graph given by its sorted (global) node numbers; its
// entry keeps, per clique of its clique tree, the clique, the clique's
// intersection with its parent (empty at the root), the number of
// orientations counted at the clique and the subproblems they leave, so that
// sampling walks the same entries as counting.
#include "equivalence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <utility>

#include "pdag_graph.h"

namespace {

// Unsigned integers of any size: little-endian base 2^32 limbs, no leading
// zero limb (zero has none).
class BigCount {
 public:
  explicit BigCount(uint64_t v = 0) {
    while (v > 0) {
      limbs_.push_back(static_cast<uint32_t>(v));
      v >>= 32;
    }
  }

  static BigCount factorial(size_t k) {
    BigCount out(1);
    for (size_t i = 2; i <= k; ++i) out.times_small(static_cast<uint32_t>(i));
    return out;
  }

  bool zero() const { return limbs_.empty(); }

  void times_small(uint32_t f) {
    uint64_t carry = 0;
    for (uint32_t& l : limbs_) {
      const uint64_t t = static_cast<uint64_t>(l) * f + carry;
      l = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
    trim();
  }

  BigCount operator*(const BigCount& o) const {
    BigCount out;
    if (zero() || o.zero()) return out;
    out.limbs_.assign(limbs_.size() + o.limbs_.size(), 0);
    for (size_t i = 0; i < limbs_.size(); ++i) {
      uint64_t carry = 0;
      for (size_t j = 0; j < o.limbs_.size(); ++j) {
        const uint64_t t =
            static_cast<uint64_t>(limbs_[i]) * o.limbs_[j] + out.limbs_[i + j] + carry;
        out.limbs_[i + j] = static_cast<uint32_t>(t);
        carry = t >> 32;
      }
      out.limbs_[i + o.limbs_.size()] = static_cast<uint32_t>(carry);
    }
    out.trim();
    return out;
  }

  BigCount& operator+=(const BigCount& o) {
    if (limbs_.size() < o.limbs_.size()) limbs_.resize(o.limbs_.size(), 0);
    uint64_t carry = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      const uint64_t t =
          static_cast<uint64_t>(limbs_[i]) + (i < o.limbs_.size() ? o.limbs_[i] : 0) + carry;
      limbs_[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
    return *this;
  }

  // Only for o <= *this.
  BigCount& operator-=(const BigCount& o) {
    int64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      int64_t t =
          static_cast<int64_t>(limbs_[i]) - (i < o.limbs_.size() ? o.limbs_[i] : 0) - borrow;
      borrow = t < 0;
      if (t < 0) t += int64_t{1} << 32;
      limbs_[i] = static_cast<uint32_t>(t);
    }
    trim();
    return *this;
  }

  bool operator<(const BigCount& o) const {
    if (limbs_.size() != o.limbs_.size()) return limbs_.size() < o.limbs_.size();
    for (size_t i = limbs_.size(); i-- > 0;) {
      if (limbs_[i] != o.limbs_[i]) return limbs_[i] < o.limbs_[i];
    }
    return false;
  }

  std::string decimal() const {
    if (zero()) return "0";
    std::vector<uint32_t> v = limbs_;
    std::vector<uint32_t> chunks;  // base 10^9, least significant first
    while (!v.empty()) {
      uint64_t rem = 0;
      for (size_t i = v.size(); i-- > 0;) {
        const uint64_t cur = (rem << 32) | v[i];
        v[i] = static_cast<uint32_t>(cur / 1000000000u);
        rem = cur % 1000000000u;
      }
      while (!v.empty() && v.back() == 0) v.pop_back();
      chunks.push_back(static_cast<uint32_t>(rem));
    }
    std::string out = std::to_string(chunks.back());
    for (size_t i = chunks.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(chunks[i]);
      out += std::string(9 - part.size(), '0') + part;
    }
    return out;
  }

  // The nearest double, from the leading digits: exact below 2^53.
  double approx() const { return std::strtod(decimal().c_str(), nullptr); }

  // A number drawn uniformly from 0 .. *this - 1 (*this not zero).
  BigCount below(std::mt19937_64& rng) const {
    const uint32_t top = limbs_.back();
    int bits = 32;
    while (bits > 0 && !(top >> (bits - 1))) --bits;
    const uint32_t mask = bits == 32 ? 0xffffffffu : ((1u << bits) - 1);
    for (;;) {
      BigCount r;
      r.limbs_.resize(limbs_.size());
      for (uint32_t& l : r.limbs_) l = static_cast<uint32_t>(rng());
      r.limbs_.back() &= mask;
      r.trim();
      if (r < *this) return r;
    }
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

// The product of the factors, multiplied in pairs of neighbours round after
// round: each round costs about the square of the product's length over the
// factors' length, so all rounds cost about one last multiplication, where
// multiplying them in a row would cost the product's length once per factor
// (10^5 chain components of a graph of 10^6 nodes, a 61,344-digit count).
BigCount product(std::vector<BigCount> factors) {
  if (factors.empty()) return BigCount(1);
  while (factors.size() > 1) {
    size_t kept = 0;
    for (size_t i = 0; i < factors.size(); i += 2) {
      factors[kept++] =
          i + 1 < factors.size() ? factors[i] * factors[i + 1] : std::move(factors[i]);
    }
    factors.resize(kept);
  }
  return std::move(factors[0]);
}

using Nodes = std::vector<int>;

// A subproblem's graph: node i is global node `global[i]`, with its
// neighbours in `adj[i]`, sorted.
struct Local {
  Nodes global;
  std::vector<Nodes> adj;
  bool adjacent(int a, int b) const { return std::binary_search(adj[a].begin(), adj[a].end(), b); }
  size_t edge_count() const {
    size_t m = 0;
    for (const Nodes& a : adj) m += a.size();
    return m / 2;
  }
};

struct Entry {
  BigCount count;
  std::vector<Nodes> cliques;                 // local numbers
  std::vector<std::vector<Nodes>> forbidden;  // beginnings of the cliques' orders not counted there
  std::vector<BigCount> terms;                // orientations counted at each clique
  std::vector<std::vector<Nodes>> subproblems;  // global numbers, sorted
};

// What follows once a clique comes first in a connected chordal graph (a
// subproblem): the clique's edges along its order, every other edge at a
// clique node out of it, then Meek's rule R1 (k --> a --- b with k and b not
// adjacent: a --> b) until it applies no more. From a clique of a chordal
// graph, R1 alone closes the orientation under all four rules (the tests hold
// it against the full closure), so this is the closure, found by a search over
// the edges it orients: each a --> b costs deg(a) + deg(b), marking a's
// neighbours and then looking at b's, and no edge it leaves undirected is
// looked at twice. The components of the undirected edges left are the
// subproblems; they do not depend on the clique's order.
class AfterClique {
 public:
  explicit AfterClique(const Local& h) : h_(h), base_(h.adj.size() + 1, 0), mark_(h.adj.size(), 0) {
    for (size_t v = 0; v < h.adj.size(); ++v) base_[v + 1] = base_[v] + h.adj[v].size();
    oriented_.assign(base_.back(), 0);
  }

  // The directed edges (local numbers) once `order` comes first.
  const std::vector<PdagEdge>& run(const Nodes& order) {
    std::fill(oriented_.begin(), oriented_.end(), 0);
    marked_ = -1;
    directed_.clear();
    const int k = static_cast<int>(h_.adj.size());
    in_clique_.assign(k, -1);
    for (size_t i = 0; i < order.size(); ++i) in_clique_[order[i]] = static_cast<int>(i);
    for (int a : order) {
      for (size_t i = 0; i < h_.adj[a].size(); ++i) {
        const int b = h_.adj[a][i];
        if (in_clique_[b] < 0 || in_clique_[a] < in_clique_[b]) orient(a, i);
      }
    }
    // The clique's own edges orient nothing by R1 (every edge out of the
    // clique is directed already); the search starts at the edges leaving it.
    for (size_t next = 0; next < directed_.size(); ++next) {
      const PdagEdge e = directed_[next];
      if (in_clique_[e.to] >= 0) continue;
      if (e.from != marked_) {  // a node's new children come in a row
        marked_ = e.from;
        ++stamp_;
        mark_[e.from] = stamp_;
        for (int c : h_.adj[e.from]) mark_[c] = stamp_;
      }
      for (size_t i = 0; i < h_.adj[e.to].size(); ++i) {
        if (!oriented_[base_[e.to] + i] && mark_[h_.adj[e.to][i]] != stamp_) orient(e.to, i);
      }
    }
    return directed_;
  }

  // The connected components (global numbers, sorted, two nodes or more) of
  // the undirected edges the last run left.
  std::vector<Nodes> subproblems() {
    const int k = static_cast<int>(h_.adj.size());
    std::vector<char> seen(k, 0);
    std::vector<Nodes> out;
    Nodes comp;
    for (int s = 0; s < k; ++s) {
      if (seen[s]) continue;
      seen[s] = 1;
      comp.assign(1, s);
      for (size_t j = 0; j < comp.size(); ++j) {
        const int v = comp[j];
        for (size_t i = 0; i < h_.adj[v].size(); ++i) {
          const int w = h_.adj[v][i];
          if (!oriented_[base_[v] + i] && !seen[w]) {
            seen[w] = 1;
            comp.push_back(w);
          }
        }
      }
      if (comp.size() < 2) continue;
      std::sort(comp.begin(), comp.end());
      for (int& v : comp) v = h_.global[v];
      out.push_back(comp);
    }
    return out;
  }

 private:
  // Orients the edge from a to its i-th neighbour, in both lists.
  void orient(int a, size_t i) {
    const int b = h_.adj[a][i];
    oriented_[base_[a] + i] = 1;
    const auto it = std::lower_bound(h_.adj[b].begin(), h_.adj[b].end(), a);
    oriented_[base_[b] + static_cast<size_t>(it - h_.adj[b].begin())] = 1;
    directed_.push_back({a, b});
  }

  const Local& h_;
  std::vector<size_t> base_;
  std::vector<char> oriented_;
  std::vector<uint64_t> mark_;
  uint64_t stamp_ = 0;
  int marked_ = -1;  // the node whose neighbours carry the stamp
  std::vector<int> in_clique_;
  std::vector<PdagEdge> directed_;
};

class Counter {
 public:
  Counter(int n, const std::vector<PdagEdge>& undirected, const Interrupt& interrupt = {})
      : adj_(n), scratch_(n, -1), interrupt_(interrupt) {
    for (const PdagEdge& e : undirected) {
      adj_[e.from].push_back(e.to);
      adj_[e.to].push_back(e.from);
    }
    for (Nodes& a : adj_) {
      std::sort(a.begin(), a.end());
      a.erase(std::unique(a.begin(), a.end()), a.end());
    }
  }

  // The chain components of two nodes or more, each sorted.
  std::vector<Nodes> components() const {
    const int n = static_cast<int>(adj_.size());
    std::vector<char> seen(n, 0);
    std::vector<Nodes> out;
    for (int s = 0; s < n; ++s) {
      if (seen[s] || adj_[s].empty()) continue;
      Nodes comp{s};
      seen[s] = 1;
      for (size_t i = 0; i < comp.size(); ++i) {
        for (int w : adj_[comp[i]]) {
          if (!seen[w]) {
            seen[w] = 1;
            comp.push_back(w);
          }
        }
      }
      std::sort(comp.begin(), comp.end());
      out.push_back(std::move(comp));
    }
    return out;
  }

  bool failed() const { return failed_; }

  // The entry of a subproblem, computed once.
  const Entry& entry(const Nodes& nodes) {
    auto found = memo_.find(nodes);
    if (found != memo_.end()) return found->second;
    Entry e = compute(nodes);
    return memo_.emplace(nodes, std::move(e)).first->second;
  }

  // The induced graph on `nodes` (sorted global numbers).
  Local induced(const Nodes& nodes) {
    Local h;
    h.global = nodes;
    h.adj.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) scratch_[nodes[i]] = static_cast<int>(i);
    for (size_t i = 0; i < nodes.size(); ++i) {
      for (int w : adj_[nodes[i]]) {
        if (scratch_[w] >= 0) h.adj[i].push_back(scratch_[w]);
      }
    }
    for (int v : nodes) scratch_[v] = -1;
    return h;
  }

 private:
  Entry compute(const Nodes& nodes) {
    Entry e;
    const Local h = induced(nodes);
    const size_t k = nodes.size();
    if (h.edge_count() == k * (k - 1) / 2) {
      Nodes all(k);
      std::iota(all.begin(), all.end(), 0);
      e.count = BigCount::factorial(k);
      e.cliques.push_back(all);
      e.forbidden.emplace_back();
      e.terms.push_back(e.count);
      e.subproblems.emplace_back();
      return e;
    }
    if (h.edge_count() == k - 1) {
      // A tree (connected, k - 1 edges): each orientation has one source, and
      // each node is the source of one (its edges pointing away from it), so
      // the nodes stand in for the cliques, each counting one.
      e.count = BigCount(k);
      for (size_t v = 0; v < k; ++v) {
        e.cliques.push_back({static_cast<int>(v)});
        e.forbidden.emplace_back();
        e.terms.emplace_back(1);
        e.subproblems.emplace_back();
      }
      return e;
    }
    std::vector<int> parent;
    if (!clique_tree(h, e.cliques, parent)) {
      failed_ = true;
      return e;
    }
    AfterClique after(h);
    for (size_t c = 0; c < e.cliques.size(); ++c) {
      if (interrupt_.stop(h.adj.size())) {  // the caller reports the interrupt
        failed_ = true;
        return e;
      }
      const Nodes& clique = e.cliques[c];
      // The forbidden beginnings: the separators of the tree's edges on the
      // way up to the root that lie in the clique. Such a separator lies in
      // every clique between (the cliques holding a node form a subtree), so
      // the walk ends where no node of the clique is left in all of them.
      std::vector<Nodes> fp;
      Nodes left = clique, sep, next;
      for (int down = static_cast<int>(c), up = parent[c]; up >= 0; down = up, up = parent[up]) {
        sep.clear();
        std::set_intersection(e.cliques[down].begin(), e.cliques[down].end(), e.cliques[up].begin(),
                              e.cliques[up].end(), std::back_inserter(sep));
        if (std::includes(left.begin(), left.end(), sep.begin(), sep.end())) fp.push_back(sep);
        next.clear();
        std::set_intersection(left.begin(), left.end(), e.cliques[up].begin(), e.cliques[up].end(),
                              std::back_inserter(next));
        left.swap(next);
        if (left.empty()) break;
      }
      std::sort(fp.begin(), fp.end(), [](const Nodes& a, const Nodes& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
      });
      fp.erase(std::unique(fp.begin(), fp.end()), fp.end());
      std::vector<BigCount> factors{phi(clique.size(), fp, fp.size())};
      after.run(clique);
      std::vector<Nodes> subs = after.subproblems();
      for (const Nodes& s : subs) {
        const Entry& sub = entry(s);
        if (failed_) return e;
        factors.push_back(sub.count);
      }
      BigCount term = product(std::move(factors));
      e.count += term;
      e.forbidden.push_back(std::move(fp));
      e.terms.push_back(std::move(term));
      e.subproblems.push_back(std::move(subs));
    }
    return e;
  }

  // The orders of a set of `size` nodes that begin with none of the sets
  // fp[0 .. count) (sorted by size): all orders, less those whose shortest
  // forbidden beginning is fp[i], which begin with an order of fp[i] that has
  // no forbidden beginning of its own (Wienöbst, Bannach and Liskiewicz).
  static BigCount phi(size_t size, const std::vector<Nodes>& fp, size_t count) {
    BigCount out = BigCount::factorial(size);
    for (size_t i = 0; i < count; ++i) {
      std::vector<Nodes> inner;
      for (size_t j = 0; j < i; ++j) {
        if (fp[j].size() < fp[i].size() &&
            std::includes(fp[i].begin(), fp[i].end(), fp[j].begin(), fp[j].end())) {
          inner.push_back(fp[j]);
        }
      }
      out -= BigCount::factorial(size - fp[i].size()) * phi(fp[i].size(), inner, inner.size());
    }
    return out;
  }

  // The maximal cliques of a connected chordal graph, each sorted, and each
  // one's parent in a clique tree (-1 for the root), from a maximum
  // cardinality search (Blair and Peyton 1993): a clique begins where the
  // number of visited neighbours stops growing, and its parent holds the
  // last visited of them. False when the graph is not chordal: some node's
  // visited neighbours are not all adjacent to the last visited of them.
  static bool clique_tree(const Local& h, std::vector<Nodes>& cliques, std::vector<int>& parent) {
    const int k = static_cast<int>(h.global.size());
    std::vector<int> label(k, 0), visit(k, -1), clique_of(k, -1);
    std::set<std::pair<int, int>> queue;  // (-label, node)
    for (int v = 0; v < k; ++v) queue.insert({0, v});
    int previous = -1;
    for (int step = 0; step < k; ++step) {
      const int v = queue.begin()->second;
      queue.erase(queue.begin());
      visit[v] = step;
      Nodes before;
      int last = -1;
      for (int w : h.adj[v]) {
        if (visit[w] < 0) continue;
        before.push_back(w);
        if (last < 0 || visit[w] > visit[last]) last = w;
      }
      for (int w : before) {
        if (w != last && !h.adjacent(w, last)) return false;
      }
      const int card = static_cast<int>(before.size());
      if (card <= previous || step == 0) {
        before.push_back(v);
        std::sort(before.begin(), before.end());
        cliques.push_back(std::move(before));
        parent.push_back(last >= 0 ? clique_of[last] : -1);
      } else {
        Nodes& current = cliques.back();
        current.insert(std::upper_bound(current.begin(), current.end(), v), v);
      }
      clique_of[v] = static_cast<int>(cliques.size()) - 1;
      previous = card;
      for (int w : h.adj[v]) {
        if (visit[w] >= 0) continue;
        queue.erase({-label[w], w});
        ++label[w];
        queue.insert({-label[w], w});
      }
    }
    return true;
  }

  std::vector<Nodes> adj_;
  std::vector<int> scratch_;
  std::map<Nodes, Entry> memo_;
  InterruptCounter interrupt_;
  bool failed_ = false;
};

// Appends to `out` the edges (global numbers) of an orientation of the
// subproblem `nodes` drawn uniformly.
void sample_component(Counter& counter, const Nodes& nodes, std::mt19937_64& rng,
                      std::vector<PdagEdge>& out) {
  const Entry& e = counter.entry(nodes);
  BigCount pick = e.count.below(rng);
  size_t c = 0;
  for (BigCount seen = e.terms[0]; !(pick < seen); seen += e.terms[++c]) {
  }
  // An order of the clique beginning with none of its forbidden sets, drawn
  // by rejection: they all lie in the separator with the parent clique, so
  // orders beginning with a node outside it pass, and at most |clique| draws
  // are expected.
  Nodes order = e.cliques[c];
  const std::vector<Nodes>& forbidden = e.forbidden[c];
  for (bool bad = true; bad;) {
    std::shuffle(order.begin(), order.end(), rng);
    bad = false;
    for (const Nodes& f : forbidden) {
      Nodes head(order.begin(), order.begin() + static_cast<long>(f.size()));
      std::sort(head.begin(), head.end());
      if (head == f) bad = true;
    }
  }
  const Local h = counter.induced(nodes);
  AfterClique after(h);
  for (const PdagEdge& d : after.run(order)) {
    out.push_back({h.global[d.from], h.global[d.to]});
  }
  for (const Nodes& sub : e.subproblems[c]) sample_component(counter, sub, rng, out);
}

// The DAGs of a graph closed under Meek's rules (a CPDAG or an MPDAG), one
// at a time with linear delay.
//
// A state is the graph with some of its undirected edges oriented, closed
// under Meek's rules; the DAGs below a state are those that orient it
// further. Every state below keeps a consistent extension and every edge it
// leaves undirected is oriented both ways by its DAGs (Meek 1995: the rules
// are complete for background knowledge), so no branch is ever empty.
//
// A frame is a state H with one of its DAGs, D, found by one maximum
// cardinality search (below, `complete`), which also gives D's topological
// order t. Let e_1 .. e_k be the undirected edges of H, sorted by their head
// in D, latest in t first, and edges into the same head by their tail,
// earliest first. The DAGs of H other than D fall apart by the first e_i on
// which they differ from D: those that agree with D on e_1 .. e_{i-1} and
// reverse e_i. Their state is the closure of H_{i-1} + reversed e_i, where
// H_{i-1} is H with e_1 .. e_{i-1} oriented as in D.
//
// H_{i-1} needs no closure: H_{i-1} with e_i oriented as in D is closed
// again. In it every edge oriented by D so far has a head later than e_i's
// head y in t, or head y and a tail no later than e_i's tail; any rule
// orienting an undirected edge a --- b as a --> b (as D has it, the rules
// being sound for D) needs a directed edge into a or into b; an edge into a
// (earlier than b, no later than y) is H's, and then H was not closed (R1);
// for R2 (a --> k --> b), R3 (c --> b <-- d, c and d apart: D would hold an
// unshielded collider in an edge that H leaves undirected, which no DAG of
// the class has) and R4 (a --- d --> b, c --> d) the edge into b must be new,
// so b = y with an earlier tail (k, c or d, before a in t), and the edge into
// that tail (a --> k, c --> d) is H's, or it could not point to a node before
// y; H then held k, or c, d, a, in a pattern that its own rules close (R1 at
// d --- y, or at a --- y, both still undirected in H). So H_{i-1} is H with
// i - 1 edges flipped from undirected to D's direction, and e_i is still
// undirected there: each of the k branches holds DAGs.
//
// The walk is a depth-first search over frames, each branching at e_k first
// and e_1 last. At a frame, the global state is H with e_1 .. e_i oriented as
// in D (at first all k, which is D itself, already given out); branching at
// e_i flips it to the other way,
// closes the state under Meek's rules (the edges the closure orients are kept
// on a trail), completes it by one search, gives out that DAG and pushes its
// frame. When a frame has branched at all its edges it is popped: the trail
// back to its beginning is set undirected again (its own edges e_1 .. e_k
// are undirected by then, each undone with the branch it led), and the frame
// below branches at its next edge.
//
// Delay. Between two DAGs the walk pops some frames and branches once. The
// edges set undirected by the pops are distinct (each was oriented once on
// the way from the root, by one frame's flip or closure), so the pops cost
// O(m) together, and every popped frame had at least its flip, so at most m
// frames pop. The branch costs one flip, one closure, one search (O(n + m)
// with bucket queues), sorting its k edges by one counting sort (the search
// gives them by their tails; O(n + k)) and writing the DAG (O(n + m)). The closure is incremental:
// it starts at the flipped edge and looks only at edges near those it orients, each look a few
// binary searches in the neighbour lists; it stays within the edges it orients and their
// neighbourhoods, which the bench shows flat per edge (it is the one step whose worst case is not
// bounded by n + m). Memory: the trail and the frames' edge lists hold each edge at most once (a
// frame drops the edges it has branched at before it pushes a child, whose edges are among them),
// so O(n + m) beside the DAGs returned.
class Lister {
 public:
  Lister(int n, const std::vector<PdagEdge>& directed, const std::vector<PdagEdge>& undirected)
      : n_(n), g_(n, directed, undirected) {
    queued_.assign(g_.edges(), 0);
    rank_.assign(n, -1);
    label_.assign(n, 0);
    waiting_.assign(n, 0);
    bucket_next_.assign(n, -1);
    bucket_prev_.assign(n, -1);
    bucket_head_.assign(static_cast<size_t>(n) + 1, -1);
  }

  // Units of work of one DAG, for the interrupt's count.
  uint64_t size() const { return static_cast<uint64_t>(n_) + static_cast<uint64_t>(g_.edges()); }

  // The directed edges of the next DAG; false when every DAG was given (or
  // the graph has no consistent extension).
  bool next(std::vector<PdagEdge>& dag) {
    if (!started_) {
      started_ = true;
      if (!complete()) return false;
      frames_.push_back({0, 0, list_.size()});
      write(dag);
      return true;
    }
    while (!frames_.empty()) {
      Frame& top = frames_.back();
      if (top.next == 0) {
        for (size_t i = top.trail_begin; i < trail_.size(); ++i) g_.make_undirected(trail_[i]);
        trail_.resize(top.trail_begin);
        list_.resize(top.list_begin);
        frames_.pop_back();
        continue;
      }
      const size_t at = top.list_begin + --top.next;
      const int e = list_[at];
      list_.resize(at);  // the frame is done with e and the edges after it
      const size_t trail_begin = trail_.size();
      g_.reverse(e);
      trail_.push_back(e);
      close_after(e);
      const size_t list_begin = list_.size();
      if (!complete()) return false;  // not for a graph closed under the rules
      frames_.push_back({trail_begin, list_begin, list_.size() - list_begin});  // `top` unused
      write(dag);
      return true;
    }
    return false;
  }

 private:
  struct Frame {
    size_t trail_begin;  // the trail from here on oriented this frame's state
    size_t list_begin;   // its edges e_1 .. e_next still to branch at
    size_t next;
  };

  // Closes the state, closed before edge e was oriented, under Meek's rules;
  // the edges oriented go on the trail. A new from --> to can complete a rule
  // only for an undirected edge at `from` (R2), at `to` (R1 to R4), or at an
  // undirected neighbour of `to` (R4, with `to` as its d).
  void close_after(int first) {
    auto push_at = [&](int v) {
      for (int i = g_.begin(v); i < g_.end(v); ++i) {
        const int e = g_.edge_at(i);
        if (g_.undirected_edge(e) && !queued_[e]) {
          work_.push_back(e);
          queued_[e] = 1;
        }
      }
    };
    auto push_around = [&](int e) {
      const int to = g_.head(e);
      push_at(g_.other_end(e, to));
      push_at(to);
      for (int i = g_.begin(to); i < g_.end(to); ++i) {
        if (g_.undirected_edge(g_.edge_at(i))) push_at(g_.neighbour(i));
      }
    };
    push_around(first);
    while (!work_.empty()) {
      const int e = work_.back();
      work_.pop_back();
      queued_[e] = 0;
      if (!g_.undirected_edge(e)) continue;
      int from = g_.low_end(e), to = g_.high_end(e);
      if (!pdag_graph::meek_orients(g_, from, to, into_b_)) {
        std::swap(from, to);
        if (!pdag_graph::meek_orients(g_, from, to, into_b_)) continue;
      }
      g_.orient(e, from);
      trail_.push_back(e);
      push_around(e);
    }
  }

  void bucket_insert(int v) {
    const int l = label_[v];
    bucket_prev_[v] = -1;
    bucket_next_[v] = bucket_head_[l];
    if (bucket_head_[l] >= 0) bucket_prev_[bucket_head_[l]] = v;
    bucket_head_[l] = v;
    top_ = std::max(top_, l);
  }
  void bucket_remove(int v) {
    if (bucket_prev_[v] >= 0) {
      bucket_next_[bucket_prev_[v]] = bucket_next_[v];
    } else {
      bucket_head_[label_[v]] = bucket_next_[v];
    }
    if (bucket_next_[v] >= 0) bucket_prev_[bucket_next_[v]] = bucket_prev_[v];
  }

  // Orients every undirected edge along a maximum cardinality search that
  // visits a node only once its parents are visited (a node's label counts
  // its visited neighbours, parents among them), and appends them to the
  // list, sorted by their head, latest first, then by their tail, earliest
  // first. For a CPDAG this is one search per chain component (each an
  // acyclic moral orientation: a chain component's nodes share their parents
  // outside it); for an MPDAG and for the states below either, a parent
  // inside a node's undirected component would otherwise be passed by a
  // neighbour that is not adjacent to the node's earlier undirected
  // neighbours, and counting it keeps the node ahead. That this gives a DAG
  // of every state the walk meets is held by the tests against every
  // orientation of thousands of small CPDAGs and MPDAGs. O(n + m): a node's
  // label only grows, and the highest nonempty bucket is found by walking
  // down from the last (a walk paid for by the labels' growth).
  bool complete() {
    std::fill(bucket_head_.begin(), bucket_head_.end(), -1);
    for (int v = 0; v < n_; ++v) {
      rank_[v] = -1;
      label_[v] = 0;
      waiting_[v] = 0;
      for (int i = g_.begin(v); i < g_.end(v); ++i)
        waiting_[v] += g_.points_from(g_.edge_at(i), g_.neighbour(i));
    }
    top_ = 0;
    for (int v = n_ - 1; v >= 0; --v) {
      if (waiting_[v] == 0) bucket_insert(v);
    }
    const size_t begin = list_.size();
    for (int step = 0; step < n_; ++step) {
      while (top_ >= 0 && bucket_head_[top_] < 0) --top_;
      if (top_ < 0) return false;  // a directed cycle
      const int v = bucket_head_[top_];
      bucket_remove(v);
      rank_[v] = step;
      for (int i = g_.begin(v); i < g_.end(v); ++i) {
        const int w = g_.neighbour(i);
        const int e = g_.edge_at(i);
        if (rank_[w] >= 0) continue;
        if (g_.undirected_edge(e)) {
          g_.orient(e, v);
          list_.push_back(e);
          if (waiting_[w] == 0) bucket_remove(w);
          ++label_[w];
          if (waiting_[w] == 0) bucket_insert(w);
        } else if (g_.points_from(e, v)) {
          ++label_[w];
          if (--waiting_[w] == 0) bucket_insert(w);
        }
      }
    }
    // The edges came by their tails' ranks; a stable counting sort by their
    // heads' ranks, latest first, keeps that order within a head.
    const size_t count = list_.size() - begin;
    sorted_.resize(count);
    start_.assign(static_cast<size_t>(n_) + 1, 0);
    auto head_key = [&](int e) { return n_ - 1 - rank_[g_.head(e)]; };
    for (size_t i = begin; i < list_.size(); ++i) ++start_[head_key(list_[i]) + 1];
    for (int r = 0; r < n_; ++r) start_[r + 1] += start_[r];
    for (size_t i = begin; i < list_.size(); ++i) sorted_[start_[head_key(list_[i])]++] = list_[i];
    std::copy(sorted_.begin(), sorted_.end(), list_.begin() + static_cast<long>(begin));
    return true;
  }

  // Every edge is directed once the state is completed.
  void write(std::vector<PdagEdge>& dag) const { dag = g_.directed_edges(); }

  int n_;
  pdag_graph::Pdag g_;
  std::vector<Frame> frames_;
  std::vector<int> trail_, list_;
  bool started_ = false;
  // Scratch of the closure and the search.
  std::vector<int> work_, into_b_, rank_, label_, waiting_, bucket_next_, bucket_prev_,
      bucket_head_, sorted_, start_;
  std::vector<char> queued_;
  int top_ = 0;
};

}  // namespace

std::optional<Cpdag> cpdag_of_dag(int n, const std::vector<PdagEdge>& edges) {
  // Parents of every node, without repeats.
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(edges.size());
  for (const PdagEdge& e : edges) pairs.emplace_back(e.to, e.from);
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::vector<int> in_start(static_cast<size_t>(n) + 1, 0), out_degree(n, 0);
  for (const auto& p : pairs) {
    ++in_start[p.first + 1];
    ++out_degree[p.second];
  }
  for (int v = 0; v < n; ++v) in_start[v + 1] += in_start[v];
  std::vector<int> parent(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) parent[i] = pairs[i].second;
  // A topological order (Kahn), run over the children lists.
  std::vector<int> child_start(static_cast<size_t>(n) + 1, 0), children(pairs.size());
  for (const auto& p : pairs) ++child_start[p.second + 1];
  for (int v = 0; v < n; ++v) child_start[v + 1] += child_start[v];
  {
    std::vector<int> fill(child_start.begin(), child_start.end() - 1);
    for (const auto& p : pairs) children[fill[p.second]++] = p.first;
  }
  std::vector<int> order, missing(n);
  order.reserve(n);
  for (int v = 0; v < n; ++v) {
    missing[v] = in_start[v + 1] - in_start[v];
    if (missing[v] == 0) order.push_back(v);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    for (int j = child_start[order[i]]; j < child_start[order[i] + 1]; ++j) {
      if (--missing[children[j]] == 0) order.push_back(children[j]);
    }
  }
  if (static_cast<int>(order.size()) < n) return std::nullopt;
  std::vector<int> rank(n);
  for (int i = 0; i < n; ++i) rank[order[i]] = i;
  // Chickering orders the edges into y by their tails, latest first; the
  // first unlabelled one decides every edge into y at once.
  for (int y = 0; y < n; ++y) {
    std::sort(parent.begin() + in_start[y], parent.begin() + in_start[y + 1],
              [&](int a, int b) { return rank[a] > rank[b]; });
  }
  enum Label : uint8_t { Unknown, Compelled, Reversible };
  std::vector<uint8_t> label(pairs.size(), Unknown);
  std::vector<int> parent_of_y(n, -1), index_in_y(n, -1), parent_of_x(n, -1);
  for (int y : order) {
    const int first = in_start[y], last = in_start[y + 1];
    if (first == last) continue;
    const int x = parent[first];
    for (int i = first; i < last; ++i) {
      parent_of_y[parent[i]] = y;
      index_in_y[parent[i]] = i;
    }
    bool all_compelled = false;
    for (int i = in_start[x]; i < in_start[x + 1] && !all_compelled; ++i) {
      if (label[i] != Compelled) continue;
      const int w = parent[i];
      if (parent_of_y[w] != y) {
        all_compelled = true;  // w --> x --> y with w and y apart
      } else {
        label[index_in_y[w]] = Compelled;
      }
    }
    if (!all_compelled) {
      for (int i = in_start[x]; i < in_start[x + 1]; ++i) parent_of_x[parent[i]] = y;
      for (int i = first; i < last && !all_compelled; ++i) {
        const int z = parent[i];
        if (z != x && parent_of_x[z] != y) all_compelled = true;  // z --> y <-- x, z and x apart
      }
    }
    for (int i = first; i < last; ++i) {
      if (label[i] == Unknown) label[i] = all_compelled ? Compelled : Reversible;
    }
  }
  Cpdag out;
  for (int y = 0; y < n; ++y) {
    for (int i = in_start[y]; i < in_start[y + 1]; ++i) {
      if (label[i] == Compelled) {
        out.directed.push_back({parent[i], y});
      } else {
        out.undirected.push_back({std::min(parent[i], y), std::max(parent[i], y)});
      }
    }
  }
  auto by_ends = [](const PdagEdge& a, const PdagEdge& b) {
    return a.from != b.from ? a.from < b.from : a.to < b.to;
  };
  std::sort(out.directed.begin(), out.directed.end(), by_ends);
  std::sort(out.undirected.begin(), out.undirected.end(), by_ends);
  return out;
}

std::optional<DagCount> count_dags(int n, const std::vector<PdagEdge>& /*directed*/,
                                   const std::vector<PdagEdge>& undirected,
                                   const Interrupt& interrupt) {
  Counter counter(n, undirected, interrupt);
  std::vector<BigCount> factors;
  for (const Nodes& comp : counter.components()) {
    const Entry& e = counter.entry(comp);
    if (counter.failed()) return std::nullopt;
    factors.push_back(e.count);
  }
  DagCount out{product(std::move(factors)).decimal(), 0};
  out.approx = out.exact.size() > 308 ? std::numeric_limits<double>::infinity()
                                      : std::strtod(out.exact.c_str(), nullptr);
  return out;
}

struct DagStream::State {
  Lister lister;
};

DagStream::DagStream(int n, const std::vector<PdagEdge>& directed,
                     const std::vector<PdagEdge>& undirected)
    : state_(std::make_unique<State>(State{Lister(n, directed, undirected)})) {}

DagStream::~DagStream() = default;

bool DagStream::next(std::vector<PdagEdge>& dag) { return state_->lister.next(dag); }

uint64_t DagStream::size() const { return state_->lister.size(); }

std::vector<std::vector<PdagEdge>> list_dags(int n, const std::vector<PdagEdge>& directed,
                                             const std::vector<PdagEdge>& undirected, size_t limit,
                                             const Interrupt& interrupt) {
  std::vector<std::vector<PdagEdge>> out;
  std::vector<PdagEdge> dag;
  DagStream stream(n, directed, undirected);
  InterruptCounter counter(interrupt);
  while (out.size() < limit && !counter.stop(stream.size()) && stream.next(dag)) {
    out.push_back(std::move(dag));
  }
  return out;
}

std::optional<std::vector<std::vector<PdagEdge>>> sample_dags(
    int n, const std::vector<PdagEdge>& directed, const std::vector<PdagEdge>& undirected,
    size_t count, uint64_t seed, const Interrupt& interrupt) {
  Counter counter(n, undirected, interrupt);
  const std::vector<Nodes> comps = counter.components();
  for (const Nodes& comp : comps) {
    counter.entry(comp);
    if (counter.failed()) return std::nullopt;
  }
  std::mt19937_64 rng(seed);
  std::vector<std::vector<PdagEdge>> out(count);
  for (std::vector<PdagEdge>& dag : out) {
    dag = directed;
    for (const Nodes& comp : comps) sample_component(counter, comp, rng, dag);
  }
  return out;
}
