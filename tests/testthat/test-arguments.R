# The argument gate of the query functions: node names given twice, in other
# encodings and forms, and the errors that name a wrong argument.

test_that("a node named twice in one argument counts as named once", {
  g <- edgeList("a -> b -> c ; a -> d -> c ; e -> d")
  u <- edgeList(rbind(c(0, 1, 0), c(0, 0, 1), c(0, 0, 0)))
  cases <- list(
    list(quote(ancestors(g, c("b", "b"))), quote(ancestors(g, "b"))),
    list(quote(descendants(g, c("a", "a"), proper = TRUE)), quote(descendants(g, "a", proper = TRUE))),
    list(quote(ancestors(u, c(3, 3))), quote(ancestors(u, 3))),
    list(quote(dseparated(g, c("a", "a"), "c", c("b", "d", "b"))), quote(dseparated(g, "a", "c", c("b", "d")))),
    list(quote(dseparated(g, c("b", "b"), "e", c("c", "c"))), quote(dseparated(g, "b", "e", "c"))),
    list(quote(dconnectedNodes(g, c("e", "e"), c("d", "d"))), quote(dconnectedNodes(g, "e", "d"))),
    list(quote(isAdjustmentSet(g, c("e", "e"), c("d", "d"), c("c", "c"))), quote(isAdjustmentSet(g, "e", "d", "c"))),
    list(quote(reachNodes(g, list(V = c("d", "d")), ruletableFile("ancestors"))),
         quote(reachNodes(g, list(V = "d"), ruletableFile("ancestors"))))
  )
  for (case in cases) expect_identical(eval(case[[1]]), eval(case[[2]]), info = deparse1(case[[1]]))
})

test_that("node names are found in any encoding and form", {
  latin <- iconv("caf\u00e9", "UTF-8", "latin1")
  g <- edgeList(c("caf\u00e9 -> b", "b -> c", "d -> b"))
  cases <- list(
    list(quote(dseparated(g, latin, "c")), FALSE),
    list(quote(dconnectedNodes(g, latin)), c("b", "c")),
    list(quote(ancestors(g, factor("b"))), c("caf\u00e9", "b", "d")),
    list(quote(dseparated(g, "d", structure("c", class = "label"), "b")), TRUE),
    list(quote(dseparated(g, list("d"), "c", NULL)), FALSE),
    list(quote(isAdjustmentSet(g, NULL, latin, "c")), TRUE))
  for (case in cases) expect_identical(eval(case[[1]]), case[[2]], info = deparse1(case[[1]]))
})

