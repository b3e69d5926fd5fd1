// Rule expressions: tokenizer, "not in" joining, precedence-climbing parser,
// shape check and evaluation.
//
// Tokens are taken from the end of a reversed vector, like a stack; an empty
// stack reads as end of file. Braces leave no node in the tree.
//
// Nesting is bounded by kMaxNesting, both for the parser's recursion (braces
// and "not" recurse without growing the tree) and for the height of the tree
// (a long "and" chain grows the tree without recursing). Every later walk
// (check, print, evaluate, destruction) recurses along the tree, so the bound
// is what keeps hostile text such as "((((..." from exhausting the stack.
#include "expression.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace {

// The limit applies to two separate counts. Recursion depth starts at 0, so 1000 opening braces
// around a word pass and 1001 fail. Tree height starts at 1 for an atom and each "and" adds one,
// so a chain of 1000 "true" words passes and 1001 fails.
constexpr int kMaxNesting = 1000;

// EndOfFile is never produced by the tokenizer; it is what the parser sees once its stack is
// empty.
enum class TokenKind { Word, OpeningBrace, ClosingBrace, Op, EndOfFile };

struct Token {
  TokenKind kind;
  Operator op = Operator::And;  // only for Op
  std::string text;             // only for Word
};

// Only these five count as blanks between words; a vertical tab or a non-ASCII
// space is part of a word. Multi-byte UTF-8 sequences (and stray invalid
// bytes) never contain these bytes, so scanning bytes is scanning characters.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Keywords match exactly and by case, so "And" stays a word and is later looked up as a set name.
// "true", "false", "current" and "next" also stay words here; the parser's atom() gives them their
// meaning.
Token classify_word(std::string word) {
  if (word == "and") return {TokenKind::Op, Operator::And, {}};
  if (word == "or") return {TokenKind::Op, Operator::Or, {}};
  if (word == "not") return {TokenKind::Op, Operator::Not, {}};
  if (word == "in") return {TokenKind::Op, Operator::In, {}};
  return {TokenKind::Word, Operator::And, std::move(word)};
}

// Braces end a word without needing blanks: "not(true)" gives "not", "(", "true", ")". Tokenizing
// cannot reject text; errors come from the parser.
std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::string word;
  // An empty word is skipped, so runs of blanks and neighbouring braces add no tokens. The clear()
  // puts the moved-from string into a known state before it collects the next word.
  auto flush = [&] {
    if (!word.empty()) tokens.push_back(classify_word(std::move(word)));
    word.clear();
  };
  for (char c : text) {
    if (is_blank(c)) {
      flush();
    } else if (c == '(' || c == ')') {
      flush();
      tokens.push_back(
          {c == '(' ? TokenKind::OpeningBrace : TokenKind::ClosingBrace, Operator::And, {}});
    } else {
      word.push_back(c);
    }
  }
  // The last word has no blank or brace after it to end it, so it would be lost without this call.
  flush();
  return tokens;
}

// "not" directly followed by "in" is the single operator "not in"; the result
// is reversed so that the parser pops tokens from the back.
std::vector<Token> join_not_in(std::vector<Token> tokens) {
  // Joining works on tokens still in reading order, since it looks back for a "not" just before
  // the "in"; the reversal has to come last. "not not in" becomes "not", "not in".
  std::vector<Token> joined;
  joined.reserve(tokens.size());
  for (Token& token : tokens) {
    const bool is_in = token.kind == TokenKind::Op && token.op == Operator::In;
    if (is_in && !joined.empty() && joined.back().kind == TokenKind::Op &&
        joined.back().op == Operator::Not) {
      // The stored "not" is turned into the joined operator in place and the "in" token is
      // dropped. A second "in" right after it finds NotIn, not Not, and so stays a token of its
      // own.
      joined.back().op = Operator::NotIn;
    } else {
      joined.push_back(std::move(token));
    }
  }
  std::reverse(joined.begin(), joined.end());
  return joined;
}

// The left power is compared with the minimum of the running parse; the right power becomes the
// minimum for the operand that follows. Left below right is what makes a level associate to the
// left.
struct BindingPower {
  int left;
  int right;
};

