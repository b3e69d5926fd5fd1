# Covariate adjustment in every class, by the generalized adjustment criterion
# (Perkovic, Textor, Kalisch and Maathuis, 2018): the graph is amenable, no
# adjustment node is forbidden, and the set blocks every proper non-causal
# path. isAdjustmentSet() checks a set; the steps are separate functions so
# that the functions that find sets (adjustment-sets.R, adjustment-optimal.R)
# can call them: adjustmentAmenable() (the reason or NULL), forbiddenNodes()
# and backdoorConnected() (the nodes m-connected to the exposures in the
# proper back-door graph). Each returns node numbers; `ids` holds the node
# numbers of exposure (x), outcome (y) and adjustment set (z). A DAG, the
# question simulation studies ask most often, runs the three steps in one
# call of the search routine (dagAdjustmentReason()). PAGs have their own
# steps in adjustment-pag.R, visibility of MAG and PAG edges is in
# visibility.R, and the MPDAG searches are in pdag.R.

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
#' @section Graphs that are not amenable:
#' In a graph that is not amenable no set is an adjustment set. The three
#' adjustment functions say so one way: they give their answer for "no valid
#' set" (`isAdjustmentSet()` `FALSE`, [adjustmentSets()] an empty list,
#' [optimalAdjustmentSet()] `NULL`), and the reason is the sentence
#' "the graph is not amenable: ..." that names the first edge of a proper
#' possibly causal path which is undirected, not visible or has a circle at
#' the exposure. `isAdjustmentSet()` gives it with `explain = TRUE`; the two
#' functions that find sets give it as a message.
#'
#' The graph's class is the one [graphClass()] gives: the type its source
#' declared decides between an ADMG and a MAG (only a graph declared a MAG,
#' such as dagitty's `mag { }` or the output of [toMAG()], is a MAG). Graphs
#' of other classes (PDAGs that are no MPDAG, mixed graphs, graphs with a
#' directed cycle) are refused with an error naming the class.
#'
#' @inheritParams dconnected
#' @param z The adjustment nodes; `NULL` for the empty set.
#' @param exposure,outcome Node names (numbers for a graph without names), at
#'   least one each; `NULL` takes the nodes the graph marks as exposures and
#'   outcomes (see [exposures()]), as dagitty's `isAdjustmentSet(x, Z)` does.
#'   `z`, `exposure` and `outcome` must not share nodes.
#' @param explain `TRUE` to return the reason as text instead of `TRUE` or
#'   `FALSE`.
#' @return `TRUE` or `FALSE`; with `explain = TRUE` a sentence: why the set is
#'   not an adjustment set, or that it is one. In a DAG or an ADMG, a set
#'   that leaves a non-causal path open is told with one such path, in the
#'   form of [paths()] (`"..., such as x <- c -> y"`), which
#'   `plot(g, path = )` draws highlighted.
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
isAdjustmentSet <- function(graph, z, exposure = NULL, outcome = NULL, explain = FALSE) {
  if (missing(graph) || missing(z)) needArguments("graph", "z")
  g <- if (inherits(graph, "plenkor_graph")) graph else asGraph(graph)
  needFlag(explain, "explain")
  cls <- adjustmentClass(g)
  if (is.null(exposure)) exposure <- markedOrMissing(g, "exposure")
  if (is.null(outcome)) outcome <- markedOrMissing(g, "outcome")
  ids <- nodeIdSets(g, list(z = z, exposure = exposure, outcome = outcome), "z")
  reason <- adjustmentReason(g, cls, list(x = ids$exposure, y = ids$outcome, z = ids$z))
  if (explain) {
    if (is.null(reason)) return("the set satisfies the generalized adjustment criterion")
    return(explainedReason(g, reason, list(x = ids$exposure, y = ids$outcome, z = ids$z)))
  }
  is.null(reason)
}

# The class of `graph` for the adjustment functions, as graphClass() gives it;
# PDAGs of no class, mixed graphs and graphs with a directed cycle are refused
# naming their class (or the cycle).
adjustmentClass <- function(g) {
  needClass(g, c("DAG", "CPDAG", "MPDAG", "ADMG", "MAG", "PAG"), "a DAG, CPDAG, MPDAG, ADMG, MAG or PAG")
}