test_that("the queries refuse wrong arguments naming them", {
  g <- edgeList("a -> b <- c ; b -> d")
  pdag <- edgeList("a -> b -- c")
  admg <- edgeList("a -> b <-> c")
  cases <- list(
    list(quote(dseparated(g, "tubb", "d")), "node 'tubb' is not in the graph"),
    list(quote(dseparated(g, "a", c("d", "tubb", "x"))), "node 'tubb' is not in the graph"),
    list(quote(dconnected(g, character(), "d")), "argument 'x' must name at least one node, found none"),
    list(quote(dseparated(g, "a", "d", c("b", "a"))), "arguments 'x' and 'z' must not share nodes, found 'a' in both"),
    list(quote(dseparated(g, "a", c("a", "d"))), "arguments 'x' and 'y' must not share nodes, found 'a' in both"),
    list(quote(dseparated(g, "a", "d", "d")), "arguments 'y' and 'z' must not share nodes, found 'd' in both"),
    list(quote(dseparated(g, 1, "d")), "argument 'x' must be node names (a character vector), found a numeric vector"),
    list(quote(dseparated(g, c("a", NA), "d")), "argument 'x' must be node names, found NA"),
    list(quote(dseparated(pdag, "a", "c")), "argument 'graph' has undirected edges ('---'), expected a DAG or an ADMG"),
    list(quote(dconnectedNodes(pdag, "a")), "argument 'graph' has undirected edges ('---'), expected a DAG or an ADMG"),
    list(quote(dseparated(42, "a", "c")),
         "argument 'graph' must be a graph (igraph, dagitty, bn, matrix, character vector of edges or data frame of edges), found a numeric vector"),
    list(quote(dseparated("a -> ", "a", "c")), "argument 'graph': expected a node name or '{' after '->', found the end of the text"),
    list(quote(isAdjustmentSet(c("a -> b", "b <-> c", "c -- d"), NULL, "a", "c")),
         "argument 'graph' is a mixed graph, expected a DAG, CPDAG, MPDAG, ADMG, MAG or PAG"),
    list(quote(isAdjustmentSet(g, "b", "b", "d")), "arguments 'z' and 'exposure' must not share nodes, found 'b' in both"),
    list(quote(isAdjustmentSet(g, NULL, "a", character())), "argument 'outcome' must name at least one node, found none"),
    list(quote(ancestors(g, "a", proper = NA)), "argument 'proper' must be TRUE or FALSE, found a logical vector"),
    list(quote(ancestors(edgeList(diag(0, 3)), 4)), "node '4' is not in the graph"),
    list(quote(ancestors(edgeList(diag(0, 3)), 0)), "node '0' is not in the graph"),
    list(quote(dseparated(edgeList(diag(0, 3)), 1, c(2, -1))), "node '-1' is not in the graph"),
    # Beyond the integers (no coercion warning either, below).
    list(quote(dseparated(edgeList(diag(0, 3)), 1, 1e10)), "node '1e+10' is not in the graph"),
    list(quote(ancestors(edgeList(diag(0, 3)), Inf)), "node 'Inf' is not in the graph"),
    list(quote(dseparated(g, "a\001", "d")), "node 'a\\u0001' is not in the graph"),
    list(quote(ancestors(edgeList(diag(0, 3)), "a")),
         "argument 'v' must be node numbers (the graph has no node names), found a character vector")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
  expect_warning(tryCatch(dseparated(edgeList(diag(0, 3)), 1, 1e10), plenkor_error = function(e) NULL), NA)
})

test_that("every query names a missing argument", {
  g <- edgeList("a -> b <- c ; b -> d")
  cases <- list(
    list(quote(isAdjustmentSet(g, exposure = "a", outcome = "d")), "argument 'z' is missing, expected node names or NULL"),
    # Without exposure or outcome, the graph's marks are taken; it has none.
    list(quote(isAdjustmentSet(g, "a")), "argument 'exposure' is missing, expected node names"),
    list(quote(isAdjustmentSet(g, NULL, "a")), "argument 'outcome' is missing, expected node names"),
    list(quote(isAdjustmentSet()), "argument 'graph' is missing, expected a graph"),
    list(quote(dconnected(g, y = "a")), "argument 'x' is missing, expected node names"),
    list(quote(dconnectedNodes(g)), "argument 'x' is missing, expected node names"),
    list(quote(ancestors(g)), "argument 'v' is missing, expected node names"),
    list(quote(possibleDescendants(v = "a")), "argument 'graph' is missing, expected a graph"),
    list(quote(parents(g)), "argument 'v' is missing, expected node names"),
    list(quote(markovBlanket(g)), "argument 'v' is missing, expected node names"),
    list(quote(isAcyclic()), "argument 'graph' is missing, expected a graph"),
    list(quote(reachNodes(g)), "argument 'sets' is missing, expected a list of node names named by set"),
    list(quote(reachNodes(g, list(V = "a"))), "argument 'ruletable' is missing, expected a ruletable file, text or handle"),
    list(quote(findSeparator(g, "a")), "argument 'y' is missing, expected node names"),
    list(quote(findSeparator(x = "a", y = "b")), "argument 'graph' is missing, expected a graph"),
    list(quote(graphClass()), "argument 'graph' is missing, expected a graph"),
    list(quote(isAncestral()), "argument 'graph' is missing, expected a graph"),
    list(quote(latentProject()), "argument 'graph' is missing, expected a graph"),
    list(quote(toMAG(latent = "a")), "argument 'graph' is missing, expected a graph"),
    list(quote(adjustmentSets()), "argument 'graph' is missing, expected a graph"),
    list(quote(optimalAdjustmentSet(exposure = "a")), "argument 'graph' is missing, expected a graph"),
    list(quote(impliedConditionalIndependencies()), "argument 'graph' is missing, expected a graph"),
    list(quote(instrumentalVariables()), "argument 'graph' is missing, expected a graph"),
    list(quote(edgeList()), "argument 'x' is missing, expected a graph"),
    list(quote(exposures()), "argument 'x' is missing, expected a graph"),
    list(quote(coordinates()), "argument 'x' is missing, expected a graph"),
    list(quote(findFrontDoorSet(exposure = "a", outcome = "b")), "argument 'graph' is missing, expected a graph"),
    list(quote(ruletableFile()), "argument 'name' is missing, expected a table name"),
    list(quote(ciTest("a", "b")), "argument 'data' is missing, expected a data frame"),
    list(quote(evaluateEffect()), "argument 'x' is missing, expected an identified effect"),
    # Every function that takes its graph through the argument gate names it.
    list(quote(topologicalOrdering()), "argument 'graph' is missing, expected a graph"),
    list(quote(districts()), "argument 'graph' is missing, expected a graph"),
    list(quote(frontDoorSets()), "argument 'graph' is missing, expected a graph"),
    list(quote(isCollider(u = "a", v = "b", w = "c")), "argument 'graph' is missing, expected a graph")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})
