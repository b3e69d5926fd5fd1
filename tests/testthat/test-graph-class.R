# graphClass() on hand-drawn graphs, and the class a graph's source declares.

test_that("graphClass() tells the classes apart on hand-drawn graphs", {
  cases <- list(
    list("a -> b <- c", "DAG"),
    list(c("a -> b", "b -> a"), "mixed graph"),
    list(c("x -- y", "y -- z"), "CPDAG"),
    list(c("a -- b", "b -- c", "c -- d", "d -- a"), "PDAG"),      # not chordal
    list(c("a -> b <- c", "b -- d"), "PDAG"),                    # Meek's R1 orients b --> d
    list(c("a -> b <- c", "b -> d"), "DAG"),
    list(c("a -> b <- c", "b -> d", "e -- d"), "PDAG"),
    list(c("y -> x", "x -- a", "a -- y"), "MPDAG"),
    list(c("x -> y", "c -- x"), "MPDAG"),
    # Bidirected edges make an ADMG unless the source declares a MAG, even
    # when the graph is ancestral and maximal.
    list(c("a -> b", "b <-> c"), "ADMG"),
    list("mag { a -> b ; b <-> c }", "MAG"),
    list("dag { a -> b ; b <-> c }", "ADMG"),
    list(c("a -> b", "a <-> b"), "ADMG"),                         # not ancestral
    list(c("a <-> b", "b -> a"), "ADMG"),
    list(c("a <-> q1", "q1 <-> q2", "q2 <-> b", "q1 -> b", "q2 -> a"), "ADMG"),
    list("mag { a <-> q1 ; q1 <-> q2 ; q2 <-> b ; q1 -> b }", "MAG"),
    list("pag { a -> b ; b <-> c }", "MAG"),                      # a PAG without circles
    list(data.frame(from = c("a", "b"), to = c("b", "c"), type = c("o->", "o-o")), "PAG"),
    list(c("a -> b", "b <-> c", "c -- d"), "mixed graph"))
  for (case in cases) expect_identical(graphClass(case[[1]]), case[[2]], info = deparse1(case[[1]]))
  expect_false(isAncestral(c("a -> b", "a <-> b")))
  expect_false(isAncestral(c("a <-> b", "b -> a")))
  expect_true(isAncestral(c("a -> b", "b <-> c")))
  expect_false(isAncestral(c("a -> b", "b -> c", "c <-> a")))
  expect_false(isAncestral(c("a -> b", "b -- c")))
  expect_true(isAncestral(c("a -> b", "b <-> c", "d -- e", "e -> a")))
  expect_plenkor_error(isAncestral(data.frame(from = "a", to = "b", type = "o->")),
                       "argument 'graph' is a PAG, expected a graph of directed, bidirected and undirected edges")
  # A declared MAG is checked against its edges.
  expect_plenkor_error(graphClass("mag { a -> b ; a <-> b }"),
                       "argument 'graph' is declared a MAG but is not ancestral: a bidirected edge joins a node to its ancestor")
  # a <-> q1 <-> q2 <-> b with q1 --> b and q2 --> a: an inducing path.
  expect_plenkor_error(adjustmentSets("mag { a <-> q1 ; q1 <-> q2 ; q2 <-> b ; q1 -> b ; q2 -> a }", "a", "q1"),
                       "argument 'graph' is declared a MAG but is not maximal: an inducing path joins 'a' and 'b', which no edge joins")
})

test_that("a graph declared 'mag { }' stays a MAG: class, adjustment and the text written back", {
  g <- edgeList("mag { x -> y }")
  expect_identical(attr(g, "graphType"), "mag")
  expect_identical(graphClass(g), "MAG")
  expect_identical(graphClass("dag { x -> y }"), "DAG")
  # Nothing points into x: x --> y may hide a confounder.
  expect_identical(isAdjustmentSet(g, NULL, "x", "y", explain = TRUE), paste(
    "the graph is not amenable: the edge x --> y, the first edge of a proper causal path to the outcomes,",
    "is not visible"))
  expect_length(adjustmentSets(g, "x", "y", type = "canonical"), 0)
  expect_true(isAdjustmentSet("dag { x -> y }", NULL, "x", "y"))
  expect_true(isAdjustmentSet("mag { c -> x -> y }", NULL, "x", "y"))
  # The declaration survives a change of marks and is written back.
  g <- edgeList("mag { c -> x -> y ; x [exposure] }")
  exposures(g) <- "c"
  expect_identical(graphClass(g), "MAG")
  expect_match(format(g, "dagitty"), "^mag \\{")
  expect_match(format(edgeList("dag { x -> y }"), "dagitty"), "^dag \\{")
  expect_identical(graphClass(edgeList(format(g, "dagitty"))), "MAG")
})

# Sets of nodes as sorted texts, so that sets compare whatever their order.
setTexts <- function(sets) sort(unname(vapply(unclass(sets), function(z) paste(sort(as.character(z)), collapse = " "), "")))

