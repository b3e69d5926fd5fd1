# Separators: FindSep, FindMinSep, ListSep and ListMinSep of van der Zander,
# Liśkiewicz and Textor (2019), each step a search on the graph's cached
# handle.
#
# Z d-separates X and Y exactly when it separates them in the moral graph of
# the ancestral set An(X ∪ Y ∪ Z) (the augmented graph, for graphs with "<->").
# Every step below is one search of the table "moral-connected" in that graph,
# walked on the graph itself; "backdoor-ancestors" gives the ancestral set.
# Node sets are integer vectors of node numbers; `allowed` is a logical vector over all
# nodes, the nodes a separator may hold.
#
# A problem is a list: the handle, the node count n, the two sides x and y,
# the allowed nodes, and bx, bc for the proper back-door graph (the edges
# x --> c with x in bx and c in bc removed; both empty for the graph itself).

separatorProblem <- function(g, x, y, allowed, bx = integer(), bc = integer()) {
  allowed[c(x, y)] <- FALSE
  list(handle = graphHandle(g), n = length(attr(g, "nodes", exact = TRUE)), x = x, y = y,
       allowed = allowed, bx = bx, bc = bc)
}

# The ancestral set An(x ∪ y ∪ include) as a logical vector, in the graph
# without the back-door edges.
ancestralSet <- function(p, include) {
  inA <- logical(p$n)
  inA[reachIds(p$handle, list(V = c(p$x, p$y, include), X = p$bx, C = p$bc),
            libraryTable("backdoor-ancestors"))] <- TRUE
  inA
}

# The nodes joined to `start` in the moral graph of `inA` by paths whose inner
# nodes avoid `block` (nodes of `block` reached are returned, not passed).
moralReach <- function(p, start, block, inA) {
  as.integer(reachIds(p$handle, list(S = start, Z = block, A = which(inA), X = p$bx, C = p$bc),
                   libraryTable("moral-connected")))
}

# FindSep: if any separator Z with include ⊆ Z ⊆ allowed exists, then
# An(x ∪ y ∪ include) ∩ allowed is one. Two searches. NULL when there is none.
findSep <- function(p, include = integer(), allowed = p$allowed) {
  inA <- ancestralSet(p, include)
  z <- which(inA & allowed)
  if (any(p$y %in% moralReach(p, p$x, z, inA))) NULL else z
}

# FindMinSep: the nodes of that separator reached from x (blocked there), then
# of those the ones reached from y; with include added back after each pass.
# The result is minimal among separators holding include. Three searches.
findMinSep <- function(p, include = integer()) {
  inA <- ancestralSet(p, include)
  z0 <- which(inA & p$allowed)
  reached <- moralReach(p, p$x, z0, inA)
  if (any(p$y %in% reached)) return(NULL)
  z1 <- union(z0[z0 %in% reached], include)
  reached <- moralReach(p, p$y, z1, inA)
  sort.int(union(z1[z1 %in% reached], include))
}

# ListSep: every separator Z with include ⊆ Z ⊆ allowed, at most `max`, by
# splitting on one allowed node at a time (in Z, or not): a branch is followed
# only when FindSep finds a separator in it, and one of the two branches of a
# live node always has one, so the delay is O(n) FindSep calls. Of the two
# branches of a node v, one needs no search: putting v in when it is an
# ancestor of x, y or the nodes put in, leaving it out otherwise, keeps
# FindSep's set as it is. That one is followed first, so the first set is
# FindSep's (two searches and a pass over the nodes).
#
# The loop runs in the core (core/src/listing.h), each step a search of the
# same tables as above on the same handle, its answers handed over in blocks.
listSep <- function(p, include = integer(), max = Inf) listSeparators(p, "all", include, max)

# ListMinSep: every separator Z ⊇ include that is minimal among those, at most
# `max`. Each node of the search holds s, allowed nodes put on x's side, and
# f, allowed nodes that must be in Z. Its separator is the one nearest to x:
# the allowed nodes bordering what x ∪ s reaches through other nodes (one
# search), cut down to those bordering y's side of them (a second search). Any
# other separator of the node puts some node u of it on x's side: child i
# takes u_i to x's side and forces u_1, ..., u_(i-1) into Z, so every minimal
# separator is listed once, with at most n children of two searches each
# between two answers (after Takata 2010, as in van der Zander et al. 2019).
# The first answer costs three searches: the ancestral set and the root's two.
# The loop runs in the core, as ListSep's does.
listMinSep <- function(p, include = integer(), max = Inf) listSeparators(p, "minimal", include, max)

