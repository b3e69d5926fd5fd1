test_that("handles say what they hold, and that a restored one must be parsed again", {
  rt <- parseRuletable(ruletableFile("dconnected"))
  handles <- list(Ruletable = rt, Graph = parseGraph(list("-->" = rbind(c(1, 2))), rt),
                  Sets = parseSets(list(X = 1), rt))
  live <- c(Ruletable = "<plenkor Ruletable: a parsed ruletable, for reach(), parseGraph() and parseSets()>",
            Graph = "<plenkor Graph: a parsed graph, for reach()>",
            Sets = "<plenkor Sets: parsed node sets, for reach()>")
  for (kind in names(handles)) {
    h <- handles[[kind]]
    expect_identical(format(h), live[[kind]])
    expect_output(expect_identical(print(h), h), live[[kind]], fixed = TRUE)
    restored <- unserialize(serialize(h, NULL))
    expect_identical(format(restored), sprintf(
      "<plenkor %s: empty, restored from a saved session (readRDS() or load()); parse it again with parse%s()>",
      kind, kind))
  }
  expect_identical(format(structure(list(1), class = "Graph")),
                   "<object of class 'Graph' that is not a plenkor handle: a list>")
})

test_that("a converted graph prints its kind, size and first edges", {
  g <- edgeList(c("a -> b", "b <-> c", "c -- d", "e"))
  expect_identical(format(g), c("<plenkor graph: mixed graph with 5 nodes and 3 edges>",
                                "  a -> b", "  b <-> c", "  c -- d"))
  expect_identical(format(g, n = 1), c("<plenkor graph: mixed graph with 5 nodes and 3 edges>",
                                       "  a -> b", "... and 2 more"))
  # Exactly n edges: all shown, nothing more to announce.
  expect_identical(format(g, n = 3), c("<plenkor graph: mixed graph with 5 nodes and 3 edges>",
                                       "  a -> b", "  b <-> c", "  c -- d"))
  expect_identical(format(edgeList("a -> b ; c -> b")), c("<plenkor graph: DAG with 3 nodes and 2 edges>", "  a -> b", "  c -> b"))
  expect_identical(format(edgeList("a <-> b"))[[1]], "<plenkor graph: ADMG with 2 nodes and 1 edge>")
  # The class is graphClass()'s.
  expect_identical(format(edgeList("a -- b"))[[1]], "<plenkor graph: CPDAG with 2 nodes and 1 edge>")
  expect_identical(format(edgeList("a -> b <- c ; b -- d"))[[1]], "<plenkor graph: PDAG with 4 nodes and 3 edges>")
  expect_identical(format(edgeList("mag { a -> b }"))[[1]], "<plenkor graph: MAG with 2 nodes and 1 edge>")
  expect_identical(format(toMAG(c("x -> y", "x <- u -> y"), "u"))[[1]], "<plenkor graph: MAG with 2 nodes and 1 edge>")
  expect_identical(format(edgeList("a")), "<plenkor graph: DAG with 1 node and 0 edges>")
  expect_identical(format(edgeList("a [selected] ; a -> b"))[[2]], "  selected: a")
  # A directed cycle makes no DAG, nor, with "<->" edges, an ADMG.
  expect_identical(format(edgeList("a -> b -> c -> a"))[[1]], "<plenkor graph: mixed graph with 3 nodes and 3 edges>")
  expect_identical(format(edgeList("a -> b -> a ; b <-> c"))[[1]], "<plenkor graph: mixed graph with 3 nodes and 3 edges>")
  expect_output(print(g), "<plenkor graph: mixed graph with 5 nodes and 3 edges>\n  a -> b", fixed = TRUE)
})

test_that("a graph prints the nodes its source marks, and refuses a bad n", {
  g <- edgeList(c("x -> m", "m -> y", "u -> x", "u -> y"))
  attr(g, "exposure") <- "x"
  attr(g, "outcome") <- "y"
  attr(g, "latent") <- sprintf("l%d", 1:12)
  expect_identical(format(g, n = 1), c("<plenkor graph: DAG with 4 nodes and 4 edges>",
                                       "  exposure: x", "  outcome: y",
                                       "  latent: l1, l2, l3, l4, l5, l6, l7, l8, l9, l10 and 2 more",
                                       "  x -> m", "... and 3 more"))
  expect_identical(format(g, n = 0)[5], "... and 4 more")
  expect_length(format(g, n = Inf), 8)
  prefix <- "argument 'n' must be the number of edges to show, a whole number 0 or more, found "
  cases <- list(list(-1, "-1"), list(NA, "NA"), list(NA_real_, "NA"), list(1.5, "1.5"),
                list(1:2, "an integer vector"))
  for (case in cases) {
    expect_plenkor_error(print(g, n = case[[1]]), paste0(prefix, case[[2]]), deparse(case[[1]]))
  }
  expect_plenkor_error(print(g, n = "3"), paste("argument 'n' must be the number of edges to show or one of",
                                                "\"dagitty\", \"dot\", \"graphml\", \"lavaan\", \"mermaid\", \"tikz\", found \"3\""))
})
