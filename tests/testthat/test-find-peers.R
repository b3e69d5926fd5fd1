# The finding functions against dagitty and pcalg on random DAGs with shuffled
# names and some latent nodes, compared as sets of sets, of statements and of
# instruments; each part skipped when its peer is not installed.

# A random DAG on n nodes (randomDag()), a share of them latent (never among
# the first `keep` of `order`, a random order of the nodes to draw the query
# from): dagitty text with the latent marks, and our graph without them.
randomCase <- function(n, p, latentShare = 0.15, keep = 2) {
  d <- randomDag(n, p)
  nodes <- d$nodes
  order <- sample(nodes)
  rest <- if (keep > 0) order[-seq_len(keep)] else order
  latent <- rest[runif(length(rest)) < latentShare]
  edges <- d$edges
  list(order = order, latent = latent, peer = dagitty::dagitty(dagText(d, latent)), g = edgeList(dagText(d)),
       text = paste(c(edges, if (length(latent)) paste("latent:", toString(latent))), collapse = "; "))
}

mentions <- function(s, nodes) any(unlist(s[c("X", "Y", "Z")]) %in% nodes)

test_that("adjustmentSets() gives dagitty's sets for each type", {
  skip_if_not_installed("dagitty")
  withr::local_seed(31)
  shapes <- c(none = 0, empty = 0, some = 0)
  # dagitty lists "all" by trying every subset: small graphs for it.
  for (k in 1:80) {
    n <- if (k <= 20) sample(5:7, 1) else sample(8:30, 1)
    sizes <- sample(1:2, 2, replace = TRUE, prob = c(0.75, 0.25))
    case <- randomCase(n, if (n > 10) runif(1, 0.08, 0.2) else runif(1, 0.15, 0.5), keep = sum(sizes))
    x <- case$order[seq_len(sizes[[1]])]
    y <- case$order[sizes[[1]] + seq_len(sizes[[2]])]
    for (type in if (n <= 7) c("minimal", "canonical", "all") else c("minimal", "canonical")) {
      ours <- adjustmentSets(case$g, x, y, type = type, latent = case$latent)
      theirs <- Filter(function(z) !any(unlist(z) %in% case$latent), dagitty::adjustmentSets(case$peer, x, y, type = type))
      info <- paste(case$text, "| x", toString(x), "| y", toString(y), "|", type)
      expect_identical(sort(setKeys(ours)), sort(setKeys(theirs)), info = info)
      expect_false(anyDuplicated(setKeys(ours)) > 0, info = info)
      if (type == "minimal") {
        shape <- if (!length(ours)) "none" else if (!length(ours[[1]])) "empty" else "some"
        shapes[[shape]] <- shapes[[shape]] + 1
      }
    }
  }
  expect_true(all(shapes >= 8), info = deparse1(shapes))
})

test_that("impliedConditionalIndependencies() gives dagitty's statements for each type", {
  skip_if_not_installed("dagitty")
  withr::local_seed(32)
  counts <- c(missing.edge = 0, basis.set = 0, all.pairs = 0)
  withLatent <- 0
  for (k in 1:50) {
    n <- if (k <= 12) sample(4:5, 1) else sample(6:20, 1)
    case <- randomCase(n, if (n > 10) runif(1, 0.1, 0.25) else runif(1, 0.2, 0.6), latentShare = 0.2, keep = 0)
    withLatent <- withLatent + (length(case$latent) > 0)
    for (type in if (n <= 5) names(counts) else c("missing.edge", "basis.set")) {
      info <- paste(case$text, "|", type)
      theirs <- unclass(dagitty::impliedConditionalIndependencies(case$peer, type = type))
      if (type == "basis.set") {
        # dagitty's basis set ignores latent marks: keep the statements of
        # observed nodes with observed parents, without latent nodes.
        theirs <- Filter(function(s) !any(c(s$X, unlist(s$Z)) %in% case$latent), theirs)
        theirs <- lapply(theirs, function(s) {
          s$Y <- setdiff(s$Y, case$latent)
          s
        })
        theirs <- Filter(function(s) length(s$Y) > 0, theirs)
        ours <- tryCatch(impliedConditionalIndependencies(case$g, type, latent = case$latent),
                         plenkor_error = function(e) list())
      } else {
        theirs <- Filter(function(s) !mentions(s, case$latent), theirs)
        ours <- impliedConditionalIndependencies(case$g, type, latent = case$latent)
      }
      # Two basis statements may differ only by which side is x.
      expect_identical(sort(statementKeys(ours)), sort(statementKeys(theirs)), info = info)
      counts[[type]] <- counts[[type]] + length(ours)
    }
  }
  expect_true(all(counts > 50), info = deparse1(counts))
  expect_gt(withLatent, 25)
})