# The reason, as text, why `z` is not an adjustment set for the effect of x on
# y in `g` of class `cls`, or NULL when it is one.
adjustmentReason <- function(g, cls, ids) {
  handle <- graphHandle(g)
  if (cls == "DAG") return(dagAdjustmentReason(g, handle, ids))
  reason <- adjustmentAmenable(g, cls, handle, ids)
  if (!is.null(reason)) return(reason)
  nodes <- attr(g, "nodes", exact = TRUE)
  # The nodes on causal paths, the same for both steps outside CPDAGs and MPDAGs.
  on <- if (!cls %in% c("CPDAG", "MPDAG")) outcomeAncestors(g, cls, handle, ids)
  bad <- ids$z[ids$z %in% forbiddenNodes(g, cls, handle, ids, on)]
  if (length(bad) > 0) return(forbiddenReason(nodes[[bad[[1]]]], !cls %in% c("ADMG", "MAG")))
  connected <- backdoorConnected(g, cls, handle, ids, on)
  hit <- ids$y[ids$y %in% connected]
  if (length(hit) > 0) return(unblockedReason(nodes[[hit[[1]]]]))
  NULL
}

# The two reasons after amenability, worded once for every class: `node` is a
# forbidden node of the set (`possibly` in the classes whose causal paths are
# possibly causal), or an outcome that the set leaves connected.
forbiddenReason <- function(node, possibly) {
  sprintf("'%s' is a %sdescendant of a node on a proper %scausal path from the exposures to the outcomes",
          node, if (possibly) "possible " else "", if (possibly) "possibly " else "")
}
unblockedReason <- function(node) {
  sprintf("the set does not block every proper non-causal path from the exposures to '%s'", node)
}

# The reason why `ids$z` is not an adjustment set for the effect of `ids$x`
# on `ids$y` in the DAG `g` with Graph handle `handle`, or NULL when it is
# one. Step 1 finds the nodes on proper causal paths (table
# "ancestors-avoiding"), step 2 their descendants outside the exposures
# ("forbidden"), step 3 the nodes d-connected to the exposures in the proper
# back-door graph ("backdoor-dconnected"); steps 2 and 3 read step 1 as C.
dagAdjustmentReason <- function(g, handle, ids) {
  x <- ids$x
  y <- ids$y
  z <- ids$z
  # Each step returns only the nodes asked of it: none of step 1's, the
  # forbidden nodes in z, the outcomes d-connected to the exposures.
  found <- .Call(door_search, handle, dagAdjustmentTables(),
                 list(list(V = y, W = x), list(X = x, C = list(1L)), list(X = x, Z = z, C = list(1L))),
                 list(integer(), as.integer(z), as.integer(y)))
  nodes <- attr(g, "nodes", exact = TRUE)
  if (length(found[[2]]) > 0) return(forbiddenReason(nodes[[found[[2]][[1]]]], FALSE))
  if (length(found[[3]]) > 0) return(unblockedReason(nodes[[found[[3]][[1]]]]))
  NULL
}

# The handles of the three tables, in the order of the steps.
dagAdjustmentTables <- function() {
  tables <- libraryHandles$dagAdjustment
  if (is.null(tables)) {
    tables <- lapply(c("ancestors-avoiding", "forbidden", "backdoor-dconnected"), libraryTable)
    libraryHandles$dagAdjustment <- tables
  }
  tables
}

# Nodes outside X that reach an outcome by a (possibly) causal path without
# passing X.
outcomeAncestors <- function(g, cls, handle, ids) {
  if (cls %in% c("CPDAG", "MPDAG", "PAG")) {
    reachIds(handle, list(V = ids$y, W = ids$x), libraryTable("possible-ancestors-avoiding"))
  } else {
    reachIds(handle, list(V = ids$y, W = ids$x), libraryTable("ancestors-avoiding"))
  }
}

# NULL when every proper possibly causal path from X to Y starts with an edge
# out of X that is directed (CPDAG, MPDAG) or visible (MAG, PAG); else the
# reason. DAGs and ADMGs are always amenable.
adjustmentAmenable <- function(g, cls, handle, ids) {
  nodes <- attr(g, "nodes", exact = TRUE)
  if (cls == "PAG") return(pagAmenable(g, ids, outcomeAncestors(g, cls, handle, ids)))
  if (cls %in% c("CPDAG", "MPDAG")) {
    u <- edgesOf(g, "---")
    sib <- rbind(u, u[, c(2, 1)])
    sib <- sib[sib[, 1] %in% ids$x & !sib[, 2] %in% ids$x, , drop = FALSE]
    if (nrow(sib) == 0) return(NULL)
    # A path x --- s ... y must be b-possibly causal: avoid the parents of x
    # and of s (see pdag.R), one search per pair; without triangles one
    # search for all.
    d <- edgesOf(g, "-->")
    pa <- function(v) d[d[, 2] == v, 1]
    apexes <- triangleApexes(g, seq_along(nodes))
    if (length(apexes) == 0) {
      hit <- reachIds(handle, list(V = unique(sib[, 2]), W = ids$x), libraryTable("possible-descendants-avoiding"))
      if (!any(ids$y %in% hit)) return(NULL)
    }
    for (i in seq_len(nrow(sib))) {
      x <- sib[i, 1]
      s <- sib[i, 2]
      w <- setdiff(c(ids$x, pa(x), pa(s)), s)
      if (s %in% ids$y || any(ids$y %in% reachIds(handle, list(V = s, W = w), libraryTable("possible-descendants-avoiding")))) {
        return(sprintf(paste("the graph is not amenable: the possibly causal path from '%s' to the outcomes",
                             "through '%s' starts with the undirected edge %s --- %s"),
                       nodes[[x]], nodes[[s]], nodes[[x]], nodes[[s]]))
      }
    }
    return(NULL)
  }
  if (cls == "MAG") {
    d <- edgesOf(g, "-->")
    on <- outcomeAncestors(g, cls, handle, ids)
    return(invisibleFirstEdge(g, d[d[, 1] %in% ids$x & d[, 2] %in% on, , drop = FALSE], ""))
  }
  NULL
}

