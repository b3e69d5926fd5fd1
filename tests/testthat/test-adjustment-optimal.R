# optimalAdjustmentSet() in CPDAGs and MPDAGs: the pictures, the refused
# classes, pcalg's optAdjSet() on random graphs, and the definition (the
# O-set of every DAG of the class, and a valid set) where pcalg errs.

# The result of optimalAdjustmentSet() and the messages it gave.
optimalWithMessages <- function(...) {
  said <- character()
  set <- withCallingHandlers(optimalAdjustmentSet(...), message = function(m) {
    said <<- c(said, sub("\n$", "", conditionMessage(m)))
    invokeRestart("muffleMessage")
  })
  list(set = set, said = said)
}

test_that("optimalAdjustmentSet() answers the pictures of CPDAGs and MPDAGs", {
  # Each case: graph, exposures, outcomes, latent nodes, the set, the message.
  cases <- list(
    list("CPDAG: w confounds, d is a possible child of y", c("x -> y", "w -> y", "y -- d", "x -> d", "w -> d"),
         "x", "y", NULL, "w", character()),
    list("MPDAG: c --- x is no parent, the empty set is optimal", c("x -> y", "c -- x"),
         "x", "y", NULL, character(), character()),
    list("CPDAG x --- y: not amenable", "x -- y", "x", "y", NULL, NULL,
         "the graph is not amenable: the possibly causal path from 'x' to the outcomes through 'y' starts with the undirected edge x --- y"),
    list("MPDAG triangle: x --- a starts a possibly causal path", c("y -> x", "x -- a", "a -- y"), "x", "a", NULL, NULL,
         "the graph is not amenable: the possibly causal path from 'x' to the outcomes through 'a' starts with the undirected edge x --- a"),
    list("MPDAG triangle: x --- s --- p --> y is no possibly causal path, as p --> x",
         c("p -> x", "x -- s", "s -- p", "p -> y", "x -> y"), "x", "y", NULL, "p", character()),
    list("CPDAG: a is no possible descendant of x and is left out", c("a -> x", "b -> x", "x -> y", "b -> y", "a -- c"),
         "x", c("y", "a"), NULL, "b",
         "outcome 'a' is no possible descendant of an exposure; the set is the one for the other outcomes"),
    list("CPDAG: the O-set holds a latent node", c("a -> x", "b -> x", "x -> y", "b -> y", "a -- c"),
         "x", "y", "b", NULL, "the optimal adjustment set would hold the latent node 'b'"),
    list("CPDAG: x2 is a descendant of the causal node m, so no set is valid",
         c("a -> x1", "b -> x1", "x1 -> m", "m -> x2", "x2 -> y", "m -> y", "d -> y", "a -- c"),
         c("x1", "x2"), "y", NULL, NULL, character())
  )
  for (case in cases) {
    found <- optimalWithMessages(case[[2]], case[[3]], case[[4]], latent = case[[5]])
    expect_identical(found$set, case[[6]], info = case[[1]])
    expect_identical(found$said, case[[7]], info = case[[1]])
  }
  expect_plenkor_error(optimalAdjustmentSet(c("a -> x", "b -> x", "x -> y", "a -- c"), "y", "x"), paste(
    "no node of argument 'outcome' is a possible descendant of argument 'exposure':",
    "the effect is nil and no set is optimal"))
})

test_that("optimalAdjustmentSet() refuses the classes that have no O-set, naming them", {
  cases <- list(
    list(c("x -> y", "x <-> y"), "argument 'graph' is an ADMG, expected a DAG, CPDAG or MPDAG"),
    list("mag { x -> y ; x <-> a ; a -> y }", "argument 'graph' is a MAG, expected a DAG, CPDAG or MPDAG"),
    # A declared MAG or PAG with directed edges only is a MAG, not a DAG.
    list("mag { x -> y }", "argument 'graph' is a MAG, expected a DAG, CPDAG or MPDAG"),
    list("pag { x -> m -> y ; c -> y }", "argument 'graph' is a MAG, expected a DAG, CPDAG or MPDAG"),
    list(c("x -> y", "x <-> a", "a -> y"), "argument 'graph' is an ADMG, expected a DAG, CPDAG or MPDAG"),
    list(data.frame(from = "x", to = "y", type = "o->"), "argument 'graph' is a PAG, expected a DAG, CPDAG or MPDAG"),
    list(c("x -> y", "y -- c"), "argument 'graph' is a PDAG, expected a DAG, CPDAG or MPDAG"),
    list(c("x -> y", "y <-> c", "c -- x"), "argument 'graph' is a mixed graph, expected a DAG, CPDAG or MPDAG"),
    list(c("x -> y", "y -> c", "c -> x"), "argument 'graph' has the directed cycle x -> y -> c -> x, expected a DAG")
  )
  for (case in cases) expect_plenkor_error(optimalAdjustmentSet(case[[1]], "x", "y"), case[[2]], info = case[[2]])
})

