# Query functions: node names in, node names out, the library's ruletables
# inside. Each checks its arguments in R first (see arguments.R), then runs one
# or a few reach() calls on the graph's cached handle (see cache.R).

#' d-separation and m-separation
#'
#' `dconnected()` tells whether the node sets `x` and `y` are d-connected given
#' `z`, and `dseparated()` whether they are d-separated; `dconnectedNodes()`
#' gives every node outside `x` and `z` that is d-connected to `x` given `z`.
#' In a graph with bidirected edges (`"<->"`, an ADMG) they answer for
#' m-connection and m-separation. Graphs with undirected edges are refused.
#'
#' The argument order is dagitty's, so that either package masking the other
#' changes no answer. They run the library tables `"dconnected"` (DAGs) and
#' `"mconnected"` (ADMGs), see [ruletables()].
#'
#' @param graph A graph that [edgeList()] accepts; convert it once with
#'   `edgeList()` when asking it many questions.
#' @param x,y Node names (numbers for a graph without names), at least one
#'   each; `x`, `y` and `z` must not share nodes.
#' @param z The conditioning nodes; `NULL` for none.
#' @return `dconnected()`, `dseparated()`: `TRUE` or `FALSE`.
#'   `dconnectedNodes()`: the node names in graph order.
#' @examples
#' g <- edgeList("dag { a -> m -> y ; a -> c <- y ; c -> d }")
#' dseparated(g, "a", "y", "m")
#' dseparated(g, "a", "y", c("m", "d"))
#' dconnectedNodes(g, "a", "m")
#' @export
dconnected <- function(graph, x, y, z = NULL) {
  g <- asGraph(graph)
  needKinds(g, "---", "a DAG or an ADMG")
  ids <- nodeIdSets(g, list(x = x, y = y, z = z), "z")
  table <- if ("<->" %in% names(g)) "mconnected" else "dconnected"
  reached <- reach(graphHandle(g), list(X = ids$x, Z = ids$z), libraryTable(table))
  any(match(ids$y, reached, 0L) > 0L)
}

#' @rdname dconnected
#' @export
dseparated <- function(graph, x, y, z = NULL) !dconnected(graph, x, y, z)

#' @rdname dconnected
#' @export
dconnectedNodes <- function(graph, x, z = NULL) {
  g <- asGraph(graph)
  needKinds(g, "---", "a DAG or an ADMG")
  ids <- nodeIdSets(g, list(x = x, z = z), "z")
  ix <- ids$x
  iz <- ids$z
  table <- if ("<->" %in% names(g)) "mconnected" else "dconnected"
  reached <- reach(graphHandle(g), list(X = ix, Z = iz), libraryTable(table))
  nodesInOrder(g, reached[!reached %in% c(ix, iz)])
}

#' Ancestors and descendants
#'
#' The nodes with a directed path into (`ancestors()`) or from
#' (`descendants()`) a node of `v`, and in a CPDAG or other graph with
#' undirected edges those with a possibly directed path, made of undirected
#' edges and edges pointing the right way (`possibleAncestors()`,
#' `possibleDescendants()`). Bidirected edges are never followed.
#'
#' @inheritParams dconnected
#' @param v Node names (numbers for a graph without names), at least one.
#' @param proper `FALSE` to include the nodes of `v` themselves, `TRUE` to
#'   leave them out.
#' @return The node names in graph order.
#' @examples
#' g <- edgeList("pdag { a -> b -- c ; c -> d ; e -> a }")
#' ancestors(g, "b")
#' descendants(g, "a", proper = TRUE)
#' possibleDescendants(g, "b")
#' possibleAncestors(g, "c")
#' @export
ancestors <- function(graph, v, proper = FALSE) relatives(graph, v, proper, "ancestors")

#' @rdname ancestors
#' @export
descendants <- function(graph, v, proper = FALSE) relatives(graph, v, proper, "descendants")

#' @rdname ancestors
#' @export
possibleAncestors <- function(graph, v, proper = FALSE) relatives(graph, v, proper, "possible-ancestors")

#' @rdname ancestors
#' @export
possibleDescendants <- function(graph, v, proper = FALSE) relatives(graph, v, proper, "possible-descendants")

relatives <- function(graph, v, proper, table) {
  g <- asGraph(graph)
  iv <- nodeIds(g, v, "v")
  if (!is.logical(proper) || length(proper) != 1 || is.na(proper)) {
    plenkorError("argument 'proper' must be TRUE or FALSE, found %s", describe(proper))
  }
  handle <- graphHandle(g)
  reached <- reach(handle, list(V = iv), libraryTable(table))
  # In an MPDAG a possibly causal path must not turn back to an earlier node,
  # which the table cannot see; see classes.R.
  if (isPartiallyDirected(g)) {
    if (table == "possible-descendants") reached <- pdagPossibleDescendants(g, handle, iv, reached)
    if (table == "possible-ancestors") reached <- pdagPossibleAncestors(g, handle, iv, reached)
  }
  if (proper) reached <- reached[!reached %in% iv]
  nodesInOrder(g, reached)
}

#' Covariate adjustment
#'
#' Whether the nodes `z` are a valid adjustment set for the effect of
#' `exposure` on `outcome` in a DAG, by the generalized adjustment criterion:
#' no node of `z` is a descendant of a node other than the exposures on a
#' proper causal path (a directed path from an exposure to an outcome that
#' meets no other exposure), and `z` blocks every proper non-causal path. It
#' takes at most three [reach()] calls, with the library tables
#' `"ancestors-avoiding"`, `"forbidden"` and `"backdoor-dconnected"`.
#'
#' @inheritParams dconnected
#' @param z The adjustment nodes; `NULL` for the empty set.
#' @param exposure,outcome Node names (numbers for a graph without names), at
#'   least one each; `z`, `exposure` and `outcome` must not share nodes.
#' @return `TRUE` or `FALSE`.
#' @examples
#' g <- edgeList("dag { x -> y ; x <- c -> y ; x -> m -> y ; y -> d }")
#' isAdjustmentSet(g, "c", "x", "y")
#' isAdjustmentSet(g, NULL, "x", "y")
#' isAdjustmentSet(g, c("c", "m"), "x", "y")
#' @export
isAdjustmentSet <- function(graph, z, exposure, outcome) {
  g <- asGraph(graph)
  needKinds(g, c("<->", "---"), "a DAG")
  ids <- nodeIdSets(g, list(z = z, exposure = exposure, outcome = outcome), "z")
  iz <- ids$z
  ix <- ids$exposure
  iy <- ids$outcome
  handle <- graphHandle(g)
  # Nodes that reach an outcome without passing an exposure; those an exposure
  # reaches the same way lie on proper causal paths.
  toOutcome <- reach(handle, list(V = iy, W = ix), libraryTable("ancestors-avoiding"))
  forbidden <- reach(handle, list(X = ix, C = toOutcome), libraryTable("forbidden"))
  if (any(iz %in% forbidden)) return(FALSE)
  connected <- reach(handle, list(X = ix, Z = iz, C = toOutcome), libraryTable("backdoor-dconnected"))
  !any(iy %in% connected)
}
