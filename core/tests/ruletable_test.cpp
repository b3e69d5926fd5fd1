/*
 * Checks how ruletable text is parsed, and how its rules become a lookup table, mostly by
 * comparing printed strings. Refused texts go through parse_error, whose message is compared
 * whole; accepted ones go through section or tables_of, which print one part of the result
 * compactly, so that a case is a text and the string it should give. Many tests are lists of such
 * cases run by check_errors or check_sections. The lookup table is also held against a plain
 * first-match search over pseudo-random rules. The tests share nothing but constants, so they can
 * run in any order.
 */
#include "ruletable.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The declarations most cases start from: "-->" = 0, "<--" = 1, X = 0, Z = 1.
const std::string kPrelude = "EDGES --> <--\nSETS X, Z\n";

// Parses a copy of `text` in a buffer of exactly its size, so that the
// sanitizer build catches any read past the end of the text.
std::variant<Ruletable, ParseRuletableError> parse_exact(const std::string& text) {
  // A std::string keeps a terminator after its last character, which would hide a read one byte
  // too far; the vector has none. An empty text gives an empty vector whose data() may be null, so
  // the parser can be handed a null pointer with length 0.
  const std::vector<char> bytes(text.begin(), text.end());
  // The view points into `bytes`, which is freed on return. Callers read names and messages after
  // that, so neither the table nor the error may hold views into the text.
  return parse_ruletable(std::string_view(bytes.data(), bytes.size()));
}

// The error message of parsing `text`, or "parsed" when it parses.
std::string parse_error(const std::string& text) {
  auto parsed = parse_exact(text);
  if (auto* error = std::get_if<ParseRuletableError>(&parsed)) return error->message;
  return "parsed";
}

// Keeps the kinds of pattern apart in print: a list holding one index would come out as [3], a
// single as 3. List order and repeats are printed as stored, so a case can pin that "-->, -->"
// becomes [0 0] and is not reduced to 0.
std::string print_pattern(const Pattern& pattern) {
  if (const auto* single = std::get_if<PatternSingle>(&pattern)) {
    return std::to_string(single->index);
  }
  if (const auto* list = std::get_if<PatternList>(&pattern)) {
    std::string printed = "[";
    for (size_t i = 0; i < list->indices.size(); ++i) {
      printed += (i ? " " : "") + std::to_string(list->indices[i]);
    }
    return printed + "]";
  }
  return "*";
}

// One section of a parsed ruletable, printed compactly:
//   edges   "-->=0/1 <--=1/0"  (string=index/reverse, by index)
//   colors, sets  "red=0 blue=1" (by index)
//   start   "(set,edge,color) ..."
//   output  "(edge,color) ..."
//   rules   "prev_edge prev_color | next_edge next_color | expression; ..."
//           with patterns as 3, [0 1] or * (wildcard)
// or "error: <message>" when the text does not parse.
std::string section(const std::string& text, const std::string& name) {
  auto parsed = parse_exact(text);
  if (auto* error = std::get_if<ParseRuletableError>(&parsed)) return "error: " + error->message;
  const Ruletable& table = std::get<Ruletable>(parsed);
  std::ostringstream out;
  // An unordered_map iterates in no fixed order, so the names are sorted by index first to make
  // the print repeatable. The separator is left out for index 0 only, which relies on indices
  // starting at 0. Two names with the same index would collapse into one entry and so fail the
  // comparison.
  auto by_index = [&](const std::unordered_map<std::string, uint64_t>& names) {
    std::map<uint64_t, std::string> sorted;
    for (const auto& [n, i] : names) sorted[i] = n;
    for (const auto& [i, n] : sorted) out << (i ? " " : "") << n << "=" << i;
  };
  if (name == "edges") {
    // Sorted for the same reason as in by_index, with the reverse index added: "EDGES --> <--,
    // ---" prints "-->=0/1 <--=1/0 ---=2/2", where the last edge is its own reverse.
    std::map<uint64_t, std::string> sorted;
    for (const auto& [n, indices] : table.edges) {
      sorted[indices.index] =
          n + "=" + std::to_string(indices.index) + "/" + std::to_string(indices.reverse);
    }
    for (const auto& [i, s] : sorted) out << (i ? " " : "") << s;
  } else if (name == "colors") {
    by_index(table.colors);
  } else if (name == "sets") {
    by_index(table.sets);
  } else if (name == "start") {
    // Start entries, like outputs and rules, are printed in stored order without sorting, because
    // that order is part of what the cases check.
    for (const StartEntry& s : table.start) {
      out << "(" << s.set << "," << s.edge << "," << s.color << ")";
    }
  } else if (name == "output") {
    for (const OutputEntry& o : table.output) out << "(" << o.edge << "," << o.color << ")";
  } else if (name == "rules") {
    for (size_t i = 0; i < table.rules.size(); ++i) {
      const Rule& r = table.rules[i];
      out << (i ? "; " : "") << print_pattern(r.prev_edge) << " " << print_pattern(r.prev_color)
          << " | " << print_pattern(r.next_edge) << " " << print_pattern(r.next_color) << " | "
          << print_expression(r.expression);
    }
  }
  // A name that matches no branch gives an empty string, so a mistyped section name in a case
  // shows up as a mismatch with its expected print.
  return out.str();
}

// A text and the exact message it must give. Since parse_error returns "parsed" for an accepted
// text, a case that stops failing is reported as a plain string mismatch.
struct ErrorCase {
  std::string text;
  std::string message;
};

// Uses EXPECT, not ASSERT, so one bad case does not hide those after it; the trace adds the case's
// text to the failure, which otherwise would show only the two messages.
void check_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_error(c.text), c.message);
  }
}

