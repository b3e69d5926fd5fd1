# Listing paths: a depth-first search over simple paths from `from` to `to`
# that takes a step only towards a node from which a wanted path remains, so
# that it never walks into a dead end. Whether one remains is one or two
# searches from the end backwards (the "paths-*" library tables), asked once
# per path prefix for all of its possible next nodes at once.

#' Paths between two nodes
#'
#' `paths()` lists the simple paths between `from` and `to` (each node at
#' most once), and tells for each whether it is open given `z`: every
#' collider on it (a node where two arrowheads meet, `-->` or `<->`) is an
#' ancestor of a node of `z` or in `z`, and no other node is in `z`. Its
#' arguments and result are those of dagitty's `paths()`, so that a script
#' gives the same paths (as a set) whichever package is attached last.
#'
#' `type` chooses which paths are listed: `"all"`, only the `"open"` ones,
#' the `"backdoor"` paths (those whose first edge has an arrowhead at
#' `from`, `from <- ...` or `from <-> ...`), the open back-door paths
#' (`"open.backdoor"`) or the `"causal"` paths (directed from `from` to
#' `to`; the same as `directed = TRUE`).
#'
#' The search is output-sensitive: from a path's prefix it steps only to the
#' neighbours from which a wanted path to `to` remains that avoids the
#' prefix, found by one search backwards from `to` (two for open paths: one
#' for walks arriving at the neighbour along an arrowhead, one along a tail;
#' an open walk avoiding the prefix exists exactly when an open path does).
#' So every step leads to at least one listed path, and listing k paths of
#' at most L edges costs at most 2kL searches of O(n + m) each, however many
#' paths of other kinds the graph has. `limit` paths at most are listed.
#'
#' @inheritParams dconnected
#' @param from,to One node each (dagitty's defaults: the graph's marked
#'   exposure and outcome).
#' @param z The conditioning nodes; `NULL` for none (dagitty's `Z`).
#' @param limit At most this many paths are listed.
#' @param directed `TRUE` to list only the directed paths from `from` to
#'   `to`, as dagitty's argument.
#' @param type `"all"`, `"open"`, `"backdoor"`, `"open.backdoor"` or
#'   `"causal"`, see Details.
#' @param Z dagitty's name of `z`, accepted in its place.
#' @return A list: `paths`, the paths as text in dagitty's form
#'   (`"x <- c -> y"`, `"x <-> m -- y"`), in the order of a depth-first
#'   search from `from` with neighbours in graph order; `open`, a logical
#'   vector, whether each path is open given `z`.
#' @seealso [dconnected()], [isAdjustmentSet()] (whose `explain = TRUE`
#'   names an open back-door path), [plot.plenkor_graph()] (which can
#'   highlight a path).
#' @examples
#' g <- edgeList("dag { x -> m -> y ; x <- c -> y ; m <- u -> y }")
#' paths(g, "x", "y")
#' paths(g, "x", "y", "m")
#' paths(g, "x", "y", type = "open.backdoor")
#' paths(g, "x", "y", directed = TRUE)
#' @export
paths <- function(graph, from = NULL, to = NULL, z = NULL, limit = 100, directed = FALSE,
                  type = c("all", "open", "backdoor", "open.backdoor", "causal"), Z = NULL) {
  if (missing(graph)) needArguments("graph")
  g <- asGraph(graph)
  needNoCircles(g, "a DAG, an ADMG, a MAG or a PDAG")
  type <- oneOf(type, c("all", "open", "backdoor", "open.backdoor", "causal"), "type")
  if (is.null(z)) z <- Z
  if (is.null(from)) from <- markedOrMissing(g, "exposure")
  if (is.null(to)) to <- markedOrMissing(g, "outcome")
  limit <- needCount(limit, "limit")
  needFlag(directed, "directed")
  ids <- nodeIdSets(g, list(from = from, to = to, z = z), "z")
  for (arg in c("from", "to")) {
    if (length(ids[[arg]]) != 1) plenkorError("argument '%s' must name one node, found %d", arg, length(ids[[arg]]))
  }
  if (directed) type <- "causal"
  found <- pathSearch(g, ids$from, ids$to, ids$z, type, limit)
  nodes <- attr(g, "nodes", exact = TRUE)
  list(paths = vapply(found, function(p) pathText(nodes, p), ""),
       open = vapply(found, function(p) p$open, logical(1)))
}

# Every edge from each node's side: rows (node, other end, arrowhead at the
# node, arrowhead at the other end, edge symbol written from the node).
pathSteps <- function(g, n) {
  d <- edgesOf(g, "-->")
  b <- edgesOf(g, "<->")
  u <- edgesOf(g, "---")
  at <- c(d[, 1], d[, 2], b[, 1], b[, 2], u[, 1], u[, 2])
  to <- c(d[, 2], d[, 1], b[, 2], b[, 1], u[, 2], u[, 1])
  headHere <- c(rep(FALSE, nrow(d)), rep(TRUE, nrow(d)), rep(TRUE, 2 * nrow(b)), rep(FALSE, 2 * nrow(u)))
  headThere <- c(rep(TRUE, nrow(d)), rep(FALSE, nrow(d)), rep(TRUE, 2 * nrow(b)), rep(FALSE, 2 * nrow(u)))
  symbol <- c(rep("->", nrow(d)), rep("<-", nrow(d)), rep("<->", 2 * nrow(b)), rep("--", 2 * nrow(u)))
  o <- order(at, to, method = "radix")
  list(at = at[o], to = to[o], headHere = headHere[o], headThere = headThere[o], symbol = symbol[o],
       start = cumsum(c(0L, tabulate(at, n)))[seq_len(n)], count = tabulate(at, n))
}

