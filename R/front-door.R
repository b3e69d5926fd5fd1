# Front-door adjustment: checking, finding and listing the sets of Pearl's
# front-door criterion in DAGs with latent nodes and in ADMGs, after Jeong, Tian
# and Bareinboim (2022) and Wienöbst, van der Zander and Liśkiewicz (2024).
#
# For an exposure x and an outcome y, Z is a front-door set when
#   (i)   every directed path from x to y has a node in Z;
#   (ii)  no node of Z has a back-door path from x (one into x) without a
#         collider: x and Z are m-separated given {} once the edges out of x
#         are removed;
#   (iii) Z and y are m-separated given x once the edges out of Z are removed
#         (every back-door path from Z to y is blocked by x).
# (ii) holds for each node alone. The sets meeting (ii) and (iii) within the
# allowed nodes are closed under union, and (i) holds for a set when it holds
# for a subset, so the largest set meeting (ii) and (iii), Zmax, is a front-door
# set when any is. Zmax is the candidates (allowed, not x or y, no back-door
# trek from x) less the nodes that a walk from y, m-connecting given x, enters
# along an arrowhead passing only non-candidates and nodes already dropped: a
# dropped node may then be passed, which can drop more. As rounds, each round
# is one search ("frontdoor-backdoor" with the candidates still kept as S);
# the core does all rounds in one search.
#
# Node sets are integer vectors of node numbers; `allowed` a logical vector.

# The front-door problem: the handle, the node count, x, y, and the nodes that
# may be in a set (not latent, not x or y, no back-door trek from x). One
# search.
frontDoorProblem <- function(g, x, y, latent) {
  handle <- graphHandle(g)
  n <- length(attr(g, "nodes", exact = TRUE))
  allowed <- rep(TRUE, n)
  allowed[c(latent, x, y)] <- FALSE
  allowed[reachIds(handle, list(X = x), libraryTable("frontdoor-treks"))] <- FALSE
  list(g = g, handle = handle, n = n, x = x, y = y, allowed = allowed)
}

# Zmax within `allowed`: the largest set meeting (ii) and (iii), as a logical
# vector. The rounds of searches that drop nodes (see the top of this file)
# need to remember which candidates a walk entered from a child and let those
# walks go on once the candidate is dropped, more than a table's state can
# hold; the core does it in one search, O(n + m) (core/src/front_door.h). The
# table "frontdoor-backdoor" is one round, with a fixed S.
frontDoorLargest <- function(p, allowed = p$allowed) {
  .Call(door_front_door, p$n, integerEdges(p$g, "-->"), integerEdges(p$g, "<->"),
        as.integer(p$x), as.integer(p$y), allowed & p$allowed)
}

integerEdges <- function(g, kind) {
  m <- edgesOf(g, kind)
  storage.mode(m) <- "integer"
  m
}

# Whether the nodes `z` (a logical vector) meet every directed path from x to
# y. One search.
frontDoorIntercepts <- function(p, z) {
  !(p$y %in% reachIds(p$handle, list(V = p$x, W = which(!z)), libraryTable("descendants-within")))
}

# FindFrontDoor: the largest front-door set within `allowed` holding
# `include`, or NULL when there is none.
findFrontDoor <- function(p, include = integer(), allowed = p$allowed) {
  keep <- frontDoorLargest(p, allowed)
  if (!all(keep[include]) || !frontDoorIntercepts(p, keep)) return(NULL)
  keep
}