// Messages have a fixed frame: line number, kind of declaration, reason, then the offending line
// on its own row. The quoted line is trimmed, so "SETS " is shown as "SETS", but whitespace inside
// it is kept, as in "a\tb  c". Repeats are refused both within one comma-separated piece ("a a")
// and across pieces ("a b, b").
TEST(Ruletable, DeclarationLineErrors) {
  check_errors({
      {"EDGES a b c",
       "line 1: trying to parse a edge declaration line: found more than two whitespace separated "
       "edge strings, expected one string for a symmetric edge or two strings for an asymmetric "
       "edge: a b c \n  EDGES a b c"},
      {"EDGES x, a\tb  c ,y",
       "line 1: trying to parse a edge declaration line: found more than two whitespace separated "
       "edge strings, expected one string for a symmetric edge or two strings for an asymmetric "
       "edge: a\tb  c \n  EDGES x, a\tb  c ,y"},
      {"EDGES a b, b",
       "line 1: trying to parse a edge declaration line: found 'b' twice \n  EDGES a b, b"},
      {"EDGES a a",
       "line 1: trying to parse a edge declaration line: found 'a' twice \n  EDGES a a"},
      {"EDGES -->, , <--",
       "line 1: trying to parse a edge declaration line: found empty string, expected an edge \n  "
       "EDGES -->, , <--"},
      {"EDGES",
       "line 1: trying to parse a edge declaration line: found empty string, expected an edge \n  "
       "EDGES"},
      {"COLORS red,, blue",
       "line 1: trying to parse a color declaration line: found empty string, expected a colors "
       "\n  COLORS red,, blue"},
      {"COLORS",
       "line 1: trying to parse a color declaration line: found empty string, expected a colors \n "
       " COLORS"},
      {"COLORS red, red",
       "line 1: trying to parse a color declaration line: found 'red' twice \n  COLORS red, red"},
      {"SETS X,, Y",
       "line 1: trying to parse a set declaration line: found empty string, expected a sets \n  "
       "SETS X,, Y"},
      {"SETS X, X",
       "line 1: trying to parse a set declaration line: found 'X' twice \n  SETS X, X"},
      {"SETS ",
       "line 1: trying to parse a set declaration line: found empty string, expected a sets \n  "
       "SETS"},
  });
}

TEST(Ruletable, StartAndOutputLineErrors) {
  // Shared by the cases where no keyword is recognised. It has to be upper case and preceded by a
  // space: a tab in front of AT or a lower-case "at" both give this message.
  const std::string at_missing =
      "did not find space-separated keyword 'AT', expected one occurence of 'AT' followed by "
      "comma-separated sets";
  check_errors({
      {kPrelude + "START <--",
       "line 3: trying to parse a start declaration line: " + at_missing + " \n  START <--"},
      {kPrelude + "START <--\tAT X",
       "line 3: trying to parse a start declaration line: " + at_missing + " \n  START <--\tAT X"},
      {kPrelude + "START <-- at X",
       "line 3: trying to parse a start declaration line: " + at_missing + " \n  START <-- at X"},
      {kPrelude + "START <-- AT X AT Z",
       "line 3: trying to parse a start declaration line: found space-separated keyword 'AT' more "
       "than once, expected one occurence of 'AT' followed by a list of sets \n  START <-- AT X "
       "AT Z"},
      {kPrelude + "START AT X",
       "line 3: trying to parse a start declaration line: could not find edge '', are you sure "
       "you defined it? \n  START AT X"},
      {kPrelude + "START <-- AT X, Y",
       "line 3: trying to parse a start declaration line: could not find set 'Y', are you sure "
       "you defined it? \n  START <-- AT X, Y"},
      {kPrelude + "START <-- AT",
       "line 3: trying to parse a start declaration line: could not find set '', are you sure you "
       "defined it? \n  START <-- AT"},
      // The state field is read before the sets.
      {kPrelude + "START ==> AT Y",
       "line 3: trying to parse a start declaration line: could not find edge '==>', are you sure "
       "you defined it? \n  START ==> AT Y"},
      {"EDGES --> <--\nSTART <-- AT X\nSETS X",
       "line 2: trying to parse a start declaration line: could not find set 'X', are you sure you "
       "defined it? \n  START <-- AT X"},
      {kPrelude + "OUTPUT",
       "line 3: trying to parse a output declaration line: could not find edge '', are you sure "
       "you defined it? \n  OUTPUT"},
      {kPrelude + "OUTPUT -->[red]",
       "line 3: trying to parse a output declaration line: could not find color 'red', are you "
       "sure you defined it? \n  OUTPUT -->[red]"},
      {kPrelude + "OUTPUT -->[red]\nCOLORS red",
       "line 3: trying to parse a output declaration line: could not find color 'red', are you "
       "sure you defined it? \n  OUTPUT -->[red]"},
  });
}