// And and Or share one level and associate to the left; membership binds
// tighter than the prefix "not" (right power 3), which binds tighter than
// and/or.
BindingPower infix_binding_power(Operator op) {
  switch (op) {
    case Operator::And:
    case Operator::Or:
      // "a or b and c" groups as (a or b) and c: the right operand of "or" is parsed with minimum
      // 2, "and" has left power 1, so it is left for the outer loop.
      return {1, 2};
    case Operator::In:
    case Operator::NotIn:
      return {5, 6};
    case Operator::Not:
      break;
  }
  return {0, 0};  // "not" is never infix; the parser rejects it before asking
}
// Must lie above the 1 of and/or and not above the 5 of membership: "not current in X and true"
// then reads as (not (current in X)) and true.
constexpr int kNotRightPower = 3;

// The height travels with the tree so that the nesting limit can be tested at every new node
// without walking the tree again.
struct Parsed {
  Expression expression;
  int height;  // 1 for an atom
};

// Recursive parser over the reversed token stack. A failing method stores its message in error_
// and returns nothing, and callers pass that up at once, so the message kept is that of the first
// failure. The set map is held by reference and must outlive the parser.
class Parser {
 public:
  Parser(std::vector<Token> stack, const SetNameMap& sets)
      : stack_(std::move(stack)), sets_(sets) {}

  // Reads one operand, then folds in infix operators for as long as their left power reaches
  // min_power. The token that stops the loop stays on the stack for the caller.
  std::optional<Parsed> parse(int min_power, int depth) {
    if (depth > kMaxNesting) return fail(too_deep());
    std::optional<Parsed> left = parse_operand(depth);
    if (!left) return std::nullopt;
    for (;;) {
      const Token& token = peek();
      switch (token.kind) {
        case TokenKind::EndOfFile:
        case TokenKind::ClosingBrace:
          // The brace is not consumed here: parse_operand takes it when it opened one, and
          // parse_expression reports it when nobody did.
          return left;
        case TokenKind::Word:
          return fail("expected infix operator, closing brace or end of file, found " + token.text);
        case TokenKind::OpeningBrace:
          return fail("expected infix operator, closing brace or end of file, found opening brace");
        case TokenKind::Op:
          break;
      }
      // A "not" followed by "in" was joined before parsing, so a plain "not" after a complete
      // operand, as in "true not false", has no valid reading.
      if (token.op == Operator::Not) return fail("unexpected prefix operator 'not'");
      // Copied out because token refers into the stack and the take() below removes that element.
      const Operator op = token.op;
      const BindingPower power = infix_binding_power(op);
      if (power.left < min_power) return left;
      take();
      // Only the right operand recurses. A left-leaning chain stays in this loop at the same
      // depth, which is why node() has to check the height as well.
      std::optional<Parsed> right = parse(power.right, depth + 1);
      if (!right) return std::nullopt;
      left = node(op, std::move(*left), std::move(*right));
      if (!left) return std::nullopt;
    }
  }

  bool at_closing_brace() const { return peek().kind == TokenKind::ClosingBrace; }
  std::string& error() { return error_; }

 private:
  std::optional<Parsed> parse_operand(int depth) {
    Token token = take();
    switch (token.kind) {
      case TokenKind::Word:
        return atom(token.text);
      case TokenKind::OpeningBrace: {
        // Minimum 0 lies below every infix left power, so the braces hold a whole expression
        // whatever operator stands outside them.
        std::optional<Parsed> inner = parse(0, depth + 1);
        if (!inner) return std::nullopt;
        // With minimum 0 the inner parse succeeds only at a closing brace or at the end of the
        // input, so anything but a brace here means the input ran out.
        if (take().kind != TokenKind::ClosingBrace) {
          return fail("missing closing brace for " + print_expression(inner->expression));
        }
        return inner;
      }
      case TokenKind::Op:
        if (token.op == Operator::Not) {
          // The operand takes in a following membership operator but stops before and/or. A chain
          // such as "not not true" recurses once per "not".
          std::optional<Parsed> operand = parse(kNotRightPower, depth + 1);
          if (!operand) return std::nullopt;
          std::vector<Expression> operands;
          operands.push_back(std::move(operand->expression));
          return make_node(Operator::Not, std::move(operands), operand->height);
        }
        return fail(std::string("unexpected infix operator: ") + operator_text(token.op));
      case TokenKind::ClosingBrace:
        return fail("unexpected closing brace");
      case TokenKind::EndOfFile:
        return fail("unexpected end of file");
    }
    return fail("unexpected end of file");
  }

