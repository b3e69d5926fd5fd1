# Directed cycles: isAcyclic() for users, and the check by which the functions
# that assume a DAG refuse a graph with a directed cycle. Only "-->" edges
# count; bidirected and undirected edges never make a directed cycle.
#
# The search is Kahn's algorithm run a layer at a time: every round removes all
# nodes whose remaining in-degree is zero, with vector operations over the
# round's out-edges, so the whole costs O(n + m) and one round of R calls per
# layer of the graph. The nodes never removed are those on a cycle or below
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
# with the directed edges it was found for.
findCycle <- function(g) {
  nodes <- attr(g, "nodes", exact = TRUE)
  edges <- g[["-->"]]
  cache <- attr(g, "cache", exact = TRUE)
  if (is.environment(cache) && !is.null(cache$cycle) &&
      identical(cache$cycle$edges, edges) && cache$cycle$n == length(nodes)) {
    ids <- cache$cycle$ids
  } else {
    ids <- cycleIds(edges, length(nodes))
    if (is.environment(cache)) cache$cycle <- list(edges = edges, n = length(nodes), ids = ids)
  }
  if (is.null(ids)) NULL else nodes[ids]
}

# The cycle as node numbers, for the two-column matrix of directed edges `m`
# (or NULL) over nodes 1..n.
cycleIds <- function(m, n) {
  if (is.null(m) || nrow(m) == 0) return(NULL)
  from <- m[, 1]
  to <- m[, 2]
  # Edges that all point forward in graph order make no cycle; graphs written
  # in a topological order are common, and this is one comparison per edge.
  if (all(from < to)) return(NULL)
  # Out-edges grouped by tail: node v's heads are heads[first[v] + 1:outdeg[v]].
  heads <- to[order(from, method = "radix")]
  outdeg <- tabulate(from, n)
  first <- c(0L, cumsum(outdeg))[seq_len(n)]
  indeg <- tabulate(to, n)
  layer <- which(indeg == 0L)
  while (length(layer) > 0) {
    layer <- layer[outdeg[layer] > 0L]
    if (length(layer) == 0) break
    hit <- heads[sequence(outdeg[layer], from = first[layer] + 1L)]
    # Each head loses one in-edge per removed tail.
    once <- hit[!duplicated(hit)]
    indeg[once] <- indeg[once] - tabulate(match(hit, once), length(once))
    layer <- once[indeg[once] == 0L]
  }
  left <- indeg > 0L
  if (!any(left)) return(NULL)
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
