# Covariate adjustment in PAGs: the reasons isAdjustmentSet() gives, the sets
# adjustmentSets() lists, and both against pcalg's gac() and dagitty on
# random PAGs.

ok <- "the set satisfies the generalized adjustment criterion"
# x --> y is visible through b (b o-> x, b not adjacent to y); the back-door
# paths x <-o a --> y and x <-o c --> y need a and c.
confounded <- "pag { a -> y ; c -> y ; x -> y ; a @-> x ; b @-> x ; c @-> x ; a @-@ b ; a @-@ c }"
# x has no possibly causal path to y; w is a collider on x --> w <-- y.
collider <- "pag { x -> m ; x -> w ; y -> w ; a @-> x ; b @-> x ; m @-> w ; b @-@ y }"

test_that("isAdjustmentSet() answers PAGs and says why a set fails", {
  notAmenable <- "the graph is not amenable: the possibly causal path from 'x' to the outcomes through '%s' starts with the edge x %s %s, which has a circle at 'x'"
  invisible <- "the graph is not amenable: the edge x --> y, the first edge of a proper possibly causal path to the outcomes, is not visible"
  open <- "the set does not block every proper non-causal path from the exposures to 'y'"
  cases <- list(
    list("pag { x @-> y }", NULL, sprintf(notAmenable, "y", "o->", "y")),
    list("pag { x @-@ y }", NULL, sprintf(notAmenable, "y", "o-o", "y")),
    list("pag { c @-> x ; x @-> m ; m -> y }", NULL, sprintf(notAmenable, "m", "o->", "m")),
    # a is adjacent to y, so a o-> x does not make x --> y visible.
    list("pag { a @-> x ; a -> y ; x -> y }", "a", invisible),
    # Visible: c o-> x with c not adjacent to y ...
    list("pag { c @-> x ; x -> y }", NULL, ok),
    list("pag { c @-> x ; x -> y }", "c", ok),
    # ... or the collider path c o-> a <-> x into x through the parent a of y.
    list("pag { c @-> a ; a <-> x ; a -> y ; x -> y }", NULL, open),
    list("pag { c @-> a ; a <-> x ; a -> y ; x -> y }", "a", ok),
    list("pag { c @-> a ; a <-> x ; a -> y ; x -> y ; c -> y }", "a", invisible),
    list("pag { c @-> x ; x -> m ; m -> y ; m @-> w }", "w",
         "'w' is a possible descendant of a node on a proper possibly causal path from the exposures to the outcomes"),
    list(confounded, "c", open),
    list(confounded, c("a", "c"), ok),
    list(collider, "b", ok),
    list(collider, c("b", "w"), open)
  )
  for (case in cases) {
    info <- paste(case[[1]], paste(case[[2]], collapse = " "))
    expect_identical(isAdjustmentSet(case[[1]], case[[2]], "x", "y", explain = TRUE), case[[3]], info = info)
    expect_identical(isAdjustmentSet(case[[1]], case[[2]], "x", "y"), case[[3]] == ok, info = info)
  }
})