  // The four reserved words are tested before the map, so a set with one of these names cannot be
  // referred to in an expression. A set reference keeps only the index from the map, not the name.
  std::optional<Parsed> atom(const std::string& text) {
    if (text == "true") return Parsed{{Atom{AtomKind::True}}, 1};
    if (text == "false") return Parsed{{Atom{AtomKind::False}}, 1};
    if (text == "current") return Parsed{{Atom{AtomKind::Current}}, 1};
    if (text == "next") return Parsed{{Atom{AtomKind::Next}}, 1};
    auto found = sets_.find(text);
    if (found == sets_.end()) {
      return fail("could not find set '" + text + "', are you sure you defined it?");
    }
    return Parsed{{Atom{AtomKind::SetRef, found->second}}, 1};
  }

  std::optional<Parsed> node(Operator op, Parsed left, Parsed right) {
    const int height = std::max(left.height, right.height);
    std::vector<Expression> operands;
    operands.reserve(2);
    operands.push_back(std::move(left.expression));
    operands.push_back(std::move(right.expression));
    return make_node(op, std::move(operands), height);
  }

  std::optional<Parsed> make_node(Operator op, std::vector<Expression> operands,
                                  int operand_height) {
    // Checked before the node is built, so no tree higher than the limit ever leaves the parser.
    if (operand_height + 1 > kMaxNesting) return fail(too_deep());
    return Parsed{{OperatorNode{op, std::move(operands)}}, operand_height + 1};
  }

  static std::string too_deep() {
    return "expression nested too deeply, at most " + std::to_string(kMaxNesting) +
           " levels of braces and operators are supported";
  }

  // The reference holds only until the next take().
  const Token& peek() const { return stack_.empty() ? end_of_file_ : stack_.back(); }

  Token take() {
    // Returns a copy and leaves the stack alone, so reading past the end yields EndOfFile as often
    // as asked.
    if (stack_.empty()) return end_of_file_;
    Token token = std::move(stack_.back());
    stack_.pop_back();
    return token;
  }

  // Returning nullopt_t lets callers write "return fail(...)" in any method that returns an
  // optional.
  std::nullopt_t fail(std::string message) {
    error_ = std::move(message);
    return std::nullopt;
  }

  std::vector<Token> stack_;
  const SetNameMap& sets_;
  std::string error_;
  Token end_of_file_{TokenKind::EndOfFile, Operator::And, {}};
};

std::string print_atom(const Atom& atom) {
  switch (atom.kind) {
    case AtomKind::True:
      return "true";
    case AtomKind::False:
      return "false";
    case AtomKind::Current:
      return "current";
    case AtomKind::Next:
      return "next";
    case AtomKind::SetRef:
      // The atom carries no name, so messages and printed trees show a set by its index.
      return std::to_string(atom.set_index);
  }
  return "";
}

// The first shape violation in depth-first order, or nothing.
std::optional<std::string> check(const Expression& expression) {
  // An atom that arrives here stands where a truth value is needed, so only "true" and "false"
  // pass. Operands of a membership operator never arrive here; they are inspected directly further
  // down.
  if (const Atom* atom = std::get_if<Atom>(&expression.node)) {
    switch (atom->kind) {
      case AtomKind::True:
      case AtomKind::False:
        return std::nullopt;
      case AtomKind::Current:
      case AtomKind::Next:
        return "found variable '" + print_atom(*atom) + "' when looking for operator";
      case AtomKind::SetRef:
        return "found set '" + print_atom(*atom) + "' when looking for operator";
    }
  }
  const OperatorNode& node = std::get<OperatorNode>(expression.node);
  const std::string op = operator_text(node.op);
  switch (node.op) {
    case Operator::And:
    case Operator::Or:
      for (const Expression& operand : node.operands) {
        if (auto failure = check(operand)) return failure;
      }
      return std::nullopt;
    case Operator::Not:
      if (node.operands.size() != 1) {
        return "operator '" + op + "' is unary operator, found left and right hand side";
      }
      return check(node.operands[0]);
    case Operator::In:
    case Operator::NotIn:
      break;
  }
  if (node.operands.size() < 2) {
    return "operator '" + op + "' is a binary operator, right hand side is missing";
  }
  const std::string left_prefix =
      "membership operator '" + op + "' expects 'current' or 'next' at the left, found ";
  const Atom* left = std::get_if<Atom>(&node.operands[0].node);
  if (!left) return left_prefix + "nested expression";
  if (left->kind != AtomKind::Current && left->kind != AtomKind::Next) {
    return left_prefix + print_atom(*left);
  }
  const std::string right_prefix =
      "membership operator '" + op + "' expects set at the right, found ";
  const Atom* right = std::get_if<Atom>(&node.operands[1].node);
  if (!right) return right_prefix + "nested expression";
  if (right->kind != AtomKind::SetRef) return right_prefix + print_atom(*right);
  return std::nullopt;
}