TEST(Ruletable, StateFieldErrors) {
  // Colors are declared here so that the cases fail on the brackets or the names they are about;
  // the failing line becomes number 4.
  const std::string prelude = kPrelude + "COLORS red, blue\n";
  // The cases also pin the order of the checks. "-->]red[" has one brace of each kind, so it
  // passes the matching check and is refused for its last character. "==>, ..." reports the
  // unknown edge, while "-->, ..." gets as far as the complaint about mixing a wildcard with
  // names. A blank between the braces matters: "[ ]" asks for a color named '', whereas "[]" is
  // accepted as a wildcard in StartAndOutputExpansion.
  check_errors({
      {prelude + "OUTPUT -->[red] [blue]",
       "line 4: trying to parse a output declaration line: more than one pair of braces '[' ']' "
       "found, expected none when colors are not specified or one with comma separated colors \n  "
       "OUTPUT -->[red] [blue]"},
      {prelude + "OUTPUT -->[red",
       "line 4: trying to parse a output declaration line: opening '[' and closing ']' braces are "
       "not matching \n  OUTPUT -->[red"},
      {prelude + "OUTPUT -->red]",
       "line 4: trying to parse a output declaration line: opening '[' and closing ']' braces are "
       "not matching \n  OUTPUT -->red]"},
      {prelude + "OUTPUT -->[red]x",
       "line 4: trying to parse a output declaration line: last non-whitespace character is not a "
       "closing brace ']', expected brace to close color list \n  OUTPUT -->[red]x"},
      {prelude + "OUTPUT -->]red[",
       "line 4: trying to parse a output declaration line: last non-whitespace character is not a "
       "closing brace ']', expected brace to close color list \n  OUTPUT -->]red["},
      {prelude + "OUTPUT -->, ...",
       "line 4: trying to parse a output declaration line: found edge wildcard '...' and other "
       "edge strings, if you want to match all strings, keep only the wildcard \n  OUTPUT -->, "
       "..."},
      {prelude + "OUTPUT ==>, ...",
       "line 4: trying to parse a output declaration line: could not find edge '==>', are you sure "
       "you defined it? \n  OUTPUT ==>, ..."},
      {prelude + "OUTPUT -->,",
       "line 4: trying to parse a output declaration line: could not find edge '', are you sure "
       "you defined it? \n  OUTPUT -->,"},
      {prelude + "OUTPUT [red]",
       "line 4: trying to parse a output declaration line: could not find edge '', are you sure "
       "you defined it? \n  OUTPUT [red]"},
      // Inside a color list "..." is an ordinary name.
      {prelude + "OUTPUT -->[red, ...]",
       "line 4: trying to parse a output declaration line: could not find color '...', are you "
       "sure you defined it? \n  OUTPUT -->[red, ...]"},
      {prelude + "OUTPUT -->[ ]",
       "line 4: trying to parse a output declaration line: could not find color '', are you sure "
       "you defined it? \n  OUTPUT -->[ ]"},
      // The edge part is read before the color part.
      {prelude + "OUTPUT ==>[green]",
       "line 4: trying to parse a output declaration line: could not find edge '==>', are you sure "
       "you defined it? \n  OUTPUT ==>[green]"},
  });
}

TEST(Ruletable, RuleLineErrors) {
  // Ends right before the number, so that each case appends the count of '|' it expects to be
  // reported.
  const std::string fields =
      "expected two occurences of '|' delimiting previous state, next state and expression, found ";
  // A line that starts with no known keyword is taken as a rule, which is why the mistyped "EDGE"
  // is told about missing '|' signs. A '#' starts a comment only at the beginning of a line; after
  // an expression it reaches the expression parser and is refused there. Several cases hold more
  // than one mistake to pin which is reported first, such as "--> | ==> | )", where the edge wins
  // over the stray brace.
  check_errors({
      {kPrelude + "--> | <--",
       "line 3: trying to parse a rule declaration line: " + fields + "1 occurences \n  --> | <--"},
      {"EDGE --> <--", "line 1: trying to parse a rule declaration line: " + fields +
                           "0 occurences \n  EDGE --> <--"},
      {kPrelude + "--> | <-- | current in Z | next in X",
       "line 3: trying to parse a rule declaration line: " + fields +
           "3 occurences \n  --> | <-- | current in Z | next in X"},
      // A byte-order mark is not whitespace, so the keyword is not at the start.
      {"\xEF\xBB\xBF"
       "EDGES --> <--",
       "line 1: trying to parse a rule declaration line: " + fields +
           "0 occurences \n  \xEF\xBB\xBF"
           "EDGES --> <--"},
      {kPrelude + "--> | <-- | current in Z # note",
       "line 3: trying to parse a rule declaration line: Error parsing expression: Parse "
       "Expression Error: expected infix operator, closing brace or end of file, found # \n  --> | "
       "<-- | current in Z # note"},
      {kPrelude + "--> | <-- | current in W",
       "line 3: trying to parse a rule declaration line: Error parsing expression: Parse "
       "Expression Error: could not find set 'W', are you sure you defined it? \n  --> | <-- | "
       "current in W"},
      {"EDGES --> <--\n--> | <-- | current in Z\nSETS X, Z",
       "line 2: trying to parse a rule declaration line: Error parsing expression: Parse "
       "Expression Error: could not find set 'Z', are you sure you defined it? \n  --> | <-- | "
       "current in Z"},
      {kPrelude + "--> | <-- | current in Z) and next in X",
       "line 3: trying to parse a rule declaration line: Error parsing expression: Parse "
       "Expression Error: unexpected closing brace \n  --> | <-- | current in Z) and next in X"},
      {kPrelude + "--> | <-- |",
       "line 3: trying to parse a rule declaration line: Error parsing expression: Parse "
       "Expression Error: unexpected end of file \n  --> | <-- |"},
      // Field count, then field 1, then field 2, then the expression.
      {kPrelude + "-->[a | <--[b | )",
       "line 3: trying to parse a rule declaration line: opening '[' and closing ']' braces are "
       "not matching \n  -->[a | <--[b | )"},
      {kPrelude + "--> | ==> | )",
       "line 3: trying to parse a rule declaration line: could not find edge '==>', are you sure "
       "you defined it? \n  --> | ==> | )"},
      {kPrelude + "--> | <--[red] | )",
       "line 3: trying to parse a rule declaration line: could not find color 'red', are you sure "
       "you defined it? \n  --> | <--[red] | )"},
      {kPrelude + "..., --> | <-- | true",
       "line 3: trying to parse a rule declaration line: found edge wildcard '...' and other edge "
       "strings, if you want to match all strings, keep only the wildcard \n  ..., --> | <-- | "
       "true"},
  });
}

