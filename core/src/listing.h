// Listings of separators, adjustment sets, conditional independencies and
// instruments: the loops of ListSep and ListMinSep (van der Zander, Liśkiewicz
// and Textor 2019, after Takata 2010) on the parsed graph.
//
// The steps are the searches of the library tables "backdoor-ancestors" (sets
// V, X, C: the ancestral set An(V) in the proper back-door graph),
// "moral-connected" (sets S, Z, A, X, C: connection in the moral graph of A,
// Z blocking) and, for instruments, "dconnected" (sets X, Z). The separator
// listings walk the first two as walks of their own with the tables' answers,
// in the order the tables' search lists them (listing.cpp); the graph is read
// with the moral table's edge strings "-->" and "<->". Instruments run the
// tables themselves, each step keeping its membership vectors and the
// search's tables from one search to the next. Either way a step costs what
// it walks, not the size of the graph: ListMinSep builds the graph of its
// ancestral set once and walks only that.
//
// A listing is resumed: next() appends at most `limit` answers and can be
// called again for more, so the caller holds only the answers it asked for.
// Its memory is the graph's size plus the answers plus, for ListMinSep, the
// nodes still to branch on along the current path. Nodes are zero-based; an
// answer's nodes are sorted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "instance.h"
#include "interrupt.h"
#include "reach.h"
#include "ruletable.h"

struct ListingError {
  std::string message;  // kInterruptedMessage when the caller asked to stop
};

// The library tables the steps run; borrowed, they must outlive the listing.
struct ListingTables {
  const Ruletable* ancestors = nullptr;   // "backdoor-ancestors"
  const Ruletable* moral = nullptr;       // "moral-connected"
  const Ruletable* dconnected = nullptr;  // "dconnected" (instruments only)
};

// Separators Z of x and y with include ⊆ Z ⊆ allowed in the proper back-door
// graph (edges b --> c with b in bx and c in bc removed; both empty for the
// graph itself). `allowed` has one byte per node; nodes past the graph's are
// isolated ones. x and y are never allowed, whatever it says.
struct SeparatorProblem {
  std::vector<uint64_t> x, y, include, bx, bc;
  std::vector<uint8_t> allowed;
  // ListMinSep walks an ancestral set of at most this many words of 64 nodes
  // as bit sets, a larger one node by node (0: every one node by node). The
  // answers are the same; the tests walk both ways.
  uint64_t bit_words = 8;
};

enum class SeparatorKind {
  All,      // ListSep: every separator
  Minimal,  // ListMinSep: every separator minimal among those holding include
};

class SeparatorSteps;

// One listing of separators. Answers come in the listing's own order
// (depth first); the caller orders them.
class SeparatorListing {
 public:
  // Fails when a table lacks a set the steps use or a node lies outside the
  // graph.
  static std::variant<std::unique_ptr<SeparatorListing>, ListingError> create(
      const Graph& graph, const ListingTables& tables, SeparatorProblem problem,
      SeparatorKind kind);
  ~SeparatorListing();

  // Appends at most `limit` answers to `out`; true once the listing is
  // exhausted (then every later call appends nothing).
  std::variant<bool, ListingError> next(uint64_t limit, std::vector<std::vector<uint64_t>>& out,
                                        const Interrupt& interrupt);

 private:
  SeparatorListing() = default;
  std::unique_ptr<SeparatorSteps> steps_;
  std::vector<uint8_t> allowed_;  // the problem's, read by the steps
};

// The implied conditional independencies of a DAG, pair by pair: for each
// pair u < v of observed nodes that no edge joins, in graph order, the
// minimal separators (or all separators) among observed nodes, ordered by
// size and then by their nodes.
struct Statement {
  uint64_t x;
  uint64_t y;
  std::vector<uint64_t> z;
};

struct PairsProblem {
  std::vector<uint8_t> observed;  // one byte per node, as allowed above
  SeparatorKind kind = SeparatorKind::Minimal;
  // Only pairs whose first node u has from <= u < to.
  uint64_t from = 0;
  uint64_t to = UINT64_MAX;
  // Of those pairs, numbered 0, 1, ... in their order, only those whose
  // number modulo the length of `share` is a place where it holds 1 (all
  // pairs when it is empty): one worker's share. Neighbouring pairs cost
  // about the same, while a few pairs cost a hundred times the others and
  // lie close together, so shares that alternate pair by pair take times in
  // proportion to their sizes.
  std::vector<uint8_t> share;
  // At most this many statements in all; a pair is listed up to what is left.
  uint64_t max_results = UINT64_MAX;
  uint64_t bit_words = 8;  // as in SeparatorProblem
};

class PairListing {
 public:
  static std::variant<std::unique_ptr<PairListing>, ListingError> create(
      const Graph& graph, const ListingTables& tables, PairsProblem problem);
  ~PairListing();

  // Appends at most `limit` statements; true once every pair is done. A pair's
  // statements are ordered before the first of them is given, so the pair
  // where a limit falls is listed up to what remains of the limit.
  std::variant<bool, ListingError> next(uint64_t limit, std::vector<Statement>& out,
                                        const Interrupt& interrupt);

 private:
  PairListing() = default;
  bool next_pair();
  bool next_shared_pair();

  const Graph* graph_ = nullptr;
  uint64_t n_ = 0;
  PairsProblem problem_;
  std::unique_ptr<SeparatorSteps> steps_;
  std::vector<uint8_t> adjacent_;  // neighbours of u_
  uint64_t u_ = 0, v_ = 0;
  bool started_ = false, done_ = false;
  uint64_t emitted_ = 0;
  uint64_t pair_number_ = 0;  // of the next pair next_pair() finds
  std::vector<uint64_t> x_, y_;
  std::vector<std::vector<uint64_t>> pending_;  // the open pair's ordered sets
  uint64_t pending_next_ = 0;
};

// Sets ordered by size, then by their (sorted) nodes.
void order_sets(std::vector<std::vector<uint64_t>>& sets);

// Conditional instruments for the effect of x on y: each candidate i (in
// increasing order) with the minimal separator of y and i nearest to y in the
// proper back-door graph (bx = {x}, bc = to_outcome), kept when i is
// d-connected to x given it.
struct InstrumentProblem {
  uint64_t x = 0, y = 0;
  std::vector<uint64_t> candidates;  // increasing
  std::vector<uint64_t> to_outcome;
  std::vector<uint8_t> allowed;  // one byte per node
};

struct Instrument {
  uint64_t node;
  std::vector<uint64_t> z;
};

std::variant<std::vector<Instrument>, ListingError> list_instruments(const Graph& graph,
                                                                     const ListingTables& tables,
                                                                     InstrumentProblem problem,
                                                                     const Interrupt& interrupt);
