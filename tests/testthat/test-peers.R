# The library tables against other causal-graph packages on random graphs
# (randomDag(): 4 to 10 nodes, graph order and topological order differ),
# each part skipped when its peer is not installed.

# A few bidirected edges between random pairs.
randomBidirected <- function(nodes, k = sample(1:3, 1)) {
  pairs <- t(utils::combn(nodes, 2))
  pairs[sample(nrow(pairs), min(k, nrow(pairs))), , drop = FALSE]
}

dagittyText <- function(r, bidirected = NULL) {
  statements <- c(r$nodes, if (length(r$from)) paste(r$from, "->", r$to),
                  if (length(bidirected)) paste(bidirected[, 1], "<->", bidirected[, 2]))
  paste0("dag { ", paste(statements, collapse = " ; "), " }")
}

# Three disjoint random node sets x, y (one node each unless `sizes` says
# otherwise) and z (of random size).
randomQuery <- function(nodes, sizes = c(1, 1)) {
  s <- sample(nodes)
  rest <- s[-seq_len(sum(sizes))]
  list(x = s[seq_len(sizes[1])], y = s[sizes[1] + seq_len(sizes[2])],
       z = rest[seq_len(sample(0:length(rest), 1))])
}

test_that("d-, m-separation, ancestors, descendants and adjustment agree with dagitty", {
  skip_if_not_installed("dagitty")
  withr::local_seed(11)
  answers <- logical()
  for (k in 1:40) {
    r <- randomDag()
    text <- dagittyText(r)
    peer <- dagitty::dagitty(text)
    g <- edgeList(text)
    for (q in 1:3) {
      a <- randomQuery(r$nodes)
      info <- paste(text, deparse1(a))
      ours <- plenkor::dseparated(g, a$x, a$y, a$z)
      expect_identical(ours, dagitty::dseparated(peer, a$x, a$y, a$z), info = info)
      expect_setequal(plenkor::ancestors(g, a$x), dagitty::ancestors(peer, a$x))
      expect_setequal(plenkor::descendants(g, a$x, proper = TRUE), dagitty::descendants(peer, a$x, proper = TRUE))
      adjust <- plenkor::isAdjustmentSet(g, a$z, a$x, a$y)
      expect_identical(adjust, dagitty::isAdjustmentSet(peer, a$z, a$x, a$y), info = info)
      answers <- c(answers, ours, adjust)
    }
    bidirected <- randomBidirected(r$nodes)
    text <- dagittyText(r, bidirected)
    peer <- dagitty::dagitty(text)
    g <- edgeList(text)
    for (q in 1:3) {
      a <- randomQuery(r$nodes, sizes = sample(1:2, 2, replace = TRUE))
      ours <- plenkor::dseparated(g, a$x, a$y, a$z)
      expect_identical(ours, dagitty::dseparated(peer, a$x, a$y, a$z), info = paste(text, deparse1(a)))
      answers <- c(answers, ours)
    }
  }
  # Both answers came up often: the agreement is not a run of one answer.
  expect_gt(min(table(factor(answers, c(TRUE, FALSE)))), 50)
})

test_that("d-separation agrees with bnlearn's dsep()", {
  skip_if_not_installed("bnlearn")
  withr::local_seed(12)
  answers <- logical()
  for (k in 1:100) {
    r <- randomDag()
    bn <- bnlearn::empty.graph(r$nodes)
    if (length(r$from)) bnlearn::arcs(bn) <- cbind(from = r$from, to = r$to)
    g <- edgeList(bn)
    for (q in 1:4) {
      a <- randomQuery(r$nodes)
      ours <- plenkor::dseparated(g, a$x, a$y, a$z)
      expect_identical(ours, bnlearn::dsep(bn, a$x, a$y, a$z), info = paste(dagittyText(r), deparse1(a)))
      answers <- c(answers, ours)
    }
  }
  expect_gt(min(table(factor(answers, c(TRUE, FALSE)))), 50)
})

test_that("possible ancestors, descendants and adjustment agree with pcalg", {
  skip_if_not_installed("pcalg")
  withr::local_seed(13)
  answers <- logical()
  undirected <- 0
  for (k in 1:100) {
    n <- sample(4:10, 1)
    nodes <- paste0("v", 1:n)
    dag <- pcalg::randomDAG(n, runif(1, 0.2, 0.6), V = nodes)
    # pcalg's amat coding: m[i, j] = 1 and m[j, i] = 0 is j --> i.
    dagAmat <- t(methods::as(dag, "matrix") != 0) * 1
    cpdagAmat <- t(methods::as(pcalg::dag2cpdag(dag), "matrix") != 0) * 1
    cpdag <- edgeList(cpdagAmat, type = "amat.cpdag")
    undirected <- undirected + !is.null(cpdag[["---"]])
    g <- edgeList(dagAmat, type = "amat.cpdag")
    for (q in 1:3) {
      i <- sample(n, 1)
      expect_setequal(possibleDescendants(cpdag, nodes[i]),
                      nodes[pcalg::possDe(cpdagAmat, i, possible = TRUE, ds = FALSE, type = "cpdag")])
      expect_setequal(possibleAncestors(cpdag, nodes[i]),
                      nodes[pcalg::possAn(cpdagAmat, i, possible = TRUE, ds = FALSE, type = "cpdag")])
      a <- randomQuery(seq_len(n))
      ours <- plenkor::isAdjustmentSet(g, nodes[a$z], nodes[a$x], nodes[a$y])
      expect_identical(ours, pcalg::gac(dagAmat, a$x, a$y, a$z, type = "dag")$gac,
                       info = paste(deparse1(dagAmat), deparse1(a)))
      answers <- c(answers, ours)
    }
  }
  expect_gt(undirected, 30)
  expect_gt(min(table(factor(answers, c(TRUE, FALSE)))), 30)
})

test_that("ancestors and descendants agree with igraph's subcomponent() in mixed graphs", {
  skip_if_not_installed("igraph")
  withr::local_seed(14)
  for (k in 1:100) {
    r <- randomDag()
    # Cycles, bidirected and undirected edges too: only directed edges count,
    # and undirected ones for the possible relatives.
    back <- sample(length(r$from), length(r$from) %/% 4)
    from <- replace(r$from, back, r$to[back])
    to <- replace(r$to, back, r$from[back])
    bi <- randomBidirected(r$nodes)
    un <- randomBidirected(r$nodes)
    text <- c(r$nodes, if (length(from)) paste(from, "->", to), paste(bi[, 1], "<->", bi[, 2]),
              paste(un[, 1], "--", un[, 2]))
    g <- edgeList(text)
    directed <- igraph::graph_from_data_frame(data.frame(from, to), vertices = r$nodes)
    possible <- igraph::graph_from_data_frame(
      data.frame(from = c(from, un[, 1], un[, 2]), to = c(to, un[, 2], un[, 1])), vertices = r$nodes)
    v <- sample(r$nodes, 1)
    sub <- function(graph, mode) names(igraph::subcomponent(graph, v, mode = mode))
    info <- paste(text, collapse = " ; ")
    expect_setequal(plenkor::ancestors(g, v), sub(directed, "in"))
    expect_setequal(plenkor::descendants(g, v), sub(directed, "out"))
    expect_setequal(possibleAncestors(g, v), sub(possible, "in"))
    expect_setequal(possibleDescendants(g, v), sub(possible, "out"))
  }
})
