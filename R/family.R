# The nodes one edge away: parents, children, spouses, neighbours and the
# Markov blanket. Each is one vectorised pass over an edge matrix of the
# converted graph, O(m), with no search.

#' Parents, children, spouses, neighbours and the Markov blanket
#'
#' The nodes joined to a node of `v` by one edge: `parents()` those with an
#' edge `w -> v`, `children()` those with an edge `v -> w`, `spouses()` those
#' with a bidirected edge `v <-> w` and `neighbours()` those with an undirected
#' edge `v -- w`. For several nodes in `v` the answer is the union over them,
#' so it may hold nodes of `v` themselves (in `a -> b`, `a` is a parent of
#' `c("a", "b")`).
#'
#' `markovBlanket()` gives the parents and children of `v` and the other
#' parents of those children, leaving out the nodes of `v`; in a DAG it
#' d-separates `v` from every other node. Bidirected and undirected edges do
#' not count here, as in dagitty's function of this name. It refuses a PAG and a graph
#' with a directed cycle; the other four answer for any graph.
#'
#' The answers are the same as those of dagitty's functions of these names,
#' whose argument order they keep, given in graph order.
#'
#' @inheritParams ancestors
#' @return The node names (numbers for a graph without names) in graph order.
#' @examples
#' g <- edgeList("dag { a -> x -> b ; c -> b ; x <-> d ; x -- e }")
#' parents(g, "x")
#' children(g, "x")
#' spouses(g, "x")
#' neighbours(g, "x")
#' markovBlanket(g, "x")
#' parents(g, c("x", "b"))
#' @export
parents <- function(graph, v) kin(graph, v, "-->", 2L)

#' @rdname parents
#' @export
children <- function(graph, v) kin(graph, v, "-->", 1L)

#' @rdname parents
#' @export
spouses <- function(graph, v) kin(graph, v, "<->", 0L)

#' @rdname parents
#' @export
neighbours <- function(graph, v) kin(graph, v, "---", 0L)

#' @rdname parents
#' @export
markovBlanket <- function(graph, v) {
  needArguments("graph", "v")
  g <- asGraph(graph)
  needNoCircles(g, "a graph of directed, bidirected and undirected edges")
  needAcyclic(g)
  iv <- nodeIds(g, v, "v")
  m <- g[["-->"]]
  if (is.null(m)) return(nodesInOrder(g, integer()))
  kids <- m[m[, 1] %in% iv, 2]
  near <- c(m[m[, 2] %in% iv, 1], kids, m[m[, 2] %in% kids, 1])
  near <- near[!near %in% iv]
  nodesInOrder(g, near[!duplicated(near)])
}

# The nodes joined to `v` by an edge of kind `kind`: the tails of the edges
# into `v` (`at` 2), the heads of the edges out of it (`at` 1), or the other
# ends of symmetric edges, which the graph keeps once in either order (`at` 0).
kin <- function(graph, v, kind, at) {
  needArguments("graph", "v")
  g <- asGraph(graph)
  iv <- nodeIds(g, v, "v")
  m <- g[[kind]]
  if (is.null(m)) return(nodesInOrder(g, integer()))
  near <- if (at == 0L) {
    c(m[m[, 1] %in% iv, 2], m[m[, 2] %in% iv, 1])
  } else {
    m[m[, at] %in% iv, 3L - at]
  }
  nodesInOrder(g, near[!duplicated(near)])
}