TEST(Ruletable, WrapperCountsLinesAndCutsByCharacters) {
  const std::string fields =
      "line 1: trying to parse a rule declaration line: expected two occurences of '|' delimiting "
      "previous state, next state and expression, found 0 occurences \n  ";
  // One character in two bytes, so a cut made by bytes would keep only 40 of them and the cases
  // below would fail.
  const std::string e_acute = "\xC3\xA9";
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Exactly the longest line that is quoted whole; adding "k" makes 81 characters, of which 80 are
  // kept and "..." is added.
  const std::string eighty = repeat("abcdefghij", 8);
  // Trimming comes before counting, so the three spaces on either side of the 81 characters change
  // nothing. In the mixed case "x" counts as one, leaving room for 79 of the 100 three-byte
  // characters, and the cut never falls inside one of them.
  check_errors({
      {eighty, fields + eighty},
      {eighty + "k", fields + eighty + "..."},
      {"   " + eighty + "k   ", fields + eighty + "..."},
      // 80 two-byte characters are quoted whole: the cut counts characters.
      {repeat(e_acute, 80), fields + repeat(e_acute, 80)},
      {repeat(e_acute, 81), fields + repeat(e_acute, 80) + "..."},
      {"x" + repeat("\xE2\x82\xAC", 100), fields + "x" + repeat("\xE2\x82\xAC", 79) + "..."},
      // Empty lines and comments are counted; carriage returns are trimmed.
      {"# note\r\n\r\n   # indented comment\r\nSETS X, X\r\n",
       "line 4: trying to parse a set declaration line: found 'X' twice \n  SETS X, X"},
      {"\n\n\nEDGES a a\n",
       "line 4: trying to parse a edge declaration line: found 'a' twice \n  EDGES a a"},
      // Parsing stops at the first failing line.
      {"SETS X, X\nEDGES a a",
       "line 1: trying to parse a set declaration line: found 'X' twice \n  SETS X, X"},
  });
  // The other cases read the bare message; display() puts "Parse Ruletable Error: " in front of it
  // and changes nothing else.
  auto parsed = parse_ruletable("EDGES --> <--\nSETS X, X\n");
  ASSERT_TRUE(std::holds_alternative<ParseRuletableError>(parsed));
  EXPECT_EQ(
      std::get<ParseRuletableError>(parsed).display(),
      "Parse Ruletable Error: line 2: trying to parse a set declaration line: found 'X' twice "
      "\n  SETS X, X");
}

// A text, the name of the section to print and the print expected from section(). A refused text
// can be tested too, by expecting "error: " and the message.
struct SectionCase {
  std::string text;
  std::string section;
  std::string printed;
};

// Like check_errors, goes on after a mismatch and names the text at fault.
void check_sections(const std::vector<SectionCase>& cases) {
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(section(c.text, c.section), c.printed);
  }
}

// Edge strings are numbered in reading order. Two strings in one piece become each other's
// reverse, while a lone string is its own, so "--> <--" gives 0/1 and 1/0 but "-->, <--" gives 0/0
// and 1/1.
TEST(Ruletable, Declarations) {
  // No space is needed after a keyword ("EDGES-->", "SETSX"). Whitespace splits an edge piece in
  // two but is an ordinary part of a set name, hence the single set "my set". A second line of the
  // same kind replaces the whole map and numbers from 0 again: after "SETS X, Z" and "SETS Z", Z
  // is 0 and X is gone.
  check_sections({
      {"EDGES --> <--", "edges", "-->=0/1 <--=1/0"},
      {"EDGES --> <--, <->, ---", "edges", "-->=0/1 <--=1/0 <->=2/2 ---=3/3"},
      {"EDGES -->, <--", "edges", "-->=0/0 <--=1/1"},
      {"EDGES-->", "edges", "-->=0/0"},
      // Unicode whitespace trims lines and separates edge strings.
      {"\xE3\x80\x80"
       "EDGES a\xE2\x80\x83"
       "b\xC2\xA0",
       "edges", "a=0/1 b=1/0"},
      // The rarer White_Space characters do the same: U+0085, U+1680, U+2000,
      // U+200A, U+2028, U+2029, U+202F, U+205F, and the ASCII controls 9 to 13.
      {"\xC2\x85"
       "EDGES a\xE1\x9A\x80"
       "b\xC2\x85",
       "edges", "a=0/1 b=1/0"},
      {"\xE2\x80\x80"
       "EDGES a\xE2\x80\x8A"
       "b\xE2\x80\xA8",
       "edges", "a=0/1 b=1/0"},
      {"\xE2\x80\xA9"
       "EDGES a\xE2\x80\xAF"
       "b\xE2\x81\x9F",
       "edges", "a=0/1 b=1/0"},
      {"\t\v\fEDGES a\rb\r", "edges", "a=0/1 b=1/0"},
      // Zero-width space (U+200B) and U+180E are not White_Space.
      {"EDGES a\xE2\x80\x8B"
       "b\xE1\xA0\x8E",
       "edges",
       "a\xE2\x80\x8B"
       "b\xE1\xA0\x8E=0/0"},
      {"EDGES a b\nEDGES c", "edges", "c=0/0"},
      {"SETSX", "sets", "X=0"},
      {"SETS my set ,X", "sets", "my set=0 X=1"},
      {"SETS X, Z\nSETS Z", "sets", "Z=0"},
      {"COLORS red, blue", "colors", "red=0 blue=1"},
      // Names are case-sensitive.
      {"COLORS red, Red, RED", "colors", "red=0 Red=1 RED=2"},
  });
}

