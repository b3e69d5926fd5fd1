# Directed cycles: isAcyclic(), and the error that names one cycle when a
# function that assumes a DAG is given a graph with one.

# Random directed graphs on `n` nodes: the edges of a random DAG (its causal
# order is not the graph order, see randomDag()), plus `back` edges pointing
# backwards in that order (each closes a cycle).
randomDigraph <- function(n, p, back) {
  d <- randomDag(n, p)
  b <- which(lower.tri(diag(n)), arr.ind = TRUE)
  b <- b[sample(nrow(b), min(back, nrow(b))), , drop = FALSE]
  list(nodes = d$nodes, from = c(d$from, d$order[b[, 1]]), to = c(d$to, d$order[b[, 2]]))
}

digraphText <- function(r) c(r$nodes, if (length(r$from)) paste(r$from, "->", r$to))

test_that("isAcyclic() looks at directed edges only", {
  cases <- list(
    list("a -> b -> c ; a -> c", TRUE),
    list("a -> b -> c -> a", FALSE),
    list("a -> b ; b -> a", FALSE),
    list("a -> b <-> c -> a", TRUE),
    list("a -> b -- c -> a", TRUE),
    list("a <-> b ; a -- b", TRUE),
    list("dag { a ; b }", TRUE),
    list("dag { }", TRUE),
    list("a -> b -> c -> d ; d -> e -> b", FALSE)
  )
  for (case in cases) expect_identical(isAcyclic(case[[1]]), case[[2]], info = case[[1]])
  # A graph without names.
  expect_false(isAcyclic(rbind(c(0, 1, 0), c(0, 0, 1), c(1, 0, 0))))
})

test_that("a graph with a directed cycle is refused, naming one cycle from its first node", {
  cases <- list(
    list("dag { x -> y -> c -> x }", "x -> y -> c -> x"),
    # Written from the cycle's node that comes first in graph order.
    list("dag { d -> c -> b -> a -> d }", "d -> c -> b -> a -> d"),
    list("dag { a ; b ; c -> b -> a -> c }", "a -> c -> b -> a"),
    # Nodes above and below the cycle are not part of it.
    list("e -> a -> b -> c ; c -> d -> b ; d -> f", "b -> c -> d -> b"),
    list("a -> b ; b -> a ; c <-> a", "a -> b -> a"),
    # Of two cycles, the one met walking back from the first node left over.
    list("p -> q -> p ; q -> r -> s -> r", "p -> q -> p")
  )
  for (case in cases) {
    message <- sprintf("argument 'graph' has the directed cycle %s, expected a DAG", case[[2]])
    g <- edgeList(case[[1]])
    expect_plenkor_error(markovBlanket(g, attr(g, "nodes")[[1]]), message, case[[1]])
  }
  expect_plenkor_error(isAdjustmentSet(rbind(c(0, 1, 0), c(0, 0, 1), c(1, 0, 0)), NULL, 1, 2),
                       "argument 'graph' has the directed cycle 1 -> 2 -> 3 -> 1, expected a DAG")
})

test_that("the cycle found is a cycle of the graph, the same whichever way the rounds go", {
  set.seed(21)
  cyclic <- 0
  for (k in 1:150) {
    r <- randomDigraph(sample(2:25, 1), runif(1, 0.05, 0.4), sample(0:2, 1))
    g <- edgeList(digraphText(r))
    nodes <- attr(g, "nodes")
    m <- g[["-->"]]
    n <- length(nodes)
    # Rounds of vector operations only, and node by node only.
    cycle <- plenkor:::cycleIds(m, n, wide = 1L)
    expect_identical(plenkor:::cycleIds(m, n, wide = .Machine$integer.max), cycle)
    # The reference: a graph is acyclic when repeatedly removing nodes without
    # in-edges removes them all.
    alive <- rep(TRUE, n)
    repeat {
      inner <- m[alive[m[, 1]] & alive[m[, 2]], , drop = FALSE]
      sources <- which(alive & !seq_len(n) %in% inner[, 2])
      if (length(sources) == 0) break
      alive[sources] <- FALSE
    }
    info <- paste(digraphText(r), collapse = " ; ")
    expect_identical(is.null(cycle), !any(alive), info = info)
    expect_identical(isAcyclic(g), is.null(cycle))
    if (!is.null(cycle)) {
      cyclic <- cyclic + 1
      edges <- paste(m[, 1], m[, 2])
      expect_true(all(paste(cycle, c(cycle[-1], cycle[1])) %in% edges), info = info)
      expect_identical(anyDuplicated(cycle), 0L)
      expect_identical(cycle[[1]], min(cycle))
    }
  }
  expect_gt(cyclic, 40)
  expect_lt(cyclic, 130)
})

test_that("a long path costs no round per node and its closing edge is found", {
  n <- 20000
  nodes <- sprintf("n%05d", sample(n))
  path <- data.frame(from = nodes[-n], to = nodes[-1])
  expect_true(isAcyclic(path))
  ring <- edgeList(rbind(path, data.frame(from = nodes[n], to = nodes[1])))
  cycle <- plenkor:::findCycle(ring)
  expect_length(cycle, n)
  expect_identical(cycle[[1]], attr(ring, "nodes")[[1]])
})

test_that("the answer is kept with the graph's edges and found again when they change", {
  g <- edgeList("a -> b -> c")
  expect_true(isAcyclic(g))
  # A changed copy shares the cache environment but not the edges.
  h <- g
  h[["-->"]] <- rbind(h[["-->"]], c(3L, 1L))
  expect_false(isAcyclic(h))
  expect_true(isAcyclic(g))
  expect_identical(isAdjustmentSet(g, NULL, "a", "c"), TRUE)
  expect_plenkor_error(isAdjustmentSet(h, NULL, "a", "c"),
                       "argument 'graph' has the directed cycle a -> b -> c -> a, expected a DAG")
})

test_that("isAcyclic() agrees with dagitty", {
  skip_if_not_installed("dagitty")
  set.seed(22)
  answers <- logical()
  for (k in 1:100) {
    r <- randomDigraph(sample(2:12, 1), runif(1, 0.2, 0.6), sample(0:2, 1))
    text <- paste0("dag { ", paste(digraphText(r), collapse = " ; "), " }")
    ours <- isAcyclic(text)
    expect_identical(ours, dagitty::isAcyclic(dagitty::dagitty(text)), info = text)
    answers <- c(answers, ours)
  }
  expect_gt(min(table(factor(answers, c(TRUE, FALSE)))), 20)
})

test_that("d-separation answers graphs with directed cycles as dagitty does", {
  # d-separation is a criterion on paths, defined with cycles too; only the
  # functions that assume a DAG refuse them.
  skip_if_not_installed("dagitty")
  set.seed(23)
  answers <- logical()
  for (k in 1:80) {
    r <- randomDigraph(sample(3:10, 1), runif(1, 0.2, 0.5), sample(1:3, 1))
    text <- paste0("dag { ", paste(digraphText(r), collapse = " ; "), " }")
    g <- edgeList(text)
    if (isAcyclic(g)) next
    s <- sample(r$nodes)
    z <- s[-(1:2)][seq_len(sample(0:(length(s) - 2), 1))]
    ours <- dseparated(g, s[[1]], s[[2]], z)
    expect_identical(ours, dagitty::dseparated(dagitty::dagitty(text), s[[1]], s[[2]], z),
                     info = paste(text, deparse1(s[1:2]), deparse1(z)))
    answers <- c(answers, ours)
  }
  expect_gt(min(table(factor(answers, c(TRUE, FALSE)))), 10)
})
