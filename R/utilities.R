# Small graph utilities, each one search or one pass over the edges: the
# adjacent nodes, exogenous nodes, colliders, a topological order, districts,
# the ancestor graph, the back-door graph and the moral graph. Their names and
# argument orders are dagitty's where dagitty has them.

#' Small graph utilities
#'
#' \describe{
#'   \item{`adjacentNodes(graph, v)`}{the nodes joined to a node of `v` by
#'     an edge of any kind (one pass over the edges).}
#'   \item{`exogenousVariables(graph)`}{the nodes without parents (no
#'     directed edge into them; bidirected and undirected edges do not count,
#'     as in dagitty; one pass).}
#'   \item{`isCollider(graph, u, v, w)`}{whether `u --> v <-- w`, as
#'     dagitty's function answers (directed edges only; dagitty's
#'     `isCollider()` is `FALSE` for `u <-> v <-- w`).}
#'   \item{`unshieldedColliders(graph)`}{every unshielded collider `u *-> v <-* w`
#'     with `u`, `w` not adjacent, a data frame of `u`, `v`, `w` (the
#'     v-structures of a DAG).}
#'   \item{`topologicalOrdering(graph)`}{a topological order of the directed
#'     edges: a named integer vector of positions, as dagitty gives it (node
#'     names in graph order, each with its place); refuses a cycle.}
#'   \item{`districts(graph)`}{the districts (c-components): the sets of
#'     nodes joined by bidirected paths, a list of node vectors.}
#'   \item{`ancestorGraph(graph, v)`}{the graph induced by the ancestors of
#'     `v` (one search; with undirected edges the possible ancestors, as
#'     dagitty's, so `z -- x -> y` keeps `z` for `y`); `v = NULL` takes the
#'     marked exposures, outcomes and adjusted nodes.}
#'   \item{`backDoorGraph(graph, exposure, outcome)`}{the graph without the
#'     first edges of the proper causal paths from the exposures to the
#'     outcomes, whose paths between them are the back-door paths (a MAG
#'     keeps an edge `x --> d` that is not visible, as dagitty's; two
#'     searches). Without exposures or outcomes (given or marked) the graph
#'     is returned unchanged, as dagitty does.}
#'   \item{`moralize(graph)`}{the moral graph: the parents of each node, and
#'     nodes joined by a collider path through bidirected edges, married;
#'     every edge undirected (one pass per district).}
#' }
#'
#' @inheritParams ancestors
#' @param u,w Node names, the ends of a path `u - v - w`.
#' @param exposure,outcome Node names; `NULL` takes the graph's marks.
#' @return `adjacentNodes()`, `exogenousVariables()`: node names in graph
#'   order. `isCollider()`: `TRUE` or `FALSE`. `unshieldedColliders()`: a data frame.
#'   `topologicalOrdering()`: a named list of positions, one per node.
#'   `districts()`: a list of character vectors. The graph functions: a graph
#'   of class `plenkor_graph` (keeping the marks of the nodes it keeps).
#' @examples
#' g <- edgeList("dag { x [exposure] ; y [outcome] ; a -> x -> y ; x <- c -> y ; x -> m <- y }")
#' adjacentNodes(g, "x")
#' exogenousVariables(g)
#' isCollider(g, "x", "m", "y")
#' unshieldedColliders(g)
#' topologicalOrdering(g)
#' ancestorGraph(g, "y")
#' backDoorGraph(g)
#' moralize(g)
#' districts(c("a <-> b", "b <-> c", "d -> a"))
#' @name utilities
NULL

#' @rdname utilities
#' @export
adjacentNodes <- function(graph, v) {
  needArguments("graph", "v")
  g <- asGraph(graph)
  iv <- nodeIds(g, v, "v")
  near <- unlist(lapply(g, function(m) c(m[m[, 1] %in% iv, 2], m[m[, 2] %in% iv, 1])), use.names = FALSE)
  nodesInOrder(g, unique(near))
}

#' @rdname utilities
#' @export
exogenousVariables <- function(graph) {
  g <- asGraph(graph)
  nodes <- attr(g, "nodes", exact = TRUE)
  hit <- rep(FALSE, length(nodes))
  hit[edgesOf(g, "-->")[, 2]] <- TRUE
  nodes[!hit]
}

