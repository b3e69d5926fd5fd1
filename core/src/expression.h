// Rule expressions: boolean formulas over the node being left (`current`), the
// node being entered (`next`) and the ruletable's sets, as in
// "current in Z and next not in X".
//
// parse_expression tokenizes, joins "not in", parses by precedence climbing and
// checks the tree's shape; set names are resolved to set indices at parse time.
// Nesting (braces, "not" chains, operator chains) deeper than 1000 levels is
// refused with a parse message, so no later walk of a tree can exhaust the stack.
// evaluate runs once per candidate step of the search and never allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

enum class Operator { And, In, Not, NotIn, Or };

// "and", "in", "not", "not in", "or".
const char* operator_text(Operator op);

enum class AtomKind { True, False, Current, Next, SetRef };

struct Atom {
  AtomKind kind;
  uint64_t set_index = 0;  // only for SetRef
};

struct Expression;

struct OperatorNode {
  Operator op;
  std::vector<Expression> operands;
};

struct Expression {
  std::variant<Atom, OperatorNode> node;
};

// "(and (in current 1) true)": operators in prefix form, sets by index.
std::string print_expression(const Expression& expression);

struct ParseExpressionError {
  std::string message;
  // "Parse Expression Error: {message}"
  std::string display() const;
};

using SetNameMap = std::unordered_map<std::string, uint64_t>;

std::variant<Expression, ParseExpressionError> parse_expression(std::string_view text,
                                                                const SetNameMap& sets);

// The shape check that parse_expression ends with: every operand of and, or,
// not must be boolean, and a membership test needs `current` or `next` at the
// left and a set at the right. The first violation, depth first, or nothing.
std::optional<ParseExpressionError> check_expression(const Expression& expression);

// One membership vector per declared set, one byte per zero-based node; a node
// at or past the end of a vector is not a member.
using MembershipVectors = std::vector<std::vector<uint8_t>>;

// A program fault met while evaluating: a shape the check rejects, or a set
// index past the membership vectors (sets built against another SETS line).
struct EvaluateError {
  std::string message;
};

std::variant<bool, EvaluateError> evaluate(const Expression& expression,
                                           const MembershipVectors& sets, uint64_t current,
                                           uint64_t next);
