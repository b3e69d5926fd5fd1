# Adjusted nodes, direct effects, and the finding functions on graphs with
# bidirected edges, against dagitty on random graphs; each part skipped when
# dagitty is not installed.

# A random graph on n nodes with shuffled names: directed edges with
# probability p, bidirected ones with probability pb; `marks` maps node names
# to dagitty marks. dagitty text, our graph read from it, and a description.
randomMixed <- function(n, p, pb = 0, marks = character()) {
  nodes <- paste0("v", sample(n))
  up <- upper.tri(diag(n))
  d <- which(up & matrix(runif(n * n) < p, n), arr.ind = TRUE)
  b <- which(up & matrix(runif(n * n) < pb, n), arr.ind = TRUE)
  edges <- c(if (nrow(d)) paste(nodes[d[, 1]], "->", nodes[d[, 2]]),
             if (nrow(b)) paste(nodes[b[, 1]], "<->", nodes[b[, 2]]))
  text <- paste0("dag { ", paste(c(nodes, if (length(marks)) paste0(names(marks), " [", marks, "]"), edges),
                                  collapse = " ; "), " }")
  list(nodes = nodes, order = sample(nodes), peer = dagitty::dagitty(text), g = edgeList(text),
       text = paste(c(edges, if (length(marks)) paste(names(marks), marks)), collapse = "; "))
}

test_that("nodes marked [adjusted] are in every set, as in dagitty's minimal sets", {
  skip_if_not_installed("dagitty")
  # The case dagitty answers with { a, z } and { b, z }: z must be held.
  g <- edgeList("dag { x [exposure] ; y [outcome] ; z [adjusted] ; a -> x ; b -> y ; a -> b ; x -> y ; z -> x ; z -> y ; a -> z }")
  expect_setequal(setKeys(adjustmentSets(g)), c("a,z", "b,z"))
  # M-bias with the collider marked: it needs a or b beside it; dagitty's
  # "all" lists sets without it, ours do not.
  g <- edgeList("dag { x [exposure] ; y [outcome] ; m [adjusted] ; x -> y ; x <- a -> m <- b -> y }")
  expect_setequal(setKeys(adjustmentSets(g)), c("a,m", "b,m"))
  expect_setequal(setKeys(adjustmentSets(g, type = "all")), c("a,m", "b,m", "a,b,m"))
  expect_setequal(setKeys(adjustmentSets(g, type = "canonical")), "a,b,m")
  # A marked mediator is forbidden: no set. A marked latent node is held.
  g <- edgeList("dag { x [exposure] ; y [outcome] ; m [adjusted] ; x -> m -> y ; x <- c -> y }")
  expect_length(adjustmentSets(g), 0)
  g <- edgeList("dag { x [exposure] ; y [outcome] ; w [adjusted,latent] ; x -> y ; x <- a -> y ; a -> w }")
  expect_setequal(setKeys(adjustmentSets(g)), "a,w")

  withr::local_seed(51)
  held <- 0
  for (k in 1:80) {
    n <- sample(5:9, 1)
    nodes <- paste0("v", seq_len(n))
    adjusted <- sample(nodes, sample(1:2, 1))
    marks <- setNames(rep("adjusted", length(adjusted)), adjusted)
    case <- randomMixed(n, runif(1, 0.2, 0.5), if (k %% 3 == 0) 0.1 else 0, marks)
    xy <- setdiff(case$order, adjusted)[1:2]
    info <- paste(case$text, "| x", xy[[1]], "| y", xy[[2]])
    ours <- adjustmentSets(case$g, xy[[1]], xy[[2]])
    expect_setequal(setKeys(ours), setKeys(dagitty::adjustmentSets(case$peer, xy[[1]], xy[[2]])))
    if (length(ours)) held <- held + 1
    if (n <= 7) {
      all <- dagitty::adjustmentSets(case$peer, xy[[1]], xy[[2]], type = "all")
      all <- Filter(function(z) all(adjusted %in% z), all)
      expect_setequal(setKeys(adjustmentSets(case$g, xy[[1]], xy[[2]], type = "all")), setKeys(all))
    }
  }
  expect_gt(held, 20)
})

