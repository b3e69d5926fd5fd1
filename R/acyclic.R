# Directed cycles: isAcyclic() for users, and the check by which the functions
# that assume a DAG refuse a graph with a directed cycle. Only "-->" edges
# count; bidirected and undirected edges never make a directed cycle.
#
# The search is Kahn's algorithm: it removes nodes whose remaining in-degree is
# zero until none is left. While many nodes are ready it removes them all in
# one round of vector operations over their out-edges; when few are, it takes
# them one at a time, so that a long path costs a few steps of R per node
# rather than a round of vector calls per node. Either way the whole costs
# O(n + m). The nodes never removed are those on a cycle or below
# one; each of them keeps a predecessor among them, and walking predecessors
# from the first of them (in graph order) must come back to a node it has met:
# that loop is the cycle reported. It is written from its node that comes
# first in graph order, so the same graph always names the same cycle.

#' Test for directed cycles
#'
#' `isAcyclic()` tells whether the graph has no directed cycle, a path of
#' `"-->"` edges leading from a node back to itself. Bidirected (`"<->"`) and
#' undirected (`"---"`) edges are not followed, so an ADMG or a CPDAG is
#' acyclic when its directed edges are. The functions that assume a DAG, such
#' as [isAdjustmentSet()] and [markovBlanket()], refuse a graph with a
#' directed cycle and name one cycle in their error.
#'
#' It takes O(n + m) time for n nodes and m edges; a graph converted with
#' [edgeList()] keeps the answer, so asking again costs nothing.
#'
#' @inheritParams dconnected
#' @return `TRUE` or `FALSE`.
#' @examples
#' isAcyclic("dag { a -> b -> c ; a -> c }")
#' isAcyclic("dag { a -> b -> c -> a }")
#' isAcyclic("a -> b <-> c -> a")
#' @export
isAcyclic <- function(graph) {
  needArguments("graph")
  !hasCycle(asGraph(graph))
}

# Raises a plenkor_error naming one directed cycle of the converted graph `g`
# if it has one; returns `g` invisibly otherwise.
needAcyclic <- function(g) {
  cycle <- findCycle(g)
  if (!is.null(cycle)) {
    plenkorError("argument 'graph' has the directed cycle %s, expected a DAG",
                 paste(c(cycle, cycle[[1]]), collapse = " -> "))
  }
  invisible(g)
}

hasCycle <- function(g) !is.null(findCycle(g))

# One directed cycle of `g` as node names (numbers for a graph without names),
# each node once, starting at the cycle's node that comes first in graph
# order; NULL when the graph has no directed cycle. Kept in the graph's cache
# entry (cache.R), which belongs to these very edges and nodes, so that the
# functions assuming a DAG check a graph once, and nothing travels with it.
findCycle <- function(g) {
  nodes <- attr(g, "nodes", exact = TRUE)
  entry <- cacheEntry(g)
  if (!is.null(entry) && exists("cycle", envir = entry, inherits = FALSE)) {
    ids <- entry$cycle
  } else {
    ids <- cycleIds(g[["-->"]], length(nodes))
    if (!is.null(entry)) assign("cycle", ids, envir = entry)
  }
  if (is.null(ids)) NULL else nodes[ids]
}

# The cycle as node numbers, for the two-column matrix of directed edges `m`
# (or NULL) over nodes 1..n. Rounds of at least `wide` ready nodes are taken
# with vector operations, smaller ones one node at a time.
cycleIds <- function(m, n, wide = 16L) {
  if (is.null(m) || nrow(m) == 0) return(NULL)
  from <- m[, 1]
  to <- m[, 2]
  # Edges that all point forward in graph order make no cycle; graphs written
  # in a topological order are common, and this is one comparison per edge.
  if (all(from < to)) return(NULL)
  left <- kahnLeft(from, to, n, wide)
  if (!any(left)) return(NULL)
  cycleAmong(left, from, to, n)
}

# Kahn's algorithm on the edges from --> to over nodes 1..n: TRUE for the
# nodes never removed, those on a cycle or below one.
kahnLeft <- function(from, to, n, wide) {
  # Out-edges grouped by tail: node v's heads are heads[first[v] + 1:outdeg[v]].
  heads <- to[order(from, method = "radix")]
  outdeg <- tabulate(from, n)
  first <- c(0L, cumsum(outdeg))[seq_len(n)]
  indeg <- tabulate(to, n)
  ready <- which(indeg == 0L)
  stack <- integer(n)
  while (length(ready) > 0) {
    if (length(ready) >= wide) {
      ready <- ready[outdeg[ready] > 0L]
      hit <- heads[sequence(outdeg[ready], from = first[ready] + 1L)]
      # Each head loses one in-edge per removed tail.
      once <- hit[!duplicated(hit)]
      indeg[once] <- indeg[once] - tabulate(match(hit, once), length(once))
      ready <- once[indeg[once] == 0L]
    } else {
      # Few nodes are ready: a round of vector operations would cost more than
      # taking them one at a time, which long paths need.
      top <- 0L
      for (v in ready) {
        for (k in seq_len(outdeg[[v]])) {
          h <- heads[[first[[v]] + k]]
          d <- indeg[[h]] - 1L
          indeg[[h]] <- d
          if (d == 0L) {
            top <- top + 1L
            stack[[top]] <- h
          }
        }
      }
      ready <- stack[seq_len(top)]
    }
  }
  indeg > 0L
}

# One cycle among the nodes `left` (kahnLeft()), written from its node that
# comes first in graph order.
cycleAmong <- function(left, from, to, n) {
  # A node left over has kept an in-edge from another node left over; take
  # the first such tail in graph order as its predecessor.
  inner <- left[from] & left[to]
  tails <- from[inner]
  tips <- to[inner]
  o <- order(tips, tails, method = "radix")
  tips <- tips[o]
  tails <- tails[o]
  once <- !duplicated(tips)
  pred <- integer(n)
  pred[tips[once]] <- tails[once]
  # Walk back until a node comes again; the walk between its two visits is
  # the cycle, read backwards.
  seen <- integer(n)
  walk <- integer(sum(left) + 1L)
  v <- which(left)[[1]]
  step <- 0L
  while (seen[[v]] == 0L) {
    step <- step + 1L
    seen[[v]] <- step
    walk[[step]] <- v
    v <- pred[[v]]
  }
  cycle <- rev(walk[seq.int(seen[[v]], step)])
  low <- which.min(cycle)
  cycle[c(seq.int(low, length(cycle)), seq_len(low - 1L))]
}
