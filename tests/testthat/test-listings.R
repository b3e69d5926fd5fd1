# The listings run in the core and hand their answers over in blocks: a
# limit falls inside a block, Ctrl-C stops a listing, and the pairs of the
# implied independencies split over future workers give what one process
# gives.

# A random DAG of n nodes, each with up to two parents among the nodes before
# it; the nodes named v1 .. vn.
randomDag <- function(n, seed) {
  withr::local_seed(seed)
  v <- 3:n
  parent <- c(1, floor(runif(length(v)) * (v - 1)) + 1, floor(runif(length(v)) * (v - 1)) + 1)
  child <- c(2, v, v)
  keep <- !duplicated(cbind(parent, child))
  nodes <- paste0("v", seq_len(n))
  edgeList(data.frame(from = nodes[parent[keep]], to = nodes[child[keep]]), nodes = nodes)
}

test_that("max.results stops a listing inside a block and the answers are the listing's own", {
  # Every subset of the 13 parents of x is valid: 8192 sets, more than the
  # first two blocks.
  g <- edgeList(c("x -> y", paste0("c", 1:13, " -> x")))
  all <- adjustmentSets(g, "x", "y", type = "all")
  expect_length(all, 8192)
  expect_identical(lengths(all), sort(lengths(all)))
  some <- adjustmentSets(g, "x", "y", type = "all", max.results = 5000)
  expect_length(some, 5000)
  keys <- function(sets) vapply(sets, paste, "", collapse = " ")
  expect_true(all(keys(some) %in% keys(all)))
  expect_false(anyDuplicated(keys(some)) > 0)
  # The first set costs FindSep's searches: it is FindSep's set, every
  # ancestor allowed.
  expect_identical(adjustmentSets(g, "x", "y", type = "all", max.results = 1)[[1]],
                   paste0("c", 1:13))
  # Isolated nodes: a few sets of 10^5 are listed without a table of them.
  g <- edgeList(data.frame(from = character(), to = character()), nodes = paste0("n", 1:1e5))
  expect_identical(unclass(adjustmentSets(g, "n1", "n2", type = "all", max.results = 3)),
                   list(character(), "n99999", "n100000"))
  expect_identical(format(impliedConditionalIndependencies(g, "all.pairs", max.results = 2)),
                   c("n1 _||_ n2", "n1 _||_ n2 | n100000"))
})

test_that("a limit on statements keeps whole pairs before the pair it falls in", {
  for (seed in 1:4) {
    g <- randomDag(14, seed)
    for (type in c("missing.edge", "all.pairs")) {
      full <- format(impliedConditionalIndependencies(g, type))
      k <- length(full) %/% 2 + 1
      part <- format(impliedConditionalIndependencies(g, type, max.results = k))
      expect_length(part, k)
      pair <- function(s) sub(" \\|.*", "", s)
      last <- pair(part[[k]])
      whole <- pair(part) != last
      expect_identical(part[whole], full[seq_len(sum(whole))])
      expect_true(all(part[!whole] %in% full[pair(full) == last]))
    }
  }
})

test_that("instruments come from the core loop as from the outline", {
  g <- edgeList("dag { i -> x -> y ; i <- a <- b <- c -> y ; j -> x ; k -> j ; k -> y }")
  expect_identical(format(instrumentalVariables(g, "x", "y")), c("i | c", "a | c", "b | c", "j | k"))
  expect_identical(format(instrumentalVariables(g, "x", "y", latent = c("c", "k"))), c("i | b", "a | b"))
})