test_that("adjustmentSets(effect = \"direct\") gives dagitty's sets of the single-door criterion", {
  skip_if_not_installed("dagitty")
  g <- edgeList("dag { x -> m -> y ; x -> y ; m <- c -> y ; x <- a -> y }")
  expect_setequal(setKeys(adjustmentSets(g, "x", "y", effect = "direct")), "a,c,m")
  expect_setequal(setKeys(adjustmentSets(g, "x", "y", effect = "direct", type = "canonical")), "a,c,m")
  # Holding m opens x -> m <-> y: no set.
  expect_length(adjustmentSets(c("x -> m", "m -> y", "x -> y", "m <-> y"), "x", "y", effect = "direct"), 0)
  # An outcome upstream of the exposure: every separator holds a descendant
  # of it (m), which the criterion rules out; dagitty lists { m }.
  expect_length(adjustmentSets("y -> m -> x", "x", "y", effect = "direct"), 0)
  expect_plenkor_error(adjustmentSets(c("x -> m", "m -> y", "m -- c"), "x", "y", effect = "direct"),
                       "argument 'graph' is a PDAG, expected a DAG or an ADMG for the direct effect")
  expect_plenkor_error(adjustmentSets(c("x -> y"), "x", "y", effect = "both"),
                       "argument 'effect' must be one of \"total\", \"direct\", found \"both\"")

  withr::local_seed(52)
  some <- 0
  for (k in 1:150) {
    n <- sample(4:12, 1)
    case <- randomMixed(n, runif(1, 0.15, 0.5), if (k %% 2 == 0) 0.08 else 0)
    # The query from the front of the order, the exposures first: mostly no
    # outcome above an exposure.
    case$order <- case$nodes[sort(match(case$order[1:3], case$nodes))]
    sizes <- if (k %% 5 == 0) c(2, 1) else c(1, 1)
    x <- case$order[seq_len(sizes[[1]])]
    y <- case$order[sizes[[1]] + seq_len(sizes[[2]])]
    info <- paste(case$text, "| x", toString(x), "| y", toString(y))
    # dagitty does not keep descendants of an outcome that is an ancestor of
    # an exposure out of its sets (see above).
    if (any(x %in% descendants(case$g, y))) next
    ours <- adjustmentSets(case$g, x, y, effect = "direct")
    expect_setequal(setKeys(ours), setKeys(dagitty::adjustmentSets(case$peer, x, y, effect = "direct")))
    if (length(ours) && length(ours[[1]])) some <- some + 1
  }
  expect_gt(some, 20)
})

# Every instrument with each of its minimal sets, by definition: i and the
# outcome m-separated given Z once the first edges of causal paths are
# removed, i and the exposure m-connected given Z, over every subset of the
# nodes Z may hold. Keys "i | a,b".
instrumentsByDefinition <- function(g, x, y, latent = character()) {
  nodes <- attr(g, "nodes")
  n <- length(nodes)
  d <- edgeMatrix(g, "-->")
  b <- edgeMatrix(g, "<->")
  X <- match(x, nodes)
  Y <- match(y, nodes)
  closure <- function(v, from, to, inside = rep(TRUE, n)) {
    r <- v
    repeat {
      more <- setdiff(d[d[, from] %in% r & inside[d[, to]], to], r)
      if (length(more) == 0) return(r)
      r <- c(r, more)
    }
  }
  notX <- seq_len(n) != X
  toY <- closure(Y, 2, 1, notX)
  inToY <- seq_len(n) %in% toY
  causal <- closure(X, 1, 2, inToY)
  below <- closure(Y, 1, 2)
  hidden <- match(latent, nodes)
  allowed <- setdiff(seq_len(n), c(hidden, causal, below))
  bd <- d[!(d[, 1] == X & inToY[d[, 2]]), , drop = FALSE]
  keys <- character()
  for (i in setdiff(seq_len(n), c(hidden, X, below))) {
    free <- setdiff(allowed, i)
    subsets <- unlist(lapply(0:length(free), function(k) combn(length(free), k, simplify = FALSE)), recursive = FALSE)
    sets <- Filter(function(z) msep(n, bd, b, i, Y, z) && !msep(n, d, b, i, X, z), lapply(subsets, function(s) free[s]))
    sets <- Filter(function(s) !any(vapply(sets, function(t) length(t) < length(s) && all(t %in% s), logical(1))), sets)
    keys <- c(keys, vapply(sets, function(z) paste(nodes[i], "|", paste(sort(nodes[z]), collapse = ",")), character(1)))
  }
  keys
}
ivKeys <- function(ivs) vapply(ivs, function(iv) paste(iv$I, "|", paste(sort(iv$Z), collapse = ",")), character(1))

