# isAdjustmentSet() by the generalized adjustment criterion in every class it
# answers for: the pictures, the explanations, and peers on random graphs.

test_that("isAdjustmentSet() applies the generalized adjustment criterion", {
  confounded <- "x -> y ; x <- c -> y ; x -> m -> y ; y -> d ; m -> w"
  mbias <- "x <- u1 -> m <- u2 -> y ; x -> y"
  cases <- list(
    list(confounded, "c", "x", "y", TRUE),
    list(confounded, NULL, "x", "y", FALSE),
    list(confounded, c("c", "m"), "x", "y", FALSE),
    list(confounded, c("c", "d"), "x", "y", FALSE),
    list(confounded, c("c", "w"), "x", "y", FALSE),
    list(mbias, NULL, "x", "y", TRUE),
    list(mbias, "m", "x", "y", FALSE),
    list(mbias, c("m", "u1"), "x", "y", TRUE),
    list("x <- c -> y", NULL, "x", "y", FALSE),
    list("x <- c -> y", "c", "x", "y", TRUE),
    list("x1 -> x2 -> y ; x1 <- c -> y", "c", c("x1", "x2"), "y", TRUE),
    list("x1 -> x2 -> y ; x1 <- c -> y", NULL, c("x1", "x2"), "y", FALSE),
    list("x -> y1 ; y1 <- c -> y2 ; x -> y2", NULL, "x", c("y1", "y2"), TRUE),
    # x1 -> n -> x2 is no proper causal path: it meets the exposure x2.
    list("x1 -> n -> x2 -> y", "n", c("x1", "x2"), "y", TRUE)
  )
  for (case in cases) {
    expect_identical(isAdjustmentSet(case[[1]], case[[2]], case[[3]], case[[4]]), case[[5]],
                     info = paste(case[[1]], deparse1(case[-1])))
  }
})

test_that("isAdjustmentSet() takes exposure and outcome from the graph's marks", {
  g <- edgeList("dag { x [exposure] ; y [outcome] ; x -> y ; x <- c -> y }")
  expect_true(isAdjustmentSet(g, "c"))
  expect_false(isAdjustmentSet(g, NULL))
  expect_identical(isAdjustmentSet(g, "c"), isAdjustmentSet(g, "c", "x", "y"))
  # Given ones win over the marks.
  expect_true(isAdjustmentSet(g, NULL, "c", "x"))
})

test_that("isAdjustmentSet() answers alike before and after it knows the graph is a DAG", {
  # A text is converted at every call and checked anew; a converted graph is
  # checked on its first question only.
  set.seed(11)
  seen <- character()
  for (i in 1:40) {
    d <- randomDag(8, 0.35)
    nodes <- d$nodes
    text <- dagText(d)
    g <- edgeList(text)
    roles <- sample(nodes)
    x <- roles[seq_len(sample(1:2, 1))]
    y <- roles[[3]]
    z <- roles[3 + seq_len(sample(0:4, 1))]
    expected <- isAdjustmentSet(text, z, x, y, explain = TRUE)
    for (k in 1:2) expect_identical(isAdjustmentSet(g, z, x, y, explain = TRUE), expected, info = text)
    seen <- c(seen, regmatches(expected, regexpr("satisfies|descendant|block", expected)))
  }
  # Every answer occurs: an adjustment set, a forbidden node, an open path.
  expect_setequal(seen, c("satisfies", "descendant", "block"))
  g <- edgeList("a -> b -> c")
  expect_true(isAdjustmentSet(g, NULL, "a", "c"))
  cyclic <- g
  cyclic[["-->"]] <- rbind(cyclic[["-->"]], c(3L, 1L))
  expect_plenkor_error(isAdjustmentSet(cyclic, NULL, "a", "c"),
                       "argument 'graph' has the directed cycle a -> b -> c -> a, expected a DAG")
})