# A minimal front-door set within `allowed`, or NULL when there is none. From
# Zmax: L, its nodes with a directed path to y outside it (ancestors-avoiding,
# then the parents of what it reaches); K, the nodes of L that x reaches by a
# directed path outside L (a cut of the causal paths of which no node can be
# left out); then the nodes of L that the back-door walks from K meet, and
# those from them in turn ("frontdoor-blockers"). No proper subset of K with
# those nodes is a front-door set. Four searches after Zmax.
findMinFrontDoor <- function(p, allowed = p$allowed) {
  keep <- findFrontDoor(p, allowed = allowed)
  if (is.null(keep)) return(NULL)
  edges <- edgesOf(p$g, "-->")
  toY <- logical(p$n)
  toY[reachIds(p$handle, list(V = p$y, W = which(keep)), libraryTable("ancestors-avoiding"))] <- TRUE
  last <- logical(p$n)
  last[edges[keep[edges[, 1]] & toY[edges[, 2]], 1]] <- TRUE
  fromX <- logical(p$n)
  fromX[reachIds(p$handle, list(V = p$x, W = which(!last)), libraryTable("descendants-within"))] <- TRUE
  cut <- unique(edges[last[edges[, 2]] & fromX[edges[, 1]], 2])
  if (length(cut) == 0) return(integer())
  met <- reachIds(p$handle, list(K = cut, X = p$x, L = which(last)), libraryTable("frontdoor-blockers"))
  sort.int(unique(c(cut, as.integer(met[last[met]]))))
}

# Every front-door set within the allowed nodes, at most `max`: each node of
# the current Zmax is put in the set or left out, and a branch is followed only
# when it still holds a front-door set, so the delay is O(n) FindFrontDoor
# calls.
listFrontDoor <- function(p, max = Inf) {
  found <- list()
  stack <- list(list(include = integer(), allowed = p$allowed))
  while (length(stack) > 0 && length(found) < max) {
    node <- stack[[length(stack)]]
    stack[[length(stack)]] <- NULL
    keep <- findFrontDoor(p, node$include, node$allowed)
    if (is.null(keep)) next
    open <- which(keep)
    open <- open[!open %in% node$include]
    if (length(open) == 0) {
      found[[length(found) + 1]] <- sort.int(node$include)
      next
    }
    v <- open[[1]]
    without <- keep
    without[v] <- FALSE
    stack[[length(stack) + 1]] <- list(include = c(node$include, v), allowed = keep)
    stack[[length(stack) + 1]] <- list(include = node$include, allowed = without)
  }
  found
}

# Every minimal front-door set, at most `max`, by Lawler's scheme: a minimal
# set Z found within the allowed nodes; every other minimal set within them
# misses a node of Z (else Z would be a proper subset of it), so the branches
# leave out one node of Z each. Each set is listed once; the branches met
# again are skipped.
listMinFrontDoor <- function(p, max = Inf) {
  found <- list()
  seenSets <- character()
  seenBranches <- character()
  stack <- list(p$allowed)
  while (length(stack) > 0 && length(found) < max) {
    allowed <- stack[[length(stack)]]
    stack[[length(stack)]] <- NULL
    key <- paste(which(allowed), collapse = " ")
    if (key %in% seenBranches) next
    seenBranches <- c(seenBranches, key)
    z <- findMinFrontDoor(p, allowed)
    if (is.null(z)) next
    zkey <- paste(z, collapse = " ")
    if (!zkey %in% seenSets) {
      seenSets <- c(seenSets, zkey)
      found[[length(found) + 1]] <- z
    }
    for (v in rev(z)) {
      without <- allowed
      without[v] <- FALSE
      stack[[length(stack) + 1]] <- without
    }
  }
  found
}

# The graph and the exposure, outcome and latent nodes of a front-door query:
# a DAG or an ADMG, one exposure and one outcome.
frontDoorArguments <- function(graph, exposure, outcome, latent) {
  g <- asGraph(graph)
  needClass(g, c("DAG", "ADMG"), "a DAG or an ADMG")
  e <- effectIds(g, exposure, outcome, latent)
  for (arg in c("exposure", "outcome")) {
    if (length(e[[arg]]) != 1) {
      plenkorError("argument '%s' must name one node for front-door adjustment, found %d", arg, length(e[[arg]]))
    }
  }
  list(g = g, e = e)
}