TEST(Ruletable, EmptyTextsDeclareNothing) {
  for (const char* text : {"", "\n", "\n\n", "   # note", "# a\n\t\n#b\r\n"}) {
    SCOPED_TRACE(text);
    auto parsed = parse_ruletable(text);
    // Must be an ASSERT: std::get on the wrong alternative throws, so going on after a refused
    // text would end the test with an exception instead of a clear failure.
    ASSERT_TRUE(std::holds_alternative<Ruletable>(parsed));
    const Ruletable& table = std::get<Ruletable>(parsed);
    EXPECT_EQ(table.edge_count(), 0u);
    EXPECT_EQ(table.color_count(), 0u);
    EXPECT_EQ(table.set_count(), 0u);
    EXPECT_TRUE(table.start.empty());
    EXPECT_TRUE(table.output.empty());
    EXPECT_TRUE(table.rules.empty());
    // The table has the shape edges, colors, edges, colors. With no edge strings two of these are
    // 0, so it has no entries even though the color dimension is at least 1.
    EXPECT_EQ(table.rule_index.size(), 0u);
  }
}

// One line expands to the product of its lists, with sets outermost and colors innermost, in the
// order written. Repeats are kept, so "AT Z, Z" gives the same entry twice and code using these
// entries must allow for that.
TEST(Ruletable, StartAndOutputExpansion) {
  const std::string colored = kPrelude + "COLORS red, blue\n";
  // Traced for "START ...[...] AT Z, X": Z is set 1 and comes first, with edges 0 and 1 and colors
  // 0 and 1 under it, giving (1,0,0)(1,0,1)(1,1,0)(1,1,1); then the same four pairs follow for X,
  // set 0. Leaving the color part out means all colors, so "OUTPUT -->" gives (0,0)(0,1) here, and
  // just (0,0) when no colors are declared.
  check_sections({
      {kPrelude + "START <-- AT X, Z", "start", "(0,1,0)(1,1,0)"},
      {kPrelude + "START ... AT X", "start", "(0,0,0)(0,1,0)"},
      {kPrelude + "START <-- AT Z, Z", "start", "(1,1,0)(1,1,0)"},
      {kPrelude + "START -->, <--, --> AT X", "start", "(0,0,0)(0,1,0)(0,0,0)"},
      // Set, then edge, then color.
      {colored + "START ...[...] AT Z, X", "start",
       "(1,0,0)(1,0,1)(1,1,0)(1,1,1)(0,0,0)(0,0,1)(0,1,0)(0,1,1)"},
      {colored + "START --> [blue, red] AT X", "start", "(0,0,1)(0,0,0)"},
      {kPrelude + "OUTPUT ...", "output", "(0,0)(1,0)"},
      {kPrelude + "OUTPUT -->[]", "output", "(0,0)"},
      {kPrelude + "OUTPUT -->[...]", "output", "(0,0)"},
      {colored + "OUTPUT <--[ ... ]", "output", "(1,0)(1,1)"},
      {colored + "OUTPUT <--[blue]\nOUTPUT -->", "output", "(1,1)(0,0)(0,1)"},
      // A wildcard over nothing declared still gives index 0.
      {"SETS X\nSTART ... AT X", "start", "(0,0,0)"},
      // Entries keep the indices they were given when a later line replaces a map.
      {kPrelude + "START <-- AT Z\nSETS Z\nEDGES a\nSTART a AT Z", "start", "(1,1,0)(0,0,0)"},
  });
}

// Unlike START and OUTPUT lines, rules keep their patterns unexpanded. One name becomes a single
// index, several a list with order and repeats kept, and a missing color part, "[]" or "[...]" a
// wildcard.
TEST(Ruletable, RuleLines) {
  const std::string colored = kPrelude + "COLORS red, blue\n";
  // In the replaced SETS case the same rule text refers to set 1 before the new line and to set 0
  // after it, since names are turned into indices as each rule is read. The last case shows that
  // the keyword is tested before the '|' signs are looked at.
  check_sections({
      {kPrelude + "--> | <-- | current in Z", "rules", "0 * | 1 * | (in current 1)"},
      {kPrelude + "... | ... | current not in Z", "rules", "* * | * * | (not in current 1)"},
      {kPrelude + "-->, --> | <--, --> | true", "rules", "[0 0] * | [1 0] * | true"},
      {colored + "--> [red] | <--[red, blue] | true", "rules", "0 0 | 1 [0 1] | true"},
      {colored + "...[...] | <--[] | true", "rules", "* * | 1 * | true"},
      {colored + "-->[blue,blue] | <-- | true", "rules", "0 [1 1] | 1 * | true"},
      // A rule keeps the set indices of the SETS line in force when it was read.
      {kPrelude + "--> | <-- | next in Z\nSETS Z\n--> | <-- | next in Z", "rules",
       "0 * | 1 * | (in next 1); 0 * | 1 * | (in next 0)"},
      // The same text with line feeds, carriage-return line feeds or a final line feed.
      {"EDGES --> <--\r\nSETS X, Z\r\n--> | <-- | current in Z\r\n", "rules",
       "0 * | 1 * | (in current 1)"},
      {"EDGES --> <--\r\nSETS X, Z\r\n--> | <-- | current in Z", "rules",
       "0 * | 1 * | (in current 1)"},
      // A rule whose first field begins with a keyword is that declaration.
      {kPrelude + "START | <-- | true", "rules",
       "error: line 3: trying to parse a start declaration line: did not find space-separated "
       "keyword 'AT', expected one occurence of 'AT' followed by comma-separated sets \n  START | "
       "<-- | true"},
  });
}

