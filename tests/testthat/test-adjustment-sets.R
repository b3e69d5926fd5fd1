# adjustmentSets() and optimalAdjustmentSet() on the classic pictures, their
# printing, and the argument errors of every finding function.

test_that("adjustmentSets() and optimalAdjustmentSet() answer the classic pictures", {
  cases <- list(
    list("M-bias: adjusting for m alone opens a path",
         "x -> y ; x <- a -> m <- b -> y", NULL,
         list(character()), list(c("a", "b")),
         list(character(), "a", "b", c("a", "m"), c("a", "b"), c("m", "b"), c("a", "m", "b")), "b"),
    list("butterfly: m is needed, and then a or b",
         "x -> y ; a -> m <- b ; a -> x ; b -> y ; m -> x ; m -> y", NULL,
         list(c("a", "m"), c("m", "b")), list(c("a", "m", "b")),
         list(c("a", "m"), c("m", "b"), c("a", "m", "b")), c("m", "b")),
    list("front door: the only confounder is latent",
         "x -> m -> y ; x <- u -> y", "u", list(), list(), list(), NULL),
    list("the empty set is valid, the descendant d of y is forbidden",
         "x -> y ; y -> d", NULL, list(character()), list(character()), list(character()), character()),
    list("no valid set: the outcome causes the exposure",
         "y -> x ; x -> m", NULL, list(), list(), list(), "error"),
    list("a latent confounder with an observed mediator of its effect",
         "x -> y ; x <- u -> c -> y", "u", list("c"), list("c"), list("c"), "c"),
    list("a mediator's descendant is forbidden, a confounder's is not",
         "x -> m -> y ; x <- c -> y ; m -> d ; c -> e", NULL,
         list("c"), list("c"), list("c", c("c", "e")), "c"),
    list("two exposures: the causal node m and its descendants are forbidden",
         "x1 -> m -> y ; x2 -> y ; x1 <- c -> x2 ; c -> y ; m -> x2", NULL,
         list(), list(), list(), NULL)
  )
  for (case in cases) {
    g <- edgeList(paste0("dag { ", case[[2]], " }"))
    x <- intersect(attr(g, "nodes"), c("x", "x1", "x2"))
    for (k in 1:3) {
      type <- c("minimal", "canonical", "all")[[k]]
      found <- adjustmentSets(g, x, "y", type = type, latent = case[[3]])
      expect_s3_class(found, "plenkor_sets")
      expect_identical(unclass(found), case[[3 + k]], info = paste(case[[1]], type))
    }
    if (identical(case[[7]], "error")) {
      expect_plenkor_error(optimalAdjustmentSet(g, x, "y", latent = case[[3]]), paste(
        "no node of argument 'outcome' is a descendant of argument 'exposure':",
        "the effect is nil and no set is optimal"))
    } else {
      expect_identical(suppressMessages(optimalAdjustmentSet(g, x, "y", latent = case[[3]])), case[[7]],
                       info = case[[1]])
    }
  }
})

test_that("adjustmentSets() in CPDAGs, MPDAGs and MAGs: no set unless amenable, forbidden possible descendants", {
  # Each case: graph, then the minimal, canonical and all sets for x on y.
  cases <- list(
    list("CPDAG x --- y: not amenable", "x -- y", list(), list(), list()),
    list("CPDAG: c --- x starts no possibly causal path", c("x -> y", "c -- x"),
         list(character()), list("c"), list(character(), "c")),
    list("CPDAG: d, a possible child of y, is forbidden", c("x -> y", "w -> y", "y -- d", "x -> d", "w -> d"),
         list(character()), list("w"), list(character(), "w")),
    list("MPDAG triangle: y --> x cannot be blocked", c("y -> x", "x -- a", "a -- y"), list(), list(), list()),
    list("MAG: c --> x makes x --> y visible, a confounds", "mag { c -> x ; x -> y ; x <-> a ; a -> y }",
         list("a"), list(c("c", "a")), list("a", c("c", "a"))),
    list("MAG: x --> y is not visible", "mag { x -> y ; x <-> a ; a -> y }", list(), list(), list()),
    list("ADMG: x --> y is a direct effect", c("x -> y", "x <-> a", "a -> y"), list("a"), list("a"), list("a")),
    list("MAG: x <-> y cannot be blocked", "x <-> y", list(), list(), list())
  )
  for (case in cases) {
    for (k in 1:3) {
      type <- c("minimal", "canonical", "all")[[k]]
      found <- suppressMessages(adjustmentSets(case[[2]], "x", "y", type = type))
      expect_s3_class(found, "plenkor_sets")
      expect_identical(unclass(found), case[[2 + k]], info = paste(case[[1]], type))
    }
  }
  expect_plenkor_error(adjustmentSets(c("a -> b", "b <-> c", "c -- d"), "a", "b"),
                       "argument 'graph' is a mixed graph, expected a DAG, CPDAG, MPDAG, ADMG, MAG or PAG")
})

