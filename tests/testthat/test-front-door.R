# Front-door sets against the criterion itself: each of its three conditions
# checked by m-separation in the augmented moral graph (msep() of
# helper-msep.R, not a search of the package), over every subset of the
# observed nodes.

# Conditions (i) to (iii) of the front-door criterion for the set z.
frontDoorByDefinition <- function(n, d, b, x, y, z) {
  reached <- x
  repeat {
    more <- setdiff(d[d[, 1] %in% reached & !d[, 2] %in% z, 2], reached)
    if (length(more) == 0) break
    reached <- c(reached, more)
  }
  if (y %in% reached) return(FALSE)
  if (length(z) == 0) return(TRUE)
  msep(n, d[d[, 1] != x, , drop = FALSE], b, x, z, integer()) &&
    msep(n, d[!d[, 1] %in% z, , drop = FALSE], b, z, y, x)
}

# Every front-door set by definition, as keys of node names.
frontDoorBruteForce <- function(g, x, y, latent = character()) {
  nodes <- attr(g, "nodes")
  d <- g[["-->"]]
  if (is.null(d)) d <- matrix(integer(), 0, 2)
  b <- g[["<->"]]
  if (is.null(b)) b <- matrix(integer(), 0, 2)
  ids <- match(c(x, y), nodes)
  free <- setdiff(seq_along(nodes), c(ids, match(latent, nodes)))
  subsets <- unlist(lapply(0:length(free), function(k) combn(length(free), k, simplify = FALSE)), recursive = FALSE)
  valid <- Filter(function(s) frontDoorByDefinition(length(nodes), d, b, ids[[1]], ids[[2]], free[s]), subsets)
  lapply(valid, function(s) nodes[free[s]])
}

minimalOnly <- function(sets) {
  Filter(function(s) !any(vapply(sets, function(t) length(t) < length(s) && all(t %in% s), logical(1))), sets)
}

# Compares every answer of the package on one graph with the brute force.
checkFrontDoor <- function(g, x, y, latent = character(), info = "") {
  want <- frontDoorBruteForce(g, x, y, latent)
  lat <- if (length(latent)) latent else NULL
  expect_setequal(setKeys(frontDoorSets(g, x, y, type = "all", latent = lat)), setKeys(want))
  minimal <- minimalOnly(want)
  expect_setequal(setKeys(frontDoorSets(g, x, y, latent = lat)), setKeys(minimal))
  one <- findFrontDoorSet(g, x, y, latent = lat)
  largest <- findFrontDoorSet(g, x, y, minimal = FALSE, latent = lat)
  if (length(want) == 0) {
    expect_null(one)
    expect_null(largest)
  } else {
    expect_true(setKeys(list(one)) %in% setKeys(minimal), info = info)
    expect_setequal(largest, unique(unlist(want)))
  }
  # isFrontDoorSet() on every subset of the observed nodes but x and y.
  nodes <- attr(g, "nodes")
  free <- setdiff(nodes, c(x, y, latent))
  wantKeys <- setKeys(want)
  for (k in 0:length(free)) {
    for (s in combn(free, k, simplify = FALSE)) {
      expect_identical(isFrontDoorSet(g, s, x, y), setKeys(list(s)) %in% wantKeys,
                       info = paste(info, "z =", paste(s, collapse = ",")))
    }
  }
}

test_that("textbook graphs have the front-door sets of the criterion", {
  cases <- list(
    # Pearl's smoking, tar and cancer, with a latent genotype.
    list("x -> m -> y ; x <- u -> y", "u", list("m")),
    list(c("x -> m", "m -> y", "x <-> y"), character(), list("m")),
    # A direct edge, or a confounded mediator, leaves no front-door set.
    list(c("x -> m", "m -> y", "x -> y", "x <-> y"), character(), list()),
    list(c("x -> m", "m -> y", "x <-> y", "m <-> y"), character(), list()),
    list(c("x -> m", "m -> y", "x <-> y", "x <-> m"), character(), list()),
    # Two mediators on parallel paths are both needed.
    list(c("x -> a", "x -> b", "a -> y", "b -> y", "x <-> y"), character(), list(c("a", "b"))),
    # A chain of mediators: either one cuts it.
    list(c("x -> a", "a -> b", "b -> y", "x <-> y"), character(), list("a", "b")),
    # m's back-door path m <- w -> t -> y needs w or t beside m.
    list(c("x -> m", "m -> y", "x <-> y", "w -> m", "w -> t", "t -> y"), character(),
         list(c("m", "t"), c("m", "w"))),
    # m's back-door path m <- p -> c -> y is blocked only by c, and c's
    # c <- q -> y only by q: with p and q latent, c is dropped in the first
    # round and m only in the second (no set); with q observed, { m, c, q }.
    list(c("x -> m", "m -> y", "x <-> y", "p -> m", "p -> c", "c -> y", "q -> c", "q -> y"), c("p", "q"), list()),
    list(c("x -> m", "m -> y", "x <-> y", "p -> m", "p -> c", "c -> y", "q -> c", "q -> y"), "p",
         list(c("c", "m", "q"))),
    # No directed path: the empty set.
    list(c("x <- a -> y", "x <-> y"), character(), list(character()))
  )
  for (case in cases) {
    g <- edgeList(case[[1]])
    info <- paste(case[[1]], collapse = " ; ")
    expect_setequal(setKeys(frontDoorSets(g, "x", "y", latent = if (length(case[[2]])) case[[2]])),
                    setKeys(case[[3]]))
    checkFrontDoor(g, "x", "y", case[[2]], info = info)
  }
})

