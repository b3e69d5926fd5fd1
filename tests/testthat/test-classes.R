# Graph classes beyond DAGs: possible relatives in MPDAGs, PAG edge marks and
# pcalg's codings.

test_that("possible descendants and ancestors in an MPDAG follow b-possibly causal paths only", {
  # y --> x, x --- a, a --- y: the path x --- a --- y turns back into x.
  g <- edgeList(c("y -> x", "x -- a", "a -- y"))
  expect_identical(possibleDescendants(g, "x"), c("x", "a"))
  expect_identical(possibleDescendants(g, "y"), c("y", "x", "a"))
  expect_identical(possibleAncestors(g, "y"), c("y", "a"))
  expect_identical(possibleAncestors(g, "x"), c("y", "x", "a"))
  # More nodes around the triangle: b reaches x through y, and c lies behind
  # a, which every node reaches.
  g2 <- edgeList(c("y -> x", "x -- a", "a -- y", "y -- b", "a -> c"))
  expect_identical(possibleDescendants(g2, "x"), c("x", "a", "c"))
  expect_identical(possibleDescendants(g2, c("x", "b"), proper = TRUE), c("y", "a", "c"))
  expect_identical(possibleAncestors(g2, "b"), c("y", "a", "b"))
  expect_identical(possibleAncestors(g2, "c"), c("y", "x", "a", "b", "c"))
})

test_that("the triangle MPDAG from pcalg::addBgKnowledge gives x and a", {
  skip_if_not_installed("pcalg")
  m <- matrix(1, 3, 3, dimnames = list(c("x", "a", "y"), c("x", "a", "y")))
  diag(m) <- 0
  mp <- pcalg::addBgKnowledge(m, x = "y", y = "x")
  expect_identical(possibleDescendants(edgeList(mp, type = "amat.cpdag"), "x"), c("x", "a"))
})

test_that("possible relatives in MPDAGs are the union over every DAG of the class", {
  skip_if_not_installed("pcalg")
  set.seed(161)
  turned <- 0
  for (k in 1:60) {
    n <- sample(5:8, 1)
    r <- randomMpdag(n, stats::runif(1, 0.25, 0.6))
    nodes <- rownames(r$mpdag)
    g <- edgeList(r$mpdag, type = "amat.cpdag")
    cp <- edgeList(r$cpdag, type = "amat.cpdag")
    dags <- pcalg::pdag2allDags(r$mpdag)$dags
    dags <- lapply(seq_len(nrow(dags)), function(d) {
      edgeList(matrix(dags[d, ], n, n, byrow = TRUE, dimnames = list(nodes, nodes)), type = "amat.cpdag")
    })
    for (i in sample(n, 3)) {
      info <- paste(deparse1(r$mpdag), i)
      ours <- possibleDescendants(g, nodes[i])
      expect_setequal(ours, unique(unlist(lapply(dags, descendants, nodes[i]))))
      anc <- possibleAncestors(g, nodes[i])
      expect_setequal(anc, unique(unlist(lapply(dags, ancestors, nodes[i]))))
      # In the CPDAG the plain walk is right, as pcalg's possDe() has it.
      expect_setequal(possibleDescendants(cp, nodes[i]),
                      nodes[pcalg::possDe(r$cpdag, i, possible = TRUE, ds = FALSE, type = "cpdag")])
      plain <- reachNodes(g, list(V = nodes[i]), ruletableFile("possible-descendants"))
      plainAnc <- reachNodes(g, list(V = nodes[i]), ruletableFile("possible-ancestors"))
      turned <- turned + (length(ours) < length(plain)) + (length(anc) < length(plainAnc))
    }
  }
  # The background knowledge made the plain walk wrong in some of the cases.
  expect_gt(turned, 5)
})

# The edges of a converted graph as "a --> b" lines, PAG marks included.
edgeLines <- function(g) {
  nodes <- attr(g, "nodes")
  unlist(lapply(names(g), function(k) paste(nodes[g[[k]][, 1]], k, nodes[g[[k]][, 2]])))
}

