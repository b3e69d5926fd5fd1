# Ancestors and descendants, plain and possible: one search of a library
# table, and in an MPDAG the searches of pdag.R that keep the possibly causal
# paths from turning back.

#' Ancestors and descendants
#'
#' The nodes with a directed path into (`ancestors()`) or from
#' (`descendants()`) a node of `v`, and in a CPDAG, MPDAG, PAG or other graph
#' with undirected edges or circle marks those with a possibly directed path
#' (`possibleAncestors()`, `possibleDescendants()`): a path of edges without
#' an arrowhead at the earlier node, that is undirected edges, `o-o`, and
#' `-->` and `o->` in their direction. Bidirected edges are never followed.
#'
#' In a graph of directed and undirected edges only (a CPDAG or an MPDAG, a
#' CPDAG with background knowledge) the paths are the b-possibly causal paths
#' of Perkovic, Kalisch and Maathuis (2017): a path must moreover have no edge
#' from a later node back to an earlier one. In `y --> x, x --- a, a --- y`
#' the possible descendants of `x` are `x` and `a`, not `y`. The possible
#' descendants of a node x are the nodes the plain walk reaches from x in the
#' graph without the parents of x. This is exact in every MPDAG (a PDAG
#' closed under Meek's rules 1 and 2 without directed cycles): the shortest
#' path from x to y in the graph without the parents of x has no edge x --> w
#' or x --- w to a later node (it would be shorter), and when an edge w --> v
#' goes back from a later node w to an earlier v, the one with w and v closest
#' on the path makes, by Meek's rules, a triangle v --- u --- w, w --> v of
#' three consecutive nodes, and then w --> every node before v down to x: w
#' is a parent of x, which the path avoids. The same result, one search from
#' each node, gives the possible ancestors.
#'
#' Cost: one search (the table `"possible-descendants"` or
#' `"possible-ancestors"`, see [ruletables()]) in every graph without a
#' triangle `p --> a, a --- b, b --- p`, every CPDAG among them. With such a
#' triangle, `possibleDescendants()` searches again (table
#' `"possible-descendants-avoiding"`) from each node of `v` one of whose
#' parents the first search reached; `possibleAncestors()` searches again from
#' each node reached that has a parent at the tip of such a triangle.
#'
#' @references Perkovic E, Kalisch M, Maathuis MH (2017). Interpreting and
#'   using CPDAGs with background knowledge. Proceedings of the 33rd
#'   Conference on Uncertainty in Artificial Intelligence (UAI).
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
  if (missing(graph) || missing(v)) needArguments("graph", "v")
  g <- asGraph(graph)
  iv <- nodeIds(g, v, "v")
  if (!is.logical(proper) || length(proper) != 1 || is.na(proper)) {
    plenkorError("argument 'proper' must be TRUE or FALSE, found %s", describe(proper))
  }
  handle <- graphHandle(g)
  reached <- reachIds(handle, list(V = iv), libraryTable(table))
  # In an MPDAG a possibly causal path must not turn back to an earlier node,
  # which the table cannot see; see pdag.R.
  # In a graph with a directed cycle, which no MPDAG has, the paths are the
  # possibly directed paths as the graph gives them.
  if (isPartiallyDirected(g) && !hasCycle(g)) {
    if (table == "possible-descendants") reached <- pdagPossibleDescendants(g, handle, iv, reached)
    if (table == "possible-ancestors") reached <- pdagPossibleAncestors(g, handle, iv, reached)
  }
  if (proper) reached <- reached[!reached %in% iv]
  nodesInOrder(g, reached)
}