test_that("adjustment in declared MAGs agrees with dagitty and pcalg's gac(type = \"mag\")", {
  skip_if_not_installed("dagitty")
  skip_if_not_installed("pcalg")
  texts <- c("mag { x -> y }", "mag { c -> x -> y }", "mag { c -> x -> y ; c -> y }",
             "mag { c -> x -> m -> y ; c -> y }", "mag { a <-> c ; c -> x -> y }",
             "mag { c -> x -> y ; x -> m -> y ; d -> m }")
  set.seed(167)
  for (k in 1:25) {
    d <- randomDag(sample(4:7, 1), 0.4)
    if (length(d$edges) == 0) next
    texts <- c(texts, dagText(d, type = "mag"))
  }
  answers <- logical()
  for (text in texts) {
    g <- edgeList(text)
    peer <- dagitty::dagitty(text)
    expect_identical(attr(edgeList(peer), "graphType"), "mag")
    observed <- attr(g, "nodes")
    amat <- pagAmat(g)
    for (q in 1:3) {
      s <- sample(seq_along(observed))
      x <- if (q == 1 && "x" %in% observed) match("x", observed) else s[1]
      y <- if (q == 1 && "y" %in% observed) match("y", observed) else setdiff(s, x)[1]
      rest <- setdiff(s, c(x, y))
      z <- rest[seq_len(sample(0:length(rest), 1))]
      info <- paste(text, observed[x], observed[y], deparse1(observed[z]))
      ours <- isAdjustmentSet(g, observed[z], observed[x], observed[y])
      expect_identical(ours, pcalg::gac(amat, x, y, z, type = "mag")$gac, info = info)
      expect_identical(ours, dagitty::isAdjustmentSet(peer, observed[z], observed[x], observed[y]), info = info)
      canonical <- adjustmentSets(g, observed[x], observed[y], type = "canonical")
      expect_identical(setTexts(canonical),
                       setTexts(dagitty::adjustmentSets(peer, observed[x], observed[y], type = "canonical")),
                       info = info)
      answers <- c(answers, ours)
    }
  }
  expect_gt(min(table(factor(answers, c(TRUE, FALSE)))), 10)
})

test_that("a copy of a DAG declared a MAG is answered as a MAG after the DAG was asked", {
  g <- edgeList("dag { x -> y }")
  expect_true(isAdjustmentSet(g, NULL, "x", "y"))
  attr(g, "graphType") <- "mag"
  expect_false(isAdjustmentSet(g, NULL, "x", "y"))
})

test_that("each function answers for the classes it can and refuses a declared MAG or a PAG by name", {
  mag <- "mag { c -> x -> y }"
  cases <- list(
    list(quote(findSeparator("pag { a @-@ c }", "a", "c")), "argument 'graph' is a PAG, expected a DAG, an ADMG or a MAG"),
    list(quote(impliedConditionalIndependencies(mag, "basis.set")), "argument 'graph' is a MAG, expected a DAG for type = \"basis.set\""),
    list(quote(instrumentalVariables(mag, "x", "y")), "argument 'graph' is a MAG, expected a DAG or an ADMG"),
    list(quote(optimalAdjustmentSet(mag, "x", "y")), "argument 'graph' is a MAG, expected a DAG, CPDAG or MPDAG"),
    list(quote(identifyEffect(mag, "x", "y")), "argument 'graph' is a MAG, expected a DAG with latent nodes or an ADMG"),
    list(quote(isFrontDoorSet(mag, NULL, "x", "y")), "argument 'graph' is a MAG, expected a DAG or an ADMG"),
    list(quote(latentProject(mag)), "argument 'graph' is a MAG, expected a DAG"))
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], info = deparse1(case[[1]]))
  # The same edges undeclared are a DAG, and answered.
  expect_identical(optimalAdjustmentSet("c -> x -> y", "x", "y"), character())
  expect_identical(findSeparator(mag, "c", "y"), "x")
})

test_that("Meek's rule 4 leaves a CPDAG alone in every node order", {
  # c --> k <-- d is the only unshielded collider; R1 orients k --> a and
  # k --> b, and a --- b stays undirected: a CPDAG, which a wrong R4 would
  # take for an MPDAG in most orders of the nodes.
  edges <- c("c -> k", "d -> k", "k -> a", "k -> b", "a -- b")
  nodes <- c("a", "b", "c", "d", "k")
  orders <- as.matrix(expand.grid(rep(list(seq_along(nodes)), 5)))
  orders <- orders[apply(orders, 1, function(o) !anyDuplicated(o)), ]
  expect_identical(nrow(orders), 120L)
  for (i in seq_len(nrow(orders))) {
    order <- nodes[orders[i, ]]
    expect_identical(graphClass(edgeList(edges, nodes = order)), "CPDAG", info = toString(order))
  }
  # Rule 4 itself: a --- b, a --- c, a --- d, c --> d --> b, with b, c apart.
  expect_identical(graphClass(c("a -- b", "a -- c", "a -- d", "c -> d", "d -> b")), "PDAG")
  expect_identical(graphClass(c("a -> b", "a -- c", "a -- d", "c -> d", "d -> b")), "MPDAG")
})
