# Graphs over the observed nodes of a DAG with latent nodes: its latent
# projection (an ADMG) and its MAG.

#' Latent projection and MAG of a DAG with latent nodes
#'
#' `latentProject()` gives the latent projection of a DAG onto its observed
#' nodes (the nodes not in `latent`), an ADMG: `a --> b` when a directed path
#' leads from `a` to `b` through latent nodes only, and `a <-> b` when a latent
#' node has such paths to both. m-separation among observed nodes in the
#' projection is d-separation in the DAG. `toMAG()` gives the maximal
#' ancestral graph (MAG) of the DAG over the observed nodes: two observed
#' nodes are adjacent when no set of observed nodes separates them, and the
#' edge is `a --> b` when `a` is an ancestor of `b` in the DAG, `a <-> b` when
#' neither is an ancestor of the other.
#'
#' Cost: one search per node for the projection; `toMAG()` adds two searches
#' per non-adjacent pair of observed nodes that send arrowheads into one
#' district of the projection, and one per observed node for the ancestry.
#'
#' Both keep the graph's `[exposure]`, `[outcome]` and `[adjusted]` marks on
#' the observed nodes, and declare their class (see [graphClass()]): the
#' projection is an ADMG, written back as dagitty's `dag { }`, whose directed
#' edges are direct effects; the MAG is a MAG, written back as `mag { }`,
#' whose directed edges need not be visible. A graph with a directed cycle is
#' refused, naming the cycle.
#'
#' @inheritParams dconnected
#' @param latent The latent nodes (names, or numbers for a graph without
#'   names); `NULL` takes the nodes the graph marks as latent (none when it
#'   marks none).
#' @return A graph of class `plenkor_graph` over the observed nodes (a
#'   graph without names keeps its node numbers, as names).
#' @references Richardson T, Spirtes P (2002). Ancestral graph Markov models.
#'   Annals of Statistics 30(4).
#' @examples
#' g <- c("x -> m -> y", "x <- u -> y")
#' latentProject(g, "u")
#' toMAG(c("a -> b", "b <- u -> c", "c <- d"), "u")
#' @export
latentProject <- function(graph, latent = NULL) {
  needArguments("graph")
  g <- asGraph(graph)
  projection(g, latent)$graph
}

#' @rdname latentProject
#' @export
toMAG <- function(graph, latent = NULL) {
  needArguments("graph")
  g <- asGraph(graph)
  p <- projection(g, latent)
  adm <- p$graph
  n <- length(p$observed)
  # Adjacent in the MAG: adjacent in the projection, or joined by an inducing
  # path (see inducingPairs()); each pair then oriented by ancestry.
  pairs <- rbind(edgesOf(adm, "-->"), edgesOf(adm, "<->"), inducingPairs(adm))
  pairs <- unique(cbind(pmin(pairs[, 1], pairs[, 2]), pmax(pairs[, 1], pairs[, 2])))
  handle <- graphHandle(g)
  obs <- p$ids
  anc <- lapply(seq_len(n), function(i) reachIds(handle, list(V = obs[[i]]), libraryTable("ancestors")))
  iBeforeJ <- vapply(seq_len(nrow(pairs)), function(k) obs[[pairs[k, 1]]] %in% anc[[pairs[k, 2]]], logical(1))
  jBeforeI <- vapply(seq_len(nrow(pairs)), function(k) obs[[pairs[k, 2]]] %in% anc[[pairs[k, 1]]], logical(1))
  d <- rbind(pairs[iBeforeJ, , drop = FALSE], pairs[jBeforeI, c(2, 1), drop = FALSE])
  mag <- makeGraph(list("-->" = d, "<->" = pairs[!iBeforeJ & !jBeforeI, , drop = FALSE]), p$observed)
  withMarks(withGraphType(mag, "mag"), g)
}

# The latent projection of the DAG `g`: list(graph, observed names, ids of the
# observed nodes in `g`). The graph is declared "dag", dagitty's type of an
# ADMG, and keeps the marks of `g` on its nodes.
projection <- function(g, latent) {
  needClass(g, "DAG", "a DAG")
  if (is.null(latent)) latent <- markedNodes(g, "latent")
  il <- nodeIds(g, latent, "latent", empty = TRUE)
  nodes <- attr(g, "nodes", exact = TRUE)
  ids <- setdiff(seq_along(nodes), il)
  pos <- match(seq_along(nodes), ids)
  handle <- graphHandle(g)
  table <- libraryTable("descendants-through")
  through <- function(v) reachIds(handle, list(V = v, L = il), table)
  d <- do.call(rbind, c(list(matrix(integer(), 0, 2)), lapply(ids, function(a) {
    hit <- setdiff(through(a), c(il, a))
    if (length(hit)) cbind(pos[a], pos[hit]) else NULL
  })))
  b <- do.call(rbind, c(list(matrix(integer(), 0, 2)), lapply(il, function(l) {
    hit <- sort(pos[setdiff(through(l), il)])
    if (length(hit) >= 2) t(utils::combn(hit, 2)) else NULL
  })))
  # A graph without names keeps its node numbers, as names.
  observed <- as.character(nodes[ids])
  adm <- withGraphType(makeGraph(list("-->" = d, "<->" = b), observed), "dag")
  list(graph = withMarks(adm, g), observed = observed, ids = ids)
}

# `h`, a graph over some of the nodes of `g`, with the marks of `g` on those
# nodes (names compared as text: a graph without names keeps its numbers as
# names).
withMarks <- function(h, g) {
  kept <- as.character(attr(h, "nodes", exact = TRUE))
  for (mark in c("exposure", "outcome", "adjusted")) {
    marked <- as.character(markedNodes(g, mark))
    marked <- marked[marked %in% kept]
    if (length(marked)) h <- setMarked(h, mark, marked)
  }
  h
}