test_that("pcalg's amat.pag coding and code 2 of amat.cpdag are read as pcalg defines them", {
  # m[i, j] is the mark at j: 1 circle, 2 arrowhead, 3 tail.
  m <- matrix(0, 6, 6, dimnames = list(letters[1:6], letters[1:6]))
  m["a", "b"] <- 2; m["b", "a"] <- 3   # a --> b
  m["c", "b"] <- 2; m["b", "c"] <- 1   # c o-> b
  m["c", "d"] <- 1; m["d", "c"] <- 1   # c o-o d
  m["e", "d"] <- 2; m["d", "e"] <- 2   # d <-> e
  m["f", "e"] <- 3; m["e", "f"] <- 3   # e --- f
  m["a", "f"] <- 2; m["f", "a"] <- 3   # a --> f
  m["a", "c"] <- 1; m["c", "a"] <- 2   # c o-> a, the pair read from the other side
  g <- edgeList(m, type = "amat.pag")
  expect_setequal(edgeLines(g), c("a --> b", "a --> f", "c o-> b", "c o-> a", "c o-o d", "d <-> e", "e --- f"))
  expect_identical(edgeLines(edgeList(structure(m, class = "amat", type = "pag"))), edgeLines(g))
  # The same edges given by name, "<-o" read from the arrowhead.
  df <- data.frame(from = c("a", "f", "b", "a", "c", "d", "e"), to = c("b", "a", "c", "c", "d", "e", "f"),
                   type = c("->", "<-", "<-o", "<-o", "o-o", "<->", "--"))
  expect_setequal(edgeLines(edgeList(df, nodes = letters[1:6])), edgeLines(g))

  cp <- matrix(c(0, 2, 1, 2, 0, 0, 0, 0, 0), 3, dimnames = list(c("x", "y", "z"), c("x", "y", "z")))
  expect_identical(edgeLines(edgeList(cp, type = "amat.cpdag")), c("x --> z", "x <-> y"))
  cases <- list(
    list(quote(edgeList(matrix(c(0, 2, 0, 0), 2), type = "amat.cpdag")), paste(
      "argument 'x' of type \"amat.cpdag\" has code 2 at [2, 1] but not at [1, 2];",
      "pcalg uses 2 only in pairs, for a bidirected edge that marks conflicting orientations")),
    list(quote(edgeList(matrix(c(0, 3, 1, 0), 2, dimnames = list(c("u", "v"), c("u", "v"))), type = "amat.pag")),
         paste("argument 'x' of type \"amat.pag\" has the edge u --o v (a tail and a circle),",
               "expected edges -->, <->, o->, o-o or ---")),
    list(quote(edgeList(matrix(c(0, 2, 0, 0), 2), type = "amat.pag")), paste(
      "argument 'x' of type \"amat.pag\" has a mark at one end only of the edge between '1' and '2',",
      "expected marks at both ends or none")),
    list(quote(edgeList(matrix(c(0, 4, 4, 0), 2), type = "amat.pag")),
         "argument 'x' of type \"amat.pag\" must hold only 0, 1, 2 and 3, found 4"))
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})

test_that("pcalg's pc() and dag2pag() results convert to their CPDAG and PAG", {
  skip_if_not_installed("pcalg")
  skip_if_not_installed("RBGL")
  set.seed(162)
  dag <- pcalg::randomDAG(7, 0.4, V = paste0("v", 1:7))
  suff <- list(g = dag, jp = RBGL::johnson.all.pairs.sp(dag))
  fit <- suppressWarnings(pcalg::pc(suff, pcalg::dsepTest, alpha = 0.5, labels = paste0("v", 1:7)))
  cpdag <- t(methods::as(pcalg::dag2cpdag(dag), "matrix") != 0) * 1
  expect_setequal(edgeLines(edgeList(fit)), edgeLines(edgeList(cpdag, type = "amat.cpdag")))
  pag <- suppressWarnings(pcalg::dag2pag(suff, pcalg::dsepTest, dag, L = c(2, 5), alpha = 0.5))
  g <- edgeList(pag)
  # dag2pag() names the 5 observed nodes by number.
  expect_identical(attr(g, "nodes"), as.character(1:5))
  expect_setequal(edgeLines(g), edgeLines(edgeList(pag@amat, type = "amat.pag")))
  expect_true(any(c("o->", "o-o") %in% names(g)))
})

