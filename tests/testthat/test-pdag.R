# Possible descendants and ancestors in MPDAGs: b-possibly causal paths only.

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
