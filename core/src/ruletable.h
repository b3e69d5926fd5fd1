// The ruletable language: text in, a compiled `Ruletable` out.
//
// Lines are split at line feeds, trimmed of Unicode White_Space and classified
// (empty, comment, EDGES, COLORS, SETS, START, OUTPUT, otherwise a rule). Names
// are resolved to indices when their line is read, against the maps in force at
// that moment. After the last line the rules are compiled into two dense tables
// so that the search never scans rules:
//   rule_index  (E, C', E, C')  index of the first rule matching a step from
//                               (edge, color) to (next edge, next color), or
//                               kNoRule; 32 bits an entry.
// The next colors of (edge, color, next edge), the ascending colors with a
// governing rule, are read off the rule-index table (next_colors) rather than
// stored: at the largest size (8192 edge strings) a list per entry took
// gigabytes, the 32-bit table takes 256 MiB.
// E is the number of edge strings, C the number of colors and C' = max(C, 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "array_nd.h"
#include "expression.h"
#include "interrupt.h"

struct PatternSingle {
  uint64_t index;
};
struct PatternList {
  std::vector<uint64_t> indices;  // in written order, repeats kept
};
struct PatternWildcard {};

// A set of edge or color indices written in a state field.
using Pattern = std::variant<PatternSingle, PatternList, PatternWildcard>;

bool pattern_matches(const Pattern& pattern, uint64_t index);

// Single(i) -> (i); List(v) -> v; Wildcard -> 0, ..., max(count, 1) - 1.
std::vector<uint64_t> expand_pattern(const Pattern& pattern, uint64_t count);

struct Rule {
  Pattern prev_edge;
  Pattern prev_color;
  Pattern next_edge;
  Pattern next_color;
  Expression expression;
};

struct StartEntry {
  uint64_t set;
  uint64_t edge;
  uint64_t color;
};

struct OutputEntry {
  uint64_t edge;
  uint64_t color;
};

// An edge string's index and the index of the same edge seen from its other
// endpoint (equal for a symmetric edge).
struct EdgeIndices {
  uint64_t index;
  uint64_t reverse;
};

inline constexpr uint32_t kNoRule = UINT32_MAX;

// The largest number of entries, E^2 * C'^2, that the dense rule-index table
// may hold (256 MiB of rule numbers). The tables are built in time and memory
// proportional to it, so a ruletable that declares thousands of edge strings
// and colors is refused instead of exhausting the machine.
inline constexpr uint64_t kMaxTableEntries = uint64_t{1} << 26;

struct Ruletable {
  std::vector<StartEntry> start;
  std::vector<OutputEntry> output;
  std::vector<Rule> rules;
  ArrayNd<uint32_t> rule_index;
  std::unordered_map<std::string, uint64_t> colors;
  std::unordered_map<std::string, EdgeIndices> edges;
  SetNameMap sets;

  uint64_t edge_count() const { return edges.size(); }
  uint64_t color_count() const { return colors.size(); }
  uint64_t color_dim() const { return colors.empty() ? 1 : colors.size(); }
  uint64_t set_count() const { return sets.size(); }
};

struct ParseRuletableError {
  std::string message;
  // "Parse Ruletable Error: {message}"
  std::string display() const;
};

// Asks `interrupt` as lines and table rows are done; when told to stop, the
// error's message is kInterruptedMessage.
std::variant<Ruletable, ParseRuletableError> parse_ruletable(
    std::string_view text, const Interrupt& interrupt = Interrupt{});

struct RuleTables {
  ArrayNd<uint32_t> rule_index;
  bool interrupted = false;  // the build stopped early; the table is incomplete
};

// The ascending next colors of (edge, color, next edge) that have a governing
// rule, from a rule-index table of shape (E, C', E, C').
std::vector<uint64_t> next_colors(const ArrayNd<uint32_t>& rule_index, uint64_t edge,
                                  uint64_t color, uint64_t next_edge);

// The lookup tables for rules in file order, E edge strings and C colors:
// every (edge, color, next edge, next color) gets the first rule whose four
// patterns match it. Pattern indices at or above E or max(C, 1) are ignored.
// Like any allocation, throws std::bad_alloc when the tables do not fit.
RuleTables build_tables(const std::vector<Rule>& rules, uint64_t edge_count, uint64_t color_count,
                        const Interrupt& interrupt = Interrupt{});

// Names by index, for the trace: edge_names()[i] is the string declared with
// edge index i, color_names()[j] the color declared with index j.
std::vector<std::string> edge_names(const Ruletable& ruletable);
std::vector<std::string> color_names(const Ruletable& ruletable);

// The declarations a graph and sets are built for, as the EDGES and SETS lines
// would write them after the keyword: edge strings in index order, the two of
// an asymmetric pair together ("--> <--, <->, ---"), and set names in index
// order ("X, Z"); empty without the line. Names hold no commas (and edge
// strings no whitespace), so equal texts mean equal declarations.
std::string edge_declaration(const Ruletable& ruletable);
std::string set_declaration(const Ruletable& ruletable);

// The edge strings in index order as the EDGES line declares them: one string
// for a symmetric edge, the two of an asymmetric pair together.
std::vector<std::vector<std::string>> edge_pieces(const Ruletable& ruletable);

// The declarations of a table text as the parser leaves them, read by the
// parser's own line reader over the EDGES, COLORS and SETS lines alone: the
// last line of each kind is in force, and reading stops at the first of them
// that the parser refuses. Other lines are not read, so a table whose rules
// fail still shows its declarations.
struct DeclarationProblem {
  std::string line;     // the refused line, trimmed
  std::string message;  // the parser's message: "line {n}: trying to parse a ..."
};
struct Declarations {
  std::vector<std::vector<std::string>> edges;  // as edge_pieces gives them
  std::vector<std::string> colors;              // in index order
  std::vector<std::string> sets;                // in index order
  std::optional<DeclarationProblem> problem;
};
Declarations read_declarations(std::string_view text);