#' @rdname utilities
#' @export
isCollider <- function(graph, u, v, w) {
  g <- asGraph(graph)
  ids <- nodeIdSets(g, list(u = u, v = v, w = w))
  d <- edgesOf(g, "-->")
  into <- function(a, b) any(d[, 1] == a & d[, 2] == b)
  into(ids$u, ids$v) && into(ids$w, ids$v)
}

#' @rdname utilities
#' @export
unshieldedColliders <- function(graph) {
  g <- asGraph(graph)
  nodes <- attr(g, "nodes", exact = TRUE)
  n <- length(nodes)
  # Every edge with an arrowhead at its second node.
  heads <- rbind(edgesOf(g, "-->"), edgesOf(g, "<->"), edgesOf(g, "<->")[, 2:1, drop = FALSE])
  adjacent <- adjacencyKeys(g, n)
  byHead <- split(heads[, 1], factor(heads[, 2], levels = seq_len(n)))
  rows <- lapply(seq_len(n), function(v) {
    tails <- sort(unique(byHead[[v]]))
    if (length(tails) < 2) return(NULL)
    p <- t(utils::combn(tails, 2))
    p <- p[!pairKey(p[, 1], p[, 2], n) %in% adjacent, , drop = FALSE]
    if (nrow(p)) cbind(p[, 1], v, p[, 2]) else NULL
  })
  m <- do.call(rbind, c(list(matrix(integer(), 0, 3)), rows))
  data.frame(u = nodes[m[, 1]], v = nodes[m[, 2]], w = nodes[m[, 3]], stringsAsFactors = FALSE)
}

# Keys of the adjacent pairs, either order (see pairKey() in graph-model.R).
adjacencyKeys <- function(g, n) {
  all <- do.call(rbind, c(list(matrix(integer(), 0, 2)), unname(unclass(g))))
  c(pairKey(all[, 1], all[, 2], n), pairKey(all[, 2], all[, 1], n))
}

#' @rdname utilities
#' @export
topologicalOrdering <- function(graph) {
  g <- asGraph(graph)
  needAcyclic(g)
  nodes <- attr(g, "nodes", exact = TRUE)
  n <- length(nodes)
  d <- edgesOf(g, "-->")
  # Kahn's algorithm, a layer of sources at a time.
  indeg <- tabulate(d[, 2], n)
  out <- split(d[, 2], factor(d[, 1], levels = seq_len(n)))
  place <- integer(n)
  k <- 0L
  layer <- which(indeg == 0)
  while (length(layer)) {
    place[layer] <- k + seq_along(layer)
    k <- k + length(layer)
    next_ <- unlist(out[layer], use.names = FALSE)
    indeg <- indeg - tabulate(next_, n)
    layer <- unique(next_[indeg[next_] == 0])
  }
  structure(as.list(place), names = as.character(nodes))
}

#' @rdname utilities
#' @export
districts <- function(graph) {
  g <- asGraph(graph)
  nodes <- attr(g, "nodes", exact = TRUE)
  n <- length(nodes)
  comp <- districtLabels(g[["<->"]], n)
  comp[is.na(comp)] <- which(is.na(comp))
  unname(lapply(split(seq_len(n), factor(comp, levels = unique(comp))), function(i) nodes[i]))
}

#' @rdname utilities
#' @export
ancestorGraph <- function(graph, v = NULL) {
  g <- asGraph(graph)
  if (is.null(v)) v <- c(markedNodes(g, "exposure"), markedNodes(g, "outcome"), markedNodes(g, "adjusted"))
  keep <- if (length(v) == 0) character() else {
    if ("---" %in% names(g) || any(c("o->", "o-o") %in% names(g))) possibleAncestors(g, v) else ancestors(g, v)
  }
  inducedGraph(g, keep)
}

