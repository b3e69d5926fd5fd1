# Ancestors and descendants, plain and possible, in DAGs, MPDAGs and PAGs.

test_that("ancestors and descendants come in graph order, proper ones without v", {
  g <- edgeList("pdag { a -> b -- c ; c -> d ; e -> a ; b <-> f }")
  expect_identical(ancestors(g, "b"), c("a", "b", "e"))
  expect_identical(ancestors(g, "b", proper = TRUE), c("a", "e"))
  expect_identical(descendants(g, c("e", "c")), c("a", "b", "c", "d", "e"))
  expect_identical(descendants(g, c("e", "a"), proper = TRUE), "b")
  expect_identical(possibleDescendants(g, "b"), c("b", "c", "d"))
  expect_identical(possibleAncestors(g, "c", proper = TRUE), c("a", "b", "e"))
  # A graph without names takes and gives node numbers.
  u <- edgeList(rbind(c(0, 1, 0), c(0, 0, 1), c(0, 0, 0)))
  expect_identical(ancestors(u, 3), 1:3)
  expect_identical(descendants(u, 2, proper = TRUE), 3L)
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
  # A pc() result may hold a directed cycle, which no MPDAG has: the answer is
  # for the graph as given, pcalg's possDe().
  g <- edgeList(c("11 -- v84", "x69y -> s118", "s118 -> s125", "s125 -> k3", "k3 -> x69y"))
  amat <- as.matrix(g, "amat.cpdag")
  i <- match("s118", attr(g, "nodes"))
  expect_setequal(possibleDescendants(g, "s118"), attr(g, "nodes")[pcalg::possDe(amat, i, possible = TRUE, ds = FALSE, type = "pdag")])
  expect_setequal(possibleDescendants(g, "s118", proper = TRUE), c("x69y", "s125", "k3"))
  expect_setequal(possibleAncestors(g, "s125"), c("x69y", "s118", "s125", "k3"))
  expect_plenkor_error(dseparated(data.frame(from = "a", to = "b", type = "o->"), "a", "b"),
                       "argument 'graph' is a PAG, expected a DAG, an ADMG or a MAG")
})
