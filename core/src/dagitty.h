// dagitty text: the graphs dagitty writes and reads, read in one pass.
//
// A text is a sequence of statements, optionally wrapped as `dag { ... }`: a
// graph type (dag, pdag, mag, pag, graph or digraph, in any case) and an
// optional graph name (letters, digits and '_'). A statement is a node with
// its attributes, `x [exposure, pos="1,2"]`, or items joined by edges: `a ->
// b`, `b <- c`, `a <-> c`, `c -- d` (also `-->`, `<--`, `---`), and the circle
// marks `a @-> b`, `b <-@ a` (both a o-> b) and `a @-@ b`; chains `a -> b ->
// c`. An item is a node name or a group `{ ... }` holding statements of its
// own, which stands for every node named inside it, as in `a -> {b c}`.
// Semicolons, commas and white space only separate: a statement ends where
// the next item is not joined to it by an edge. Graph attributes `name =
// value` between statements are skipped, as are an edge's own attributes
// after its last item.
//
// Tokens: a quoted name "..." (\" stands for a quote, any other backslash is
// kept; a quote that nothing closes is refused, as is a control character
// inside), a name (a run of Unicode letters and digits, '_' and '.'), an edge
// (an '@' with the run of '-', '<', '>' and '@' after it; a run of '-', '<' and
// '>' ending in '@'; else the first of <-> <-- --> --- -> <- -- that fits), one
// of { } [ ] ; , = and any other character alone, which no statement accepts.
// ASCII white space separates tokens; byte-order marks are skipped at the
// start only. The text must be UTF-8.
//
// Node attributes mark the node: exposure or e, outcome or o, latent, l,
// unobserved or u, adjusted or a, selected or s; `pos="x,y"` gives its
// position. Keys are case-sensitive; other keys are skipped.
//
// Reading is linear in the length of the text: names are numbered through a
// hash table over the text's own bytes, and each token is looked at a fixed
// number of times (a group's nodes are collected once per level of nesting,
// which is bounded).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Edge kinds, in the order and with the words of a converted graph: "-->",
// "<->", "---", "o->", "o-o".
enum class DagittyKind : uint8_t { Directed, Bidirected, Undirected, CircleArrow, CircleCircle };
inline constexpr size_t kDagittyKinds = 5;

// Node marks, by their attribute's full key.
enum class DagittyMark : uint8_t { Exposure, Outcome, Latent, Adjusted, Selected };
inline constexpr size_t kDagittyMarks = 5;

// An edge between zero-based node numbers; `b <- a` and `b <-@ a` are stored
// as a --> b and a o-> b, symmetric edges as written.
struct DagittyEdge {
  uint32_t from;
  uint32_t to;
};

struct DagittyPosition {
  uint32_t node;
  double x;
  double y;
};

struct DagittyGraph {
  std::string type;  // the declared type in lower case; empty when not wrapped
  // In the order first named: views of the text read, or of `quoted` for
  // quoted names with \" in them, valid while both the text and the graph are.
  std::vector<std::string_view> nodes;
  std::deque<std::string> quoted;  // such names as read, each " in place of \"
  std::array<std::vector<DagittyEdge>, kDagittyKinds> edges;  // by kind, in the order written
  std::array<std::vector<uint32_t>, kDagittyMarks> marks;     // marked nodes, as often as marked
  std::vector<DagittyPosition> positions;                     // in the order given
  std::vector<uint32_t> name_hashes;  // name_hash() of each node's name (name_hash.h)
};

// A text that is no dagitty graph. `message` begins in lower case and shows
// the characters a reader cannot see as escapes (\n, \u200b, ...).
struct DagittyError {
  std::string message;
  bool not_utf8 = false;  // the text is not UTF-8 (and nothing else was read)
};

// Whether the text must be wrapped as `type { ... }` (a dagitty object's text)
// or may also be bare statements.
enum class DagittyForm { Any, Wrapped };

std::variant<DagittyGraph, DagittyError> read_dagitty(std::string_view text, DagittyForm form);

// Makes the edges of `graph` those of a converted graph: a symmetric edge
// (<->, --, @-@) runs from the lower node number to the higher, and an edge
// written more than once is kept at its first place only; the edges keep the
// order written. A self-loop leaves the edges as they are and gives its node:
// the first loop of the first kind that has one. Linear in nodes and edges.
std::optional<uint32_t> tidy_edges(DagittyGraph& graph);

// `text` with the characters a reader cannot see written as escapes: \n, \t,
// \r, and \uXXXX or \UXXXXXXXX for the others (the ASCII space stays).
std::string visible_text(std::string_view text);