test_that("adjustmentSets() lists the minimal, canonical and all sets of a PAG", {
  cases <- list(
    list(confounded, list(c("a", "c")), list(c("a", "c", "b")), list(c("a", "c"), c("a", "c", "b"))),
    list(collider, list("b"), list(c("a", "b")), list("b", c("m", "b"), c("a", "b"), c("m", "a", "b"))),
    list("pag { x @-> y ; c @-> x }", list(), list(), list()),
    # The chain w o-o x o-o y: x o-o y may point either way, from either end.
    list("pag { w ; y ; w @-@ x ; x @-@ y }", list(), list(), list())
  )
  for (case in cases) {
    for (k in 1:3) {
      type <- c("minimal", "canonical", "all")[[k]]
      expect_identical(unclass(suppressMessages(adjustmentSets(case[[1]], "x", "y", type = type))), case[[1 + k]],
                       info = paste(case[[1]], type))
    }
  }
  # o-o edges away from x and y change nothing: c o-> x makes x --> y
  # visible, and every subset of the other nodes is valid.
  away <- "pag { c @-> x ; x -> y ; a ; b ; a @-@ m ; m @-@ b }"
  expect_identical(unclass(adjustmentSets(away, "x", "y")), list(character()))
  expect_identical(unclass(adjustmentSets(away, "x", "y", type = "canonical")), list("c"))
  expect_length(adjustmentSets(away, "x", "y", type = "all"), 16)
  # Latent nodes are left out like forbidden ones.
  expect_identical(unclass(adjustmentSets(confounded, "x", "y", type = "all", latent = "b")), list(c("a", "c")))
  # A MAG of the class orients the o-o edges, which must be chordal.
  square <- "pag { c @-> x ; x -> y ; a @-@ b ; b @-@ d ; d @-@ e ; e @-@ a"
  expect_identical(unclass(adjustmentSets(paste(square, "; a @-@ d }"), "x", "y")), list(character()))
  expect_plenkor_error(adjustmentSets(paste(square, "}"), "x", "y"),
                       "argument 'graph' is not a PAG: its o-o edges form a cycle without a chord, expected them chordal")
})

# A PAG of pcalg's dag2pag() for a random DAG over n observed and 1 to 3
# latent nodes, as pcalg's "amat.pag" matrix.
randomPag <- function(n) {
  latent <- sample(1:3, 1)
  dag <- pcalg::randomDAG(n + latent, stats::runif(1, 0.2, 0.6), V = paste0("v", seq_len(n + latent)))
  suff <- list(g = dag, jp = RBGL::johnson.all.pairs.sp(dag))
  suppressWarnings(pcalg::dag2pag(suff, pcalg::dsepTest, dag, L = sample(n + latent, latent), alpha = 0.5))@amat
}

# Whether a proper possibly causal path from x to y starts with x o-> c: pcalg's
# gac() reads such a PAG as amenable, although one MAG of the class has x <-> c
# (Zhang's arrowhead completeness), so no set adjusts in it; dagitty agrees.
circleFirst <- function(amat, x, y) {
  keep <- setdiff(seq_len(nrow(amat)), x)
  sub <- amat[keep, keep, drop = FALSE]
  c <- unique(unlist(lapply(match(y, keep), function(v) keep[pcalg::possAn(sub, v, type = "pag", ds = FALSE)])))
  any(amat[x, c, drop = FALSE] == 2 & t(amat[c, x, drop = FALSE]) == 1)
}

test_that("PAG adjustment agrees with pcalg's gac() and with all subsets on random PAGs", {
  skip_if_not_installed("pcalg")
  skip_if_not_installed("RBGL")
  set.seed(1604)
  key <- function(sets) sort(vapply(sets, function(z) paste(sort(z), collapse = ","), ""))
  answers <- logical()
  listed <- 0
  for (k in 1:40) {
    n <- sample(5:12, 1)
    amat <- randomPag(n)
    g <- edgeList(amat, type = "amat.pag")
    # Without circle marks the graph is read as a DAG or a MAG.
    if (graphClass(g) != "PAG") next
    nodes <- attr(g, "nodes")
    # Most exposures with a circle at them are not amenable: every other
    # graph takes exposures without one.
    pool <- if (k %% 2 == 0) which(colSums(amat == 1) == 0) else seq_len(n)
    if (length(pool) == 0) pool <- seq_len(n)
    x <- pool[sample(length(pool), min(length(pool), sample(1:2, 1)))]
    y <- sample(setdiff(seq_len(n), x), sample(1:2, 1))
    rest <- setdiff(seq_len(n), c(x, y))
    circle <- circleFirst(amat, x, y)
    for (i in 1:5) {
      z <- rest[stats::runif(length(rest)) < 0.4]
      info <- paste(deparse1(amat), deparse1(list(x, y, z)))
      ours <- isAdjustmentSet(g, nodes[z], nodes[x], nodes[y])
      expect_identical(ours, pcalg::gac(amat, x, y, z, type = "pag")$gac && !circle, info = info)
      answers <- c(answers, ours)
    }
    minimal <- unclass(adjustmentSets(g, nodes[x], nodes[y]))
    canonical <- unclass(adjustmentSets(g, nodes[x], nodes[y], type = "canonical"))
    info <- paste(deparse1(amat), deparse1(list(x, y)))
    for (z in c(minimal, canonical)) {
      expect_true(pcalg::gac(amat, x, y, match(z, nodes), type = "pag")$gac, info = info)
    }
    for (z in minimal) {
      for (v in z) expect_false(isAdjustmentSet(g, setdiff(z, v), nodes[x], nodes[y]), info = info)
    }
    if (n <= 7) {
      # Every subset, by isAdjustmentSet().
      subsets <- lapply(0:(2^length(rest) - 1), function(m) nodes[rest[bitwAnd(m, 2^(seq_along(rest) - 1)) > 0]])
      valid <- Filter(function(z) isAdjustmentSet(g, z, nodes[x], nodes[y]), subsets)
      smallest <- Filter(function(z) !any(vapply(valid, function(w) length(w) < length(z) && all(w %in% z), TRUE)), valid)
      expect_identical(key(unclass(adjustmentSets(g, nodes[x], nodes[y], type = "all"))), key(valid), info = info)
      expect_identical(key(minimal), key(smallest), info = info)
      expect_identical(length(canonical), as.integer(length(valid) > 0), info = info)
    }
    listed <- listed + length(minimal)
  }
  expect_gt(min(table(factor(answers, c(TRUE, FALSE)))), 10)
  expect_gt(listed, 8)
})