test_that("optimalAdjustmentSet() says why it gives no set or leaves outcomes out", {
  g <- edgeList("dag { x -> m -> y ; x <- c -> y ; m <- p ; y <- q ; x <- i ; w -> m ; w -> d }")
  expect_identical(optimalAdjustmentSet(g, "x", "y"), c("c", "p", "q", "w"))
  expect_message(expect_null(optimalAdjustmentSet(g, "x", "y", latent = c("q", "w", "i"))),
                 "the optimal adjustment set would hold the latent nodes 'q', 'w'")
  # An outcome that is no descendant of the exposures is left out; it may be
  # a parent of a causal node, but no adjustment set holds an outcome.
  g <- edgeList("dag { x -> c -> y1 ; y2 -> c ; x <- y2 }")
  expect_message(expect_message(found <- optimalAdjustmentSet(g, "x", c("y1", "y2")),
                                "outcome 'y2' is no descendant of an exposure; the set is the one for the other outcomes"),
                 "the optimal adjustment set would hold the outcome 'y2', and is not valid without it")
  expect_null(found)
  g <- edgeList(c("41 -> 54b", "41 -> 67", "35b -> 67", "x52 -> 67"))
  found <- suppressMessages(optimalAdjustmentSet(g, c("41", "54b"), c("x52", "67")))
  expect_identical(found, "35b")
  expect_true(isAdjustmentSet(g, found, c("41", "54b"), c("x52", "67")))
  cpdag <- edgeList(c("41 -> 67", "35b -> 67", "x52 -> 67", "41 -- 54b"))
  expect_identical(suppressMessages(optimalAdjustmentSet(cpdag, "41", c("x52", "67"))), "35b")
})

test_that("sets, statements and instruments print in dagitty's style", {
  g <- edgeList("dag { x -> y ; x <- a -> m <- b -> y }")
  expect_identical(capture.output(print(adjustmentSets(g, "x", "y", type = "all")[c(1:3, 6)])),
                   c("{}", "{ a }", "{ b }", "{ m, b }"))
  # An empty list says so.
  expect_identical(capture.output(print(adjustmentSets(edgeList("y -> x"), "x", "y"))), "<no valid adjustment set>")
  expect_identical(capture.output(print(impliedConditionalIndependencies("a -> b"))),
                   "<no implied conditional independencies>")
  expect_identical(capture.output(print(instrumentalVariables("x -> y", "x", "y"))), "<no instruments>")
  cis <- impliedConditionalIndependencies(g)
  expect_identical(capture.output(print(cis[1:3])), c("x _||_ m | a", "x _||_ b", "y _||_ a | x"))
  expect_identical(as.data.frame(cis)[1:2, ], data.frame(x = "x", y = c("m", "b"), z = c("a", "")))
  frame <- as.data.frame(impliedConditionalIndependencies(g, "basis.set"), collapse = NULL)
  expect_identical(frame$y[[1]], c("m", "b"))
  g <- edgeList("dag { i -> x -> y ; i <- a <- b <- c -> y ; j -> x }")
  expect_identical(capture.output(print(instrumentalVariables(g, "x", "y"))),
                   c("i | c", "a | c", "b | c", "j"))
})

