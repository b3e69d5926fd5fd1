/*
 * Checks how condition text becomes a tree, how that tree is validated and how it is evaluated for
 * a pair of nodes. Text goes through parse_expression with one shared map of set names, and trees
 * and errors are flattened to strings so that a table of cases can state either outcome. Shapes
 * the parser does not produce are built by hand and passed straight to check_expression or
 * evaluate. The global allocation functions are replaced for the whole binary, so that one test
 * can compare a counter before and after a run of evaluations.
 */
#include "expression.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Counts every allocation of the test binary, so that a test can assert that
// a stretch of code allocates nothing.
static std::atomic<long> allocations{0};

// The library's default array and nothrow forms forward to this one, so what they allocate is
// counted too.
void* operator new(std::size_t size) {
  ++allocations;
  // malloc(0) may return null, which would be mistaken here for exhausted memory, while operator
  // new must return a non-null pointer even for size 0. Hence at least one byte is requested.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both delete forms have to use free, because the replaced operator new takes its memory from
// malloc. The sized form is there because the compiler may call it where the size is known.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Parsing replaces names by these indices, so expected trees show 0 for X and 1 for Z. The same
// indices pick the vector in the membership data when a tree is evaluated.
const SetNameMap kSets = {{"X", 0}, {"Z", 1}};

// Sets X = 0, Z = 1; returns the printed tree or "error: <message>".
std::string parse_and_print(const std::string& text) {
  auto parsed = parse_expression(text, kSets);
  // The result holds either an error or a tree; get_if gives null for a tree, so the std::get
  // below finds the alternative it asks for.
  if (auto* error = std::get_if<ParseExpressionError>(&parsed)) return "error: " + error->message;
  return print_expression(std::get<Expression>(parsed));
}

struct Case {
  const char* text;
  const char* printed;
};

void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The cases of a table share one EXPECT line, so the text has to be added to a failure message
    // to tell them apart.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_and_print(c.text), c.printed);
  }
}

// "in" and "not in" bind tightest, then prefix "not", then "and" and "or", which share one level
// and group from the left. So "false or true and false" is (false or true) and false, not the
// reading usual in programming languages where "and" binds tighter.
TEST(Expression, GroupsByBindingPower) {
  check_cases({
      {"current in Z", "(in current 1)"},
      {"current not in Z", "(not in current 1)"},
      {"not current in Z", "(not (in current 1))"},
      {"current in X or current in Z and next in X",
       "(and (or (in current 0) (in current 1)) (in next 0))"},
      {"current in X and current in Z or next in X",
       "(or (and (in current 0) (in current 1)) (in next 0))"},
      {"not current in Z and next in X", "(and (not (in current 1)) (in next 0))"},
      {"not not next not in X", "(not (not (not in next 0)))"},
      {"current in X and (current in Z or next in X)",
       "(and (in current 0) (or (in current 1) (in next 0)))"},
      {"true", "true"},
      {"not false", "(not false)"},
      {"false or true and false", "(and (or false true) false)"},
  });
}

// Braces only steer the grouping and add no node to the tree. They also end a word, so
// "(current)in(Z)" needs no blanks.
TEST(Expression, BracesLeaveNoTrace) {
  check_cases({
      {"(current in Z)", "(in current 1)"},
      {"current in (Z)", "(in current 1)"},
      {"((current in Z))", "(in current 1)"},
      {"(current)in(Z)", "(in current 1)"},
      {"(current in Z)and(next in X)", "(and (in current 1) (in next 0))"},
  });
}

// The blanks are space, tab, carriage return, line feed and form feed. "not" directly followed by
// "in" becomes one operator whatever blanks lie between them, so "not not in" is a prefix "not"
// followed by an infix operator with no left side. Keywords are case-sensitive: "IN" is an
// ordinary word.
TEST(Expression, TokenizesOnFiveBlanksAndJoinsNotIn) {
  check_cases({
      {"current  not\tin Z", "(not in current 1)"},
      {"\r\ncurrent\fin\nZ\t", "(in current 1)"},
      {"not not in", "error: unexpected infix operator: not in"},
      // "not (in" is not joined, so "in" is an infix operator without a left side.
      {"current not (in Z)", "error: unexpected prefix operator 'not'"},
      {"not (in Z)", "error: unexpected infix operator: in"},
      // Vertical tab and non-ASCII spaces belong to words.
      {"current\vin Z", "error: could not find set 'current\vin', are you sure you defined it?"},
      {"current in\xC2\xA0Z",
       "error: expected infix operator, closing brace or end of file, found in\xC2\xA0Z"},
      {"current IN Z", "error: expected infix operator, closing brace or end of file, found IN"},
      {"current notin Z",
       "error: expected infix operator, closing brace or end of file, found notin"},
  });
}