test_that("instrumentalVariables() gives dagitty's instruments and conditioning sets", {
  skip_if_not_installed("dagitty")
  withr::local_seed(33)
  found <- c(conditional = 0, plain = 0)
  for (k in 1:150) {
    n <- if (k <= 100) sample(5:10, 1) else sample(11:30, 1)
    case <- randomCase(n, if (n > 10) runif(1, 0.08, 0.2) else runif(1, 0.2, 0.5), latentShare = 0.2)
    x <- case$order[[1]]
    y <- case$order[[2]]
    key <- function(ivs) vapply(ivs, function(iv) paste(iv$I, "|", paste(sort(unlist(iv$Z)), collapse = ",")), character(1), USE.NAMES = FALSE)
    ours <- instrumentalVariables(case$g, x, y, latent = case$latent)
    expect_identical(sort(key(ours)), sort(key(dagitty::instrumentalVariables(case$peer, x, y))),
                     info = paste(case$text, "| x", x, "| y", y))
    found[["conditional"]] <- found[["conditional"]] + sum(lengths(lapply(ours, `[[`, "Z")) > 0)
    found[["plain"]] <- found[["plain"]] + sum(lengths(lapply(ours, `[[`, "Z")) == 0)
  }
  expect_true(all(found > 20), info = deparse1(found))
})

test_that("optimalAdjustmentSet() gives pcalg's optAdjSet()", {
  skip_if_not_installed("pcalg")
  withr::local_seed(34)
  answers <- c(set = 0, none = 0, nil = 0)
  for (k in 1:100) {
    n <- sample(5:30, 1)
    nodes <- paste0("v", seq_len(n))
    dag <- pcalg::randomDAG(n, if (n > 10) runif(1, 0.1, 0.3) else runif(1, 0.2, 0.6), V = nodes)
    # pcalg's amat coding: m[i, j] = 1 and m[j, i] = 0 is j --> i.
    amat <- t(methods::as(dag, "matrix") != 0) * 1
    shuffled <- sample(n)
    g <- edgeList(amat[shuffled, shuffled], type = "amat.cpdag")
    sizes <- c(sample(1:3, 1), sample(1:2, 1))
    # pcalg's random DAGs point from lower to higher numbers: exposures
    # drawn below the outcomes are more often their ancestors.
    pick <- sort(sample(n, sum(sizes)))
    x <- pick[seq_len(sizes[[1]])]
    y <- pick[-seq_len(sizes[[1]])]
    info <- paste(deparse1(amat), deparse1(list(x = x, y = y)))
    theirs <- pcalgOptimal(amat, x, y)
    ours <- tryCatch(suppressMessages(optimalAdjustmentSet(g, nodes[x], nodes[y])),
                     plenkor_error = function(e) "nil")
    if (identical(theirs, "none")) {
      expect_null(ours, info = info)
      answers[["none"]] <- answers[["none"]] + 1
    } else if (identical(theirs, "nil")) {
      expect_identical(ours, "nil", info = info)
      answers[["nil"]] <- answers[["nil"]] + 1
    } else if (is.null(ours)) {
      # pcalg's set holds an outcome that is no descendant of an exposure,
      # and without it the set is not valid (no adjustment set holds one).
      expect_true(any(theirs %in% nodes[y]), info = info)
    } else {
      expect_identical(sort(ours), sort(setdiff(theirs, nodes[y])), info = info)
      answers[["set"]] <- answers[["set"]] + 1
    }
  }
  expect_true(all(answers >= 8), info = deparse1(answers))
})