test_that("the finding functions refuse bad arguments with a clear error", {
  g <- edgeList("dag { x -> y ; x <- c -> y }")
  cases <- list(
    list(quote(adjustmentSets(g, "x", "y", type = "smallest")),
         "argument 'type' must be one of \"minimal\", \"canonical\", \"all\", found \"smallest\""),
    list(quote(adjustmentSets(g, "x", "y", type = 1)),
         "argument 'type' must be one of \"minimal\", \"canonical\", \"all\", found a numeric vector"),
    list(quote(adjustmentSets(g, "x", "y", max.results = 0)),
         "argument 'max.results' must be a whole number of at least 1 or Inf, found 0"),
    list(quote(impliedConditionalIndependencies(g, max.results = "all")),
         "argument 'max.results' must be a whole number of at least 1 or Inf, found a character vector"),
    list(quote(adjustmentSets(g, outcome = "y")), "argument 'exposure' must name at least one node, found none"),
    list(quote(optimalAdjustmentSet(g, "x")), "argument 'outcome' must name at least one node, found none"),
    list(quote(adjustmentSets(g, "x", "tubb")), "node 'tubb' is not in the graph"),
    list(quote(adjustmentSets(g, "x", c("y", "x"))), "arguments 'exposure' and 'outcome' must not share nodes, found 'x' in both"),
    list(quote(adjustmentSets(g, "x", "y", latent = "y")), "arguments 'outcome' and 'latent' must not share nodes, found 'y' in both"),
    list(quote(instrumentalVariables(g, c("x", "c"), "y")), "argument 'exposure' must name one node for instruments, found 2"),
    # On an ADMG, the latent argument is checked before the nodes standing for <-> join it.
    list(quote(instrumentalVariables(c("i -> x", "x -> y", "x <-> y", "i -> c"), "x", "y", latent = factor("q"))),
         "node 'q' is not in the graph"),
    list(quote(instrumentalVariables(c("i -> x", "x -> y", "x <-> y"), "x", "y", latent = sum, type = "all")),
         "argument 'latent' must be node names (a character vector), found a function"),
    list(quote(impliedConditionalIndependencies(g, "basis")),
         "argument 'type' must be one of \"missing.edge\", \"basis.set\", \"all.pairs\", found \"basis\""),
    list(quote(impliedConditionalIndependencies(edgeList("dag { u -> a ; u -> b }"), "basis.set", latent = "u")),
         paste("argument 'latent': every statement of the basis set mentions a latent node, so it has none",
               "over the observed nodes; type = \"missing.edge\" lists the independencies among them")),
    list(quote(findSeparator(g, "x", "y", minimal = NA)), "argument 'minimal' must be TRUE or FALSE, found a logical vector"),
    list(quote(findSeparator(g, "x", "y", include = "c", restrict = character())),
         "argument 'include' must lie within argument 'restrict', found 'c' outside it"),
    list(quote(findSeparator(g, "x", "x")), "arguments 'x' and 'y' must not share nodes, found 'x' in both"),
    list(quote(findSeparator(g, "x", "y", restrict = "d")), "node 'd' is not in the graph"),
    list(quote(findSeparator(edgeList("a -- b"), "a", "b")),
         "argument 'graph' is a CPDAG, expected a DAG, an ADMG or a MAG"),
    list(quote(findSeparator("pag { a @-@ c }", "a", "c")),
         "argument 'graph' is a PAG, expected a DAG, an ADMG or a MAG"),
    list(quote(adjustmentSets(c("x -> y", "y -> a", "a -> x"), "x", "y")),
         "argument 'graph' has the directed cycle x -> y -> a -> x, expected a DAG"),
    list(quote(impliedConditionalIndependencies("pag { a @-> b }")), "argument 'graph' is a PAG, expected a DAG, an ADMG or a MAG"),
    list(quote(impliedConditionalIndependencies("mag { a -> b ; b <-> c }", "basis.set")),
         "argument 'graph' is a MAG, expected a DAG for type = \"basis.set\""),
    list(quote(instrumentalVariables(edgeList("x -- y"), "x", "y")), "argument 'graph' is a CPDAG, expected a DAG or an ADMG"),
    list(quote(instrumentalVariables("pag { x @-> y }", "x", "y")), "argument 'graph' is a PAG, expected a DAG or an ADMG"),
    list(quote(optimalAdjustmentSet(edgeList("x <-> y"), "x", "y")),
         "argument 'graph' is an ADMG, expected a DAG, CPDAG or MPDAG"),
    list(quote(adjustmentSets(42, "x", "y")), paste(
      "argument 'graph' must be a graph (igraph, dagitty, bn, matrix, character",
      "vector of edges or data frame of edges), found a numeric vector"))
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], info = deparse1(case[[1]]))
})