# Sets of node numbers ordered by size, then by their nodes in graph order:
# the sets of one size are the rows of a matrix, ordered column by column.
orderSets <- function(sets) {
  if (length(sets) < 2) return(sets)
  sizes <- lengths(sets)
  ord <- integer()
  for (k in sort(unique(sizes))) {
    same <- which(sizes == k)
    if (k > 0 && length(same) > 1) {
      rows <- matrix(unlist(sets[same], use.names = FALSE), ncol = k, byrow = TRUE)
      same <- same[do.call(order, c(lapply(seq_len(k), function(j) rows[, j]), method = "radix"))]
    }
    ord <- c(ord, same)
  }
  sets[ord]
}

#' Find a separator
#'
#' `findSeparator()` finds a set `Z` of nodes, with `include` ⊆ `Z` ⊆
#' `restrict`, that d-separates `x` and `y` (m-separates them in a graph with
#' bidirected edges), or tells that there is none.
#'
#' This is FindSep and FindMinSep of van der Zander, Liśkiewicz and Textor
#' (2019, Section 4): if any such set exists, then the nodes of `restrict`
#' that are ancestors of `x`, `y` or `include` are one (two searches, O(n +
#' m)). With `minimal = TRUE`, of those only the nodes reachable from `x` in
#' the moral graph of the ancestors without passing another of them are
#' kept, then of these the ones reachable so from `y`, which leaves a
#' separator from which no node outside `include` can be dropped (three
#' searches, O(n + m)). The searches run the library tables
#' `"backdoor-ancestors"` and `"moral-connected"` (see [ruletables()]).
#'
#' @inheritParams dconnected
#' @param x,y Node names (numbers for a graph without names), at least one
#'   each, not shared.
#' @param include Nodes the separator must hold; `NULL` for none.
#' @param restrict The nodes the separator may hold; `NULL` for every node
#'   outside `x` and `y` (nodes of `x` and `y` in it are ignored).
#' @param minimal `TRUE` for a separator from which no node outside
#'   `include` can be dropped; `FALSE` for the largest one among ancestors.
#' @return The separator's nodes in graph order (`character(0)` when the
#'   empty set separates), or `NULL` when no set within `restrict` holding
#'   `include` separates `x` and `y`.
#' @references van der Zander B, Liśkiewicz M, Textor J (2019). Separators and
#'   adjustment sets in causal graphs: complete criteria and an algorithmic
#'   framework. *Artificial Intelligence* 270, 1-40.
#' @seealso [adjustmentSets()], [impliedConditionalIndependencies()],
#'   [dseparated()] to check a set.
#' @examples
#' g <- edgeList("dag { x <- a -> b -> y ; a -> m <- y ; m -> d }")
#' findSeparator(g, "x", "y")
#' findSeparator(g, "x", "y", minimal = FALSE)
#' findSeparator(g, "x", "y", restrict = c("b", "m"))
#' findSeparator(g, "x", "y", include = "d")
#' findSeparator(g, "x", "y", restrict = "m")
#' @export
findSeparator <- function(graph, x, y, include = NULL, restrict = NULL, minimal = TRUE) {
  needArguments("graph", "x", "y")
  g <- asGraph(graph)
  needClass(g, c("DAG", "ADMG", "MAG"), "a DAG, an ADMG or a MAG")
  ids <- nodeIdSets(g, list(x = x, y = y, include = include), "include")
  needFlag(minimal, "minimal")
  n <- length(attr(g, "nodes", exact = TRUE))
  allowed <- rep(TRUE, n)
  if (!is.null(restrict)) {
    allowed[] <- FALSE
    if (length(restrict)) allowed[nodeIds(g, restrict, "restrict", empty = TRUE)] <- TRUE
    outside <- ids$include[!allowed[ids$include]]
    if (length(outside) > 0) {
      plenkorError("argument 'include' must lie within argument 'restrict', found '%s' outside it",
                   attr(g, "nodes", exact = TRUE)[[outside[[1]]]])
    }
  }
  p <- separatorProblem(g, ids$x, ids$y, allowed)
  z <- if (minimal) findMinSep(p, ids$include) else findSep(p, ids$include)
  if (is.null(z)) NULL else nodesInOrder(g, z)
}
