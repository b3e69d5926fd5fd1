/*
 * Feeds short dagitty texts to the reader and compares the outcome with expected strings. The
 * table tests go through check(), which has show() read a text and flatten the graph, or the error
 * message, into one line, so that one comparison covers type, nodes, edges, marks and positions.
 * Tests that need more than that line, such as those on edge tidying, name hashes and texts of
 * 100000 nodes, call read_dagitty() themselves and look into the graph. The expected strings rely
 * on nodes being numbered in order of first mention and on edges being grouped by kind, not by
 * place in the text.
 */
#include "dagitty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "name_hash.h"

namespace {

// The graph as one line: "type: nodes | edges | marks | positions", edges as
// "a->b", "a<->b", "a--b", "a@->b", "a@-@b" kind by kind; or "error: <message>".
std::string show(const std::string& text, DagittyForm form = DagittyForm::Any) {
  auto result = read_dagitty(text, form);
  // The result holds either an error or a graph, so the error is ruled out first; std::get below
  // would throw on the wrong alternative.
  if (auto* error = std::get_if<DagittyError>(&result)) return "error: " + error->message;
  const DagittyGraph& g = std::get<DagittyGraph>(result);
  // Edges, marks and positions refer to nodes by index, and these copies give each index a
  // std::string that can be joined with + below.
  const std::vector<std::string> nodes(g.nodes.begin(), g.nodes.end());
  // A text without a graph type shows as "-", so the empty text gives "-: |".
  std::string out = (g.type.empty() ? "-" : g.type) + ":";
  for (const std::string& node : nodes) out += " " + node;
  out += " |";
  // Indexed by edge kind, so the order here must be that of g.edges. An arrow that comes later in
  // the text can be shown first: "a @-> b ; d <- e" lists e->d before a@->b.
  const char* words[] = {"->", "<->", "--", "@->", "@-@"};
  for (size_t k = 0; k < kDagittyKinds; ++k) {
    for (const DagittyEdge& e : g.edges[k]) out += " " + nodes[e.from] + words[k] + nodes[e.to];
  }
  // Indexed by mark, in the order of g.marks. Each marked node brings its own bar, so a graph with
  // marks but no edges shows two bars in a row, as in "x | | exposure x".
  const char* marks[] = {"exposure", "outcome", "latent", "adjusted", "selected"};
  for (size_t m = 0; m < kDagittyMarks; ++m) {
    for (uint32_t node : g.marks[m]) out += std::string(" | ") + marks[m] + " " + nodes[node];
  }
  for (const DagittyPosition& p : g.positions) {
    // std::to_string writes six decimals, which is why pos="1,2" is expected as 1.000000,2.000000.
    out += " | pos " + nodes[p.node] + " " + std::to_string(p.x) + "," + std::to_string(p.y);
  }
  return out;
}

struct Case {
  const char* text;
  const char* shown;
};

// The form holds for the whole list, so texts to be read under another form need a call of their
// own. The trace names the text whose comparison failed.
void check(const std::vector<Case>& cases, DagittyForm form = DagittyForm::Any) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(show(c.text, form), c.shown);
  }
}

}  // namespace

// Types are matched in any case and shown in lower case. White space, line breaks included, may
// stand inside a statement: "a\n-> b" is one edge, while in "a -> b c -> d" the missing arrow
// between b and c starts a new statement. Longer arrows such as --> and --- count as their short
// forms, and a backward arrow is stored turned round. Repeated edges and self-loops stay in the
// graph at this stage.
TEST(Dagitty, ReadsStatementsAndWrappedGraphs) {
  check({
      {"dag { a -> b ; b <- c ; a <-> c ; c -- d }", "dag: a b c d | a->b c->b a<->c c--d"},
      {"DAG { a -> b }", "dag: a b | a->b"},
      {"Pdag g { a -> b -- c }", "pdag: a b c | a->b b--c"},
      {"mag { x -> y }", "mag: x y | x->y"},
      {"digraph { a -> b -> a }", "digraph: a b | a->b b->a"},
      {"graph { a -- b }", "graph: a b | a--b"},
      {"dag _x1 { a <- b }", "dag: a b | b->a"},
      // A graph name has no dots: three statements.
      {"dag a.b { x -> y }", "-: dag a.b x y | x->y"},
      {"\xEF\xBB\xBF dag { a -> b }", "dag: a b | a->b"},
      {"a -> b -> c\nd", "-: a b c d | a->b b->c"},
      {"a -> b c -> d", "-: a b c d | a->b c->d"},
      {"a\n-> b", "-: a b | a->b"},
      {"{ a --> b ; b <-- c ; c --- a }", "-: a b c | a->b c->b c--a"},
      {"a -> b, c -> d;;", "-: a b c d | a->b c->d"},
      {"dag { a -> b } ;\n", "dag: a b | a->b"},
      {"", "-: |"},
      {"dag { }", "dag: |"},
      {"a -> b ; a -> b ; b <-> a", "-: a b | a->b a->b b<->a"},
      {"a -> a", "-: a | a->a"},  // refused where the graph is built
  });
}