// A word in operand position that is no keyword is looked up as a set name, hence the message
// about a missing set for the misspelt "curent". The same word after a complete operand is
// reported as a missing infix operator instead, as in "current Z".
TEST(Expression, ParseErrors) {
  check_cases({
      {"", "error: unexpected end of file"},
      {"   ", "error: unexpected end of file"},
      {"current in", "error: unexpected end of file"},
      {"current and", "error: unexpected end of file"},
      {"not", "error: unexpected end of file"},
      {"current in Y", "error: could not find set 'Y', are you sure you defined it?"},
      {"curent in Z", "error: could not find set 'curent', are you sure you defined it?"},
      {"current in Z,X", "error: could not find set 'Z,X', are you sure you defined it?"},
      {"current Z", "error: expected infix operator, closing brace or end of file, found Z"},
      {"current in Z (next in X)",
       "error: expected infix operator, closing brace or end of file, found opening brace"},
      {"current in Z # note",
       "error: expected infix operator, closing brace or end of file, found #"},
      {"current not Z", "error: unexpected prefix operator 'not'"},
      {"and current in Z", "error: unexpected infix operator: and"},
      {"current in not in Z", "error: unexpected infix operator: not in"},
      {"current in in Z", "error: unexpected infix operator: in"},
      {"current and in Z", "error: unexpected infix operator: in"},
      {"current in or", "error: unexpected infix operator: or"},
      {"(current in Z", "error: missing closing brace for (in current 1)"},
      {"((current in Z) and true", "error: missing closing brace for (and (in current 1) true)"},
      {"()", "error: unexpected closing brace"},
      {")", "error: unexpected closing brace"},
      {"current in ()", "error: unexpected closing brace"},
      // Text after an unmatched closing brace is refused rather than dropped.
      {"current in Z) and next in X", "error: unexpected closing brace"},
      {"current) in Z", "error: unexpected closing brace"},
      // Parse errors come before check errors.
      {"current in Y and next", "error: could not find set 'Y', are you sure you defined it?"},
  });
}

// These texts are grammatical but put a variable or set where a truth value is needed, or the
// wrong kind of operand beside a membership operator. Messages show a set by its index, since the
// tree no longer holds its name: "Z" is reported as set '1'.
TEST(Expression, CheckErrors) {
  check_cases({
      {"current", "error: found variable 'current' when looking for operator"},
      {"next", "error: found variable 'next' when looking for operator"},
      {"Z", "error: found set '1' when looking for operator"},
      {"not next", "error: found variable 'next' when looking for operator"},
      {"current in Z and X", "error: found set '0' when looking for operator"},
      {"next or current in Z", "error: found variable 'next' when looking for operator"},
      {"Z in current",
       "error: membership operator 'in' expects 'current' or 'next' at the left, found 1"},
      {"true in X",
       "error: membership operator 'in' expects 'current' or 'next' at the left, found true"},
      {"current not in next",
       "error: membership operator 'not in' expects set at the right, found next"},
      {"current in false", "error: membership operator 'in' expects set at the right, found false"},
      {"current in Z in X",
       "error: membership operator 'in' expects 'current' or 'next' at the left, found nested "
       "expression"},
      {"current in (X or Z)",
       "error: membership operator 'in' expects set at the right, found nested expression"},
      // The left side is reported before the right side.
      {"X in (X or Z)",
       "error: membership operator 'in' expects 'current' or 'next' at the left, found 0"},
      // Depth first, left to right: the first violation wins.
      {"(next in current) or X",
       "error: membership operator 'in' expects set at the right, found current"},
  });
}

// The set index matters only for SetRef; the other kinds leave it at 0.
Expression atom(AtomKind kind, uint64_t set = 0) { return Expression{Atom{kind, set}}; }

// Takes any number of operands, including counts that do not suit the operator, which is what the
// tests of malformed trees rely on.
Expression node(Operator op, std::vector<Expression> operands) {
  return Expression{OperatorNode{op, std::move(operands)}};
}

// The check's message for a hand-built tree, or "ok".
std::string check_tree(const Expression& expression) {
  // The result converts to true when there is a failure, so an accepted tree gives "ok".
  auto failure = check_expression(expression);
  return failure ? failure->message : "ok";
}

