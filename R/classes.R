# Graph classes beyond DAGs: CPDAGs, MPDAGs, ADMGs, MAGs and PAGs.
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
  d <- g[["-->"]]
  if (is.null(d)) return(matrix(integer(), 0, 2))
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

# Numbers pairs of nodes (a, b) for set operations.
pairKey <- function(a, b, n) {
  if (n < 2^26) (as.numeric(a) - 1) * n + b else paste(a, b)
}

# The apexes of the triangles p --> a, a --- b, b --- p among the nodes
# `within`: the nodes p with such a triangle. Walks each directed edge's
# undirected neighbours at its head.
triangleApexes <- function(g, within) {
  n <- length(attr(g, "nodes", exact = TRUE))
  idx <- undirectedIndex(g, n)
  keep <- rep(FALSE, n)
  keep[within] <- TRUE
  d <- g[["-->"]]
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
  out <- if (length(rest)) reach(handle, list(V = rest), libraryTable("possible-descendants")) else numeric()
  for (x in alone) {
    out <- c(out, reach(handle, list(V = x, W = pa[pa[, 2] == x, 1]),
                        libraryTable("possible-descendants-avoiding")))
  }
  unique(out)
}

# Possible ancestors of `iv` in a graph of directed and undirected edges: the
# nodes s of the plain backwards search `plain` from whose possible
# descendants (see above) `iv` is reached. A node s is lost only when every
# shortest path from s passes a parent of s, and that parent is then the apex
# of a triangle on the path; so only the nodes with such a parent are searched
# again, one search each.
pdagPossibleAncestors <- function(g, handle, iv, plain) {
  apexes <- triangleApexes(g, plain)
  if (length(apexes) == 0) return(plain)
  d <- g[["-->"]]
  suspects <- unique(d[d[, 1] %in% apexes & d[, 2] %in% plain, 2])
  suspects <- setdiff(suspects, iv)
  lost <- integer()
  for (s in suspects) {
    pa <- d[d[, 2] == s, 1]
    found <- reach(handle, list(V = s, W = pa), libraryTable("possible-descendants-avoiding"))
    if (!any(iv %in% found)) lost <- c(lost, s)
  }
  plain[!plain %in% lost]
}
