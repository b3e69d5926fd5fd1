// Markov equivalence classes of DAGs: the CPDAG of a DAG, and the DAGs a
// CPDAG stands for, counted, listed and drawn uniformly.
// - cpdag_of_dag: Chickering's (1995) labelling of compelled and reversible
//   edges, one pass over the nodes in topological order; O(n + sum over edges
//   x --> y of the in-degree of x).
// - count_dags: the DAGs of a CPDAG, the product over its chain components
//   (the connected components of its undirected edges, each chordal) of their
//   acyclic moral orientations, counted by Clique-Picking (Wienöbst, Bannach
//   and Liskiewicz 2021): every orientation has cliques that may come first,
//   and they form a subtree of a clique tree; it is counted at the top one.
//   Polynomial: per clique of every distinct subproblem, the closure once
//   the clique comes first, which from a clique Meek's rule R1 alone gives
//   (a search over the edges it orients); a clique of k nodes counts k! and
//   a tree k without one. The chain components' counts are multiplied in a
//   balanced tree of products.
// - list_dags: the DAGs of a partially directed graph closed under Meek's
//   rules (a CPDAG or an MPDAG) with linear delay: a depth-first walk over a
//   binary tree whose every branch holds DAGs, each node a DAG found by one
//   maximum cardinality search; moving to the next DAG undoes edges oriented
//   once on the way down and orients one edge the other way.
// - sample_dags: DAGs of a CPDAG drawn uniformly, by the counts above: a
//   first clique with probability proportional to the orientations counted at
//   it, an order of it among those counted there, then each subproblem alike.
//
// Nodes are numbered 0 .. n-1 and edges are PdagEdge (pdag.h). The functions
// take their graph as checked by the caller (a DAG, a CPDAG, an MPDAG) and
// say so below; a graph that is not answers a value, never a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interrupt.h"
#include "pdag.h"

struct Cpdag {
  std::vector<PdagEdge> directed;    // the compelled edges
  std::vector<PdagEdge> undirected;  // the reversible ones, smaller node first
};

// The CPDAG of the DAG of `edges`; no value when the edges have a directed
// cycle. Repeated edges count once.
std::optional<Cpdag> cpdag_of_dag(int n, const std::vector<PdagEdge>& edges);

// A count of DAGs: exact in decimal digits, and as the nearest double
// (infinity above the doubles' range).
struct DagCount {
  std::string exact;
  double approx;
};

// The number of DAGs of the CPDAG of `directed` and `undirected` edges: the
// product of the counts of its chain components. No value when a chain
// component is not chordal (the graph is then no CPDAG), or when `interrupt`
// asked to stop.
std::optional<DagCount> count_dags(int n, const std::vector<PdagEdge>& directed,
                                   const std::vector<PdagEdge>& undirected,
                                   const Interrupt& interrupt = {});

// At most `limit` DAGs of the graph (a CPDAG or an MPDAG: closed under
// Meek's rules, with a consistent extension), each as its directed edges, each
// once, in a fixed order, with linear delay (equivalence.cpp says how). Stops
// early, with the DAGs listed so far, when `interrupt` asks.
std::vector<std::vector<PdagEdge>> list_dags(int n, const std::vector<PdagEdge>& directed,
                                             const std::vector<PdagEdge>& undirected, size_t limit,
                                             const Interrupt& interrupt = {});

// The same DAGs one at a time, in the same order.
class DagStream {
 public:
  DagStream(int n, const std::vector<PdagEdge>& directed, const std::vector<PdagEdge>& undirected);
  ~DagStream();
  DagStream(const DagStream&) = delete;
  DagStream& operator=(const DagStream&) = delete;

  // The directed edges of the next DAG, every edge of the graph once; false
  // when all were given.
  bool next(std::vector<PdagEdge>& dag);
  // n + m: the units of work of one DAG.
  uint64_t size() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// `count` DAGs of the CPDAG drawn uniformly and independently, from a
// generator seeded by `seed`. No value when a chain component is not chordal,
// or when `interrupt` asked to stop while counting.
std::optional<std::vector<std::vector<PdagEdge>>> sample_dags(
    int n, const std::vector<PdagEdge>& directed, const std::vector<PdagEdge>& undirected,
    size_t count, uint64_t seed, const Interrupt& interrupt = {});