#' Front-door adjustment sets
#'
#' `isFrontDoorSet()` tells whether `z` satisfies Pearl's front-door criterion
#' for the effect of one `exposure` x on one `outcome` y, `findFrontDoorSet()`
#' finds one such set, and `frontDoorSets()` lists them, in a DAG (whose
#' latent nodes no set may hold) or an ADMG (`<->` standing for a latent
#' confounder). The effect is then \eqn{P(y \mid do(x)) = \sum_z P(z \mid x)
#' \sum_{x'} P(y \mid x', z) P(x')}.
#'
#' The three conditions checked are (Pearl 1995; with sets, as Jeong, Tian and
#' Bareinboim 2022):
#' \enumerate{
#'   \item every directed path from x to y has a node in `z`;
#'   \item no path from x to a node of `z` that starts with an edge into x
#'     (`<--` or `<->`) is open given the empty set: x and `z` are
#'     m-separated given \{\} once the edges out of x are removed;
#'   \item every path from a node of `z` to y that starts with an edge into
#'     that node and has no other node of `z` is blocked by x: `z` and y are
#'     m-separated given x once the edges out of `z` are removed.
#' }
#' `z` holds neither x nor y. A node of `z` off the causal paths can be
#' needed: in `x -> m -> y`, `w -> m`, `w -> t -> y`, `x <-> y`, \{ m \}
#' fails (iii) by `m <- w -> t -> y`, and \{ m, w \} and \{ m, t \} pass.
#'
#' Condition (ii) holds for each node alone, so one search gives the nodes a
#' set may hold ("frontdoor-treks"). The sets meeting (ii) and (iii) are
#' closed under union, and condition (i) passes to supersets, so the largest
#' of them is a front-door set whenever any set is (Jeong et al. 2022,
#' Wienöbst, van der Zander and Liśkiewicz 2024). It is found by searches
#' from y, m-connecting given x, that pass no node still kept
#' ("frontdoor-backdoor"): a node they enter along an arrowhead is dropped,
#' and a dropped node may be passed by the next search. The core runs these
#' rounds as one search, O(n + m): a walk that enters a kept node from a child
#' waits there and goes on if the node is dropped later, the linear time of
#' Wienöbst et al.
#'
#' \describe{
#'   \item{`isFrontDoorSet()`}{three searches, O(n + m): directed paths
#'     outside `z` ("descendants-within"), back-door treks from x, and the
#'     search from y with `z` as the nodes it may not pass.}
#'   \item{`findFrontDoorSet(minimal = FALSE)`}{the largest front-door set:
#'     three searches, O(n + m): back-door treks, the largest set, and
#'     condition (i).}
#'   \item{`findFrontDoorSet(minimal = TRUE)`}{a minimal front-door set (no
#'     proper subset is one): from the largest set Zmax, the nodes L of Zmax
#'     with a directed path to y that meets no other node of Zmax, the cut K
#'     of the nodes of L that x reaches by directed paths outside L, and the
#'     nodes of L that back-door walks from K (and, in turn, from the nodes
#'     they meet) reach ("frontdoor-blockers"). Four searches after Zmax,
#'     seven in all, O(n + m).}
#'   \item{`frontDoorSets(type = "all")`}{every front-door set, by putting
#'     each node of the largest set in or out and following a branch only
#'     when it still holds a set: O(n) findings between two sets.}
#'   \item{`frontDoorSets(type = "minimal")`}{every minimal front-door set,
#'     by Lawler's scheme: each minimal set found within the allowed nodes
#'     opens one branch per node of it, which leaves that node out. Each set
#'     is listed once; the delay has no polynomial bound.}
#' }
#'
#' @inheritParams adjustmentSets
#' @param z The nodes of the set to check (names, or numbers for a graph
#'   without names); `NULL` or an empty vector for the empty set.
#' @param exposure,outcome One node each; `NULL` takes the node the graph
#'   marks as exposure or outcome.
#' @param type `"minimal"` or `"all"`, see Details.
#' @param minimal `TRUE` for a set of which no proper subset is a front-door
#'   set, `FALSE` for the largest front-door set.
#' @return `isFrontDoorSet()`: `TRUE` or `FALSE`. `findFrontDoorSet()`: the
#'   set's nodes in graph order (`character(0)` for the empty set, when no
#'   directed path joins x to y), or `NULL` when there is none.
#'   `frontDoorSets()`: a list of sets as \code{\link{adjustmentSets}()} gives, ordered
#'   by size; an empty list when there is none.
#' @references Pearl J (1995). Causal diagrams for empirical research.
#'   *Biometrika* 82(4), 669-688.
#'
#'   Jeong H, Tian J, Bareinboim E (2022). Finding and listing front-door
#'   adjustment sets. *Advances in Neural Information Processing Systems* 35
#'   (NeurIPS 2022).
#'
#'   Wienöbst M, van der Zander B, Liśkiewicz M (2024). Linear-time
#'   algorithms for front-door adjustment in causal graphs. *Proceedings of
#'   the AAAI Conference on Artificial Intelligence* 38.
#' @seealso \code{\link{adjustmentSets}()} when a back-door set exists.
#' @examples
#' # Smoking, tar, cancer, and a latent genotype u.
#' g <- edgeList("dag { x -> m -> y ; x <- u -> y ; u [latent] }")
#' frontDoorSets(g, "x", "y")
#' isFrontDoorSet(g, "m", "x", "y")
#' # The same as an ADMG; m needs t or w beside it.
#' g <- edgeList(c("x -> m", "m -> y", "x <-> y", "w -> m", "w -> t", "t -> y"))
#' frontDoorSets(g, "x", "y")
#' findFrontDoorSet(g, "x", "y")
#' findFrontDoorSet(g, "x", "y", minimal = FALSE)
#' @export
isFrontDoorSet <- function(graph, z, exposure = NULL, outcome = NULL) {
  needArguments("graph", "z")
  # No latent argument here: the graph's [latent] marks play no part.
  g <- frontDoorArguments(graph, exposure, outcome, character())$g
  if (is.null(exposure)) exposure <- markedNodes(g, "exposure")
  if (is.null(outcome)) outcome <- markedNodes(g, "outcome")
  ids <- nodeIdSets(g, list(exposure = exposure, outcome = outcome, z = z), "z")
  zs <- ids$z
  n <- length(attr(g, "nodes", exact = TRUE))
  inZ <- logical(n)
  inZ[zs] <- TRUE
  handle <- graphHandle(g)
  p <- list(handle = handle, n = n, x = ids$exposure, y = ids$outcome)
  if (!frontDoorIntercepts(p, inZ)) return(FALSE)
  if (length(zs) == 0) return(TRUE)
  if (any(inZ[reachIds(handle, list(X = p$x), libraryTable("frontdoor-treks"))])) return(FALSE)
  entered <- reachIds(handle, list(Y = p$y, X = p$x, S = zs), libraryTable("frontdoor-backdoor"))
  !any(inZ[entered])
}