test_that("optimalAdjustmentSet() gives pcalg's optAdjSet() on CPDAGs and MPDAGs, and a valid set", {
  skip_if_not_installed("pcalg")
  withr::local_seed(61)
  answers <- c(set = 0, none = 0, nil = 0, MPDAG = 0, amenable = 0, outcome = 0)
  for (k in 1:100) {
    n <- sample(5:15, 1)
    r <- randomMpdag(n, runif(1, 0.2, 0.6))
    for (amat in list(r$cpdag, r$mpdag)) {
      nodes <- rownames(amat)
      g <- edgeList(amat, type = "amat.cpdag")
      if (graphClass(g) == "MPDAG") answers[["MPDAG"]] <- answers[["MPDAG"]] + 1
      sizes <- c(sample(1:3, 1), sample(1:2, 1))
      # Exposures early in pcalg's order of the nodes, outcomes late.
      pick <- match(r$order[sort(sample(n, sum(sizes)))], nodes)
      x <- pick[seq_len(sizes[[1]])]
      y <- pick[-seq_len(sizes[[1]])]
      info <- paste(deparse1(amat), deparse1(list(x = x, y = y)))
      theirs <- pcalgOptimal(amat, x, y)
      ours <- tryCatch(optimalWithMessages(g, nodes[x], nodes[y]), plenkor_error = function(e) list(set = "nil"))
      if (identical(theirs, "none") && !is.null(ours$set)) {
        # pcalg's amenability follows every possibly directed path, also those
        # an edge from a later node back into an earlier one rules out in an
        # MPDAG; the set is valid by the definition.
        expect_false(pcalg::gac(amat, x, y, match(ours$set, nodes), type = "pdag")$res[[1]], info = info)
        expect_true(isAdjustmentSet(g, ours$set, nodes[x], nodes[y]), info = info)
        answers[["amenable"]] <- answers[["amenable"]] + 1
        next
      }
      # pcalg's set may hold an outcome that is no descendant of an
      # exposure; no adjustment set does. Without it the set is ours when it
      # is still valid, else there is none.
      held <- theirs[theirs %in% nodes[y]]
      if (identical(theirs, "none")) {
        expect_null(ours$set, info = info)
      } else if (length(held) > 0 && is.null(ours$set)) {
        expect_match(ours$said, "the optimal adjustment set would hold the outcome", all = FALSE, info = info)
        answers[["outcome"]] <- answers[["outcome"]] + 1
        next
      } else {
        expect_identical(sort(ours$set), sort(setdiff(theirs, held)), info = info)
        if (length(held)) answers[["outcome"]] <- answers[["outcome"]] + 1
      }
      answers[[if (length(theirs) == 1 && theirs %in% c("none", "nil")) theirs else "set"]] <-
        answers[[if (length(theirs) == 1 && theirs %in% c("none", "nil")) theirs else "set"]] + 1
      # With every outcome below an exposure, the O-set is valid exactly when
      # some set is.
      if (!identical(ours$set, "nil") && length(ours$said) == 0) {
        if (is.null(ours$set)) {
          expect_length(adjustmentSets(g, nodes[x], nodes[y], type = "canonical"), 0)
        } else {
          expect_true(isAdjustmentSet(g, ours$set, nodes[x], nodes[y]), info = info)
        }
      }
    }
  }
  expect_true(all(answers[c("set", "none", "nil", "MPDAG")] >= 15) && answers[["outcome"]] >= 3, info = deparse1(answers))
})

test_that("in an amenable CPDAG or MPDAG the O-set is the O-set of every DAG of the class", {
  skip_if_not_installed("pcalg")
  # The O-set of x on y in each DAG of the class of the MPDAG `amat`.
  everyDag <- function(amat, x, y) lapply(classDags(amat), optimalAdjustmentSet, x, y)
  # p --> x, x --- s, s --- p, p --> y, x --> y: pcalg finds the graph not
  # amenable through x --- s --- p --> y, which p --> x rules out.
  nodes <- c("p", "x", "s", "y")
  amat <- matrix(c(0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0), 4, 4, dimnames = list(nodes, nodes))
  g <- edgeList(amat, type = "amat.cpdag")
  expect_identical(shown(g)$edges, c("p -> x", "p -> y", "x -> y", "p -- s", "x -- s"))
  expect_error(utils::capture.output(pcalg::optAdjSet(amat, 2, 4)), "no valid adjustment set")
  expect_identical(optimalAdjustmentSet(g, "x", "y"), "p")
  expect_identical(unique(everyDag(amat, "x", "y")), list("p"))

  withr::local_seed(62)
  checked <- 0
  for (k in 1:120) {
    n <- sample(4:7, 1)
    amat <- randomMpdag(n, runif(1, 0.3, 0.7))$mpdag
    nodes <- rownames(amat)
    g <- edgeList(amat, type = "amat.cpdag")
    if (graphClass(g) == "DAG") next
    pick <- sample(n, sample(2:4, 1))
    x <- nodes[pick[-1]]
    y <- nodes[pick[[1]]]
    ours <- tryCatch(optimalWithMessages(g, x, y), plenkor_error = function(e) NULL)
    # Only the answers given without a message: no outcome left out, amenable.
    if (is.null(ours) || length(ours$said) > 0) next
    for (theirs in everyDag(amat, x, y)) {
      expect_identical(theirs, ours$set, info = paste(deparse1(amat), deparse1(list(x = x, y = y))))
    }
    checked <- checked + !is.null(ours$set)
  }
  expect_gte(checked, 5)
})
