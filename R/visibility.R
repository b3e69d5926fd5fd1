# Visible edges of MAGs and PAGs (Zhang 2008): a directed edge x --> d is
# visible when the graph rules out a hidden confounder of x and d; adjustment
# in a MAG or a PAG needs every first edge of a proper (possibly) causal path
# to be visible (adjustment-criterion.R, adjustment-pag.R).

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
