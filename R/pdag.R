# Graphs of directed and undirected edges (CPDAGs, MPDAGs): their possibly
# causal paths, and the orientations that classify them and extend them to a
# DAG of their class.
#
# The possibly causal paths of an MPDAG (a CPDAG with background knowledge,
# closed under Meek's rules) are the b-possibly causal paths of Perkovic,
# Kalisch and Maathuis (2017): besides pointing the right way, a path has no
# edge from a later node back to an earlier one. A ruletable sees only the
# node it leaves and the node it enters, so it cannot check that. The searches
# here rest on one lemma instead (see possibleDescendants()): a shortest
# possibly directed path of an MPDAG that breaks the rule passes a parent of
# its first node. So the possible descendants of x are what the plain search
# reaches from x in the graph without the parents of x, and a graph without a
# "triangle" p --> a --- b --- p (every CPDAG) never needs more than the plain
# search.

# TRUE for a graph of directed and undirected edges only, with both: the
# graphs whose possibly causal paths are b-possibly causal paths.
isPartiallyDirected <- function(g) {
  all(names(g) %in% c("-->", "---")) && all(c("-->", "---") %in% names(g))
}

# The directed edges of `g` into the nodes `ids`, as rows (parent, child).
parentEdges <- function(g, ids) {
  d <- edgesOf(g, "-->")
  d[d[, 2] %in% ids, , drop = FALSE]
}

# Every undirected edge in both directions, sorted by its first node, with the
# offsets of each node's run: the undirected neighbours of v are
# to[start[v] + seq_len(count[v])].
undirectedIndex <- function(g, n) {
  u <- g[["---"]]
  if (is.null(u)) u <- matrix(integer(), 0, 2)
  from <- c(u[, 1], u[, 2])
  to <- c(u[, 2], u[, 1])
  o <- order(from, to, method = "radix")
  count <- tabulate(from, n)
  list(from = from[o], to = to[o], count = count, start = cumsum(c(0L, count))[seq_len(n)])
}

# The apexes of the triangles p --> a, a --- b, b --- p among the nodes
# `within`: the nodes p with such a triangle. Walks each directed edge's
# undirected neighbours at its head.
triangleApexes <- function(g, within) {
  n <- length(attr(g, "nodes", exact = TRUE))
  idx <- undirectedIndex(g, n)
  keep <- rep(FALSE, n)
  keep[within] <- TRUE
  d <- edgesOf(g, "-->")
  d <- d[keep[d[, 1]] & keep[d[, 2]] & idx$count[d[, 1]] > 0 & idx$count[d[, 2]] > 0, , drop = FALSE]
  if (nrow(d) == 0) return(integer())
  len <- idx$count[d[, 2]]
  rows <- rep(seq_len(nrow(d)), len)
  b <- idx$to[sequence(len, idx$start[d[, 2]] + 1L)]
  p <- d[rows, 1]
  hit <- pairKey(p, b, n) %in% pairKey(idx$from, idx$to, n) & keep[b]
  unique(p[hit])
}

# Possible descendants of `iv` in a graph of directed and undirected edges:
# the union over x in `iv` of the nodes reached from x without entering a
# parent of x. `plain` is the plain search from all of `iv`; a start none of
# whose parents it reached needs no search of its own (its own search would
# reach a subset of `plain`, so no parent either).
pdagPossibleDescendants <- function(g, handle, iv, plain) {
  pa <- parentEdges(g, iv)
  pa <- pa[pa[, 1] %in% plain, , drop = FALSE]
  if (nrow(pa) == 0) return(plain)
  alone <- unique(pa[, 2])
  rest <- setdiff(iv, alone)
  out <- if (length(rest)) reachIds(handle, list(V = rest), libraryTable("possible-descendants")) else numeric()
  for (x in alone) {
    out <- c(out, reachIds(handle, list(V = x, W = pa[pa[, 2] == x, 1]),
                        libraryTable("possible-descendants-avoiding")))
  }
  unique(out)
}

# Possible ancestors of `iv` in a graph of directed and undirected edges: the
# nodes s of the plain backwards search `plain` from whose possible
# descendants (see above) `iv` is reached. A node s is lost only when every
# shortest path from s passes a parent of s, and that parent is then the apex
# of a triangle on the path; so only the nodes with such a parent are searched
# again, one search each. Every node of a possibly causal path into `iv` is
# itself in `plain`, so these searches run in the graph induced by `plain`:
# each costs the size of the answer, not of the whole graph.
pdagPossibleAncestors <- function(g, handle, iv, plain) {
  apexes <- triangleApexes(g, plain)
  if (length(apexes) == 0) return(plain)
  d <- g[["-->"]]
  suspects <- unique(d[d[, 1] %in% apexes & d[, 2] %in% plain, 2])
  suspects <- setdiff(suspects, iv)
  if (length(suspects) == 0) return(plain)
  n <- length(attr(g, "nodes", exact = TRUE))
  pos <- integer(n)
  pos[plain] <- seq_along(plain)
  inside <- lapply(g, function(m) {
    m <- m[pos[m[, 1]] > 0 & pos[m[, 2]] > 0, , drop = FALSE]
    matrix(pos[m], ncol = 2)
  })
  sub <- graphHandle(makeGraph(inside, NULL, n = length(plain)))
  inner <- inside[["-->"]]
  lost <- integer()
  for (s in suspects) {
    found <- reachIds(sub, list(V = pos[[s]], W = inner[inner[, 2] == pos[[s]], 1]),
                   libraryTable("possible-descendants-avoiding"))
    if (!any(pos[iv] %in% found)) lost <- c(lost, s)
  }
  plain[!plain %in% lost]
}

# The routine behind the three steps below (src/door/pdag_routine.h), on node
# numbers: "extension" gives the edges of a consistent extension of the graph
# of `directed` and `undirected` edges (NULL when there is none), "closure"
# its directed edges after Meek's rules R1 to R4, "colliders" the directed
# edges that are part of an unshielded collider. Each is linear for bounded
# degree; the rules are spelt out in core/src/pdag.h.
pdagOrient <- function(what, n, directed, undirected) {
  storage.mode(directed) <- "integer"
  storage.mode(undirected) <- "integer"
  .Call(door_pdag_orient, what, as.integer(n), directed, undirected)
}

# A DAG that extends the graph of directed and undirected edges `g` without
# new unshielded colliders, as an edge matrix sorted by parent, then child; or
# NULL when there is none (Dor and Tarsi 1992: repeatedly remove the smallest
# node with no edge out of it whose undirected neighbours are adjacent to all
# its other neighbours, its undirected edges oriented into it).
extendPdag <- function(g) {
  n <- length(attr(g, "nodes", exact = TRUE))
  dag <- pdagOrient("extension", n, edgesOf(g, "-->"), edgesOf(g, "---"))
  if (is.null(dag)) return(NULL)
  dag[order(dag[, 1], dag[, 2], method = "radix"), , drop = FALSE]
}

# Whether `g` has a triangle p --> a --- b --- p, without which the plain
# search gives the possible descendants (see above).
hasTriangles <- function(g) length(triangleApexes(g, seq_along(attr(g, "nodes", exact = TRUE)))) > 0

# The possible descendants of the nodes `iv` of an MPDAG: one search, and in a
# graph with triangles one more per node of `iv` one of whose parents it
# reached (pdagPossibleDescendants()).
pdagDescendants <- function(g, handle, iv) {
  if (length(iv) == 0) return(integer())
  plain <- reachIds(handle, list(V = iv), libraryTable("possible-descendants"))
  if (hasTriangles(g)) pdagPossibleDescendants(g, handle, iv, plain) else plain
}