// The parsed maps have no order of their own, so these helpers must place each name at its index;
// a reversed or hashed order would mislabel edges and colors.
TEST(Ruletable, NamesByIndex) {
  auto parsed = parse_ruletable("EDGES --> <--, ---\nCOLORS red, blue, green");
  const Ruletable& table = std::get<Ruletable>(parsed);
  EXPECT_EQ(edge_names(table), (std::vector<std::string>{"-->", "<--", "---"}));
  EXPECT_EQ(color_names(table), (std::vector<std::string>{"red", "blue", "green"}));
}

// The declaration is written back in a uniform style: one space inside a pair, ", " between
// pieces, whatever whitespace the text used. Pairs must survive, since "b c" and "b, c" declare
// different reverses. With nothing declared the result is an empty string.
TEST(Ruletable, DeclarationTexts) {
  const struct {
    const char* text;
    const char* edges;
    const char* sets;
  } cases[] = {
      {"EDGES --> <--, <->, ---\nSETS X, Z", "--> <--, <->, ---", "X, Z"},
      {"EDGES  <--\t-->,<->\nSETS Z ,X", "<-- -->, <->", "Z, X"},
      {"EDGES a, b c, d\nSETS my set", "a, b c, d", "my set"},
      // The last declaration is the one in force.
      {"EDGES x y\nSETS A\nEDGES ---\nSETS B, A", "---", "B, A"},
      {"# nothing declared", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_ruletable(c.text);
    ASSERT_TRUE(std::holds_alternative<Ruletable>(parsed));
    EXPECT_EQ(edge_declaration(std::get<Ruletable>(parsed)), c.edges);
    EXPECT_EQ(set_declaration(std::get<Ruletable>(parsed)), c.sets);
  }
}

TEST(Ruletable, DeclarationsAreReadAsTheParserLeavesThem) {
  using Pieces = std::vector<std::vector<std::string>>;
  using Names = std::vector<std::string>;
  // Rules are not read: a rule the parser refuses hides no declaration.
  const std::string text =
      "EDGES x y\nCOLORS red\nSETS A\n... | ... | current in Q\n  EDGES --> <--, ---\nSETS B, A";
  // Edges come back as one inner list per comma-separated piece, so a pair and a symmetric edge
  // can be told apart without indices. The later EDGES and SETS lines win here just as they do in
  // the parser, also when indented.
  const Declarations read = read_declarations(text);
  EXPECT_EQ(read.edges, (Pieces{{"-->", "<--"}, {"---"}}));
  EXPECT_EQ(read.colors, (Names{"red"}));
  EXPECT_EQ(read.sets, (Names{"B", "A"}));
  EXPECT_FALSE(read.problem.has_value());
  // Confirms that the text really is one the parser refuses, because no set Q exists; otherwise
  // the checks above would prove nothing about skipping rules.
  EXPECT_TRUE(std::holds_alternative<ParseRuletableError>(parse_ruletable(text)));

  // Reading stops at the first refused declaration, with the parser's message,
  // the declarations before it in force.
  const std::string refused = "EDGES --> <--\nSETS X\nSTART <-- AT X\nSETS X, X\nEDGES ---";
  const Declarations stopped = read_declarations(refused);
  EXPECT_EQ(stopped.edges, (Pieces{{"-->", "<--"}}));
  EXPECT_EQ(stopped.sets, (Names{"X"}));
  ASSERT_TRUE(stopped.problem.has_value());
  // `line` holds the text of the refused line, not its number; the number is found only inside the
  // message.
  EXPECT_EQ(stopped.problem->line, "SETS X, X");
  EXPECT_EQ(stopped.problem->message,
            "line 4: trying to parse a set declaration line: found 'X' twice \n  SETS X, X");
  // The stored message lacks the prefix that display() adds, so it is put in front before the two
  // are compared. This ties both readers to the same wording.
  EXPECT_EQ("Parse Ruletable Error: " + stopped.problem->message,
            std::get<ParseRuletableError>(parse_ruletable(refused)).display());

  const Declarations none = read_declarations("# nothing declared");
  EXPECT_TRUE(none.edges.empty() && none.colors.empty() && none.sets.empty());
}

TEST(Ruletable, InvalidUtf8IsReadWithoutFaults) {
  // Each invalid byte is one ordinary character: it never trims, never ends a
  // word, and counts once toward the 80-character cut.
  const std::string zero_fields =
      "line 1: trying to parse a rule declaration line: expected two occurences of '|' delimiting "
      "previous state, next state and expression, found 0 occurences \n  ";
  // The case with two '|' signs passes the field count and so shows that such bytes also go
  // through name lookup and come back unchanged in the message. The case with NUL bytes needs the
  // s suffix: built from a plain literal, the string would end at the first NUL.
  check_errors({
      {"\xFF", zero_fields + "\xFF"},
      {"\xC3", zero_fields + "\xC3"},
      {"\xE2\x80", zero_fields + "\xE2\x80"},
      {"\xF0\x9F\x98", zero_fields + "\xF0\x9F\x98"},
      {" \xC2 ", zero_fields + "\xC2"},
      {std::string(60, '\xE2'), zero_fields + std::string(60, '\xE2')},
      {"\xC0\xAF", zero_fields + "\xC0\xAF"},
      {"\xED\xA0\x80 | \xC0\xAF | \x80",
       "line 1: trying to parse a rule declaration line: could not find edge '\xED\xA0\x80', are "
       "you sure you defined it? \n  \xED\xA0\x80 | \xC0\xAF | \x80"},
      {"SETS X\0Y, X\0Y"s,
       "line 1: trying to parse a set declaration line: found 'X\0Y' twice \n  SETS X\0Y, X\0Y"s},
  });
  // The full pair C2 A0 is a no-break space and is trimmed, but a C2 followed by a blank is part
  // of the name. Likewise E3 80 is only the start of a three-byte space, so it stays at the end of
  // b.
  EXPECT_EQ(section("EDGES \xC2\xA0 a\xC2 b\xE3\x80", "edges"), "a\xC2=0/1 b\xE3\x80=1/0");
  EXPECT_EQ(section("SETS \xFF, \xFE", "sets"), "\xFF=0 \xFE=1");
  const std::string fields =
      "line 1: trying to parse a rule declaration line: expected two occurences of '|' delimiting "
      "previous state, next state and expression, found 0 occurences \n  ";
  EXPECT_EQ(parse_error(std::string(81, '\xE2')), fields + std::string(80, '\xE2') + "...");
  // 79 letters and two stray bytes make 81 characters, one too many. The cut keeps the first 80,
  // so E2 stays and 82 is dropped.
  EXPECT_EQ(parse_error(std::string(79, 'a') + "\xE2\x82"),
            fields + std::string(79, 'a') + "\xE2...");
}

// The rule index at (e, c, e2, c2) printed for every combination in loop
// order, "." for no rule, plus the next-color lists: "01.1 / [0 1] [] ...".
std::string print_tables(const RuleTables& tables, uint64_t E, uint64_t C) {
  // Rule indices are written without separators, so the print is unambiguous only for tables with
  // at most ten rules. The cases here stay well below that.
  std::string printed;
  for (uint64_t e = 0; e < E; ++e)
    for (uint64_t c = 0; c < C; ++c)
      for (uint64_t e2 = 0; e2 < E; ++e2)
        for (uint64_t c2 = 0; c2 < C; ++c2) {
          // The result of get is dereferenced unchecked, so E and C must not exceed the dimensions
          // the table was built with. For C that means the color dimension, which is 1, not 0,
          // when no colors are declared.
          const uint64_t r = *tables.rule_index.get({e, c, e2, c2});
          printed += r == kNoRule ? "." : std::to_string(r);
        }
  printed += " /";
  for (uint64_t e = 0; e < E; ++e)
    for (uint64_t c = 0; c < C; ++c)
      for (uint64_t e2 = 0; e2 < E; ++e2) {
        printed += " [";
        // Lists the next colors for which some rule applies, whatever its expression says: a rule
        // with the expression false still contributes its colors.
        const std::vector<uint64_t> colors = next_colors(tables.rule_index, e, c, e2);
        for (size_t i = 0; i < colors.size(); ++i) {
          printed += (i ? " " : "") + std::to_string(colors[i]);
        }
        printed += "]";
      }
  return printed;
}

// Prints the table of a parsed text, or its error, so that both kinds can stand in one list of
// cases.
std::string tables_of(const std::string& text) {
  auto parsed = parse_ruletable(text);
  if (auto* error = std::get_if<ParseRuletableError>(&parsed)) return "error: " + error->message;
  const Ruletable& table = std::get<Ruletable>(parsed);
  // Checked here because print_tables relies on these dimensions. It is an EXPECT since gtest's
  // ASSERT macros return without a value and cannot be used in a function that returns a string.
  EXPECT_EQ(table.rule_index.shape(),
            (std::vector<uint64_t>{table.edge_count(), table.color_dim(), table.edge_count(),
                                   table.color_dim()}));
  return print_tables({table.rule_index}, table.edge_count(), table.color_dim());
}

TEST(Ruletable, TablesTakeTheFirstMatchingRule) {
  const std::string colored = "EDGES --> <--\nCOLORS red, blue\n";
  // Traced for the case with "<--[blue]" and "...[red]": from --> to --> only red has a rule,
  // giving "1."; from --> to <-- red takes rule 1 and blue rule 0, giving "10". Both previous
  // colors behave alike, so --> prints "1.101.10", and <--, which rule 0 never matches, prints
  // "1.1.1.1.".
  const struct {
    std::string text;
    std::string tables;
  } cases[] = {
      // (e, e2) in the order (-->,-->) (-->,<--) (<--,-->) (<--,<--).
      {kPrelude + "--> | <-- | current in Z\n... | ... | current not in Z",
       "1011 / [0] [0] [0] [0]"},
      {kPrelude + "... | ... | current not in Z\n--> | <-- | current in Z",
       "0000 / [0] [0] [0] [0]"},
      {kPrelude + "... | ... | true\n--> | <-- | false", "0000 / [0] [0] [0] [0]"},
      {kPrelude + "--> | <-- | false\n<-- | --> | false\n... | ... | true",
       "2012 / [0] [0] [0] [0]"},
      {kPrelude, ".... / [] [] [] []"},
      {"", " /"},
      {"--> | <-- | true",
       "error: line 1: trying to parse a rule declaration line: could not find edge '-->', are you "
       "sure you defined it? \n  --> | <-- | true"},
      // (e, c, e2, c2) with c, c2 in red, blue.
      {colored + "-->[red] | <--[...] | true", "..00............ / [] [0 1] [] [] [] [] [] []"},
      {colored + "-->[red] | <--[blue, red, blue] | true",
       "..00............ / [] [0 1] [] [] [] [] [] []"},
      {colored + "--> | <--[blue] | true\n... | ...[red] | false",
       "1.101.101.1.1.1. / [0] [0 1] [0] [0 1] [0] [0] [0] [0]"},
      // Indices past the final maps (from replaced EDGES/COLORS lines) have no effect.
      {"EDGES a, b, c\nCOLORS x, y, z\nc[z] | c[y, z] | true\nEDGES a\nCOLORS x\n... | ... | true",
       "1 / [0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tables_of(c.text), c.tables);
  }
}

// The first rule in file order that matches, found the plain way.
RuleTables reference_tables(const std::vector<Rule>& rules, uint64_t E, uint64_t C) {
  // Entries start as kNoRule, so a combination that no rule matches keeps that mark. All four
  // loops run over real indices, so a rule naming an index outside the table simply never matches.
  RuleTables tables{*ArrayNd<uint32_t>::create({E, C, E, C}, kNoRule)};
  for (uint64_t e = 0; e < E; ++e)
    for (uint64_t c = 0; c < C; ++c)
      for (uint64_t e2 = 0; e2 < E; ++e2)
        for (uint64_t c2 = 0; c2 < C; ++c2)
          for (uint64_t r = 0; r < rules.size(); ++r) {
            const Rule& rule = rules[r];
            if (pattern_matches(rule.prev_edge, e) && pattern_matches(rule.prev_color, c) &&
                pattern_matches(rule.next_edge, e2) && pattern_matches(rule.next_color, c2)) {
              *tables.rule_index.get({e, c, e2, c2}) = static_cast<uint32_t>(r);
              // Stops at the first match; without it a later rule would overwrite the entry and
              // the last match would win.
              break;
            }
          }
  return tables;
}

TEST(Ruletable, TablesAgreeWithPlainFirstMatch) {
  // Small pseudo-random rule sets over 3 edges and 3 colors, with stale
  // indices (3, 4) that the tables must ignore.
  uint64_t seed = 12345;
  // A linear congruential generator with a fixed start, so each run tests the same rules and a
  // failing round can be repeated. Unsigned overflow wraps by definition. The result is taken from
  // the high bits, since the low bits of such a generator repeat after short periods.
  auto next_random = [&](uint64_t bound) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % bound;
  };
  // Draws a single index, a list of one to three indices or a wildcard. Indices run from 0 to 4,
  // and lists may hold repeats.
  auto random_pattern = [&]() -> Pattern {
    switch (next_random(3)) {
      case 0:
        return PatternSingle{next_random(5)};
      case 1: {
        PatternList list;
        // The length is drawn once, in the initialiser; drawing it in the condition would change
        // both the lengths and the rest of the sequence.
        for (uint64_t k = 0, n = 1 + next_random(3); k < n; ++k)
          list.indices.push_back(next_random(5));
        return list;
      }
      default:
        return PatternWildcard{};
    }
  };
  for (int round = 0; round < 50; ++round) {
    std::vector<Rule> rules;
    // Between 0 and 5 rules, so rounds without rules, where the whole table is kNoRule, can occur
    // too.
    for (uint64_t r = 0, n = next_random(6); r < n; ++r) {
      // Braces make the four draws happen from left to right; as function arguments their order
      // would be up to the compiler and the rules could differ between builds. The expression is
      // the same throughout, as only the patterns decide the tables.
      rules.push_back(Rule{random_pattern(), random_pattern(), random_pattern(), random_pattern(),
                           Expression{Atom{AtomKind::True}}});
    }
    // With 0 or 1 colors, the color indices 1 and 2 lie outside the table as well, so the same
    // rules are tried with more indices to ignore.
    for (uint64_t C : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " C " << C);
      // build_tables is given the declared count, which may be 0, but its table then still has one
      // color, so the reference and the print use at least 1.
      const uint64_t dim = std::max<uint64_t>(C, 1);
      EXPECT_EQ(print_tables(build_tables(rules, 3, C), 3, dim),
                print_tables(reference_tables(rules, 3, dim), 3, dim));
    }
  }
}

