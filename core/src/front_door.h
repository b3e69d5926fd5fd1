// The largest front-door set: of the candidate nodes for the front-door
// criterion of x and y (nodes that no back-door path from x without a collider
// reaches), the largest set Z whose every back-door path to y is blocked by x
// (Z and y m-separated given x once the edges out of Z are removed).
//
// The sets meeting that condition are closed under union. A candidate is
// dropped when a walk from y, m-connecting given x, enters it along an
// arrowhead while passing only non-candidates and dropped nodes; a dropped
// node may then be passed, which can drop more. One breadth-first search does
// it in O(n + m) (Wienöbst, van der Zander and Liśkiewicz 2024): a search
// state is a node and whether the walk entered it along an arrowhead; a kept
// candidate entered from a child waits ("parked"), and goes on from there if
// it is dropped later.
//
// Nodes are numbered 0 .. n-1 and edges are PdagEdge (pdag.h): directed edges
// from -> to, bidirected edges either way round. The caller checks that the
// edges join nodes of the graph and that x and y are nodes; any graph answers
// a value (a directed cycle only makes the answer meaningless).
#pragma once

#include <cstdint>
#include <vector>

#include "pdag.h"

// `keep` (one flag per node) with the candidates dropped as above; y, x and
// nodes not flagged are never candidates.
std::vector<uint8_t> front_door_largest(int n, const std::vector<PdagEdge>& directed,
                                        const std::vector<PdagEdge>& bidirected, int x, int y,
                                        std::vector<uint8_t> keep);