// What went wrong inside evaluate, kept as plain data so that the walk itself
// never allocates; the message is only written once, at the top.
struct Fault {
  enum Kind {
    None,
    AtomAsBoolean,
    OperatorAsVariable,
    AtomAsVariable,
    OperatorAsSet,
    AtomAsSet,
    SetOutOfRange,
    Arity,
  } kind = None;
  // The atom matters for the kinds that name one and for SetOutOfRange; op and operand_count are
  // read only for Arity.
  Atom atom{AtomKind::True};
  Operator op = Operator::And;
  uint64_t operand_count = 0;
};

bool evaluate_node(const Expression& expression, const MembershipVectors& sets, uint64_t current,
                   uint64_t next, Fault& fault);

// On a fault the returned false means nothing; callers must look at fault.kind before using the
// result.
bool evaluate_membership(const OperatorNode& node, const MembershipVectors& sets, uint64_t current,
                         uint64_t next, Fault& fault) {
  if (node.operands.size() != 2) {
    fault = {Fault::Arity, Atom{AtomKind::True}, node.op, node.operands.size()};
    return false;
  }
  const Atom* variable = std::get_if<Atom>(&node.operands[0].node);
  if (!variable) {
    fault.kind = Fault::OperatorAsVariable;
    return false;
  }
  if (variable->kind != AtomKind::Current && variable->kind != AtomKind::Next) {
    fault = {Fault::AtomAsVariable, *variable};
    return false;
  }
  const Atom* set = std::get_if<Atom>(&node.operands[1].node);
  if (!set) {
    fault.kind = Fault::OperatorAsSet;
    return false;
  }
  if (set->kind != AtomKind::SetRef) {
    fault = {Fault::AtomAsSet, *set};
    return false;
  }
  // The index was fixed when the expression was parsed, while the vectors come from the caller at
  // each evaluation, so nothing else ensures that they match.
  if (set->set_index >= sets.size()) {
    fault = {Fault::SetOutOfRange, *set};
    return false;
  }
  const std::vector<uint8_t>& members = sets[set->set_index];
  const uint64_t node_number = variable->kind == AtomKind::Current ? current : next;
  // A node number past the end of the vector counts as a non-member rather than a fault: with 3
  // entries, node 5 gives false for "in" and true for "not in".
  const bool member = node_number < members.size() && members[node_number] != 0;
  return node.op == Operator::In ? member : !member;
}

bool evaluate_node(const Expression& expression, const MembershipVectors& sets, uint64_t current,
                   uint64_t next, Fault& fault) {
  if (const Atom* atom = std::get_if<Atom>(&expression.node)) {
    if (atom->kind == AtomKind::True) return true;
    if (atom->kind == AtomKind::False) return false;
    fault = {Fault::AtomAsBoolean, *atom};
    return false;
  }
  const OperatorNode& node = std::get<OperatorNode>(expression.node);
  switch (node.op) {
    case Operator::And: {
      // Every operand is evaluated, so a malformed operand is reported even
      // when an earlier one already decides the result.
      bool all = true;
      for (const Expression& operand : node.operands) {
        // The recursive call stands left of && so that it runs even when all is already false;
        // swapping the two sides would skip later operands.
        all = evaluate_node(operand, sets, current, next, fault) && all;
        // Stopping at once keeps the first fault from being overwritten by a later operand's.
        if (fault.kind != Fault::None) return false;
      }
      return all;
    }
    case Operator::Or: {
      bool any = false;
      for (const Expression& operand : node.operands) {
        any = evaluate_node(operand, sets, current, next, fault) || any;
        if (fault.kind != Fault::None) return false;
      }
      return any;
    }
    case Operator::Not:
      if (node.operands.size() != 1) {
        fault = {Fault::Arity, Atom{AtomKind::True}, node.op, node.operands.size()};
        return false;
      }
      // After a fault below, this negates a meaningless false into true; that does no harm because
      // every caller tests the fault first.
      return !evaluate_node(node.operands[0], sets, current, next, fault);
    case Operator::In:
    case Operator::NotIn:
      return evaluate_membership(node, sets, current, next, fault);
  }
  return false;
}