// Only "not" and the membership operators have a required operand count. The last case nests an
// empty "or" under "and" and is accepted, since those two may have any number of operands.
TEST(Expression, CheckRejectsArityTheParserNeverBuilds) {
  const Expression current = atom(AtomKind::Current);
  const Expression z = atom(AtomKind::SetRef, 1);
  const struct {
    Expression tree;
    const char* message;
  } cases[] = {
      {node(Operator::Not, {atom(AtomKind::True), atom(AtomKind::True)}),
       "operator 'not' is unary operator, found left and right hand side"},
      {node(Operator::Not, {}), "operator 'not' is unary operator, found left and right hand side"},
      {node(Operator::In, {current}),
       "operator 'in' is a binary operator, right hand side is missing"},
      {node(Operator::NotIn, {}),
       "operator 'not in' is a binary operator, right hand side is missing"},
      {node(Operator::And, {node(Operator::In, {current, z}), node(Operator::Or, {})}), "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(print_expression(c.tree));
    EXPECT_EQ(check_tree(c.tree), c.message);
  }
}

TEST(Expression, PrintsOperatorsInPrefixForm) {
  EXPECT_EQ(
      print_expression(node(
          Operator::And, {node(Operator::In, {atom(AtomKind::Current), atom(AtomKind::SetRef, 7)}),
                          atom(AtomKind::True)})),
      "(and (in current 7) true)");
  // With no operands there is no blank after the operator name, and printing still works for a
  // shape that parsing does not yield.
  EXPECT_EQ(print_expression(node(Operator::Or, {})), "(or)");
  EXPECT_EQ(print_expression(node(Operator::NotIn, {atom(AtomKind::Next), atom(AtomKind::False)})),
            "(not in next false)");
}

TEST(Expression, DisplayForm) {
  EXPECT_EQ((ParseExpressionError{"unexpected end of file"}.display()),
            "Parse Expression Error: unexpected end of file");
}

// The four texts get deep in different ways: nested braces, repeated prefix operators, a flat
// chain that grows a tree to the left, and braces that are never closed. Each must hit the depth
// limit while parsing, before recursion can exhaust the stack.
TEST(Expression, DeepNestingFailsInsteadOfOverflowing) {
  const std::string too_deep =
      "error: expression nested too deeply, at most 1000 levels of braces and operators are "
      "supported";
  const int n = 100000;
  std::string braces = std::string(n, '(') + "current in Z" + std::string(n, ')');
  std::string nots;
  for (int i = 0; i < n; ++i) nots += "not ";
  nots += "true";
  std::string chain = "true";
  // Grouping from the left makes every further "and true" wrap the tree built so far, so the chain
  // is as deep as it is long although its text has no braces.
  for (int i = 0; i < n; ++i) chain += " and true";
  // The limit has to be reported before the end of the text is reached, or this case would give an
  // end-of-file error instead.
  std::string unclosed = std::string(n, '(');
  for (const std::string* text : {&braces, &nots, &chain, &unclosed}) {
    // Twenty characters identify the text; the whole of it would put hundreds of thousands of
    // characters into a failure message.
    SCOPED_TRACE(text->substr(0, 20));
    EXPECT_EQ(parse_and_print(*text), too_deep);
  }

  // Half the limit, so ordinary nesting well below it has to keep working.
  const int fine = 500;
  EXPECT_EQ(parse_and_print(std::string(fine, '(') + "current in Z" + std::string(fine, ')')),
            "(in current 1)");
  std::string fine_chain = "true";
  for (int i = 0; i < fine; ++i) fine_chain += " or false";
  // The printed tree opens with 500 nested "(or " groups; the first two are enough to show that
  // the chain was accepted and groups to the left.
  EXPECT_EQ(parse_and_print(fine_chain).substr(0, 8), "(or (or ");
}

// Z holds only node 2 (vector of length 3); X holds nodes 0 and 1.
const MembershipVectors kMembers = {{1, 1}, {0, 0, 1}};

// "true"/"false", or "error: <message>" for a parse or evaluation fault.
std::string eval(const std::string& text, uint64_t current, uint64_t next) {
  auto parsed = parse_expression(text, kSets);
  if (auto* error = std::get_if<ParseExpressionError>(&parsed)) return "error: " + error->message;
  // Evaluation uses the vectors in kMembers, whose order must match the indices in kSets: vector 0
  // is X and vector 1 is Z.
  auto result = evaluate(std::get<Expression>(parsed), kMembers, current, next);
  if (auto* error = std::get_if<EvaluateError>(&result)) return "error: " + error->message;
  return std::get<bool>(result) ? "true" : "false";
}

// A node past the end of a set's vector is simply not a member: for Z, of length 3, node 7 makes
// "in" false and "not in" true. UINT64_MAX is included because adding one to it would wrap to 0
// and could slip through a bounds check written that way.
TEST(Expression, EvaluatesMembershipIncludingPastTheEnd) {
  const struct {
    const char* text;
    uint64_t current, next;
    const char* result;
  } cases[] = {
      {"current in Z", 2, 0, "true"},
      {"current in Z", 1, 0, "false"},
      {"current in Z", 7, 0, "false"},
      {"current in Z", UINT64_MAX, 0, "false"},
      {"current not in Z", 7, 0, "true"},
      {"current not in Z", 2, 0, "false"},
      {"current not in Z", 0, 0, "true"},
      {"next in Z", 0, 2, "true"},
      {"next in X", 2, 2, "false"},
      {"next not in X", 0, 1, "false"},
      {"true", 0, 0, "true"},
      {"false", 0, 0, "false"},
      {"not false", 5, 5, "true"},
      {"not current in Z", 2, 0, "false"},
      {"current in X and next in Z", 0, 2, "true"},
      {"current in X and next in Z", 0, 1, "false"},
      {"current in Z or next in Z", 0, 2, "true"},
      {"current in Z or next in Z", 0, 1, "false"},
      {"false or true and false", 0, 0, "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " current=" << c.current << " next=" << c.next);
    EXPECT_EQ(eval(c.text, c.current, c.next), c.result);
  }
  // A set given without members has an empty vector: nobody is in it.
  const MembershipVectors empty_x = {{}, {0, 0, 1}};
  // The second text is a double negation of the first, so both must be false for an empty vector:
  // "not in" gives true, and "not" turns it around.
  for (const char* text : {"current in X", "not current not in X"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(std::get<bool>(
        evaluate(std::get<Expression>(parse_expression(text, kSets)), empty_x, 0, 0)));
  }
}

TEST(Expression, EvaluateDoesNotAllocate) {
  auto parsed = parse_expression(
      "not (current in Z or next in X) and (true or current in X) and next in Z", kSets);
  // A reference into the variant, so the tree is not copied and parsed must outlive it.
  const Expression& expression = std::get<Expression>(parsed);
  int true_count = 0;
  // Taken after parsing, which may allocate. The loop only adds up results, since an assertion
  // inside it could allocate and spoil the count.
  const long before = allocations.load();
  // Nodes 0 to 3 include one past the end of Z's vector and two past the end of X's, so lookups
  // out of range are covered as well.
  for (uint64_t current = 0; current < 4; ++current) {
    for (uint64_t next = 0; next < 4; ++next) {
      true_count += std::get<bool>(evaluate(expression, kMembers, current, next));
    }
  }
  EXPECT_EQ(allocations.load(), before);
  EXPECT_EQ(true_count, 3);  // next = 2 with current = 0, 1 or 3
}

// Goes around check_expression on purpose, so that evaluate meets shapes that the check would
// refuse.
std::string eval_tree(const Expression& expression, const MembershipVectors& members) {
  auto result = evaluate(expression, members, 0, 0);
  if (auto* error = std::get_if<EvaluateError>(&result)) return "error: " + error->message;
  return std::get<bool>(result) ? "true" : "false";
}

// evaluate reports a malformed tree as an error value rather than reading an operand that is not
// there. The set index 2 is a fault of the data: only evaluate is given the vectors, so only it
// can compare the index with their number. An empty "and" is true and an empty "or" false, the
// neutral values of the two operators.
TEST(Expression, EvaluatingUncheckedShapesIsAnInternalFailure) {
  const Expression current = atom(AtomKind::Current);
  const Expression z = atom(AtomKind::SetRef, 1);
  const Expression nested = node(Operator::Not, {atom(AtomKind::True)});
  const struct {
    Expression tree;
    const char* result;
  } cases[] = {
      {atom(AtomKind::Next), "error: unexpected error: found 'next' when looking for operator"},
      {node(Operator::Or, {atom(AtomKind::True), atom(AtomKind::SetRef, 4)}),
       "error: unexpected error: found '4' when looking for operator"},
      {node(Operator::In, {nested, z}),
       "error: unexpected error: expected variable 'current' or 'next', found operator"},
      {node(Operator::In, {atom(AtomKind::SetRef, 1), z}),
       "error: unexpected error: found '1' instead of variable 'current' or 'next'"},
      {node(Operator::NotIn, {current, nested}),
       "error: unexpected error: expected set, found operator"},
      {node(Operator::In, {current, atom(AtomKind::True)}),
       "error: unexpected error: expected set, found true"},
      {node(Operator::In, {current, atom(AtomKind::SetRef, 2)}),
       "error: unexpected error: set index 2 out of range for 2 sets"},
      {node(Operator::Not, {}), "error: unexpected error: operator 'not' with 0 operands"},
      {node(Operator::In, {current}), "error: unexpected error: operator 'in' with 1 operands"},
      // Every operand is evaluated, so a fault behind a deciding operand still shows.
      {node(Operator::And, {atom(AtomKind::False), atom(AtomKind::Current)}),
       "error: unexpected error: found 'current' when looking for operator"},
      {node(Operator::And, {}), "true"},
      {node(Operator::Or, {}), "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(print_expression(c.tree));
    EXPECT_EQ(eval_tree(c.tree, kMembers), c.result);
  }
}

}  // namespace