#' @rdname isFrontDoorSet
#' @export
findFrontDoorSet <- function(graph, exposure = NULL, outcome = NULL, minimal = TRUE, latent = NULL) {
  needArguments("graph")
  a <- frontDoorArguments(graph, exposure, outcome, latent)
  needFlag(minimal, "minimal")
  p <- frontDoorProblem(a$g, a$e$exposure, a$e$outcome, a$e$latent)
  z <- if (minimal) findMinFrontDoor(p) else {
    keep <- findFrontDoor(p)
    if (is.null(keep)) NULL else which(keep)
  }
  if (is.null(z)) NULL else nodesInOrder(a$g, z)
}

#' @rdname isFrontDoorSet
#' @export
frontDoorSets <- function(graph, exposure = NULL, outcome = NULL, type = c("minimal", "all"),
                          max.results = Inf, latent = NULL) {
  needArguments("graph")
  a <- frontDoorArguments(graph, exposure, outcome, latent)
  type <- oneOf(type, c("minimal", "all"), "type")
  max <- needCount(max.results, "max.results")
  p <- frontDoorProblem(a$g, a$e$exposure, a$e$outcome, a$e$latent)
  sets <- if (type == "minimal") listMinFrontDoor(p, max) else listFrontDoor(p, max)
  structure(lapply(orderSets(sets), function(z) nodesInOrder(a$g, z)), class = "plenkor_sets")
}
