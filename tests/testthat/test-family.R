# Parents, children, spouses, neighbours and the Markov blanket; and the error
# every query gives for a missing argument.

# Edges "a -> b" from the columns of a two-column matrix of node names.
edgeLines <- function(m, arrow) if (nrow(m)) paste(m[, 1], arrow, m[, 2]) else character()

test_that("the nodes one edge away come in graph order, for one node or several", {
  g <- edgeList("dag { k -> b ; a -> b ; b <-> c ; c -- d ; e -> c ; b -> f <- g ; h <-> f ; f -> i <- j ; d -> k }")
  cases <- list(
    list(parents, "b", c("k", "a")),
    list(parents, c("b", "f"), c("k", "b", "a", "g")),
    list(parents, "d", character()),
    list(children, "b", "f"),
    list(children, c("a", "b"), c("b", "f")),
    list(spouses, "b", "c"),
    list(spouses, c("b", "c"), c("b", "c")),
    list(spouses, c("f", "b"), c("c", "h")),
    list(neighbours, "d", "c"),
    list(neighbours, "b", character()),
    # Parents, children and the children's other parents, without v; "<->"
    # and "---" edges add nothing.
    list(markovBlanket, "b", c("k", "a", "f", "g")),
    list(markovBlanket, "c", "e"),
    list(markovBlanket, c("b", "f"), c("k", "a", "g", "i", "j")),
    list(markovBlanket, c("a", "b"), c("k", "f", "g")),
    list(markovBlanket, "h", character())
  )
  for (case in cases) {
    expect_identical(case[[1]](g, case[[2]]), case[[3]], info = deparse1(case[-1]))
  }
  # A graph without names takes and gives node numbers; a graph without edges
  # of a kind has no relatives of that kind.
  u <- edgeList(rbind(c(0, 1, 1), c(0, 0, 1), c(0, 0, 0)))
  expect_identical(parents(u, 3), 1:2)
  expect_identical(markovBlanket(u, 1), 2:3)
  expect_identical(spouses(u, 1), integer())
  expect_identical(children("a <-> b", "a"), character())
})

test_that("only the Markov blanket refuses a graph with a directed cycle", {
  g <- edgeList("a -> b -> c -> a ; c -> d")
  expect_identical(parents(g, "a"), "c")
  expect_identical(children(g, "c"), c("a", "d"))
  expect_plenkor_error(markovBlanket(g, "d"),
                       "argument 'graph' has the directed cycle a -> b -> c -> a, expected a DAG")
  # Circle marks are no directed edges: a PAG is refused, not read as one.
  expect_plenkor_error(markovBlanket("pag { a @-> b ; c -> b }", "a"),
                       "argument 'graph' is a PAG, expected a graph of directed, bidirected and undirected edges")
})

test_that("in a DAG the Markov blanket is the least set that separates v from the rest", {
  set.seed(31)
  for (k in 1:60) {
    n <- sample(3:12, 1)
    d <- randomDag(n, runif(1, 0.15, 0.5))
    nodes <- d$nodes
    e <- d$ends
    g <- edgeList(c(nodes, edgeLines(matrix(nodes[e], ncol = 2), "->")))
    v <- sample(nodes, 1)
    mb <- markovBlanket(g, v)
    rest <- setdiff(nodes, c(v, mb))
    info <- paste(v, paste(edgeLines(matrix(nodes[e], ncol = 2), "->"), collapse = " ; "))
    if (length(rest)) expect_true(dseparated(g, v, rest, mb), info = info)
    for (w in mb) expect_true(dconnected(g, v, w, setdiff(mb, w)), info = info)
  }
})

test_that("parents, children, spouses, neighbours and the Markov blanket agree with dagitty", {
  skip_if_not_installed("dagitty")
  set.seed(32)
  pairs <- function(nodes, k) {
    all <- t(utils::combn(nodes, 2))
    all[sample(nrow(all), min(k, nrow(all))), , drop = FALSE]
  }
  found <- 0
  for (k in 1:40) {
    n <- sample(3:12, 1)
    d <- randomDag(n, runif(1, 0.15, 0.5))
    nodes <- d$nodes
    e <- d$ends
    bi <- pairs(nodes, sample(0:3, 1))
    un <- pairs(nodes, sample(0:3, 1))
    edges <- c(edgeLines(matrix(nodes[e], ncol = 2), "->"), edgeLines(bi, "<->"), edgeLines(un, "--"))
    acyclic <- paste0("dag { ", paste(c(nodes, edges), collapse = " ; "), " }")
    # The same graph with some directed edges turned round, most often making
    # cycles, for the functions that answer any graph.
    turn <- sample(nrow(e), nrow(e) %/% 3)
    e[turn, ] <- e[turn, 2:1]
    cyclic <- paste0("dag { ", paste(c(nodes, edgeLines(matrix(nodes[e], ncol = 2), "->"),
                                       edges[-seq_len(nrow(e))]), collapse = " ; "), " }")
    for (text in c(acyclic, cyclic)) {
      g <- edgeList(text)
      order <- attr(g, "nodes")
      peer <- dagitty::dagitty(text)
      fs <- list(parents = list(parents, dagitty::parents), children = list(children, dagitty::children),
                 spouses = list(spouses, dagitty::spouses), neighbours = list(neighbours, dagitty::neighbours))
      if (text == acyclic) fs$markovBlanket <- list(markovBlanket, dagitty::markovBlanket)
      for (q in 1:2) {
        v <- sample(nodes, sample(1:2, 1))
        for (f in names(fs)) {
          ours <- fs[[f]][[1]](g, v)
          info <- paste(f, deparse1(v), text)
          expect_setequal(ours, fs[[f]][[2]](peer, v))
          expect_identical(ours, order[sort(match(ours, order))], info = info)
          found <- found + length(ours)
        }
      }
    }
  }
  # Many answers held nodes: the agreement is not one of empty sets.
  expect_gt(found, 600)
})

test_that("the relatives refuse wrong arguments naming them", {
  g <- edgeList("a -> b <- c ; b -> d")
  cases <- list(
    list(quote(parents(g, "tubb")), "node 'tubb' is not in the graph"),
    list(quote(children(g, character())), "argument 'v' must name at least one node, found none"),
    list(quote(spouses(g, c("a", NA))), "argument 'v' must be node names, found NA"),
    list(quote(neighbours(42, "a")),
         "argument 'graph' must be a graph (igraph, dagitty, bn, matrix, character vector of edges or data frame of edges), found a numeric vector"),
    list(quote(markovBlanket(g, 2)), "argument 'v' must be node names (a character vector), found a numeric vector"),
    list(quote(isAcyclic("a -> ")), "argument 'graph': expected a node name or '{' after '->', found the end of the text")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})