test_that("adjustment in CPDAGs and MPDAGs: amenability and explanations", {
  expect_false(isAdjustmentSet("x -- y", NULL, "x", "y"))
  expect_identical(isAdjustmentSet("x -- y", NULL, "x", "y", explain = TRUE), paste(
    "the graph is not amenable: the possibly causal path from 'x' to the outcomes through 'y'",
    "starts with the undirected edge x --- y"))
  # The MPDAG triangle: y --> x and x --- a --- y. x --- a starts no
  # b-possibly causal path to y, so the graph is amenable for (x, y), and
  # only the edge y --> x stays open...
  tri <- c("y -> x", "x -- a", "a -- y")
  expect_identical(isAdjustmentSet(tri, "a", "x", "y", explain = TRUE),
                   "the set does not block every proper non-causal path from the exposures to 'y'")
  # ... but not for (a, x): a --- x.
  expect_false(isAdjustmentSet(tri, "y", "a", "x"))
  g <- c("x -> y", "c -- x")
  expect_true(isAdjustmentSet(g, NULL, "x", "y"))
  expect_true(isAdjustmentSet(g, "c", "x", "y"))
  expect_plenkor_error(isAdjustmentSet(c("a -> b", "b <-> c", "c -- d"), NULL, "a", "b"),
                       "argument 'graph' is a mixed graph, expected a DAG, CPDAG, MPDAG, ADMG, MAG or PAG")
  expect_plenkor_error(isAdjustmentSet("a -> b", NULL, "a", "b", explain = NA),
                       "argument 'explain' must be TRUE or FALSE, found a logical vector")
})

test_that("graphClass() and isAdjustmentSet() agree with pcalg on random CPDAGs and MPDAGs", {
  skip_if_not_installed("pcalg")
  set.seed(163)
  answers <- character()
  for (k in 1:60) {
    n <- sample(5:12, 1)
    r <- randomMpdag(n, stats::runif(1, 0.2, 0.5))
    nodes <- rownames(r$mpdag)
    cp <- edgeList(r$cpdag, type = "amat.cpdag")
    mp <- edgeList(r$mpdag, type = "amat.cpdag")
    undirected <- !is.null(cp[["---"]])
    expect_identical(graphClass(cp), if (undirected) "CPDAG" else "DAG")
    changed <- !identical(r$mpdag, r$cpdag)
    expect_identical(graphClass(mp), if (!is.null(mp[["---"]])) (if (changed) "MPDAG" else "CPDAG") else "DAG")
    for (q in 1:3) {
      s <- sample(n)
      x <- s[1]
      y <- s[2]
      z <- s[-(1:2)][seq_len(sample(0:(n - 2), 1))]
      for (case in list(list(cp, r$cpdag, "cpdag"), list(mp, r$mpdag, "pdag"))) {
        ours <- isAdjustmentSet(case[[1]], nodes[z], nodes[x], nodes[y])
        peer <- pcalg::gac(case[[2]], x, y, z, type = case[[3]])$gac
        expect_identical(ours, peer, info = paste(deparse1(case[[2]]), x, y, deparse1(z), case[[3]]))
        answers <- c(answers, paste(case[[3]], ours))
      }
    }
  }
  expect_true(all(table(answers) > 10))
})

test_that("MAGs from dagitty's toMAG(): class, m-separation and adjustment agree with dagitty and pcalg", {
  skip_if_not_installed("dagitty")
  skip_if_not_installed("pcalg")
  set.seed(164)
  answers <- logical()
  mags <- 0
  for (k in 1:50) {
    d <- randomDag(sample(6:12, 1), 0.35)
    # Latent nodes with children, so that most MAGs get bidirected edges.
    text <- dagText(d, latentParents(d, 2))
    mag <- dagitty::toMAG(dagitty::dagitty(text))
    g <- edgeList(mag)
    if (!is.null(g[["---"]])) next
    observed <- attr(g, "nodes")
    expect_identical(graphClass(g), "MAG", info = text)
    mags <- mags + ("<->" %in% names(g))
    amat <- pagAmat(g)
    for (q in 1:3) {
      s <- sample(seq_along(observed))
      x <- s[1]
      y <- s[2]
      z <- s[-(1:2)][seq_len(sample(0:(length(s) - 2), 1))]
      info <- paste(text, x, y, deparse1(z))
      expect_identical(dseparated(g, observed[x], observed[y], observed[z]),
                       dagitty::dseparated(mag, observed[x], observed[y], observed[z]), info = info)
      ours <- isAdjustmentSet(g, observed[z], observed[x], observed[y])
      # dagitty's MAGs are declared "mag { }", so one without bidirected
      # edges is a MAG too, whose edges need not be visible.
      expect_identical(ours, pcalg::gac(amat, x, y, z, type = "mag")$gac, info = info)
      answers <- c(answers, ours)
    }
  }
  expect_gt(mags, 20)
  expect_gt(min(table(factor(answers, c(TRUE, FALSE)))), 15)
})