std::string fault_message(const Fault& fault, uint64_t set_count) {
  switch (fault.kind) {
    case Fault::AtomAsBoolean:
      return "unexpected error: found '" + print_atom(fault.atom) + "' when looking for operator";
    case Fault::OperatorAsVariable:
      return "unexpected error: expected variable 'current' or 'next', found operator";
    case Fault::AtomAsVariable:
      return "unexpected error: found '" + print_atom(fault.atom) +
             "' instead of variable 'current' or 'next'";
    case Fault::OperatorAsSet:
      return "unexpected error: expected set, found operator";
    case Fault::AtomAsSet:
      return "unexpected error: expected set, found " + print_atom(fault.atom);
    case Fault::SetOutOfRange:
      return "unexpected error: set index " + print_atom(fault.atom) + " out of range for " +
             std::to_string(set_count) + " sets";
    case Fault::Arity:
      return std::string("unexpected error: operator '") + operator_text(fault.op) + "' with " +
             std::to_string(fault.operand_count) + " operands";
    case Fault::None:
      break;
  }
  return "";
}

}  // namespace

// Returns string literals, so the pointer stays valid and must not be freed.
const char* operator_text(Operator op) {
  switch (op) {
    case Operator::And:
      return "and";
    case Operator::In:
      return "in";
    case Operator::Not:
      return "not";
    case Operator::NotIn:
      return "not in";
    case Operator::Or:
      return "or";
  }
  return "";
}

// Prefix form with braces around each operator: "current in X and true", with X at index 0, prints
// as "(and (in current 0) true)".
std::string print_expression(const Expression& expression) {
  if (const Atom* atom = std::get_if<Atom>(&expression.node)) return print_atom(*atom);
  const OperatorNode& node = std::get<OperatorNode>(expression.node);
  std::string printed = "(";
  printed += operator_text(node.op);
  for (const Expression& operand : node.operands) {
    printed += ' ';
    printed += print_expression(operand);
  }
  printed += ')';
  return printed;
}

std::string ParseExpressionError::display() const { return "Parse Expression Error: " + message; }

std::variant<Expression, ParseExpressionError> parse_expression(std::string_view text,
                                                                const SetNameMap& sets) {
  Parser parser(join_not_in(tokenize(text)), sets);
  std::optional<Parsed> parsed = parser.parse(0, 0);
  if (!parsed) return ParseExpressionError{std::move(parser.error())};
  // The top-level parse stops at a closing brace that nothing opened; what
  // follows it would otherwise be silently dropped.
  if (parser.at_closing_brace()) return ParseExpressionError{"unexpected closing brace"};
  // The grammar alone accepts operands of the wrong kind, such as "current and true"; this pass
  // rejects them, so a returned expression has the shape that evaluate expects.
  if (auto failure = check_expression(parsed->expression)) return std::move(*failure);
  return std::move(parsed->expression);
}

std::optional<ParseExpressionError> check_expression(const Expression& expression) {
  if (auto failure = check(expression)) return ParseExpressionError{std::move(*failure)};
  return std::nullopt;
}

std::variant<bool, EvaluateError> evaluate(const Expression& expression,
                                           const MembershipVectors& sets, uint64_t current,
                                           uint64_t next) {
  Fault fault;
  const bool result = evaluate_node(expression, sets, current, next, fault);
  // The fault is tested before the result is used, since the walk returns a placeholder value
  // after a fault.
  if (fault.kind != Fault::None) return EvaluateError{fault_message(fault, sets.size())};
  return result;
}
