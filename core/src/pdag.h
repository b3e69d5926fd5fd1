// Partially directed graphs: graphs of directed and undirected edges, as the
// CPDAGs and MPDAGs of causal discovery. Three operations, each linear in the
// size of the graph for bounded degree:
// - consistent_extension: a DAG that orients the undirected edges without a
//   directed cycle or a new unshielded collider (Dor and Tarsi, 1992);
// - meek_closure: Meek's rules R1 to R4 applied until none applies (Meek,
//   1995), by a worklist of undirected edges;
// - collider_edges: the directed edges that are part of an unshielded
//   collider a --> b <-- c (a and c not adjacent).
//
// Nodes are numbered 0 .. n-1. A pair joined by a directed and an undirected
// edge counts as directed; repeated pairs count once; a pair directed both
// ways keeps the direction given first. Adjacency never changes under these
// operations, only orientation: each node keeps its neighbours sorted, so
// whether two nodes are adjacent is a binary search.
#pragma once

#include <optional>
#include <vector>

struct PdagEdge {
  int from;
  int to;
};

// Edges come out ordered by their ends: smaller node, then larger node.

// The DAG's edges: the directed edges, and each undirected edge oriented
// into the end removed first. Nodes are removed as Dor and Tarsi do, always
// the smallest one that qualifies (a node qualifies once it has no directed
// edge out to a remaining node and each of its remaining undirected
// neighbours is adjacent to all of its other remaining neighbours; removing
// nodes never disqualifies one). No value when no such DAG exists.
std::optional<std::vector<PdagEdge>> consistent_extension(int n,
                                                          const std::vector<PdagEdge>& directed,
                                                          const std::vector<PdagEdge>& undirected);

// The directed edges after closing the graph under Meek's rules. The rules,
// for an undirected edge a --- b, orient a --> b when
// R1: k --> a with k and b not adjacent;
// R2: a --> k --> b;
// R3: a --- c --> b and a --- d --> b with c and d not adjacent;
// R4: a --- d --> b and c --> d with c adjacent to a and not to b.
// The rules orient an edge only where every consistent extension does, so for
// a graph with one the closure does not depend on the order of the work; for
// another graph it may, but whether any rule applies at all does not.
std::vector<PdagEdge> meek_closure(int n, const std::vector<PdagEdge>& directed,
                                   const std::vector<PdagEdge>& undirected);

// The directed edges a --> b for which some c --> b has c and a not adjacent.
std::vector<PdagEdge> collider_edges(int n, const std::vector<PdagEdge>& directed,
                                     const std::vector<PdagEdge>& undirected);