test_that("instrumentalVariables() lists every minimal set of each instrument, dagitty's among them", {
  # The nearest separator of i and y is empty, and leaves i apart from x.
  g <- edgeList(c("i -> c", "u -> c", "u -> x", "x -> y", "x <-> y"))
  expect_setequal(ivKeys(instrumentalVariables(g, "x", "y", type = "all")), c("c | ", "u | ", "i | c"))
  expect_setequal(ivKeys(instrumentalVariables(g, "x", "y")), c("c | ", "u | "))
  expect_length(instrumentalVariables(g, "x", "y", type = "all", max.results = 2), 2)

  skip_if_not_installed("dagitty")
  withr::local_seed(53)
  more <- 0
  for (k in 1:90) {
    n <- sample(4:8, 1)
    case <- randomMixed(n, runif(1, 0.2, 0.5), if (k %% 2 == 0) 0.12 else 0)
    case$order <- case$nodes[sort(match(case$order[1:2], case$nodes))]
    x <- case$order[[1]]
    y <- case$order[[2]]
    latent <- if (k %% 3 == 0) setdiff(case$nodes, c(x, y))[runif(n - 2) < 0.2] else character()
    info <- paste(case$text, "| x", x, "| y", y, "| latent", toString(latent))
    lat <- if (length(latent)) latent
    ours <- ivKeys(instrumentalVariables(case$g, x, y, latent = lat, type = "all"))
    expect_setequal(ours, instrumentsByDefinition(case$g, x, y, latent))
    peer <- dagitty::dagitty(format(case$g, "dagitty"))
    if (length(latent)) dagitty::latents(peer) <- latent
    theirs <- ivKeys(dagitty::instrumentalVariables(peer, x, y))
    expect_true(all(theirs %in% ours), info = info)
    expect_setequal(ivKeys(instrumentalVariables(case$g, x, y, latent = lat)), theirs)
    if (length(setdiff(ours, theirs))) more <- more + 1
  }
  expect_gt(more, 5)
})

test_that("implied independencies and instruments of ADMGs and MAGs projected from DAGs are dagitty's", {
  expect_plenkor_error(impliedConditionalIndependencies(c("a -> b", "b <-> c"), "basis.set"),
                       "argument 'graph' is an ADMG, expected a DAG for type = \"basis.set\"")
  # An inducing path a -> b <-> c with b -> c: no statement for a and c.
  expect_length(impliedConditionalIndependencies(c("a -> b", "b <-> c", "b -> c")), 0)
  skip_if_not_installed("dagitty")
  withr::local_seed(54)
  counts <- c(admg = 0, mag = 0, statements = 0, instruments = 0)
  for (k in 1:45) {
    n <- sample(5:10, 1)
    case <- randomMixed(n, runif(1, 0.2, 0.45))
    latent <- sample(case$nodes, sample(1:3, 1))
    for (kind in c("admg", "mag")) {
      g <- if (kind == "admg") latentProject(case$g, latent) else toMAG(case$g, latent)
      if (length(attr(g, "nodes")) < 3) next
      counts[[kind]] <- counts[[kind]] + 1
      text <- format(g, "dagitty")
      peer <- dagitty::dagitty(text)
      info <- paste(kind, text)
      ours <- statementKeys(impliedConditionalIndependencies(g))
      expect_setequal(ours, statementKeys(dagitty::impliedConditionalIndependencies(peer)))
      counts[["statements"]] <- counts[["statements"]] + length(ours)
      if (length(attr(g, "nodes")) <= 6) {
        expect_setequal(statementKeys(impliedConditionalIndependencies(g, "all.pairs")),
                        statementKeys(dagitty::impliedConditionalIndependencies(peer, "all.pairs")))
      }
      # Instruments in ADMGs; dagitty refuses MAGs, and so do we.
      if (kind == "mag") next
      xy <- attr(g, "nodes")[1:2]
      theirs <- ivKeys(dagitty::instrumentalVariables(peer, xy[[1]], xy[[2]]))
      expect_setequal(ivKeys(instrumentalVariables(g, xy[[1]], xy[[2]])), theirs)
      expect_true(all(theirs %in% ivKeys(instrumentalVariables(g, xy[[1]], xy[[2]], type = "all"))), info = info)
      counts[["instruments"]] <- counts[["instruments"]] + length(theirs)
    }
  }
  expect_true(all(counts > 20), info = deparse1(counts))
})
