# latentProject() and toMAG() against dagitty.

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