# The listing: a list of paths, each list(nodes, symbols, open).
pathSearch <- function(g, x, y, z, type, limit) {
  nodes <- attr(g, "nodes", exact = TRUE)
  n <- length(nodes)
  steps <- pathSteps(g, n)
  handle <- graphHandle(g)
  openOnly <- type %in% c("open", "open.backdoor")
  inZ <- rep(FALSE, n)
  inZ[z] <- TRUE
  inA <- rep(FALSE, n)
  if (length(z)) inA[reachIds(handle, list(V = z), libraryTable("ancestors"))] <- TRUE
  causal <- type == "causal"
  # The next nodes from which a wanted path to y remains, avoiding `prefix`:
  # a vector of which nodes can be entered along an arrowhead ("head") and
  # which along a tail ("tail"); both the same when openness is not asked.
  remaining <- function(prefix) {
    if (causal) {
      hit <- reachIds(handle, list(Y = y, Z = if (openOnly) z else integer(), W = prefix),
                      libraryTable("paths-directed-avoiding"))
      reached <- rep(FALSE, n)
      reached[hit] <- TRUE
      return(list(head = reached, tail = reached))
    }
    if (!openOnly) {
      reached <- rep(FALSE, n)
      reached[reachIds(handle, list(Y = y, W = prefix), libraryTable("paths-avoiding"))] <- TRUE
      return(list(head = reached, tail = reached))
    }
    sets <- list(Y = y, Z = z, A = which(inA), W = prefix)
    head <- rep(FALSE, n)
    tail <- rep(FALSE, n)
    head[reachIds(handle, sets, libraryTable("paths-open-arrowhead"))] <- TRUE
    tail[reachIds(handle, sets, libraryTable("paths-open-tail"))] <- TRUE
    list(head = head, tail = tail)
  }
  # Whether a node of a path is passed openly: a collider must be in A, any
  # other node outside Z.
  passes <- function(v, inHead, outHead) if (inHead && outHead) inA[[v]] else !inZ[[v]]
  found <- list()
  onPath <- rep(FALSE, n)
  # The prefix as parallel vectors: nodes, the symbol of the edge into each,
  # whether that edge has an arrowhead at it, and whether all its inner
  # nodes so far are passed openly.
  walk <- function(pathNodes, symbols, heads, open) {
    if (length(found) >= limit) return(invisible())
    v <- pathNodes[[length(pathNodes)]]
    left <- remaining(pathNodes)
    k <- steps$start[[v]] + seq_len(steps$count[[v]])
    for (i in k) {
      if (length(found) >= limit) return(invisible())
      u <- steps$to[[i]]
      if (onPath[[u]]) next
      first <- length(pathNodes) == 1
      if (first && type %in% c("backdoor", "open.backdoor") && !steps$headHere[[i]]) next
      if (causal && steps$symbol[[i]] != "->") next
      # The open status of v, now that the edge out of it is known.
      openHere <- open && (first || passes(v, heads[[length(heads)]], steps$headHere[[i]]))
      if (openOnly && !openHere) next
      if (u == y) {
        found[[length(found) + 1]] <<- list(nodes = c(pathNodes, u), symbols = c(symbols, steps$symbol[[i]]),
                                            open = openHere)
        next
      }
      # A step is worth taking when a wanted path from u remains; for open
      # paths, one that passes u openly given how the walk enters u.
      headAtU <- steps$headThere[[i]]
      ok <- if (!openOnly) {
        left$head[[u]]
      } else {
        (left$tail[[u]] && !inZ[[u]]) || (left$head[[u]] && (if (headAtU) inA[[u]] else !inZ[[u]]))
      }
      if (!ok) next
      onPath[[u]] <<- TRUE
      walk(c(pathNodes, u), c(symbols, steps$symbol[[i]]), c(heads, headAtU), openHere)
      onPath[[u]] <<- FALSE
    }
  }
  onPath[[x]] <- TRUE
  walk(x, character(), FALSE, TRUE)
  found
}

pathText <- function(nodes, p) {
  parts <- character(2 * length(p$nodes) - 1)
  parts[c(TRUE, FALSE)] <- as.character(nodes[p$nodes])
  parts[c(FALSE, TRUE)] <- p$symbols
  paste(parts, collapse = " ")
}

# The reason of isAdjustmentSet(explain = TRUE), with an open path named when
# the set leaves one: in a DAG or an ADMG, an open path from an exposure to
# the outcome in the proper back-door graph (a proper non-causal path of the
# graph that the set leaves open), listed by the pruned search (limit 1 per
# exposure, a handful when other exposures lie on the first paths).
explainedReason <- function(g, reason, ids) {
  if (!startsWith(reason, "the set does not block") || !all(names(g) %in% c("-->", "<->"))) return(reason)
  nodes <- attr(g, "nodes", exact = TRUE)
  y <- match(sub(".*'(.*)'$", "\\1", reason), nodes)
  if (is.na(y) || declaredMag(g)) return(reason)
  b <- backDoorGraph(g, nodes[ids$x], nodes[ids$y])
  for (x in ids$x) {
    for (p in pathSearch(b, x, y, ids$z, "open", 20)) {
      if (!any(p$nodes[-1] %in% ids$x)) {
        return(sprintf("%s, such as %s", reason, pathText(nodes, p)))
      }
    }
  }
  reason
}