#' @rdname utilities
#' @export
backDoorGraph <- function(graph, exposure = NULL, outcome = NULL) {
  g <- asGraph(graph)
  if (is.null(exposure)) exposure <- markedNodes(g, "exposure")
  if (is.null(outcome)) outcome <- markedNodes(g, "outcome")
  # No exposures or no outcomes: no causal path, the graph as it is (dagitty's answer).
  if (length(exposure) == 0 || length(outcome) == 0) return(g)
  ids <- nodeIdSets(g, list(exposure = exposure, outcome = outcome))
  handle <- graphHandle(g)
  toOutcome <- reachIds(handle, list(V = ids$outcome, W = ids$exposure), libraryTable("ancestors-avoiding"))
  d <- edgesOf(g, "-->")
  first <- d[, 1] %in% ids$exposure & d[, 2] %in% toOutcome & !d[, 2] %in% ids$exposure
  if (any(first) && declaredMag(g) || (any(first) && "<->" %in% names(g) && identical(graphClass(g), "MAG"))) {
    # In a MAG only the visible first edges are causal for certain.
    visible <- vapply(which(first), function(k) visibleEdge(g, d[k, 1], d[k, 2]), logical(1))
    first[which(first)] <- visible
  }
  edges <- lapply(unclass(g), identity)
  edges[["-->"]] <- d[!first, , drop = FALSE]
  copyMarks(g, withGraphType(makeGraph(edges, attr(g, "nodes", exact = TRUE)), attr(g, "graphType", exact = TRUE)))
}

#' @rdname utilities
#' @export
moralize <- function(graph) {
  g <- asGraph(graph)
  needKinds(g, "---", "a DAG or an ADMG")
  nodes <- attr(g, "nodes", exact = TRUE)
  n <- length(nodes)
  d <- edgesOf(g, "-->")
  b <- edgesOf(g, "<->")
  # Two nodes marry when a collider path joins them: within a district of the
  # bidirected edges, its nodes and their parents are all married.
  comp <- match(nodes, nodes)
  ds <- districts(g)
  for (k in seq_along(ds)) comp[match(ds[[k]], nodes)] <- k
  pairs <- list(d, b)
  for (k in seq_along(ds)) {
    members <- match(ds[[k]], nodes)
    around <- unique(c(members, d[d[, 2] %in% members, 1]))
    if (length(around) >= 2) pairs[[length(pairs) + 1]] <- t(utils::combn(sort(around), 2))
  }
  u <- do.call(rbind, pairs)
  copyMarks(g, makeGraph(list("---" = u), nodes))
}

# The subgraph of `g` induced by the node names `keep`, in graph order.
inducedGraph <- function(g, keep) {
  nodes <- attr(g, "nodes", exact = TRUE)
  ids <- which(nodes %in% keep)
  pos <- match(seq_along(nodes), ids)
  edges <- lapply(unclass(g), function(m) {
    m <- m[!is.na(pos[m[, 1]]) & !is.na(pos[m[, 2]]), , drop = FALSE]
    cbind(pos[m[, 1]], pos[m[, 2]])
  })
  copyMarks(g, withGraphType(makeGraph(edges, nodes[ids]), attr(g, "graphType", exact = TRUE)))
}

# `to` with the marks of `from` on the nodes it keeps.
copyMarks <- function(from, to) {
  nodes <- attr(to, "nodes", exact = TRUE)
  for (mark in names(markFunctions)) {
    marked <- markedNodes(from, mark)
    marked <- marked[marked %in% nodes]
    if (length(marked)) attr(to, mark) <- marked
  }
  pos <- attr(from, "coordinates", exact = TRUE)
  if (!is.null(pos)) {
    keep <- as.character(nodes)
    to <- setPositions(to, keep, unname(pos$x[keep]), unname(pos$y[keep]))
  }
  to
}

# A DAG with bidirected edges read as dagitty reads them: each `a <-> b` a
# latent common parent of `a` and `b`. Returns the DAG and the new latent
# nodes' names (none when there are no bidirected edges).
expandBidirected <- function(g) {
  b <- g[["<->"]]
  if (is.null(b)) return(list(graph = g, latent = character()))
  nodes <- attr(g, "nodes", exact = TRUE)
  n <- length(nodes)
  extra <- paste0("_L", seq_len(nrow(b)))
  while (any(extra %in% nodes)) extra <- paste0("_", extra)
  l <- n + seq_len(nrow(b))
  d <- rbind(edgesOf(g, "-->"), cbind(l, b[, 1]), cbind(l, b[, 2]))
  h <- makeGraph(list("-->" = d), c(as.character(nodes), extra))
  h <- copyMarks(g, h)
  list(graph = h, latent = extra)
}