// An arrow joins every node on its left to every node on its right, left node first: "{a b} -> {b
// c}" gives a->b a->c b->b b->c, self-loop included. A group is read to its end before the arrow
// in front of it adds edges, so in "a -> { b -> c } -> d" the inner b->c comes first. An empty
// group yields no edges on either side, and bb=1 inside a group adds no node.
TEST(Dagitty, ReadsGroupsAsEveryNodeNamedInside) {
  check({
      {"dag { a -> { b -> c } -> d }", "dag: a b c d | b->c a->b a->c b->d c->d"},
      {"dag { a -> { b c -> d } }", "dag: a b c d | c->d a->b a->c a->d"},
      {"{a b} -- c", "-: a b c | a--c b--c"},
      {"x\n{a b} -> c", "-: x a b c | a->c b->c"},
      {"a -> {b [latent] c}", "-: a b c | a->b a->c | latent b"},
      {"a -> {} -> b", "-: a b |"},
      {"{a b} -> {b c}", "-: a b c | a->b a->c b->b b->c"},
      {"a -> { b bb=1 c }", "-: a b c | a->b a->c"},
  });
}

// Inside quotes only \" is unescaped; other backslashes stay, so "\alpha" and alpha are two nodes
// and c\\d keeps both of its backslashes. A quote after two backslashes is still escaped: in "a\\"
// b" the first backslash stays, the second goes with the quote, and the name runs on to b.
TEST(Dagitty, ReadsQuotedNamesAndUnicodeNames) {
  check({
      {R"(dag { "\alpha" -> y ; alpha -> z })", R"(dag: \alpha y alpha z | \alpha->y alpha->z)"},
      {R"(dag { "a\"b" -> "c\\d" })", R"(dag: a"b c\\d | a"b->c\\d)"},
      {R"("a\\" b" -> .b_1 -> 9)", R"(-: a\" b .b_1 9 | a\" b->.b_1 .b_1->9)"},
      {R"(dag { "my node" -> y ; lonely })", "dag: my node y lonely | my node->y"},
      {R"("a@b" -> c)", "-: a@b c | a@b->c"},
      {"\xCE\xB1 -> \xCE\xB2", "-: \xCE\xB1 \xCE\xB2 | \xCE\xB1->\xCE\xB2"},
      {"caf\xC3\xA9 -> x\xE2\x82\x81", "-: caf\xC3\xA9 x\xE2\x82\x81 | caf\xC3\xA9->x\xE2\x82\x81"},
  });
}

// A backward circle edge is stored from its circle end, so "c <-@ d" becomes d@->c. Turning it
// keeps the number of kinds at five.
TEST(Dagitty, ReadsCircleMarksAndTurnsBackwardEdges) {
  check({
      {"pag { a @-> b ; b @-@ c ; c <-@ d ; d -> e ; e <-> f }",
       "pag: a b c d e f | d->e e<->f a@->b d@->c b@-@c"},
      {"pag { a @-> b <-@ c @-@ d ; d <- e }", "pag: a b c d e | e->d a@->b c@->b c@-@d"},
  });
}

