# d-separation and m-separation: node names in, TRUE, FALSE or node names
# out, one search of the library's tables "dconnected" or "mconnected" on the
# graph's cached handle (see cache.R), after the arguments are checked in R
# (see arguments.R).

#' d-separation and m-separation
#'
#' `dconnected()` tells whether the node sets `x` and `y` are d-connected given
#' `z`, and `dseparated()` whether they are d-separated; `dconnectedNodes()`
#' gives every node outside `x` and `z` that is d-connected to `x` given `z`.
#' In a graph with bidirected edges (`"<->"`, an ADMG or a MAG) they answer
#' for m-connection and m-separation. Graphs with undirected edges or circle
#' marks (PAGs) are refused.
#'
#' The argument order is dagitty's, and dagitty's functions of these names
#' take a converted graph too, so with both packages attached a question gets
#' the same answer whichever masks the other; [plenkor-masking] says where
#' they differ. They run the library tables `"dconnected"` (DAGs) and
#' `"mconnected"` (ADMGs), see [ruletables()].
#'
#' @param graph A graph that [edgeList()] accepts; convert it once with
#'   `edgeList()` when asking it many questions.
#' In dagitty's form without `y` (`dseparated(g, x, list(), z)`),
#' `dseparated()` gives the nodes outside `x` and `z` that are d-separated
#' from `x` given `z`, and `dconnected()` all other nodes (those of `x` and
#' `z` among them), as dagitty's functions do.
#'
#' @param x,y Node names (numbers for a graph without names), at least one
#'   in `x`; `x`, `y` and `z` must not share nodes. An empty or missing `y`
#'   asks for the nodes separated from (or connected to) `x`.
#' @param z The conditioning nodes; `NULL` for none.
#' @return `dconnected()`, `dseparated()`: `TRUE` or `FALSE`; without `y`,
#'   node names in graph order. `dconnectedNodes()`: the node names in graph
#'   order.
#' @examples
#' g <- edgeList("dag { a -> m -> y ; a -> c <- y ; c -> d }")
#' dseparated(g, "a", "y", "m")
#' dseparated(g, "a", "y", c("m", "d"))
#' dconnectedNodes(g, "a", "m")
#' @export
dconnected <- function(graph, x, y = NULL, z = NULL) {
  if (missing(graph) || missing(x)) needArguments("graph", "x")
  if (length(y) == 0) return(separatedNodes(graph, x, z, FALSE))
  g <- if (inherits(graph, "plenkor_graph")) graph else asGraph(graph)
  kinds <- attr(g, "names", exact = TRUE)
  if (!all(kinds == "-->")) {
    needNoCircles(g, "a DAG, an ADMG or a MAG")
    needKinds(g, "---", "a DAG or an ADMG")
  }
  ids <- nodeIdSets(g, list(x = x, y = y, z = z), "z")
  table <- if (any(kinds == "<->")) "mconnected" else "dconnected"
  # Only whether y is among the reached nodes: the search returns those of y it
  # reached, not every node it reached.
  hit <- .Call(door_search, graphHandle(g), libraryTable(table), list(X = ids$x, Z = ids$z), as.integer(ids$y))
  length(hit) > 0
}

#' @rdname dconnected
#' @export
dseparated <- function(graph, x, y = NULL, z = NULL) {
  if (missing(graph) || missing(x)) needArguments("graph", "x")
  if (length(y) == 0) return(separatedNodes(graph, x, z, TRUE))
  !dconnected(graph, x, y, z)
}

# dagitty's form without y: the nodes d-separated from x given z (outside x
# and z), or all the others.
separatedNodes <- function(graph, x, z, separated) {
  g <- asGraph(graph)
  connected <- dconnectedNodes(g, x, z)
  ids <- nodeIdSets(g, list(x = x, z = z), "z")
  nodes <- attr(g, "nodes", exact = TRUE)
  out <- nodes[!nodes %in% connected & !seq_along(nodes) %in% c(ids$x, ids$z)]
  if (separated) out else nodes[!nodes %in% out]
}

#' @rdname dconnected
#' @export
dconnectedNodes <- function(graph, x, z = NULL) {
  if (missing(graph) || missing(x)) needArguments("graph", "x")
  g <- asGraph(graph)
  kinds <- attr(g, "names", exact = TRUE)
  if (!all(kinds == "-->")) {
    needNoCircles(g, "a DAG, an ADMG or a MAG")
    needKinds(g, "---", "a DAG or an ADMG")
  }
  ids <- nodeIdSets(g, list(x = x, z = z), "z")
  ix <- ids$x
  iz <- ids$z
  table <- if (any(kinds == "<->")) "mconnected" else "dconnected"
  reached <- .Call(door_search, graphHandle(g), libraryTable(table), list(X = ix, Z = iz), NULL)
  nodesInOrder(g, reached[!reached %in% c(ix, iz)])
}
