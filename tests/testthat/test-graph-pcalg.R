# pcalg's codings and objects read as pcalg defines them.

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
