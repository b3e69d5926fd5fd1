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
    list("x -> y1 ; y1 <- c -> y2 ; x -> y2", NULL, "x", c("y1", "y2"), TRUE)
  )
  for (case in cases) {
    expect_identical(isAdjustmentSet(case[[1]], case[[2]], case[[3]], case[[4]]), case[[5]],
                     info = paste(case[[1]], deparse1(case[-1])))
  }
})

test_that("reachNodes() runs library, file, text and parsed tables with node names", {
  g <- edgeList(c("a -> b", "c -> b", "b -> d"))
  expect_identical(reachNodes(g, list(X = "a", Z = "d"), ruletableFile("dconnected")), c("a", "b", "d", "c"))
  # Ancestors in the order the search meets them.
  parents <- "EDGES --> <--, <->, ---\nSETS V\nSTART <-- AT V\nOUTPUT <--\n<-- | <-- | true\n"
  expect_identical(reachNodes(g, list(V = "d"), parents, tableAsString = TRUE), c("d", "b", "a", "c"))
  path <- tempfile()
  writeLines(parents, path)
  expect_identical(reachNodes(g, list(V = "d"), path), c("d", "b", "a", "c"))
  expect_identical(reachNodes(g, list(V = "d"), parseRuletable(path)), c("d", "b", "a", "c"))
  expect_identical(reachNodes(g, list(), parents, tableAsString = TRUE), character())
})

test_that("the queries refuse wrong arguments naming them", {
  g <- edgeList("a -> b <- c ; b -> d")
  pdag <- edgeList("a -> b -- c")
  admg <- edgeList("a -> b <-> c")
  dsepTable <- "EDGES --> <--\nSETS X, Z\nSTART <-- AT X\nOUTPUT ...\n--> | <-- | current in Z\n... | ... | current not in Z"
  cases <- list(
    list(quote(dseparated(g, "tubb", "d")), "node 'tubb' is not in the graph"),
    list(quote(dseparated(g, "a", c("d", "tubb", "x"))), "node 'tubb' is not in the graph"),
    list(quote(dconnected(g, character(), "d")), "argument 'x' must name at least one node, found none"),
    list(quote(dconnected(g, "a", NULL)), "argument 'y' must name at least one node, found none"),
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
         "argument 'graph' is a mixed graph, expected a DAG, CPDAG, MPDAG, ADMG or MAG"),
    list(quote(isAdjustmentSet(data.frame(from = "a", to = "c", type = "o->"), NULL, "a", "c")),
         "argument 'graph' is a PAG, expected a DAG, CPDAG, MPDAG, ADMG or MAG"),
    list(quote(isAdjustmentSet(g, "b", "b", "d")), "arguments 'z' and 'exposure' must not share nodes, found 'b' in both"),
    list(quote(isAdjustmentSet(g, NULL, "a", character())), "argument 'outcome' must name at least one node, found none"),
    list(quote(ancestors(g, "a", proper = NA)), "argument 'proper' must be TRUE or FALSE, found a logical vector"),
    list(quote(ancestors(edgeList(diag(0, 3)), 4)), "node '4' is not in the graph"),
    list(quote(ancestors(edgeList(diag(0, 3)), "a")),
         "argument 'v' must be node numbers (the graph has no node names), found a character vector"),
    list(quote(reachNodes(g, list("a"), ruletableFile("ancestors"))),
         "argument 'sets' must be a list of node names named by set, found a list without a name for every element"),
    list(quote(reachNodes(g, "a", ruletableFile("ancestors"))),
         "argument 'sets' must be a list of node names named by set, found a character vector"),
    list(quote(reachNodes(g, list(V = "a", V = "b"), ruletableFile("ancestors"))),
         "argument 'sets' must name each set once, found 'V' twice"),
    list(quote(reachNodes(g, list(V = "q"), ruletableFile("ancestors"))), "node 'q' is not in the graph"),
    list(quote(reachNodes(g, list(X = "a"), ruletableFile("ancestors"))),
         "argument 'sets' has the set 'X', which the ruletable does not declare (its sets: V)"),
    list(quote(reachNodes(admg, list(X = "a"), dsepTable, tableAsString = TRUE)),
         "argument 'ruletable' does not declare the edge '<->' of argument 'graph', found EDGES '--> <--'"),
    list(quote(reachNodes(g, list(X = "a"), sub("--> <--", "-->", dsepTable), tableAsString = TRUE)),
         "argument 'ruletable' declares '-->' alone, which makes it a symmetric edge; expected '--> <--' so that directed edges keep their direction"),
    list(quote(reachNodes(g, list(X = "a"), "no-such-file.txt")),
         "argument 'ruletable' must be a ruletable file, found no file 'no-such-file.txt'"),
    list(quote(reachNodes(g, list(X = "a"), 3)),
         "argument 'ruletable' must be a ruletable file, the table text with tableAsString = TRUE, or a Ruletable handle, found a numeric vector"),
    list(quote(reachNodes(g, list(X = "a"), dsepTable, tableAsString = "yes")),
         "argument 'tableAsString' must be TRUE or FALSE, found a character vector")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})

test_that("a converted graph is parsed once and parsed again when its handle is stale", {
  g <- edgeList("a -> c <- b ; c -> d")
  expect_true(dseparated(g, "a", "b"))
  cache <- attr(g, "cache")
  first <- cache$handle
  expect_s3_class(first, "Graph")
  expect_false(dseparated(g, "a", "b", "d"))
  expect_true(identical(cache$handle, first))  # the same pointer

  # readRDS() gives back a handle with an empty pointer: the query parses again.
  path <- tempfile(fileext = ".rds")
  saveRDS(g, path)
  restored <- readRDS(path)
  expect_match(format(attr(restored, "cache")$handle), "empty")
  expect_false(dseparated(restored, "a", "b", "d"))
  expect_identical(descendants(restored, "b"), c("c", "b", "d"))
  expect_false(grepl("empty", format(attr(restored, "cache")$handle)))

  # A changed copy shares the cache environment but not the edges.
  h <- g
  h[["-->"]] <- h[["-->"]][-3, , drop = FALSE]
  expect_identical(descendants(h, "a"), c("a", "c"))
  expect_identical(descendants(g, "a"), c("a", "c", "d"))
  attr(h, "nodes") <- c("p", "q", "r", "s")
  expect_identical(descendants(h, "p"), c("p", "q"))

  # A graph that lost its cache still answers.
  attr(g, "cache") <- NULL
  expect_true(dseparated(g, "a", "b"))
})

test_that("forked workers share the parsed graph and answer the same", {
  skip_on_os("windows")
  g <- edgeList("a -> c <- b ; c -> d")
  expect_true(dseparated(g, "a", "b"))
  answers <- parallel::mclapply(1:2, function(i) dseparated(g, "a", "b", c("c", "d")[i]), mc.cores = 2)
  expect_identical(answers, list(FALSE, FALSE))
})

test_that("large graphs look names up through the cached index", {
  n <- 3000
  # Names that mean something to R's environments are plain names here.
  nodes <- c("...", "..1", sprintf("n%04d", (n - 2):1))
  g <- edgeList(data.frame(from = nodes[-n], to = nodes[-1]))
  expect_true(dseparated(g, nodes[1], nodes[n], nodes[1500]))
  expect_identical(ancestors(g, nodes[3]), nodes[1:3])
  expect_identical(descendants(g, nodes[n - 1], proper = TRUE), nodes[n])
  expect_true(is.environment(attr(g, "cache")$index))
  expect_plenkor_error(ancestors(g, "n0000"), "node 'n0000' is not in the graph")
})