TEST(Dagitty, TidiesEdgesAsAConvertedGraphHoldsThem) {
  // Each edge once, at its first place; symmetric edges from the lower node;
  // edges of one node apart in the text (the grouping a counting sort makes)
  // and kinds apart. A self-loop is reported and leaves the edges as written.
  const auto tidied = [](const std::string& text) {
    auto result = read_dagitty(text, DagittyForm::Any);
    auto& g = std::get<DagittyGraph>(result);
    // tidy_edges() changes the graph in place and returns the index of a node with a self-loop, if
    // it finds one.
    if (const auto loop = tidy_edges(g)) return "loop " + std::string(g.nodes[*loop]);
    std::string out;
    const char* words[] = {"->", "<->", "--", "@->", "@-@"};
    for (size_t k = 0; k < kDagittyKinds; ++k) {
      for (const DagittyEdge& e : g.edges[k])
        out += std::string(g.nodes[e.from]) + words[k] + std::string(g.nodes[e.to]) + " ";
    }
    return out;
  };
  // "Lower" means numbered earlier, not earlier in the alphabet: in the third text b is node 0 and
  // a is node 1, so both spellings become b<->a. Directed edges in opposite directions stay apart,
  // as a@->b and b@->a show. Self-loops are looked for kind by kind: the last text reports d,
  // since <-> comes before --, though c -- c is written first. The lists end in a space because
  // each edge appends one.
  const struct {
    const char* text;
    const char* tidied;
  } cases[] = {
      {"a -> b ; b -> c ; c -> a ; b -> c ; a -> b ; a -> c", "a->b b->c c->a a->c "},
      {"a -> b ; a -> c ; a -> b ; b -> c", "a->b a->c b->c "},
      {"b <-> a ; a <-> b ; a <-> c ; c -- b ; b -- c ; a -> b", "a->b b<->a a<->c b--c "},
      {"a @-@ b ; b @-@ a ; a @-> b ; b <-@ a ; b @-> a", "a@->b b@->a a@-@b "},
      {"a -> b ; b -> b ; c -- c", "loop b"},
      {"a -> b ; c -- c ; d <-> d", "loop d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tidied(c.text), c.tidied);
  }
}

TEST(Dagitty, NumbersNamesWithTheNameIndexHash) {
  // The hashes handed over with the names are those of name_hash.h, quoted
  // names read as their inside.
  auto result = read_dagitty(R"(a -> "b c" -> "q\"r" -> a.long_name_of_more_than_16_bytes)",
                             DagittyForm::Any);
  const auto& g = std::get<DagittyGraph>(result);
  // Stops the test on a mismatch, as the loop below indexes both vectors by the same k.
  ASSERT_EQ(g.name_hashes.size(), g.nodes.size());
  for (size_t k = 0; k < g.nodes.size(); ++k) {
    SCOPED_TRACE(g.nodes[k]);
    EXPECT_EQ(g.name_hashes[k], name_hash(g.nodes[k].data(), g.nodes[k].size()));
  }
}

// A mark is set by the presence of its key, whatever the value: exposure=0 still marks a. Keys
// have short forms and may be quoted, but case counts, so [Exposure] marks nothing. One node can
// carry several marks. Position numbers may have spaces, a plus sign, an exponent or no leading
// digit: " -1.5 , 2e1 " reads as -1.5 and 20. A bare pos without '=' is skipped.
TEST(Dagitty, ReadsMarksPositionsAndSkipsOtherAttributes) {
  check({
      {"dag { x [exposure] ; y [outcome] ; u [latent] ; w [adjusted] ; s [selected] }",
       "dag: x y u w s | | exposure x | outcome y | latent u | adjusted w | selected s"},
      {R"(dag { a [e, o] b [l] c [unobserved] d [a] e ["u"] f [s] })",
       "dag: a b c d e f | | exposure a | outcome a | latent b | latent c | latent e | "
       "adjusted d | selected f"},
      {R"(dag { a [exposure=0, pos="1,2"] b [Exposure] a -> b })",
       "dag: a b | a->b | exposure a | pos a 1.000000,2.000000"},
      {R"(dag { a [pos=" -1.5 , 2e1 "] b [pos="+3,.5"] })",
       "dag: a b | | pos a -1.500000,20.000000 | pos b 3.000000,0.500000"},
      // An edge's attributes are its own: no mark, no position.
      {R"(dag { a -> b [exposure] ; b -> c [pos="1,2"] })", "dag: a b c | a->b b->c"},
      {R"(mag { bb="0,0,1,1" a <-> b })", "mag: a b | a<->b"},
      {"dag { bb=-1 a }", "dag: a |"},
      {"dag { a [pos] }", "dag: a |"},
  });
}

