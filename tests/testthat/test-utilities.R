# The small utilities: fixtures for each, then dagitty's functions of the same
# names on random graphs with directed and bidirected edges.

edgeSet <- function(graph) {
  g <- edgeList(graph)
  nodes <- attr(g, "nodes")
  sort(unlist(lapply(names(g), function(kind) {
    m <- g[[kind]]
    a <- nodes[m[, 1]]
    b <- nodes[m[, 2]]
    if (kind %in% c("<->", "---")) {
      lo <- pmin(a, b)
      b <- pmax(a, b)
      a <- lo
    }
    paste(a, kind, b)
  })))
}

test_that("each utility answers for a small graph", {
  g <- edgeList("dag { x [exposure] ; y [outcome] ; a -> x -> y ; x <- c -> y ; x -> m <- y ; m <-> d ; e }")
  expect_identical(adjacentNodes(g, "x"), c("y", "a", "c", "m"))
  expect_identical(adjacentNodes(g, c("m", "e")), c("x", "y", "d"))
  expect_identical(exogenousVariables(g), c("a", "c", "d", "e"))
  expect_true(isCollider(g, "x", "m", "y"))
  expect_false(isCollider(g, "x", "m", "d"))
  expect_false(isCollider(g, "a", "x", "y"))
  expect_identical(unshieldedColliders(g), data.frame(u = c("a", "x", "y"), v = c("x", "m", "m"), w = c("c", "d", "d")))
  order <- topologicalOrdering(g)
  d <- g[["-->"]]
  nodes <- attr(g, "nodes")
  expect_true(all(unlist(order[nodes[d[, 1]]]) < unlist(order[nodes[d[, 2]]])))
  expect_setequal(unlist(order), seq_along(nodes))
  expect_identical(districts(g), list("x", "y", "a", "c", c("m", "d"), "e"))
  expect_identical(edgeSet(ancestorGraph(g, "y")), c("a --> x", "c --> x", "c --> y", "x --> y"))
  expect_identical(exposures(ancestorGraph(g, "y")), "x")
  expect_identical(edgeSet(backDoorGraph(g)), c("a --> x", "c --> x", "c --> y", "d <-> m", "x --> m", "y --> m"))
  expect_identical(edgeSet(backDoorGraph(g, "a", "y")), c("c --> x", "c --> y", "d <-> m", "x --> m", "x --> y", "y --> m"))
  # m's district {m, d} with m's parents x and y: all married.
  expect_setequal(edgeSet(moralize(g)), c("a --- c", "a --- x", "c --- x", "c --- y", "d --- m", "d --- x", "d --- y",
                                          "m --- x", "m --- y", "x --- y"))
  expect_plenkor_error(topologicalOrdering(c("a -> b", "b -> a")), "argument 'graph' has the directed cycle a -> b -> a, expected a DAG")
})

test_that("the utilities give dagitty's answers on random graphs", {
  skip_if_not_installed("dagitty")
  withr::local_seed(43)
  checked <- 0
  for (k in 1:60) {
    n <- sample(4:10, 1)
    d <- randomDag(n, runif(1, 0.15, 0.5))
    nodes <- d$nodes
    e <- d$ends
    statements <- c(nodes, if (nrow(e)) paste(nodes[e[, 1]], "->", nodes[e[, 2]]))
    if (k > 30) {
      # Between nodes no directed edge joins: dagitty keeps one edge a pair.
      pairs <- t(utils::combn(nodes, 2))
      joined <- paste(pmin(nodes[e[, 1]], nodes[e[, 2]]), pmax(nodes[e[, 1]], nodes[e[, 2]]))
      pairs <- pairs[!paste(pmin(pairs[, 1], pairs[, 2]), pmax(pairs[, 1], pairs[, 2])) %in% joined, , drop = FALSE]
      pairs <- pairs[sample(nrow(pairs), min(2, nrow(pairs))), , drop = FALSE]
      statements <- c(statements, paste(pairs[, 1], "<->", pairs[, 2]))
    }
    text <- paste0("dag { ", paste(statements, collapse = " ; "), " }")
    d <- dagitty::dagitty(text)
    g <- edgeList(text)
    v <- sample(nodes, 1)
    expect_setequal(adjacentNodes(g, v), dagitty::adjacentNodes(d, v))
    expect_setequal(exogenousVariables(g), dagitty::exogenousVariables(d))
    three <- sample(nodes, 3)
    expect_identical(isCollider(g, three[1], three[2], three[3]), dagitty::isCollider(d, three[1], three[2], three[3]),
                     info = paste(text, paste(three, collapse = " ")))
    expect_identical(edgeSet(ancestorGraph(g, v)), edgeSet(dagitty::ancestorGraph(d, v)), info = text)
    # dagitty marries a parent in its child's district to itself (a --- a
    # for a -> b, a <-> b): its self-loops left out.
    theirs <- dagitty::edges(dagitty::moralize(d))
    theirs <- theirs[as.character(theirs$v) != as.character(theirs$w), ]
    expect_identical(edgeSet(moralize(g)), sort(paste(pmin(as.character(theirs$v), as.character(theirs$w)), "---",
                                                      pmax(as.character(theirs$v), as.character(theirs$w)))), info = text)
    xy <- sample(nodes, 2)
    dagitty::exposures(d) <- xy[1]
    dagitty::outcomes(d) <- xy[2]
    expect_identical(edgeSet(backDoorGraph(g, xy[1], xy[2])), edgeSet(dagitty::backDoorGraph(d)), info = text)
    checked <- checked + 1
  }
  expect_identical(checked, 60)
})
