# Covariate adjustment in every class, by the generalized adjustment criterion
# (Perkovic, Textor, Kalisch and Maathuis, 2018): the graph is amenable, no
# adjustment node is forbidden, and the set blocks every proper non-causal
# path. The steps are separate functions so that a function that finds sets
# can call them: adjustmentAmenable() (the reason or NULL), forbiddenNodes()
# and backdoorConnected() (the nodes m-connected to the exposures in the
# proper back-door graph). Each returns node numbers; `ids` holds the node
# numbers of exposure (x), outcome (y) and adjustment set (z).

# The reason, as text, why `z` is not an adjustment set for the effect of x on
# y in `g` of class `cls`, or NULL when it is one.
adjustmentReason <- function(g, cls, ids) {
  handle <- graphHandle(g)
  reason <- adjustmentAmenable(g, cls, handle, ids)
  if (!is.null(reason)) return(reason)
  nodes <- attr(g, "nodes", exact = TRUE)
  # The nodes on causal paths, the same for both steps outside CPDAGs and MPDAGs.
  on <- if (!cls %in% c("CPDAG", "MPDAG")) toOutcome(g, cls, handle, ids)
  bad <- ids$z[ids$z %in% forbiddenNodes(g, cls, handle, ids, on)]
  if (length(bad) > 0) {
    return(sprintf("'%s' is a %sdescendant of a node on a proper %scausal path from the exposures to the outcomes",
                   nodes[[bad[[1]]]], if (cls %in% c("DAG", "ADMG", "MAG")) "" else "possible ",
                   if (cls %in% c("DAG", "ADMG", "MAG")) "" else "possibly "))
  }
  connected <- backdoorConnected(g, cls, handle, ids, on)
  hit <- ids$y[ids$y %in% connected]
  if (length(hit) > 0) {
    return(sprintf("the set does not block every proper non-causal path from the exposures to '%s'",
                   nodes[[hit[[1]]]]))
  }
  NULL
}

# Nodes outside X that reach an outcome by a (possibly) causal path without
# passing X.
toOutcome <- function(g, cls, handle, ids) {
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
  if (cls == "PAG") return(pagAmenable(g, ids, toOutcome(g, cls, handle, ids)))
  if (cls %in% c("CPDAG", "MPDAG")) {
    u <- edgesOf(g, "---")
    sib <- rbind(u, u[, c(2, 1)])
    sib <- sib[sib[, 1] %in% ids$x & !sib[, 2] %in% ids$x, , drop = FALSE]
    if (nrow(sib) == 0) return(NULL)
    # A path x --- s ... y must be b-possibly causal: avoid the parents of x
    # and of s (see classes.R), one search per pair; without triangles one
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
    on <- toOutcome(g, cls, handle, ids)
    return(invisibleFirstEdge(g, d[d[, 1] %in% ids$x & d[, 2] %in% on, , drop = FALSE], ""))
  }
  NULL
}

# The reason why the graph is not amenable when an edge of `first` (rows
# x, c: first edges x --> c of proper (possibly) causal paths) is not
# visible, or NULL when all are. `possibly` is "possibly " in a PAG.
invisibleFirstEdge <- function(g, first, possibly) {
  nodes <- attr(g, "nodes", exact = TRUE)
  for (i in seq_len(nrow(first))) {
    if (!visibleEdge(g, first[i, 1], first[i, 2])) {
      return(sprintf(paste("the graph is not amenable: the edge %s --> %s, the first edge of a proper %scausal",
                           "path to the outcomes, is not visible"), nodes[[first[i, 1]]], nodes[[first[i, 2]]],
                     possibly))
    }
  }
  NULL
}

