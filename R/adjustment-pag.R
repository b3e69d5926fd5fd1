# Covariate adjustment in a PAG by the generalized adjustment criterion
# (Perkovic, Textor, Kalisch and Maathuis 2018): every proper possibly causal
# path from X to Y starts with a visible edge out of X (amenability), no
# adjustment node is a possible descendant of a node outside X on such a path
# (forbidden), and the set blocks every proper definite-status non-causal path.
#
# Blocking is decided in one MAG of the class instead of the PAG: the circles
# of "o->" become tails, and the "o-o" edges (a chordal graph in a PAG) are
# oriented as a DAG without unshielded colliders, which gives a MAG of the
# PAG's class (Zhang 2008). In its proper back-door graph, without the
# visible edges x --> c out of X into the PAG's own possibly causal nodes C,
# the set must m-separate X and Y; with the PAG's forbidden nodes left out
# this answers as the definite-status paths of the PAG do (the criterion's
# constructive form; not proved here, the tests compare it with pcalg's
# gac() and with every subset on random PAGs). A ruletable could not walk
# the definite-status paths themselves: whether b is a definite non-collider
# on a *-o b o-* c depends on a and c being adjacent, which the table does
# not see. The MAG keeps every query to plain searches: the orientation costs
# O(k^2 + m) for the k nodes with "o-o" edges, and each question after it
# O(n + m).

# NULL when every proper possibly causal path from X to Y starts with a
# visible edge out of X, else the reason. `on` is what outcomeAncestors() gives: the
# nodes after x on proper possibly causal paths. The first edge x *-* c of
# such a path has c in `on` and no arrowhead at x.
pagAmenable <- function(g, ids, on) {
  nodes <- attr(g, "nodes", exact = TRUE)
  first <- function(m) m[m[, 1] %in% ids$x & m[, 2] %in% on & !m[, 2] %in% ids$x, , drop = FALSE]
  oo <- edgesOf(g, "o-o")
  co <- first(edgesOf(g, "o->"))
  oo <- first(rbind(oo, oo[, c(2, 1)]))
  circle <- rbind(cbind(co, rep(1L, nrow(co))), cbind(oo, rep(2L, nrow(oo))))
  if (nrow(circle) > 0) {
    kind <- c("o->", "o-o")[[circle[1, 3]]]
    return(sprintf(paste("the graph is not amenable: the possibly causal path from '%s' to the outcomes",
                         "through '%s' starts with the edge %s %s %s, which has a circle at '%s'"),
                   nodes[[circle[1, 1]]], nodes[[circle[1, 2]]], nodes[[circle[1, 1]]], kind,
                   nodes[[circle[1, 2]]], nodes[[circle[1, 1]]]))
  }
  invisibleFirstEdge(g, first(edgesOf(g, "-->")), "possibly ")
}

# The forbidden nodes of a PAG: the possible descendants of the nodes outside
# X on proper possibly causal paths. One search.
pagForbidden <- function(handle, ids, on) {
  reachIds(handle, list(X = ids$x, C = setdiff(on, ids$x)), libraryTable("possible-forbidden"))
}

# One MAG of the PAG's class (see above), as a graph of "-->" and "<->" edges
# over the same nodes. Kept in the PAG's cache entry (see cache.R), so that
# further questions to the same PAG reuse it and its parsed handle.
pagMag <- function(g) {
  entry <- cacheEntry(g)
  if (!is.null(entry$pagMag)) return(entry$pagMag)
  nodes <- attr(g, "nodes", exact = TRUE)
  d <- rbind(edgesOf(g, "-->"), edgesOf(g, "o->"), chordalOrientation(edgesOf(g, "o-o"), length(nodes)))
  mag <- makeGraph(list("-->" = d[order(d[, 1], d[, 2]), , drop = FALSE], "<->" = edgesOf(g, "<->")), nodes)
  if (!is.null(entry)) entry$pagMag <- mag
  mag
}

# The undirected edges `u` (rows) of a chordal graph oriented as a DAG without
# unshielded colliders: each edge points from the node that maximum
# cardinality search visits first (Tarjan and Yannakakis 1984), O(k^2) for
# the k nodes of `u`, the visits being a which.max() over them. The graph is
# chordal exactly when, for every node, its earlier neighbours other than the
# last of them are neighbours of that last one; else it is refused.
chordalOrientation <- function(u, n) {
  if (nrow(u) == 0) return(u)
  from <- c(u[, 1], u[, 2])
  to <- c(u[, 2], u[, 1])
  nb <- split(to, factor(from, levels = seq_len(n)))
  weight <- rep(-1L, n)
  weight[unique(from)] <- 0L
  pos <- rep(NA_integer_, n)
  for (i in seq_len(sum(weight == 0L))) {
    v <- which.max(weight)
    pos[v] <- i
    weight[v] <- -1L
    w <- nb[[v]]
    w <- w[weight[w] >= 0L]
    weight[w] <- weight[w] + 1L
  }
  # Rows (parent, child) of the orientation.
  d <- cbind(ifelse(pos[u[, 1]] < pos[u[, 2]], u[, 1], u[, 2]), ifelse(pos[u[, 1]] < pos[u[, 2]], u[, 2], u[, 1]))
  last <- rep(NA_integer_, n)
  o <- order(d[, 2], -pos[d[, 1]])
  first <- o[!duplicated(d[o, 2])]
  last[d[first, 2]] <- d[first, 1]
  rest <- d[d[, 1] != last[d[, 2]], , drop = FALSE]
  if (!all(pairKey(rest[, 1], last[rest[, 2]], n) %in% pairKey(from, to, n))) {
    plenkorError("argument 'graph' is not a PAG: its o-o edges form a cycle without a chord, expected them chordal")
  }
  d
}