test_that("PAG adjustment sets agree with dagitty's", {
  skip_if_not_installed("pcalg")
  skip_if_not_installed("RBGL")
  skip_if_not_installed("dagitty")
  set.seed(1605)
  key <- function(sets) unname(sort(vapply(unclass(sets), function(z) paste(sort(as.character(z)), collapse = ","), "")))
  # dagitty agrees that x o-> y admits no set.
  expect_length(dagitty::adjustmentSets(dagitty::dagitty("pag { x @-> y }"), "x", "y"), 0)
  for (k in 1:20) {
    n <- sample(5:10, 1)
    g <- edgeList(randomPag(n), type = "amat.pag")
    if (graphClass(g) != "PAG") next
    nodes <- attr(g, "nodes")
    x <- sample(nodes, sample(1:2, 1))
    y <- sample(setdiff(nodes, x), 1)
    d <- dagitty::dagitty(format(g, "dagitty"))
    for (type in c("minimal", "canonical")) {
      expect_identical(key(adjustmentSets(g, x, y, type = type)), key(dagitty::adjustmentSets(d, x, y, type = type)),
                       info = paste(format(g, "dagitty"), x, y, type))
    }
  }
})

test_that("a PAG without circle marks is not taken for a DAG", {
  skip_if_not_installed("pcalg")
  # x --> y with no edge into x: the edge is not visible, so no set is valid.
  m <- matrix(0, 3, 3, dimnames = list(c("x", "y", "c"), c("x", "y", "c")))
  m["x", "y"] <- 2; m["y", "x"] <- 3
  g <- edgeList(m, type = "amat.pag")
  expect_identical(attr(g, "graphType"), "pag")
  expect_identical(graphClass(g), "MAG")
  expect_false(isAdjustmentSet(g, NULL, "x", "y"))
  expect_identical(pcalg::gac(m, 1, 2, integer(0), type = "pag")$gac, FALSE)
  expect_length(adjustmentSets(g, "x", "y"), 0)
  expect_identical(adjustmentSets(edgeList("pag { x -> y }"), "x", "y"), adjustmentSets(g, "x", "y"))
  # c --> x makes it visible.
  m["c", "x"] <- 2; m["x", "c"] <- 3
  g <- edgeList(m, type = "amat.pag")
  expect_true(isAdjustmentSet(g, NULL, "x", "y"))
  expect_identical(pcalg::gac(m, 1, 2, integer(0), type = "pag")$gac, TRUE)
  expect_match(format(g, "dagitty"), "^pag \\{")
})
