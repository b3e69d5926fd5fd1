test_that("dseparated() and dconnected() answer d- and m-separation", {
  cases <- list(
    list("a -> c <- b ; c -> d", "a", "b", NULL, TRUE),
    list("a -> c <- b ; c -> d", "a", "b", "c", FALSE),
    list("a -> c <- b ; c -> d", "a", "b", "d", FALSE),
    list("a -> m -> y", "a", "y", "m", TRUE),
    list("a -> m -> y", "a", "y", NULL, FALSE),
    list("a <- u1 -> m <- u2 -> y", "a", "y", NULL, TRUE),
    list("a <- u1 -> m <- u2 -> y", "a", "y", "m", FALSE),
    list("a <- u1 -> m <- u2 -> y", "a", "y", c("m", "u2"), TRUE),
    list("a <- u1 -> m <- u2 -> y", c("a", "u2"), "y", NULL, FALSE),
    list("a <-> b", "a", "b", NULL, FALSE),
    list("a -> c <-> b", "a", "b", NULL, TRUE),
    list("a -> c <-> b ; c -> d", "a", "b", "d", FALSE),
    list("a ; b", "a", "b", list(), TRUE)
  )
  for (case in cases) {
    g <- edgeList(case[[1]])
    info <- paste(case[[1]], deparse1(case[-1]))
    expect_identical(dseparated(g, case[[2]], case[[3]], case[[4]]), case[[5]], info = info)
    expect_identical(dconnected(case[[1]], case[[2]], case[[3]], case[[4]]), !case[[5]], info = info)
  }
})

test_that("dconnectedNodes() gives the connected nodes outside x and z in graph order", {
  g <- edgeList("a -> c <- b ; c -> d ; e ; f -> a")
  expect_identical(dconnectedNodes(g, "a"), c("c", "d", "f"))
  expect_identical(dconnectedNodes(g, "a", "d"), c("c", "b", "f"))
  expect_identical(dconnectedNodes(g, c("a", "e"), c("c", "f")), "b")
})

test_that("ancestors and descendants come in graph order, proper ones without v", {
  g <- edgeList("pdag { a -> b -- c ; c -> d ; e -> a ; b <-> f }")
  expect_identical(ancestors(g, "b"), c("a", "b", "e"))
  expect_identical(ancestors(g, "b", proper = TRUE), c("a", "e"))
  expect_identical(descendants(g, c("e", "c")), c("a", "b", "c", "d", "e"))
  expect_identical(descendants(g, c("e", "a"), proper = TRUE), "b")
  expect_identical(possibleDescendants(g, "b"), c("b", "c", "d"))
  expect_identical(possibleAncestors(g, "c", proper = TRUE), c("a", "b", "e"))
  # A graph without names takes and gives node numbers.
  u <- edgeList(rbind(c(0, 1, 0), c(0, 0, 1), c(0, 0, 0)))
  expect_identical(ancestors(u, 3), 1:3)
  expect_identical(descendants(u, 2, proper = TRUE), 3L)
})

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

test_that("isAdjustmentSet() applies the generalized adjustment criterion", {
  confounded <- "x -> y ; x <- c -> y ; x -> m -> y ; y -> d ; m -> w"
  mbias <- "x <- u1 -> m <- u2 -> y ; x -> y"
  cases <- list(
    list(confounded, "c", "x", "y", TRUE),
    list(confounded, NULL, "x", "y", FALSE),
    list(confounded, c("c", "m"), "x", "y", FALSE),
    list(confounded, c("c", "d"), "x", "y", FALSE),
    list(confounded, c("c", "w"), "x", "y", FALSE),
    list(mbias, NULL, "x", "y", TRUE),
    list(mbias, "m", "x", "y", FALSE),
    list(mbias, c("m", "u1"), "x", "y", TRUE),
    list("x <- c -> y", NULL, "x", "y", FALSE),
    list("x <- c -> y", "c", "x", "y", TRUE),
    list("x1 -> x2 -> y ; x1 <- c -> y", "c", c("x1", "x2"), "y", TRUE),
    list("x1 -> x2 -> y ; x1 <- c -> y", NULL, c("x1", "x2"), "y", FALSE),
    list("x -> y1 ; y1 <- c -> y2 ; x -> y2", NULL, "x", c("y1", "y2"), TRUE),
    # x1 -> n -> x2 is no proper causal path: it meets the exposure x2.
    list("x1 -> n -> x2 -> y", "n", c("x1", "x2"), "y", TRUE)
  )
  for (case in cases) {
    expect_identical(isAdjustmentSet(case[[1]], case[[2]], case[[3]], case[[4]]), case[[5]],
                     info = paste(case[[1]], deparse1(case[-1])))
  }
})

test_that("isAdjustmentSet() answers alike before and after it knows the graph is a DAG", {
  # A text is converted at every call and checked anew; a converted graph is
  # checked on its first question only.
  set.seed(11)
  nodes <- paste0("v", 1:8)
  seen <- character()
  for (i in 1:40) {
    edges <- which(upper.tri(diag(8)) & runif(64) < 0.35, arr.ind = TRUE)
    text <- paste(c(paste(nodes[edges[, 1]], "->", nodes[edges[, 2]]), nodes), collapse = " ; ")
    g <- edgeList(text)
    roles <- sample(nodes)
    x <- roles[seq_len(sample(1:2, 1))]
    y <- roles[[3]]
    z <- roles[3 + seq_len(sample(0:4, 1))]
    expected <- isAdjustmentSet(text, z, x, y, explain = TRUE)
    for (k in 1:2) expect_identical(isAdjustmentSet(g, z, x, y, explain = TRUE), expected, info = text)
    seen <- c(seen, regmatches(expected, regexpr("satisfies|descendant|block", expected)))
  }
  # Every answer occurs: an adjustment set, a forbidden node, an open path.
  expect_setequal(seen, c("satisfies", "descendant", "block"))
  g <- edgeList("a -> b -> c")
  expect_true(isAdjustmentSet(g, NULL, "a", "c"))
  cyclic <- g
  cyclic[["-->"]] <- rbind(cyclic[["-->"]], c(3L, 1L))
  expect_plenkor_error(isAdjustmentSet(cyclic, NULL, "a", "c"),
                       "argument 'graph' has the directed cycle a -> b -> c -> a, expected a DAG")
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
    list(quote(ancestors(edgeList(diag(0, 3)), "a")),
         "argument 'v' must be node numbers (the graph has no node names), found a character vector")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})