test_that("graphClass() tells the classes apart on hand-drawn graphs", {
  cases <- list(
    list("a -> b <- c", "DAG"),
    list(c("a -> b", "b -> a"), "mixed graph"),
    list(c("x -- y", "y -- z"), "CPDAG"),
    list(c("a -- b", "b -- c", "c -- d", "d -- a"), "PDAG"),      # not chordal
    list(c("a -> b <- c", "b -- d"), "PDAG"),                    # Meek's R1 orients b --> d
    list(c("a -> b <- c", "b -> d"), "DAG"),
    list(c("a -> b <- c", "b -> d", "e -- d"), "PDAG"),
    list(c("y -> x", "x -- a", "a -- y"), "MPDAG"),
    list(c("x -> y", "c -- x"), "MPDAG"),
    list(c("a -> b", "b <-> c"), "MAG"),
    list(c("a -> b", "a <-> b"), "ADMG"),                         # not ancestral
    # a <-> q1 <-> q2 <-> b with q1 --> b and q2 --> a: an inducing path.
    list(c("a <-> q1", "q1 <-> q2", "q2 <-> b", "q1 -> b", "q2 -> a"), "ADMG"),
    list(c("a <-> q1", "q1 <-> q2", "q2 <-> b", "q1 -> b"), "MAG"),
    list(data.frame(from = c("a", "b"), to = c("b", "c"), type = c("o->", "o-o")), "PAG"),
    list(c("a -> b", "b <-> c", "c -- d"), "mixed graph"))
  for (case in cases) expect_identical(graphClass(case[[1]]), case[[2]], info = deparse1(case[[1]]))
  expect_false(isAncestral(c("a -> b", "a <-> b")))
  expect_false(isAncestral(c("a -> b", "b -> c", "c <-> a")))
  expect_false(isAncestral(c("a -> b", "b -- c")))
  expect_true(isAncestral(c("a -> b", "b <-> c", "d -- e", "e -> a")))
  expect_plenkor_error(isAncestral(data.frame(from = "a", to = "b", type = "o->")),
                       "argument 'graph' is a PAG, expected a graph of directed, bidirected and undirected edges")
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

test_that("visible and invisible edges of a MAG decide amenability", {
  # Graphs without bidirected edges are DAGs; a <-> b makes these MAGs.
  # c --> x --> y: c is not adjacent to y, so x --> y is visible.
  expect_true(isAdjustmentSet(c("c -> x", "x -> y", "a <-> b"), NULL, "x", "y"))
  # Nothing points into x: x --> y may hide a confounder, it is invisible.
  expect_identical(isAdjustmentSet(c("x -> y", "c -> y", "a <-> b"), NULL, "x", "y", explain = TRUE), paste(
    "the graph is not amenable: the edge x --> y, the first edge of a proper causal path to the outcomes,",
    "is not visible"))
  expect_true(isAdjustmentSet(c("x -> y", "c -> y", "a -> b"), NULL, "x", "y"))
  # A collider path c <-> q <-> x into x through a parent q of y makes
  # x --> y visible; with c adjacent to y it does not.
  expect_true(isAdjustmentSet(c("c <-> q", "q <-> x", "q -> y", "x -> y"), "q", "x", "y"))
  expect_false(isAdjustmentSet(c("c <-> q", "q <-> x", "x -> y", "c -> y", "q -> y"), "q", "x", "y"))
})

test_that("MAGs from dagitty's toMAG(): class, m-separation and adjustment agree with dagitty and pcalg", {
  skip_if_not_installed("dagitty")
  skip_if_not_installed("pcalg")
  set.seed(164)
  answers <- logical()
  mags <- 0
  for (k in 1:50) {
    n <- sample(6:12, 1)
    nodes <- paste0("v", seq_len(n))
    e <- which(upper.tri(diag(n)) & matrix(stats::runif(n * n) < 0.35, n), arr.ind = TRUE)
    # Latent nodes with children, so that most MAGs get bidirected edges.
    parents <- nodes[e[, 1]]
    latent <- if (length(parents)) sample(unique(parents), min(length(unique(parents)), sample(1:2, 1))) else nodes[1]
    text <- paste0("dag { ", paste(c(paste0(latent, " [latent]"), nodes,
                                    if (nrow(e)) paste(nodes[e[, 1]], "->", nodes[e[, 2]])), collapse = " ; "), " }")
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

test_that("possible descendants and ancestors in PAGs agree with pcalg's possDe()/possAn()", {
  skip_if_not_installed("pcalg")
  skip_if_not_installed("RBGL")
  set.seed(165)
  circles <- 0
  for (k in 1:25) {
    n <- sample(6:10, 1)
    dag <- pcalg::randomDAG(n, stats::runif(1, 0.2, 0.5), V = paste0("v", seq_len(n)))
    suff <- list(g = dag, jp = RBGL::johnson.all.pairs.sp(dag))
    pag <- suppressWarnings(pcalg::dag2pag(suff, pcalg::dsepTest, dag, L = sample(n, 1), alpha = 0.5))
    amat <- pag@amat
    g <- edgeList(amat, type = "amat.pag")
    circles <- circles + any(c("o->", "o-o") %in% names(g))
    nodes <- attr(g, "nodes")
    for (i in sample(length(nodes), 2)) {
      info <- paste(deparse1(amat), i)
      expect_setequal(possibleDescendants(g, nodes[i]),
                      nodes[pcalg::possDe(amat, i, possible = TRUE, ds = FALSE, type = "pag")])
      expect_setequal(possibleAncestors(g, nodes[i]),
                      nodes[pcalg::possAn(amat, i, possible = TRUE, ds = FALSE, type = "pag")])
    }
  }
  expect_gt(circles, 10)
  expect_plenkor_error(dseparated(data.frame(from = "a", to = "b", type = "o->"), "a", "b"),
                       "argument 'graph' is a PAG, expected a DAG, an ADMG or a MAG")
})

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
  expect_plenkor_error(latentProject(c("a <-> b"), "a"), "argument 'graph' is a MAG, expected a DAG")
  set.seed(166)
  for (k in 1:40) {
    n <- sample(6:10, 1)
    nodes <- paste0("v", seq_len(n))
    e <- which(upper.tri(diag(n)) & matrix(stats::runif(n * n) < 0.35, n), arr.ind = TRUE)
    parents <- nodes[e[, 1]]
    latent <- if (length(parents)) sample(unique(parents), min(length(unique(parents)), sample(1:3, 1))) else nodes[1]
    text <- paste0("dag { ", paste(c(paste0(latent, " [latent]"), nodes,
                                    if (nrow(e)) paste(nodes[e[, 1]], "->", nodes[e[, 2]])), collapse = " ; "), " }")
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

test_that("a graph declared 'mag { }' stays a MAG: class, adjustment and the text written back", {
  g <- edgeList("mag { x -> y }")
  expect_identical(attr(g, "graphType"), "mag")
  expect_identical(graphClass(g), "MAG")
  expect_identical(graphClass("dag { x -> y }"), "DAG")
  # Nothing points into x: x --> y may hide a confounder.
  expect_identical(isAdjustmentSet(g, NULL, "x", "y", explain = TRUE), paste(
    "the graph is not amenable: the edge x --> y, the first edge of a proper causal path to the outcomes,",
    "is not visible"))
  expect_length(adjustmentSets(g, "x", "y", type = "canonical"), 0)
  expect_true(isAdjustmentSet("dag { x -> y }", NULL, "x", "y"))
  expect_true(isAdjustmentSet("mag { c -> x -> y }", NULL, "x", "y"))
  # The declaration survives a change of marks and is written back.
  g <- edgeList("mag { c -> x -> y ; x [exposure] }")
  exposures(g) <- "c"
  expect_identical(graphClass(g), "MAG")
  expect_match(format(g, "dagitty"), "^mag \\{")
  expect_match(format(edgeList("dag { x -> y }"), "dagitty"), "^dag \\{")
  expect_identical(graphClass(edgeList(format(g, "dagitty"))), "MAG")
})

# Sets of nodes as sorted texts, so that sets compare whatever their order.
setTexts <- function(sets) sort(unname(vapply(unclass(sets), function(z) paste(sort(as.character(z)), collapse = " "), "")))

test_that("adjustment in declared MAGs agrees with dagitty and pcalg's gac(type = \"mag\")", {
  skip_if_not_installed("dagitty")
  skip_if_not_installed("pcalg")
  texts <- c("mag { x -> y }", "mag { c -> x -> y }", "mag { c -> x -> y ; c -> y }",
             "mag { c -> x -> m -> y ; c -> y }", "mag { a <-> c ; c -> x -> y }",
             "mag { c -> x -> y ; x -> m -> y ; d -> m }")
  set.seed(167)
  for (k in 1:25) {
    n <- sample(4:7, 1)
    nodes <- paste0("v", seq_len(n))
    e <- which(upper.tri(diag(n)) & matrix(stats::runif(n * n) < 0.4, n), arr.ind = TRUE)
    if (nrow(e) == 0) next
    texts <- c(texts, paste0("mag { ", paste(c(nodes, paste(nodes[e[, 1]], "->", nodes[e[, 2]])), collapse = " ; "), " }"))
  }
  answers <- logical()
  for (text in texts) {
    g <- edgeList(text)
    peer <- dagitty::dagitty(text)
    expect_identical(attr(edgeList(peer), "graphType"), "mag")
    observed <- attr(g, "nodes")
    amat <- pagAmat(g)
    for (q in 1:3) {
      s <- sample(seq_along(observed))
      x <- if (q == 1 && "x" %in% observed) match("x", observed) else s[1]
      y <- if (q == 1 && "y" %in% observed) match("y", observed) else setdiff(s, x)[1]
      rest <- setdiff(s, c(x, y))
      z <- rest[seq_len(sample(0:length(rest), 1))]
      info <- paste(text, observed[x], observed[y], deparse1(observed[z]))
      ours <- isAdjustmentSet(g, observed[z], observed[x], observed[y])
      expect_identical(ours, pcalg::gac(amat, x, y, z, type = "mag")$gac, info = info)
      expect_identical(ours, dagitty::isAdjustmentSet(peer, observed[z], observed[x], observed[y]), info = info)
      canonical <- adjustmentSets(g, observed[x], observed[y], type = "canonical")
      expect_identical(setTexts(canonical),
                       setTexts(dagitty::adjustmentSets(peer, observed[x], observed[y], type = "canonical")),
                       info = info)
      answers <- c(answers, ours)
    }
  }
  expect_gt(min(table(factor(answers, c(TRUE, FALSE)))), 10)
})

test_that("a copy of a DAG declared a MAG is answered as a MAG after the DAG was asked", {
  g <- edgeList("dag { x -> y }")
  expect_true(isAdjustmentSet(g, NULL, "x", "y"))
  attr(g, "graphType") <- "mag"
  expect_false(isAdjustmentSet(g, NULL, "x", "y"))
})
