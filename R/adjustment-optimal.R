# The optimal adjustment set (Henckel, Perkovic and Maathuis 2022) in the
# classes optimalAdjustmentSet() answers for: DAGs, and CPDAGs and MPDAGs. In
# an amenable CPDAG or MPDAG every proper possibly causal path from X to Y
# starts with a directed edge and is causal in every DAG of the class, so the
# causal nodes cn (the nodes outside X on such paths), their definite parents
# and the forbidden nodes (the possible descendants of cn) are the same in all
# of them, and the O-set pa(cn) \ (forb u X) of one DAG is that of the class.
# Each step returns node numbers; `ids` holds exposures (x) and outcomes (y).

#' The optimal adjustment set
#'
#' `optimalAdjustmentSet()` gives the O-set of Henckel, Perković and Maathuis
#' (2022): the parents of the nodes on proper causal paths from `exposure`
#' to `outcome` (the causal nodes), less the forbidden nodes (descendants of
#' causal nodes) and the exposures. When any valid adjustment set exists the
#' O-set is one, and among them it gives the adjusted estimator of the total
#' effect with the smallest asymptotic variance in linear models
#' (Theorem 3.10 there; Corollary 3.13 for several exposures).
#'
#' In a DAG: five searches, O(n + m): the descendants of the exposures, the
#' nodes that reach an outcome without passing an exposure, the causal nodes
#' among them that the exposures reach (`"descendants-within"`), the
#' forbidden nodes, and the check that the set is valid; the parents are read
#' off the edge list.
#'
#' In a CPDAG or an MPDAG (a CPDAG with background knowledge), paths are
#' (b-)possibly causal paths and descendants possible descendants. The graph
#' must be amenable (see [isAdjustmentSet()]): every proper possibly causal
#' path starts with a directed edge out of an exposure, and is then causal in
#' every DAG of the class, so that the causal nodes, their definite parents
#' (`p --> c`) and the forbidden nodes are the same in all of them and the
#' O-set is that of each (Henckel et al. 2022). A graph that is not
#' amenable gives `NULL` with a message saying why (see "Graphs that are not
#' amenable" in [isAdjustmentSet()]). When no exposure is
#' forbidden the O-set is valid; otherwise no set is, and the answer is
#' `NULL`. Cost: five searches, O(n + m): the possible descendants of the
#' exposures, amenability, the nodes that reach an outcome without passing
#' an exposure, the causal nodes and the forbidden nodes. When the graph has
#' triangles `p --> a --- b --- p` (only an MPDAG can), add one search per
#' undirected edge out of an exposure (amenability) and per child of an
#' exposure (the causal nodes), and for the possible descendants one per
#' exposure or causal node whose possible descendants hold one of its
#' parents. Telling a CPDAG or an MPDAG from other graphs takes near-linear
#' time for bounded degree (see [graphClass()]). ADMGs, MAGs and PAGs have no O-set here and are refused.
#'
#' Outcomes that are no (possible) descendant of an exposure are left out,
#' with a message, as pcalg's `optAdjSet()` does; but the set never holds an
#' exposure or an outcome, as no adjustment set does, and when such an
#' outcome is a parent of a causal node the set without it is checked for
#' the other outcomes (`NULL`, with a message, when it is not valid). When no
#' outcome is a (possible) descendant of an exposure, the
#' effect is nil and it is an error. pcalg's `optAdjSet()` tells
#' amenability by every possibly directed path of an MPDAG, also those that
#' an edge from a later node back into an earlier one rules out: for
#' `p --> x`, `x --- s`, `s --- p`, `p --> y`, `x --> y` it finds no set,
#' where `{ p }` is the O-set of every DAG of the class.
#'
#' @inheritParams adjustmentSets
#' @return The O-set's nodes in graph order (`character(0)` when the empty
#'   set is optimal), or `NULL` when no valid adjustment set exists (with a
#'   message when the graph is not amenable), or, with a message, when the
#'   O-set would hold a latent node, or an outcome without which it is not
#'   valid.
#' @references Henckel L, Perković E, Maathuis MH (2022). Graphical criteria
#'   for efficient total effect estimation via adjustment in causal linear
#'   models. *Journal of the Royal Statistical Society Series B* 84(2),
#'   579-599.
#'
#'   Perković E, Kalisch M, Maathuis MH (2017). Interpreting and using CPDAGs
#'   with background knowledge. *UAI* 33.
#' @seealso [adjustmentSets()], [isAdjustmentSet()].
#' @examples
#' g <- edgeList("dag { x -> m -> y ; x <- c -> y ; m <- p ; y <- q ; x <- i }")
#' optimalAdjustmentSet(g, "x", "y")
#' adjustmentSets(g, "x", "y")
#' optimalAdjustmentSet(g, "x", "y", latent = "q")
#' # A CPDAG: a --> x <-- b makes x --> y and b --> y directed; a --- c
#' # is undirected.
#' cpdag <- c("a -> x", "b -> x", "x -> y", "b -> y", "a -- c")
#' optimalAdjustmentSet(cpdag, "x", "y")
#' # Not amenable: x --- y may point either way.
#' optimalAdjustmentSet(c("x -- y"), "x", "y")
#' @export
optimalAdjustmentSet <- function(graph, exposure = NULL, outcome = NULL, latent = NULL) {
  needArguments("graph")
  g <- asGraph(graph)
  cls <- optimalClass(g)
  e <- effectIds(g, exposure, outcome, latent)
  handle <- graphHandle(g)
  outcome <- optimalOutcomes(g, cls, handle, e)
  if (cls != "DAG") {
    o <- pdagOptimalSet(g, cls, handle, list(x = e$exposure, y = outcome), e$latent, e$outcome)
    return(if (is.null(o)) NULL else nodesInOrder(g, o))
  }
  toOutcome <- reachIds(handle, list(V = outcome, W = e$exposure), libraryTable("ancestors-avoiding"))
  causal <- reachIds(handle, list(V = e$exposure, W = toOutcome), libraryTable("descendants-within"))
  forbidden <- reachIds(handle, list(X = e$exposure, C = toOutcome), libraryTable("forbidden"))
  n <- length(attr(g, "nodes", exact = TRUE))
  isCausal <- logical(n)
  isCausal[causal] <- TRUE
  isCausal[e$exposure] <- FALSE
  edges <- g[["-->"]]
  o <- logical(n)
  if (!is.null(edges)) o[edges[isCausal[edges[, 2]], 1]] <- TRUE
  o[c(forbidden, e$exposure)] <- FALSE
  o <- which(o)
  if (!optimalObserved(g, o, e$latent)) return(NULL)
  # An outcome without a causal path to it may be a parent of a causal node:
  # it stays out, as from every adjustment set, and the check below tells
  # whether the set is still valid for the other outcomes.
  left <- o %in% e$outcome
  connected <- reachIds(handle, list(X = e$exposure, Z = o[!left], C = toOutcome), libraryTable("backdoor-dconnected"))
  if (any(outcome %in% connected)) return(if (any(left)) withoutOutcomes(g, o, left))
  o <- o[!left]
  nodesInOrder(g, o)
}

