# latentProject() and toMAG() against dagitty.

# Edges as "a --> b" lines by name, the ends of a symmetric edge in
# alphabetical order, so that graphs with other node orders compare.
namedEdges <- function(g) {
  nodes <- attr(g, "nodes")
  c(character(), unlist(lapply(names(g), function(k) {
    a <- nodes[g[[k]][, 1]]
    b <- nodes[g[[k]][, 2]]
    if (k %in% c("<->", "---", "o-o")) paste(pmin(a, b), k, pmax(a, b)) else paste(a, k, b)
  })))
}

test_that("latentProject() and toMAG() agree with dagitty", {
  skip_if_not_installed("dagitty")
  g <- latentProject(c("x -> m -> y", "x <- u -> y", "u -> w -> y"), c("u", "w"))
  expect_setequal(namedEdges(g), c("x --> m", "m --> y", "x <-> y"))
  # x --> m --> y and x <-> y: not ancestral.
  expect_identical(graphClass(g), "ADMG")
  expect_plenkor_error(latentProject(c("a <-> b"), "a"), "argument 'graph' is an ADMG, expected a DAG")
  set.seed(166)
  for (k in 1:40) {
    d <- randomDag(sample(6:10, 1), 0.35)
    nodes <- d$nodes
    latent <- latentParents(d, 3)
    text <- dagText(d, latent)
    dag <- dagitty::dagitty(text)
    g <- edgeList(text)
    proj <- latentProject(g, latent)
    observed <- setdiff(nodes, latent)
    for (q in 1:3) {
      s <- sample(observed)
      z <- s[-(1:2)][seq_len(sample(0:(length(s) - 2), 1))]
      expect_identical(dseparated(proj, s[1], s[2], z), dagitty::dseparated(dag, s[1], s[2], z),
                       info = paste(text, deparse1(s[1:2]), deparse1(z)))
    }
    peer <- edgeList(dagitty::toMAG(dag))
    if (is.null(peer[["---"]])) {
      ours <- toMAG(g, latent)
      expect_setequal(namedEdges(ours), namedEdges(peer))
    }
  }
})

test_that("the projection is an ADMG and the MAG a MAG, whatever their edges, and both keep the marks", {
  g <- edgeList("dag { x [exposure] ; y [outcome] ; u1 [latent] ; u2 [latent] ; x -> y ; x <- u1 -> c <- u2 -> y }")
  # Latent nodes from the marks; the projection x -> y, x <-> c <-> y is
  # ancestral and maximal, but its directed edge is a direct effect.
  p <- latentProject(g)
  expect_setequal(namedEdges(p), c("x --> y", "c <-> x", "c <-> y"))
  expect_true(isAncestral(p))
  expect_identical(graphClass(p), "ADMG")
  expect_identical(c(exposures(p), outcomes(p)), c("x", "y"))
  expect_identical(unclass(adjustmentSets(p)), list(character()))
  expect_identical(unclass(adjustmentSets(g)), list(character()))
  expect_match(format(p, "dagitty"), "^dag \\{")
  # The MAG of x -> y, x <- u -> y is x -> y, whose edge may hide the
  # confounder: no set is valid, and the text says mag.
  m <- toMAG(c("x -> y", "x <- u -> y"), "u")
  expect_identical(graphClass(m), "MAG")
  expect_length(suppressMessages(adjustmentSets(m, "x", "y")), 0)
  expect_false(isAdjustmentSet(m, NULL, "x", "y"))
  expect_match(format(m, "dagitty"), "^mag \\{")
  expect_identical(graphClass(edgeList(format(m, "dagitty"))), "MAG")
  m <- toMAG(g)
  expect_identical(c(exposures(m), outcomes(m)), c("x", "y"))
  expect_identical(attr(latentProject("a -> b"), "nodes"), c("a", "b"))
  # A directed cycle is refused, naming it.
  for (f in list(latentProject, toMAG)) {
    expect_plenkor_error(f(c("a -> b", "b -> a", "b -> u"), "u"),
                         "argument 'graph' has the directed cycle a -> b -> a, expected a DAG")
  }
  expect_plenkor_error(toMAG("mag { a -> b }"), "argument 'graph' is a MAG, expected a DAG")
})

test_that("adjustment in latent projections agrees with dagitty's, in the projection and in the DAG", {
  skip_if_not_installed("dagitty")
  withr::local_seed(244)
  # dagitty's M-bias example, E -> D with E <-> Z <-> D: ancestral and
  # maximal, but a dag { }, so an ADMG, and {} is valid.
  mbias <- dagitty::getExample("M-bias")
  expect_identical(graphClass(mbias), "ADMG")
  expect_identical(unclass(adjustmentSets(mbias)), list(character()))
  expect_identical(setKeys(dagitty::adjustmentSets(mbias)), "")
  pairs <- 0
  ancestral <- 0
  for (k in 1:60) {
    n <- sample(6:9, 1)
    d <- randomDag(n, stats::runif(1, 0.25, 0.5))
    latent <- sample(d$nodes, sample(1:3, 1))
    text <- dagText(d, latent)
    proj <- latentProject(text)
    ancestral <- ancestral + isAncestral(proj)
    peer <- dagitty::dagitty(format(proj, "dagitty"))
    observed <- setdiff(d$nodes, latent)
    for (q in 1:3) {
      xy <- sample(observed, 2)
      info <- paste(text, deparse1(xy))
      ours <- setKeys(adjustmentSets(proj, xy[[1]], xy[[2]]))
      expect_setequal(ours, setKeys(dagitty::adjustmentSets(peer, xy[[1]], xy[[2]])))
      expect_setequal(ours, setKeys(adjustmentSets(text, xy[[1]], xy[[2]])))
      pairs <- pairs + 1
    }
  }
  # Projections that happen to be ancestral are where a MAG's rules answered
  # wrongly; the loop must meet some.
  expect_gt(ancestral, 10)
})