# Whether the edge x --> d of a MAG or a PAG is visible (Zhang 2008): some
# node c not adjacent to d has an edge into x (c --> x, c <-> x or, in a PAG,
# c o-> x), or a collider path c *-> v1 <-> ... <-> vk <-> x whose inner nodes
# are all parents of d.
visibleEdge <- function(g, x, d) {
  dir <- edgesOf(g, "-->")
  bi <- edgesOf(g, "<->")
  bi <- rbind(bi, bi[, c(2, 1)])
  co <- edgesOf(g, "o->")
  all <- rbind(dir, bi, co, edgesOf(g, "o-o"))
  adjD <- c(d, all[all[, 1] == d, 2], all[all[, 2] == d, 1])
  paD <- dir[dir[, 2] == d, 1]
  # Nodes joined to x by bidirected edges through parents of d.
  chain <- x
  frontier <- x
  while (length(frontier) > 0) {
    nxt <- bi[bi[, 1] %in% frontier & bi[, 2] %in% paD, 2]
    frontier <- setdiff(nxt, chain)
    chain <- c(chain, frontier)
  }
  into <- c(dir[dir[, 2] %in% chain, 1], bi[bi[, 2] %in% chain, 1], co[co[, 2] %in% chain, 1])
  any(!into %in% c(adjD, chain))
}

# The forbidden nodes: every (possible) descendant of a node outside X on a
# proper (possibly) causal path from X to Y. `on`, when given, is what
# toOutcome() gives.
forbiddenNodes <- function(g, cls, handle, ids, on = NULL) {
  if (is.null(on)) on <- toOutcome(g, cls, handle, ids)
  if (cls == "PAG") return(pagForbidden(handle, ids, on))
  if (!cls %in% c("CPDAG", "MPDAG")) {
    return(reachIds(handle, list(X = ids$x, C = on), libraryTable("forbidden")))
  }
  # In an amenable graph a proper b-possibly causal path leaves X by a directed
  # edge x --> c, and no later node of it can point back into x (a DAG of the
  # class orients the path from c as a causal path). So the nodes X reaches
  # are the b-possible descendants of these c without the other exposures:
  # from each c without its parents (see classes.R), or from all at once in a
  # graph without triangles.
  d <- edgesOf(g, "-->")
  kids <- unique(d[d[, 1] %in% ids$x & !d[, 2] %in% ids$x, 2])
  if (length(kids) == 0) return(integer())
  if (length(triangleApexes(g, seq_along(attr(g, "nodes", exact = TRUE)))) == 0) {
    from <- reachIds(handle, list(V = kids, W = ids$x), libraryTable("possible-descendants-avoiding"))
  } else {
    from <- numeric()
    for (c in kids) {
      from <- c(from, reachIds(handle, list(V = c, W = union(ids$x, parentEdges(g, c)[, 1])),
                            libraryTable("possible-descendants-avoiding")))
    }
  }
  cn <- setdiff(intersect(from, on), ids$x)
  if (length(cn) == 0) return(integer())
  plain <- reachIds(handle, list(V = cn), libraryTable("possible-descendants"))
  pdagPossibleDescendants(g, handle, cn, plain)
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
# backdoorBase(). `on`, when given, is what toOutcome() gives for `g` (not used
# for a CPDAG or MPDAG, whose DAG has its own; a PAG's MAG drops the PAG's
# visible first edges of proper possibly causal paths).
backdoorConnected <- function(g, cls, handle, ids, on = NULL) {
  if (cls %in% c("CPDAG", "MPDAG")) on <- NULL
  if (cls == "PAG" && is.null(on)) on <- toOutcome(g, cls, handle, ids)
  b <- backdoorBase(g, cls, handle)
  if (is.null(on)) on <- toOutcome(b$g, b$cls, b$handle, ids)
  table <- if (any(attr(b$g, "names", exact = TRUE) == "<->")) "backdoor-mconnected" else "backdoor-dconnected"
  reachIds(b$handle, list(X = ids$x, Z = ids$z, C = on), libraryTable(table))
}

# The class of `graph` for the adjustment functions: a graph of directed
# edges only is a DAG (and must be acyclic) unless declared a MAG; PDAGs of
# no class and mixed graphs are refused naming their class.
adjustmentClass <- function(g) {
  directedOnly <- all(attr(g, "names", exact = TRUE) == "-->") && !declaredMag(g)
  cls <- if (directedOnly) "DAG" else graphClass(g)
  if (!cls %in% c("DAG", "CPDAG", "MPDAG", "ADMG", "MAG", "PAG")) {
    plenkorError("argument 'graph' is a %s, expected a DAG, CPDAG, MPDAG, ADMG, MAG or PAG", cls)
  }
  if (cls == "DAG") needAcyclic(g)
  cls
}
