# The optimal adjustment set (Henckel, Perkovic and Maathuis 2022) in the
# classes optimalAdjustmentSet() answers for: DAGs, and CPDAGs and MPDAGs. In
# an amenable CPDAG or MPDAG every proper possibly causal path from X to Y
# starts with a directed edge and is causal in every DAG of the class, so the
# causal nodes cn (the nodes outside X on such paths), their definite parents
# and the forbidden nodes (the possible descendants of cn) are the same in all
# of them, and the O-set pa(cn) \ (forb u X) of one DAG is that of the class.
# Each step returns node numbers; `ids` holds exposures (x) and outcomes (y).

# The class of `g` for optimalAdjustmentSet(): a graph of directed edges only
# is a DAG (and must be acyclic); any other class is refused by name, since
# no O-set is defined for ADMGs, MAGs or PAGs.
optimalClass <- function(g) {
  if (all(attr(g, "names", exact = TRUE) == "-->")) {
    needAcyclic(g)
    return("DAG")
  }
  cls <- graphClass(g)
  if (!cls %in% c("CPDAG", "MPDAG")) {
    plenkorError("argument 'graph' is %s %s, expected a DAG, CPDAG or MPDAG", if (cls == "ADMG") "an" else "a", cls)
  }
  cls
}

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

# The O-set of an MPDAG (a CPDAG is one) for exposures x and the outcomes y
# below them, as sorted node numbers; NULL, with the reason as a message, when
# the graph is not amenable, and NULL when an exposure is forbidden.
pdagOptimalSet <- function(g, cls, handle, ids, latent) {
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
  sort.int(o)
}

# The causal nodes of an amenable MPDAG: the nodes outside X on a proper
# possibly causal path from X to Y. Such a path leaves X by a directed edge
# x --> c and is b-possibly causal from c on, so these are the nodes that the
# children c outside X reach without entering X or a parent of c (see
# classes.R), and that reach Y without passing X: one search per child when
# the graph has triangles, else one for all.
pdagCausalNodes <- function(g, handle, ids) {
  d <- edgesOf(g, "-->")
  kids <- unique(d[d[, 1] %in% ids$x & !d[, 2] %in% ids$x, 2])
  if (length(kids) == 0) return(integer())
  table <- libraryTable("possible-descendants-avoiding")
  if (!hasTriangles(g)) {
    from <- reachIds(handle, list(V = kids, W = ids$x), table)
  } else {
    from <- unlist(lapply(kids, function(c) reachIds(handle, list(V = c, W = union(ids$x, parentEdges(g, c)[, 1])), table)))
  }
  setdiff(intersect(from, toOutcome(g, "MPDAG", handle, ids)), ids$x)
}

# Whether `g` has a triangle p --> a --- b --- p, without which the plain
# search gives the possible descendants (see classes.R).
hasTriangles <- function(g) length(triangleApexes(g, seq_along(attr(g, "nodes", exact = TRUE)))) > 0

# The possible descendants of the nodes `iv` of an MPDAG: one search, and in a
# graph with triangles one more per node of `iv` one of whose parents it
# reached (pdagPossibleDescendants()).
pdagDescendants <- function(g, handle, iv) {
  if (length(iv) == 0) return(integer())
  plain <- reachIds(handle, list(V = iv), libraryTable("possible-descendants"))
  if (hasTriangles(g)) pdagPossibleDescendants(g, handle, iv, plain) else plain
}
