// Small graphs written as text in the core tests: nodes are letters, edges are
// separated by spaces, and "a>b" is a --> b; any other mark between the two
// letters ("a-b" for a --- b, "a=b" for a <-> b) is the test's second kind.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "pdag.h"

inline void read(const std::string& text, std::vector<PdagEdge>& directed,
                 std::vector<PdagEdge>& other) {
  std::istringstream in(text);
  std::string edge;
  while (in >> edge) {
    const PdagEdge e{edge[0] - 'a', edge[2] - 'a'};
    (edge[1] == '>' ? directed : other).push_back(e);
  }
}
