# Query functions: node names in, node names out, the library's ruletables
# inside. Each checks its arguments in R first (see arguments.R), then runs one
# or a few reach() calls on the graph's cached handle (see cache.R).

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
  if (missing(graph) || missing(x) || missing(y)) needArguments("graph", "x", "y")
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
dseparated <- function(graph, x, y, z = NULL) !dconnected(graph, x, y, z)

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
#' `exposure` on `outcome`, by the generalized adjustment criterion of
#' Perkovic, Textor, Kalisch and Maathuis (2018), in a DAG, CPDAG, MPDAG,
#' ADMG, MAG or PAG (see [graphClass()]):
#' \enumerate{
#'   \item the graph is amenable: every proper possibly causal path from an
#'     exposure to an outcome starts with an edge out of the exposure that is
#'     directed (CPDAG, MPDAG; in an MPDAG the paths are b-possibly causal,
#'     see [possibleDescendants()]) or visible (MAG, PAG; Zhang 2008). In a
#'     PAG a path that starts with `x o-> c` or `x o-o c` makes the graph
#'     not amenable. DAGs and ADMGs always are;
#'   \item no node of `z` is a (possible) descendant of a node other than the
#'     exposures on a proper (possibly) causal path (a path from an exposure
#'     to an outcome that meets no other exposure);
#'   \item `z` blocks every proper non-causal path (in a PAG, every proper
#'     definite-status non-causal path): it m-separates exposures and
#'     outcomes in the proper back-door graph, for a CPDAG or MPDAG that of
#'     one DAG of the class, for a PAG that of one MAG of the class (circles
#'     of `o->` made tails, the `o-o` edges oriented without unshielded
#'     colliders; Zhang 2008), less the PAG's visible first edges.
#' }
#' In a graph that is not amenable no set is an adjustment set, and the answer
#' is `FALSE`; `explain = TRUE` tells which condition fails.
#'
#' Cost: a DAG or an ADMG takes at most three [reach()] calls, with the
#' library tables `"ancestors-avoiding"`, `"forbidden"` and
#' `"backdoor-dconnected"` (`"backdoor-mconnected"` with bidirected edges); a
#' MAG adds one visibility test per first edge of a proper causal path. A
#' CPDAG or MPDAG is classified and extended to a DAG (near-linear time for
#' bounded degree, see [graphClass()]), and takes one search per exposure and per undirected edge out of
#' the exposures in an MPDAG with a triangle `p --> a --- b --- p`.
#' A PAG takes three searches (`"possible-ancestors-avoiding"`,
#' `"possible-forbidden"`, `"backdoor-mconnected"`) and one visibility test
#' per first edge of a proper possibly causal path (O(n + m) each), after
#' its `o-o` edges are oriented by maximum cardinality search over the k
#' nodes they touch (O(k^2 + m)). A graph with circle marks is read as a
#' PAG without checking that it is one; `o-o` edges that form a cycle
#' without a chord are refused.
#'
#' @inheritParams dconnected
#' @param z The adjustment nodes; `NULL` for the empty set.
#' @param exposure,outcome Node names (numbers for a graph without names), at
#'   least one each; `z`, `exposure` and `outcome` must not share nodes.
#' @param explain `TRUE` to return the reason as text instead of `TRUE` or
#'   `FALSE`.
#' @return `TRUE` or `FALSE`; with `explain = TRUE` a sentence: why the set is
#'   not an adjustment set, or that it is one.
#' @references Perkovic E, Textor J, Kalisch M, Maathuis MH (2018). Complete
#'   graphical characterization and construction of adjustment sets in Markov
#'   equivalence classes of ancestral graphs. Journal of Machine Learning
#'   Research 18(220). van der Zander B, Liskiewicz M (2016). Separators and
#'   adjustment sets in Markov equivalent DAGs. AAAI. Zhang J (2008). Causal
#'   reasoning with ancestral graphs. Journal of Machine Learning Research 9,
#'   1437-1474.
#' @examples
#' g <- edgeList("dag { x -> y ; x <- c -> y ; x -> m -> y ; y -> d }")
#' isAdjustmentSet(g, "c", "x", "y")
#' isAdjustmentSet(g, NULL, "x", "y")
#' isAdjustmentSet(g, c("c", "m"), "x", "y", explain = TRUE)
#' # A CPDAG that is not amenable: x --- y may point either way.
#' isAdjustmentSet(c("x -- y"), NULL, "x", "y", explain = TRUE)
#' # PAGs: c o-> x makes x --> y visible; x o-> y may hide a confounder.
#' isAdjustmentSet("pag { c @-> x ; x -> y }", NULL, "x", "y")
#' isAdjustmentSet("pag { x @-> y }", NULL, "x", "y", explain = TRUE)
#' @export
isAdjustmentSet <- function(graph, z, exposure, outcome, explain = FALSE) {
  if (missing(graph) || missing(z) || missing(exposure) || missing(outcome)) {
    needArguments("graph", "z", "exposure", "outcome")
  }
  g <- if (inherits(graph, "plenkor_graph")) graph else asGraph(graph)
  if (!is.logical(explain) || length(explain) != 1 || is.na(explain)) {
    plenkorError("argument 'explain' must be TRUE or FALSE, found %s", describe(explain))
  }
  entry <- cacheEntry(g)
  # The entry belongs to the edges and nodes, not to the declared type, which
  # a copy of the graph may change.
  if (isTRUE(entry$dag) && !declaredMag(g)) {
    # A DAG asked before: its class and acyclicity are known.
    ids <- nodeIdSets(g, list(z = z, exposure = exposure, outcome = outcome), "z")
    handle <- entry$handle
    reason <- dagAdjustmentReason(g, if (is.null(handle)) graphHandle(g) else handle, ids)
  } else {
    cls <- adjustmentClass(g)
    if (cls == "DAG" && !is.null(entry) && !declaredMag(g)) entry$dag <- TRUE
    ids <- nodeIdSets(g, list(z = z, exposure = exposure, outcome = outcome), "z")
    reason <- adjustmentReason(g, cls, list(x = ids$exposure, y = ids$outcome, z = ids$z))
  }
  if (explain) {
    return(if (is.null(reason)) "the set satisfies the generalized adjustment criterion" else reason)
  }
  is.null(reason)
}

# Refuses a graph with circle marks, naming it a PAG.
needNoCircles <- function(g, what) {
  if (any(c("o->", "o-o") %in% names(g))) plenkorError("argument 'graph' is a PAG, expected %s", what)
}