# The class of `g` for optimalAdjustmentSet(), as graphClass() gives it; any
# class but a DAG, CPDAG or MPDAG is refused by name, since no O-set is
# defined for ADMGs, MAGs or PAGs.
optimalClass <- function(g) needClass(g, c("DAG", "CPDAG", "MPDAG"), "a DAG, CPDAG or MPDAG")

# The outcomes that are (possible) descendants of an exposure. The others have
# no causal path to them and are left out with a message, as pcalg's
# optAdjSet() does; none left is an error (the effect is nil).
optimalOutcomes <- function(g, cls, handle, e) {
  if (cls == "DAG") {
    below <- e$outcome %in% reachIds(handle, list(V = e$exposure), libraryTable("descendants"))
  } else {
    below <- e$outcome %in% pdagDescendants(g, handle, e$exposure)
  }
  what <- if (cls == "DAG") "descendant" else "possible descendant"
  if (!any(below)) {
    plenkorError("no node of argument 'outcome' is a %s of argument 'exposure': the effect is nil and no set is optimal", what)
  }
  if (!all(below)) {
    message(sprintf("outcome%s %s %s no %s of an exposure; the set is the one for the other outcomes",
                    if (sum(!below) > 1) "s" else "", paste0("'", nodesInOrder(g, e$outcome[!below]), "'", collapse = ", "),
                    if (sum(!below) > 1) "are" else "is", what))
  }
  e$outcome[below]
}

# TRUE when the O-set `o` holds no latent node; else FALSE, with a message
# naming them.
optimalObserved <- function(g, o, latent) {
  hidden <- o[o %in% latent]
  if (length(hidden) == 0) return(TRUE)
  message(sprintf("the optimal adjustment set would hold the latent node%s %s",
                  if (length(hidden) > 1) "s" else "",
                  paste0("'", nodesInOrder(g, hidden), "'", collapse = ", ")))
  FALSE
}

# NULL, with a message naming the outcomes that the O-set would hold (those
# of `o` marked `left`) and without which it is not valid.
withoutOutcomes <- function(g, o, left) {
  message(sprintf("the optimal adjustment set would hold the outcome%s %s, and is not valid without %s",
                  if (sum(left) > 1) "s" else "", paste0("'", nodesInOrder(g, o[left]), "'", collapse = ", "),
                  if (sum(left) > 1) "them" else "it"))
  NULL
}

# The O-set of an MPDAG (a CPDAG is one) for exposures x and the outcomes y
# below them, without any of the `outcomes` asked about, as sorted node numbers; NULL, with the reason as a message, when
# the graph is not amenable, and NULL when an exposure is forbidden.
pdagOptimalSet <- function(g, cls, handle, ids, latent, outcomes = ids$y) {
  reason <- adjustmentAmenable(g, cls, handle, ids)
  if (!is.null(reason)) {
    message(reason)
    return(NULL)
  }
  cn <- pdagCausalNodes(g, handle, ids)
  forbidden <- pdagDescendants(g, handle, cn)
  # An exposure below a causal node ends a proper non-causal path whose every
  # other node is forbidden: no set blocks it. Otherwise the O-set is valid,
  # as pcalg's optAdjSet() also takes for granted, and no search checks it
  # (that would need a DAG of the class).
  if (any(ids$x %in% forbidden)) return(NULL)
  d <- edgesOf(g, "-->")
  o <- setdiff(d[d[, 2] %in% cn, 1], c(forbidden, ids$x))
  if (!optimalObserved(g, o, latent)) return(NULL)
  left <- o %in% outcomes
  if (any(left) && !is.null(adjustmentReason(g, cls, list(x = ids$x, y = ids$y, z = o[!left])))) {
    return(withoutOutcomes(g, o, left))
  }
  o <- o[!left]
  sort.int(o)
}