TEST(Ruletable, RefusesTablesTooLargeToBuild) {
  // 2 edge strings and 4097 colors: (2 * 4097)^2 entries, just past 2^26.
  std::string colors = "COLORS c0";
  // Adds c1 to c4096 to c0, which makes 4097 names.
  for (int i = 1; i < 4097; ++i) colors += ", c" + std::to_string(i);
  // 2 * 4097 is 8194, and its square 67141636 exceeds 67108864, which is 8192 squared. The limit
  // concerns the text as a whole, so the message has no line number and quotes no line.
  EXPECT_EQ(parse_error("EDGES --> <--\n" + colors),
            "too many edge strings and colors: 2 edge strings and 4097 colors need more than "
            "67108864 rule table entries");
  // One color fewer is exactly at the limit and builds.
  const size_t last = colors.rfind(',');
  EXPECT_TRUE(std::holds_alternative<Ruletable>(
      parse_ruletable("EDGES --> <--\n" + colors.substr(0, last))));
}

TEST(Ruletable, PatternsMatchAndExpand) {
  const Pattern single = PatternSingle{2};
  const Pattern list = PatternList{{3, 1, 3}};
  const Pattern wildcard = PatternWildcard{};
  EXPECT_TRUE(pattern_matches(single, 2));
  EXPECT_FALSE(pattern_matches(single, 1));
  EXPECT_TRUE(pattern_matches(list, 1));
  EXPECT_FALSE(pattern_matches(list, 2));
  EXPECT_TRUE(pattern_matches(wildcard, 12345));
  EXPECT_EQ(expand_pattern(single, 5), (std::vector<uint64_t>{2}));
  // The dimension matters only to wildcards. A list comes back as written, with its order and
  // repeats, even when its indices lie beyond the given size.
  EXPECT_EQ(expand_pattern(list, 0), (std::vector<uint64_t>{3, 1, 3}));
  EXPECT_EQ(expand_pattern(wildcard, 3), (std::vector<uint64_t>{0, 1, 2}));
  // A wildcard over nothing yields index 0, not an empty list. This is what gives entries color 0
  // when no colors are declared; with an empty list such START and OUTPUT lines would expand to
  // nothing.
  EXPECT_EQ(expand_pattern(wildcard, 0), (std::vector<uint64_t>{0}));
}

}  // namespace