test_that("the pairs split over future workers give the statements of one process", {
  skip_if_not_installed("future")
  g <- randomDag(40, 3)
  one <- impliedConditionalIndependencies(g)
  few <- impliedConditionalIndependencies(g, max.results = 700)
  allPairs <- impliedConditionalIndependencies(g, "all.pairs", max.results = 3000)
  # Limits that fall on the first statement, inside a pair, on the last
  # statement and past the end.
  maxes <- c(1, 701, length(one), length(one) + 1)
  limited <- lapply(maxes, function(max) impliedConditionalIndependencies(g, max.results = max))
  old <- future::plan("multisession", workers = 2)
  on.exit(future::plan(old), add = TRUE)
  expect_identical(impliedConditionalIndependencies(g), one)
  expect_identical(impliedConditionalIndependencies(g, max.results = 700), few)
  expect_identical(impliedConditionalIndependencies(g, "all.pairs", max.results = 3000), allPairs)
  # The workers' blocks reach no handler of the caller's.
  expect_identical(tryCatch(impliedConditionalIndependencies(g), condition = identity), one)
  future::plan("multisession", workers = 3)
  expect_identical(impliedConditionalIndependencies(g), one)
  for (i in seq_along(maxes)) {
    expect_identical(impliedConditionalIndependencies(g, max.results = maxes[[i]]), limited[[i]])
  }
  # Forked workers hand their blocks over with the value.
  future::plan("multicore", workers = 2)
  expect_identical(impliedConditionalIndependencies(g), one)
  expect_identical(impliedConditionalIndependencies(g, max.results = 701), limited[[2]])
})

test_that("an interrupt stops a listing and the session goes on", {
  res <- run_in_child(c(
    "interrupt_after <- function(expr, delay = 0.3) {",
    "  system(sprintf('(sleep %g; kill -INT %d)', delay, Sys.getpid()), wait = FALSE)",
    "  tryCatch({ expr; 'returned' }, interrupt = function(e) 'interrupted')",
    "}",
    # Every subset of 40 parents: far more sets than a second lists.
    "g <- edgeList(c('x -> y', paste0('c', 1:40, ' -> x')))",
    "cat(interrupt_after(adjustmentSets(g, 'x', 'y', type = 'all', max.results = 1e7)), '\\n')",
    "cat(format(adjustmentSets(g, 'x', 'y', max.results = 1)), '\\n')"))
  expect_identical(res$status, 0L)
  expect_identical(res$stdout, c("interrupted ", "{} "))
})

test_that("a worker's compact statements are read back whole, and damaged ones refused", {
  g <- randomDag(12, 2)
  observed <- rep(TRUE, 12)
  statements <- function(parts, part_of, run_of) plenkor:::compactStatements(g, parts, part_of, run_of)
  part <- plenkor:::pairListing(g, observed, "all", 1, 12, Inf, compact = TRUE)
  runs <- seq_along(part$x)
  expect_identical(statements(list(part), rep(1L, length(runs)), runs),
                   plenkor:::pairListing(g, observed, "all", 1, 12, Inf))
  # Two shares of the pairs are every pair once.
  halves <- lapply(list(c(TRUE, FALSE), c(FALSE, TRUE)), function(share) {
    plenkor:::pairListing(g, observed, "all", 1, 12, Inf, compact = TRUE, share = share)
  })
  expect_equal(sum(vapply(halves, function(p) sum(p$count), 0)), sum(part$count))
  cut <- part
  cut$data <- utils::head(cut$data, -1)
  outside <- part
  outside$x[[1]] <- 13L
  cases <- list(
    list(list(cut), "listing: 'parts' must be compact blocks list(x, y, count, data)"),
    list(list(outside), "listing: 'parts' hold a node outside the graph"),
    list(list(part[1:3]), "listing: 'parts' must be compact blocks list(x, y, count, data)"),
    list(part, "listing: 'parts' must be compact blocks list(x, y, count, data)"))
  for (case in cases) expect_error(statements(case[[1]], 1L, 1L), case[[2]], fixed = TRUE)
  expect_error(statements(list(part), 1L, length(runs) + 1L),
               "listing: 'part_of' and 'run_of' name a run that is not there", fixed = TRUE)
  expect_error(plenkor:::pairListing(g, observed, "all", 1, 12, Inf, share = c(NA, TRUE)),
               "listing: 'share' must be a logical vector of places", fixed = TRUE)
})

test_that("statements that share a separator can be changed one at a time", {
  g <- edgeList(c("a -> c", "b -> c", "c -> d", "c -> e", "d -> f", "e -> f"))
  s <- impliedConditionalIndependencies(g)
  same <- which(vapply(s, function(x) identical(x$Z, "c"), NA))
  expect_gte(length(same), 2)
  s[[same[[1]]]]$Z[[1]] <- "changed"
  expect_identical(s[[same[[2]]]]$Z, "c")
  expect_identical(s[[same[[1]]]]$Z, "changed")
})
