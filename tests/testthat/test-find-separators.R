# findSeparator() and the listings behind adjustmentSets() and
# impliedConditionalIndependencies(), against brute force over every subset
# on small random DAGs and ADMGs.

# The statements of a random DAG (randomDag()) with `bidirected` bidirected
# edges between random pairs.
randomMixedGraph <- function(n, p, bidirected = 0) {
  d <- randomDag(n, p)
  nodes <- d$nodes
  statements <- c(nodes, d$edges)
  if (bidirected > 0) {
    pairs <- t(utils::combn(nodes, 2))
    pairs <- pairs[sample(nrow(pairs), min(bidirected, nrow(pairs))), , drop = FALSE]
    statements <- c(statements, paste(pairs[, 1], "<->", pairs[, 2]))
  }
  statements
}

# Every subset of `pool`, each joined with `include`.
subsets <- function(pool, include = character()) {
  lapply(0:(2^length(pool) - 1), function(m) c(include, pool[bitwAnd(m, 2^(seq_along(pool) - 1)) > 0]))
}

test_that("findSeparator() finds a separator exactly when one exists, minimal when asked, and the listings list all", {
  withr::local_seed(21)
  outcomes <- c(none = 0, empty = 0, some = 0)
  for (k in 1:150) {
    statements <- randomMixedGraph(sample(3:9, 1), runif(1, 0.1, 0.6), if (k %% 3 == 0) sample(1:3, 1) else 0)
    g <- edgeList(statements)
    nodes <- attr(g, "nodes")
    s <- sample(nodes)
    x <- s[[1]]
    y <- s[[2]]
    restrict <- if (k %% 2 == 0) NULL else s[-(1:2)][runif(length(s) - 2) < 0.7]
    pool <- if (is.null(restrict)) s[-(1:2)] else restrict
    include <- if (length(pool) > 0 && runif(1) < 0.3) sample(pool, 1) else character()
    info <- paste(paste(statements, collapse = "; "), "|", x, y, "| include", toString(include),
                  "| restrict", if (is.null(restrict)) "NULL" else toString(restrict))
    separators <- Filter(function(z) plenkor::dseparated(g, x, y, z), subsets(setdiff(pool, include), include))
    outcomes[[if (!length(separators)) "none" else if (!length(separators[[1]])) "empty" else "some"]] <-
      outcomes[[if (!length(separators)) "none" else if (!length(separators[[1]])) "empty" else "some"]] + 1
    for (minimal in c(TRUE, FALSE)) {
      z <- findSeparator(g, x, y, include = include, restrict = restrict, minimal = minimal)
      if (!length(separators)) {
        expect_null(z, info = info)
        next
      }
      expect_true(!is.null(z) && all(include %in% z) && all(z %in% pool) && plenkor::dseparated(g, x, y, z),
                  info = paste(info, "minimal", minimal))
      expect_identical(z, nodes[sort(match(z, nodes))], info = info)
      if (minimal) {
        for (w in setdiff(z, include)) expect_false(plenkor::dseparated(g, x, y, setdiff(z, w)), info = info)
      }
    }
    ids <- function(sets) lapply(sets, function(z) sort(match(z, nodes)))
    p <- separatorProblem(g, match(x, nodes), match(y, nodes), nodes %in% pool)
    listed <- listSep(p, match(include, nodes))
    expect_setequal(listed, ids(separators))
    expect_false(anyDuplicated(listed) > 0)
    smallest <- Filter(function(z) !any(vapply(separators, function(w) length(w) < length(z) && all(w %in% z), TRUE)),
                       separators)
    listed <- listMinSep(p, match(include, nodes))
    expect_setequal(listed, ids(smallest))
    expect_false(anyDuplicated(listed) > 0)
  }
  expect_true(all(outcomes > 20), info = deparse1(outcomes))
})

test_that("findSeparator() answers the classic pictures", {
  cases <- list(
    # graph, x, y, arguments, answer
    list("a -> m -> b", "a", "b", list(), "m"),
    list("a -> c <- b", "a", "b", list(), character()),
    list("a -> c <- b", "a", "b", list(include = "c"), NULL),
    list("a -> b", "a", "b", list(), NULL),
    # The ancestors of a, b and include, less a and b; minimal keeps what
    # both sides border.
    list("x <- a -> b -> y ; a -> m <- y ; m -> d", "x", "y", list(minimal = FALSE), c("a", "b")),
    list("x <- a -> b -> y ; a -> m <- y ; m -> d", "x", "y", list(), "a"),
    list("x <- a -> b -> y ; a -> m <- y ; m -> d", "x", "y", list(restrict = c("b", "m")), "b"),
    list("x <- a -> b -> y ; a -> m <- y ; m -> d", "x", "y", list(include = "d"), c("a", "d")),
    list("x <- a -> b -> y ; a -> m <- y ; m -> d", "x", "y", list(restrict = "m"), NULL),
    list("x <- a -> b -> y ; a -> m <- y ; m -> d", "x", "y", list(restrict = character()), NULL),
    # m-separation: the collider path x <-> c <-> y joins x and y in the
    # augmented graph unless c is left out.
    list("x <-> c <-> y ; c -> d", "x", "y", list(), character()),
    list("x <-> c <-> y ; c -> d", "x", "y", list(include = "d"), NULL),
    list("x <-> c -> y", "x", "y", list(), "c"),
    # With include, still minimal among the sets that hold it.
    list("x -> u -> i -> y", "x", "y", list(include = "i"), "i"),
    list("x -> u -> i -> y", "x", "y", list(include = "u"), "u"),
    # A declared MAG is m-separated as any graph of these edges.
    list("mag { x <-> c -> y }", "x", "y", list(), "c")
  )
  for (case in cases) {
    g <- edgeList(case[[1]])
    expect_identical(do.call(findSeparator, c(list(g, case[[2]], case[[3]]), case[[4]])), case[[5]],
                     info = paste(case[[1]], deparse1(case[[4]])))
  }
  # Graphs without names give node numbers.
  chain <- matrix(0, 3, 3)
  chain[1, 2] <- chain[2, 3] <- 1
  expect_identical(findSeparator(chain, 1, 3), 2L)
})