test_that("front-door sets agree with the criterion on random DAGs with latent nodes and ADMGs", {
  withr::local_seed(26)
  for (i in 1:150) {
    n <- sample(4:10, 1)
    nodes <- paste0("v", seq_len(n))
    pairs <- which(upper.tri(matrix(0, n, n)), arr.ind = TRUE)
    directed <- pairs[runif(nrow(pairs)) < runif(1, 0.15, 0.45), , drop = FALSE]
    arrows <- function(m, arrow) if (nrow(m)) paste(nodes[m[, 1]], arrow, nodes[m[, 2]]) else character()
    edges <- arrows(directed, "->")
    # The exposure first and the outcome last, mostly without an edge between
    # them, so that most graphs have mediators and many have front-door sets.
    x <- nodes[[1]]
    y <- nodes[[n]]
    if (runif(1) < 0.8) edges <- setdiff(edges, paste(x, "->", y))
    latent <- character()
    if (i %% 2 == 0) {
      bi <- pairs[runif(nrow(pairs)) < 0.12, , drop = FALSE]
      edges <- c(edges, arrows(bi, "<->"))
      if (runif(1) < 0.7) edges <- c(edges, paste(x, "<->", y))
    } else {
      rest <- setdiff(nodes, c(x, y))
      latent <- rest[runif(length(rest)) < 0.2]
      if (runif(1) < 0.7) {
        edges <- c(edges, paste("u ->", x), paste("u ->", y))
        latent <- c(latent, "u")
      }
    }
    if (length(edges) == 0) next
    g <- edgeList(edges)
    # Nodes without edges are left out of the graph, and so of every set.
    latent <- intersect(latent, attr(g, "nodes"))
    if (!all(c(x, y) %in% attr(g, "nodes"))) next
    checkFrontDoor(g, x, y, latent, info = paste(edges, collapse = " ; "))
  }
})

test_that("front-door functions refuse what they cannot answer", {
  expect_plenkor_error(frontDoorSets(c("x -> m", "m -> y", "x -- y"), "x", "y"),
                       "argument 'graph' is a PDAG, expected a DAG or an ADMG")
  expect_plenkor_error(findFrontDoorSet(c("x -> m", "m -> y", "y -> x"), "x", "y"),
                       "argument 'graph' has the directed cycle x -> m -> y -> x, expected a DAG")
  expect_plenkor_error(frontDoorSets(c("x -> m", "m -> y", "a -> y"), c("x", "a"), "y"),
                       "argument 'exposure' must name one node for front-door adjustment, found 2")
  expect_plenkor_error(isFrontDoorSet(c("x -> m", "m -> y"), "x", "x", "y"),
                       "arguments 'exposure' and 'z' must not share nodes, found 'x' in both")
  expect_plenkor_error(frontDoorSets(c("x -> m", "m -> y"), "x", "y", type = "canonical"),
                       "argument 'type' must be one of \"minimal\", \"all\", found \"canonical\"")
  expect_plenkor_error(frontDoorSets("pag { x @-> m ; m -> y }", "x", "y"),
                       "argument 'graph' is a PAG, expected a DAG or an ADMG")
  # isFrontDoorSet() has no latent argument, and the [latent] marks play no part.
  expect_plenkor_error(isFrontDoorSet("dag { x -> m -> y ; x <- u -> y ; u [latent] }", "m", c("x", "u"), "y"),
                       "argument 'exposure' must name one node for front-door adjustment, found 2")
  # The graph's marks stand in for missing arguments; max.results cuts the list.
  g <- edgeList("dag { x [exposure] ; y [outcome] ; u [latent] ; x -> a -> b -> y ; x <- u -> y }")
  expect_identical(findFrontDoorSet(g), "b")
  expect_true(isFrontDoorSet(g, "b"))
  expect_length(frontDoorSets(g, max.results = 1), 1)
  expect_length(frontDoorSets(g, type = "all"), 3)
})