// Messages are compared in full, so rewording one in the reader means changing it here. An
// unclosed name is quoted up to 20 characters and then cut with "...", as the 24 digits show. A
// byte order mark is accepted at the very start of a text but refused inside it. An unquoted value
// ends at a comma, so pos=1,2 is reported as pos=1. Arrows are split from the left: "->>" is '->'
// followed by a stray '>'.
TEST(Dagitty, RefusesMalformedTextsNamingTheFault) {
  check({
      {R"(dag { "abc -> b })",
       R"(error: expected '"' to close the quoted name that begins "abc -> b }, found the end of the text)"},
      {R"("a" -> "123456789012345678901234)",
       R"(error: expected '"' to close the quoted name that begins "12345678901234567890..., found the end of the text)"},
      {R"(dag { "a\\" -> y })",
       R"(error: expected '"' to close the quoted name that begins "a\\" -> y }, found the end of the text)"},
      {"dag { \"a\nb\" -> c }",
       R"(error: expected a quoted name without line breaks or control characters, found "a\nb")"},
      {"dag { a \xE2\x80\x8B-> b }",
       R"(error: expected a node name or '{' to begin a statement, found '\u200b')"},
      {"dag { a -> b\xEF\xBB\xBF }",
       R"(error: expected a node name or '{' to begin a statement, found '\ufeff')"},
      {"dag { a\xC2\xA0-> b }",
       R"(error: expected a node name or '{' to begin a statement, found '\u00a0')"},
      {"a -> b % c", "error: expected a node name or '{' to begin a statement, found '%'"},
      {"dag { a @-- b }",
       "error: edge '@--' is not supported, expected '->', '<-', '<->', '--', '@->', '<-@' or "
       "'@-@'"},
      {"a @ b",
       "error: edge '@' is not supported, expected '->', '<-', '<->', '--', '@->', '<-@' or '@-@'"},
      {"a -> -> b", "error: expected a node name or '{' after '->', found '->'"},
      {"dag { a -> }", "error: expected a node name or '{' after '->', found '}'"},
      {"a ->", "error: expected a node name or '{' after '->', found the end of the text"},
      {"a ->> b", "error: expected a node name or '{' after '->', found '>'"},
      {"a <--> b", "error: expected a node name or '{' after '<--', found '>'"},
      {"dag { a [exposure] -> b }",
       "error: expected the end of the statement after the attributes of node 'a', found '->'"},
      {"dag { {a b} [latent] }",
       "error: expected attributes after a node or an edge, found '[' after a group"},
      {R"(dag { a -> b [pos="1,2"] -> c })",
       "error: expected the end of the statement after the attributes of an edge, found '->'"},
      {"a [pos=1 -> b", "error: expected ']' to close attributes, found the end of the text"},
      {"a [latent { b }", "error: expected ']' to close attributes, found '{'"},
      {R"(a [pos="1"])",
       R"(error: expected a position of two numbers such as pos="1,2" for node 'a', found pos="1")"},
      {"a [pos=1,2]",
       R"(error: expected a position of two numbers such as pos="1,2" for node 'a', found pos=1)"},
      {R"(a [pos="x,2"])",
       R"(error: expected a position of two numbers such as pos="1,2" for node 'a', found pos="x,2")"},
      {R"(a [pos="1,inf"])",
       R"(error: expected a position of two numbers such as pos="1,2" for node 'a', found pos="1,inf")"},
      {"a [pos=]",
       R"(error: expected a position of two numbers such as pos="1,2" for node 'a', found pos=)"},
      {"dag { a -> b", "error: expected '}' to close the graph, found the end of the text"},
      {"dag { a -> { b c }", "error: expected '}' to close the graph, found the end of the text"},
      {"a -> { b c", "error: expected '}' to close a group, found the end of the text"},
      {"dag { a -> b } c", "error: expected the end of the text after the graph, found 'c'"},
      {"dag { a -> b ; }}", "error: expected the end of the text after the graph, found '}'"},
      {"a -> b }", "error: expected a node name or '{' to begin a statement, found '}'"},
      {R"(dag { "" -> b })", R"(error: expected a node name, found an empty name "")"},
      {"x =", "error: expected a value after '=', found the end of the text"},
      {"dga { a -> b }",
       "error: graph type 'dga' is not supported, expected 'dag', 'pdag', 'mag', 'pag', 'graph' or "
       "'digraph'"},
      {"a -> b \xFF", "error: expected UTF-8 text, found bytes that are not"},
  });
}

// An unknown word before a brace can be a node followed by a group. It is taken for one when more
// text follows the closing brace, as in "x {a b} -> c", whereas "dga { a -> b }", whose brace ends
// the text, is refused as a wrong type.
TEST(Dagitty, TellsAMistypedGraphTypeFromANodeBeforeAGroup) {
  check({
      {"x\n{a b} -> c", "-: x a b c | a->c b->c"},
      {"x {a b} -> c", "-: x a b c | a->c b->c"},  // the brace closes before the end
      {"foo bar { a }", "-: foo bar a |"},
  });
  // The Wrapped form demands a type and braces, so bare statements and the empty text, both fine
  // under Any, are errors here.
  check({{"bn\n{ a -> b }",
          "error: graph type 'bn' is not supported, expected 'dag', 'pdag', 'mag', 'pag', 'graph' "
          "or 'digraph'"},
         {"a -> b", "error: expected a graph like 'dag { a -> b }', found 'a'"},
         {"", "error: expected a graph like 'dag { a -> b }', found the end of the text"},
         {"dag { a -> b }", "dag: a b | a->b"}},
        DagittyForm::Wrapped);
}