# The forbidden nodes: every (possible) descendant of a node outside X on a
# proper (possibly) causal path from X to Y. `on`, when given, is what
# outcomeAncestors() gives.
forbiddenNodes <- function(g, cls, handle, ids, on = NULL) {
  if (is.null(on)) on <- outcomeAncestors(g, cls, handle, ids)
  if (cls == "PAG") return(pagForbidden(handle, ids, on))
  if (!cls %in% c("CPDAG", "MPDAG")) {
    return(reachIds(handle, list(X = ids$x, C = on), libraryTable("forbidden")))
  }
  # The possible descendants of the causal nodes, which an MPDAG's lemma
  # (pdag.R) finds with one search or a few.
  pdagDescendants(g, handle, pdagCausalNodes(g, handle, ids, on))
}

# The causal nodes of an amenable MPDAG: the nodes outside X on a proper
# possibly causal path from X to Y. Such a path leaves X by a directed edge
# x --> c and is b-possibly causal from c on, so these are the nodes that the
# children c outside X reach without entering X or a parent of c (see
# pdag.R), and that reach Y without passing X: one search per child when
# the graph has triangles, else one for all.
pdagCausalNodes <- function(g, handle, ids, on = outcomeAncestors(g, "MPDAG", handle, ids)) {
  d <- edgesOf(g, "-->")
  kids <- unique(d[d[, 1] %in% ids$x & !d[, 2] %in% ids$x, 2])
  if (length(kids) == 0) return(integer())
  table <- libraryTable("possible-descendants-avoiding")
  if (!hasTriangles(g)) {
    from <- reachIds(handle, list(V = kids, W = ids$x), table)
  } else {
    from <- unlist(lapply(kids, function(c) reachIds(handle, list(V = c, W = union(ids$x, parentEdges(g, c)[, 1])), table)))
  }
  setdiff(intersect(from, on), ids$x)
}

# The graph whose proper back-door graph decides which sets block the proper
# non-causal paths, as list(g, cls, handle): the graph itself, or for a CPDAG
# or an MPDAG one DAG of the class, which answers for all of them once no
# adjustment node is forbidden (van der Zander and Liskiewicz 2016), or for a
# PAG one MAG of the class (see adjustment-pag.R).
backdoorBase <- function(g, cls, handle) {
  if (cls == "PAG") {
    mag <- pagMag(g)
    return(list(g = mag, cls = "MAG", handle = graphHandle(mag)))
  }
  if (!cls %in% c("CPDAG", "MPDAG")) return(list(g = g, cls = cls, handle = handle))
  g <- makeGraph(list("-->" = extendPdag(g)), attr(g, "nodes", exact = TRUE))
  list(g = g, cls = "DAG", handle = graphHandle(g))
}

# The nodes m-connected to X given Z in the proper back-door graph of
# backdoorBase(). `on`, when given, is what outcomeAncestors() gives for `g` (not used
# for a CPDAG or MPDAG, whose DAG has its own; a PAG's MAG drops the PAG's
# visible first edges of proper possibly causal paths).
backdoorConnected <- function(g, cls, handle, ids, on = NULL) {
  if (cls %in% c("CPDAG", "MPDAG")) on <- NULL
  if (cls == "PAG" && is.null(on)) on <- outcomeAncestors(g, cls, handle, ids)
  b <- backdoorBase(g, cls, handle)
  if (is.null(on)) on <- outcomeAncestors(b$g, b$cls, b$handle, ids)
  table <- if (any(attr(b$g, "names", exact = TRUE) == "<->")) "backdoor-mconnected" else "backdoor-dconnected"
  reachIds(b$handle, list(X = ids$x, Z = ids$z, C = on), libraryTable(table))
}
