# adjustmentSets() on random CPDAGs, MPDAGs and MAGs against isAdjustmentSet(),
# pcalg's gac() and dagitty (skipped without them), and on random ADMGs
# against every subset isAdjustmentSet() accepts.

# Every set of adjustmentSets() in `g` is valid by
# isAdjustmentSet() and by pcalg's gac() on `amat` of gac's `type`; each
# minimal set loses validity when any node is dropped; and the lists are
# dagitty's, as sets of sets. Returns the shape of the minimal list.
#
# pcalg and dagitty tell amenability of an MPDAG by every possibly directed
# path, also those that an edge from a later node back into an earlier one
# rules out (see ?optimalAdjustmentSet); where they find no set for that
# reason, each of ours must be valid in every DAG of the class instead.
checkClassSets <- function(g, peer, amat, type, x, y, info) {
  nodes <- attr(g, "nodes")
  shape <- NULL
  peerAmenable <- pcalg::gac(amat, match(x, nodes), match(y, nodes), integer(), type = type)$res[[1]]
  for (kind in if (length(nodes) <= 7) c("minimal", "canonical", "all") else c("minimal", "canonical")) {
    ours <- suppressMessages(adjustmentSets(g, x, y, type = kind))
    i <- paste(info, "| x", toString(x), "| y", toString(y), "|", kind)
    if (!peerAmenable && length(ours) > 0) {
      expect_identical(graphClass(g), "MPDAG", info = i)
      for (dag in classDags(amat)) {
        for (z in ours) expect_true(isAdjustmentSet(dag, z, x, y), info = paste(i, toString(z)))
      }
      shape <- "amenable"
      next
    }
    expect_identical(sort(setKeys(ours)), sort(setKeys(dagitty::adjustmentSets(peer, x, y, type = kind))), info = i)
    for (z in ours) {
      expect_true(isAdjustmentSet(g, z, x, y), info = paste(i, toString(z)))
      expect_true(pcalg::gac(amat, match(x, nodes), match(y, nodes), match(z, nodes), type = type)$gac,
                  info = paste(i, toString(z)))
      if (kind == "minimal") {
        for (v in z) expect_false(isAdjustmentSet(g, setdiff(z, v), x, y), info = paste(i, toString(z), "-", v))
      }
    }
    if (kind == "minimal") shape <- if (!length(ours)) "none" else if (!length(ours[[1]])) "empty" else "some"
  }
  shape
}

dagittyText <- function(g, cls) {
  s <- shown(g)
  paste0(cls, " { ", paste(c(s$nodes, s$edges), collapse = " ; "), " }")
}

test_that("adjustmentSets() in CPDAGs, MPDAGs and MAGs: valid by isAdjustmentSet() and gac(), dagitty's sets", {
  skip_if_not_installed("dagitty")
  skip_if_not_installed("pcalg")
  withr::local_seed(41)
  shapes <- list()
  count <- function(cls, shape) shapes[[cls]][[shape]] <<- (if (is.null(shapes[[cls]][[shape]])) 0 else shapes[[cls]][[shape]]) + 1
  for (k in 1:35) {
    n <- sample(5:10, 1)
    r <- randomMpdag(n, stats::runif(1, 0.2, 0.5))
    for (case in list(list(r$cpdag, "cpdag"), list(r$mpdag, "pdag"))) {
      g <- edgeList(case[[1]], type = "amat.cpdag")
      if (is.null(g[["---"]])) next
      nodes <- attr(g, "nodes")
      s <- sample(nodes)
      x <- s[seq_len(sample(1:2, 1, prob = c(0.8, 0.2)))]
      shape <- checkClassSets(g, dagitty::dagitty(dagittyText(g, "pdag")), case[[1]], case[[2]],
                              x, s[[length(x) + 1]], deparse1(case[[1]]))
      count(graphClass(g), shape)
    }
  }
  for (k in 1:50) {
    d <- randomDag(sample(6:11, 1), 0.35)
    text <- dagText(d, latentParents(d, 2))
    mag <- dagitty::toMAG(dagitty::dagitty(text))
    g <- edgeList(mag)
    if (!is.null(g[["---"]]) || is.null(g[["<->"]])) next
    s <- sample(attr(g, "nodes"))
    shape <- checkClassSets(g, mag, pagAmat(g), "mag", s[[1]], s[[2]], text)
    count("MAG", shape)
  }
  info <- deparse1(shapes)
  for (cls in c("CPDAG", "MPDAG", "MAG")) expect_gte(sum(unlist(shapes[[cls]])), 5, label = paste(cls, info))
  expect_gte(sum(unlist(lapply(shapes, `[[`, "some"))), 10, label = info)
})

test_that("adjustmentSets() in ADMGs lists exactly the subsets isAdjustmentSet() accepts", {
  # No peer lists sets in ADMGs that are not ancestral: every subset of the
  # other nodes is checked instead, and the minimal sets are those with no
  # valid proper subset.
  withr::local_seed(42)
  seen <- c(admg = 0, some = 0)
  for (k in 1:25) {
    n <- sample(5:7, 1)
    d <- randomDag(n, 0.3)
    nodes <- d$nodes
    b <- which(upper.tri(diag(n)) & matrix(stats::runif(n * n) < 0.2, n), arr.ind = TRUE)
    g <- edgeList(c(nodes, d$edges, if (nrow(b)) paste(nodes[b[, 1]], "<->", nodes[b[, 2]])))
    if (!graphClass(g) %in% c("ADMG", "MAG")) next
    seen[["admg"]] <- seen[["admg"]] + (graphClass(g) == "ADMG")
    s <- sample(nodes)
    x <- s[[1]]
    y <- s[[2]]
    rest <- s[-(1:2)]
    subsets <- unlist(lapply(0:length(rest), function(m) combn(rest, m, simplify = FALSE)), recursive = FALSE)
    valid <- Filter(function(z) isAdjustmentSet(g, z, x, y), subsets)
    minimal <- Filter(function(z) !any(vapply(valid, function(w) length(w) < length(z) && all(w %in% z), logical(1))), valid)
    info <- paste(shown(g)$edges, collapse = "; ")
    expect_identical(sort(setKeys(adjustmentSets(g, x, y, type = "all"))), sort(setKeys(valid)), info = info)
    expect_identical(sort(setKeys(adjustmentSets(g, x, y))), sort(setKeys(minimal)), info = info)
    canonical <- adjustmentSets(g, x, y, type = "canonical")
    expect_identical(length(canonical), as.integer(length(valid) > 0), info = info)
    seen[["some"]] <- seen[["some"]] + any(lengths(valid) > 0)
  }
  expect_gte(seen[["admg"]], 5, label = deparse1(seen))
  expect_gte(seen[["some"]], 5, label = deparse1(seen))
})