TEST(Dagitty, BoundsTheNestingOfGroups) {
  std::string deep, shallow;
  for (int k = 0; k < 101; ++k) deep += "a" + std::to_string(k) + " -> { ";
  deep += "b";
  // Every group is closed again, so the depth is the one thing left to refuse.
  for (int k = 0; k < 101; ++k) deep += " }";
  EXPECT_EQ(show(deep), "error: expected groups nested at most 100 deep, found deeper ones");
  // Exactly 100 groups, the deepest nesting accepted; they have no arrows, so the result is the
  // single node b.
  for (int k = 0; k < 100; ++k) shallow += "{ ";
  shallow += "b";
  for (int k = 0; k < 100; ++k) shallow += " }";
  EXPECT_EQ(show(shallow), "-: b |");
}

TEST(Dagitty, ReadsLongTextsOfEveryShape) {
  // One statement a line, as format(g, "dagitty") writes, and a long chain:
  // each node numbered once, in order.
  const int n = 100000;
  std::string lines = "dag {\n", chain = "v0";
  // Naming every node before the first edge fixes the numbering, so the edge lines only look up
  // known names; in the chain the nodes are numbered as the edges are read.
  for (int k = 0; k < n; ++k) lines += "v" + std::to_string(k) + "\n";
  for (int k = 0; k + 1 < n; ++k) {
    lines += "v" + std::to_string(k) + " -> v" + std::to_string(k + 1) + "\n";
    chain += " -> v" + std::to_string(k + 1);
  }
  lines += "}\n";
  for (const std::string& text : {lines, chain}) {
    auto result = read_dagitty(text, DagittyForm::Any);
    ASSERT_TRUE(std::holds_alternative<DagittyGraph>(result));
    const DagittyGraph& g = std::get<DagittyGraph>(result);
    ASSERT_EQ(g.nodes.size(), static_cast<size_t>(n));
    // Kind 0 is "->"; n nodes in a row have n - 1 edges, here 99999.
    ASSERT_EQ(g.edges[0].size(), static_cast<size_t>(n - 1));
    EXPECT_EQ(g.nodes[n - 1], "v" + std::to_string(n - 1));
    for (int k = 0; k + 1 < n; ++k) {
      // ASSERT rather than EXPECT, so that a wrong numbering ends the test at its first edge
      // instead of reporting up to 99999 of them.
      ASSERT_EQ(g.edges[0][k].from, static_cast<uint32_t>(k));
      ASSERT_EQ(g.edges[0][k].to, static_cast<uint32_t>(k + 1));
    }
  }
}

TEST(Dagitty, ReadsLongRunsOfArrowCharactersOnce) {
  // Each token inside a run of '-', '<' and '>' looks for an '@' ending the
  // run; the run is scanned once, not once per token (10^6 characters here).
  std::string run = "a ";
  for (int k = 0; k < 500000; ++k) run += "<>";
  // "<>" is no edge, so the statement ends after a and the first '<' is refused as the start of
  // the next. The dashes below do form an edge, '---', and the next three are what is found in
  // place of a node. Only messages are compared; scanning the run again for each token would show
  // in the running time.
  EXPECT_EQ(show(run + " b"), "error: expected a node name or '{' to begin a statement, found '<'");
  EXPECT_EQ(show("a " + std::string(1000000, '-') + " b"),
            "error: expected a node name or '{' after '---', found '---'");
}

TEST(Dagitty, ShowsInvisibleCharactersAsEscapes) {
  EXPECT_EQ(visible_text("a b\n\t\r\x01"), R"(a b\n\t\r\u0001)");
  // The letter é is visible and passes through unchanged. Its bytes stand in a separate ordinary
  // literal because a raw one would keep \xC3 as four characters.
  EXPECT_EQ(visible_text("\xE2\x80\x8B\xC2\xA0\xC3\xA9"), R"(\u200b\u00a0)"
                                                          "\xC3\xA9");
  // Code points above U+FFFF do not fit four digits and take \U with eight: these four bytes
  // decode to U+E0001.
  EXPECT_EQ(visible_text("\xF3\xA0\x80\x81"), R"(\U000e0001)");
}
