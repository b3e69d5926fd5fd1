# Identification of causal effects: the ID algorithm of Shpitser and Pearl
# (2006), its conditional form IDC, and the c-factors of Tian and Pearl (2002),
# as compositions of the library's searches. The expressions they build, their
# printing and their evaluation on a joint distribution are in
# identification-expression.R.
#
# Inside, nodes are the numbers of the observed ADMG (the graph itself, or the
# latent projection of a DAG), and one topological order of its directed edges
# (`pos`, the rank of each node) serves every step. A distribution of the
# recursion is either the joint of an ancestral set A of observed nodes
# ("joint", P(A)), or a chain: a set V of nodes with a list of factors, one per
# node of V and of the nodes summed out, each a conditional distribution of its
# head given earlier nodes and nodes outside V (kept fixed), summed over the
# nodes summed out. Q[T] of a district T is such a chain.

#' Identification of causal effects
#'
#' `identifyEffect()` tells whether the interventional distribution
#' P(outcome | do(exposure)), or with `given` the conditional
#' P(outcome | do(exposure), given), is identifiable from the distribution of
#' the observed nodes of a DAG with latent nodes or of an ADMG (each `<->`
#' standing for a latent confounder; a DAG's latent nodes are first projected
#' away with [latentProject()]). When it is, it gives the identifying
#' expression, a formula of conditional probabilities of observed nodes that
#' [evaluateEffect()] computes on a joint distribution; when it is not, it gives
#' the hedge that shows why.
#'
#' The algorithm is ID of Shpitser and Pearl (2006a, Figure 3), with the
#' c-factor of each district computed as in Tian and Pearl (2002, Lemma 4 and
#' the algorithm Identify): complete, so that `identifiable` is `FALSE` exactly
#' when the effect is not identifiable (Shpitser and Pearl 2006a, Theorem 4:
#' when the graph holds a hedge for it). With `given`, IDC of Shpitser and
#' Pearl (2006b, Figure 1, complete by their Theorem 6): a given node `z` that
#' is m-separated from the outcome given the exposures and the other given
#' nodes once the edges into the exposures and the edges out of `z` are
#' removed (the second rule of the do-calculus) becomes an exposure, then
#' P(outcome, given | do(exposure)) is identified and divided by its sum over
#' the outcome.
#'
#' A hedge (Shpitser and Pearl 2006a, Definition 5) is a pair of node sets
#' `F` and `F'`, `F'` inside `F`: each is a single district of its own
#' subgraph in which every node is an ancestor of `F'` (a C-forest), `F'`
#' holds no exposure and lies among the ancestors of the outcome in the graph
#' without the edges into the exposures, and `F` holds an exposure. Two models
#' that agree on the observed distribution and differ on the effect are built
#' on it. With `given`, the hedge is one for P(outcome, given | do(exposure))
#' after the moves of the second rule.
#'
#' Cost: two searches for the ancestral sets (`"ancestors-within"`), and one
#' more per round in which the nodes whose every directed path to the outcome
#' passes an exposure join the exposures; one search (`"district-within"`)
#' per district of more than one node; for each district of the other nodes
#' that is not a district of the graph, one search per round of Identify,
#' restricted to the district of the graph that holds it. O(n) searches in
#' all. The expression adds one search per node of a district of more than
#' two nodes (the district among the earlier nodes, on which the node's factor
#' is conditioned). IDC adds one search (`"mconnected-cut"`) per given node and
#' round. Sums of more than a few hundred factors are left unsimplified.
#'
#' @param graph A graph that [edgeList()] accepts: a DAG, with `latent`
#'   naming its unobserved nodes, or an ADMG (directed and bidirected
#'   edges).
#' @param exposure,outcome Node names (numbers for a graph without names);
#'   `NULL` takes the nodes the graph marks as exposure or outcome.
#' @param given Nodes the effect is conditioned on; `NULL` for none.
#' @param latent Unobserved nodes of a DAG, projected away; `NULL` takes the
#'   nodes the graph marks as latent.
#' @return An object of class `plenkor_identification`: a list of
#'   `identifiable` (`TRUE` or `FALSE`), `query` (a list of `outcome`,
#'   `exposure` and `given`, node names), `expression` (the identifying
#'   expression, of class `plenkor_expression`, or `NULL`) and `hedge` (a list
#'   of `F` and `F'`, node names in graph order, or `NULL`). It prints as the
#'   formula, e.g. `P(y | do(x)) = sum_{m} P(m | x) sum_{x'} P(y | m, x') P(x')`
#'   for the front-door graph; `format()` of the expression gives the right
#'   side (see [evaluateEffect()] for the notation).
#' @references Shpitser I, Pearl J (2006a). Identification of joint
#'   interventional distributions in recursive semi-Markovian causal models.
#'   *AAAI* 21, 1219-1226.
#'
#'   Shpitser I, Pearl J (2006b). Identification of conditional
#'   interventional distributions. *UAI* 22, 437-444.
#'
#'   Tian J, Pearl J (2002). A general identification condition for causal
#'   effects. *AAAI* 18, 567-573.
#' @seealso [evaluateEffect()] to compute the effect from a joint
#'   distribution or data, \code{\link{adjustmentSets}} when an adjustment set exists.
#' @examples
#' identifyEffect("x -> m -> y ; x <-> y", "x", "y")
#' identifyEffect("x -> y ; x <-> y", "x", "y")
#' identifyEffect("w -> z -> x -> y ; w <-> x ; w <-> y", "x", "y")
#' identifyEffect("z -> x -> y ; z <-> y", "x", "y", given = "z")
#' @export
identifyEffect <- function(graph, exposure = NULL, outcome = NULL, given = NULL, latent = NULL) {
  if (missing(graph)) needArguments("graph")
  g <- asGraph(graph)
  what <- "a DAG with latent nodes or an ADMG"
  needNoCircles(g, what)
  needKinds(g, "---", what)
  needClass(g, c("DAG", "ADMG"), what)
  if (is.null(exposure)) exposure <- markedNodes(g, "exposure")
  if (is.null(outcome)) outcome <- markedNodes(g, "outcome")
  if (is.null(latent)) latent <- markedNodes(g, "latent")
  ids <- nodeIdSets(g, list(exposure = exposure, outcome = outcome, given = given, latent = latent),
                    c("given", "latent"))
  adm <- g
  if (length(ids$latent)) {
    if (any(names(g) == "<->")) {
      plenkorError("argument 'latent' names nodes of a graph with bidirected edges ('<->'), expected %s", what)
    }
    nodes <- attr(g, "nodes", exact = TRUE)
    p <- projection(g, nodes[ids$latent])
    adm <- p$graph
    pos <- match(seq_along(nodes), p$ids)
    ids <- lapply(ids[c("exposure", "outcome", "given")], function(v) pos[v])
  }
  s <- idContext(adm)
  y <- ids$outcome
  x <- ids$exposure
  z <- ids$given
  # IDC: a given node that rule 2 of the do-calculus lets act as an exposure
  # moves over, until none does.
  repeat {
    moved <- FALSE
    for (zi in z) {
      cut <- list(X = zi, Z = c(x, setdiff(z, zi)), I = x, O = zi)
      if (!any(y %in% idSearch(s, "mconnected-cut", cut))) {
        x <- c(x, zi)
        z <- setdiff(z, zi)
        moved <- TRUE
        break
      }
    }
    if (!moved) break
  }
  e <- idRecurse(s, c(y, z), x, seq_len(s$n))
  if (!is.null(e) && length(z)) e <- eFrac(e, eSum(y, e))
  names <- s$names
  hedge <- NULL
  if (is.null(e)) {
    hedge <- list(F = names[sort.int(s$hedge$F)], "F'" = names[sort.int(s$hedge$Fprime)])
  }
  query <- list(outcome = names[ids$outcome], exposure = names[ids$exposure], given = names[ids$given])
  expression <- if (is.null(e)) NULL else {
    structure(list(expr = e, names = names, pos = s$pos, query = query), class = "plenkor_expression")
  }
  structure(list(identifiable = !is.null(e), query = query, expression = expression, hedge = hedge),
            class = "plenkor_identification")
}

# What every step reads of the observed ADMG `adm`: its handle, a topological
# order, the parents of each node (grouped by child), and which nodes have a
# bidirected edge at all (those without are districts of one node wherever
# they are). The hedge of a failed identification is left here.
idContext <- function(adm) {
  nodes <- attr(adm, "nodes", exact = TRUE)
  n <- length(nodes)
  d <- edgesOf(adm, "-->")
  b <- edgesOf(adm, "<->")
  s <- new.env(parent = emptyenv())
  s$handle <- graphHandle(adm)
  s$n <- n
  s$names <- as.character(nodes)
  s$pos <- topologicalRank(d, n)
  s$parents <- d[order(d[, 2], method = "radix"), 1]
  s$indeg <- tabulate(d[, 2], n)
  s$first <- c(0L, cumsum(s$indeg))[seq_len(n)]
  s$bidirected <- tabulate(c(b[, 1], b[, 2]), n) > 0
  s
}

# The rank of each node in a topological order of the acyclic directed edges
# `d` (rows parent, child) over nodes 1..n: Kahn's algorithm, each round
# removing every node whose parents are all removed, ties by node number.
topologicalRank <- function(d, n) {
  rank <- integer(n)
  # Graphs written in a topological order are common: graph order is one.
  if (nrow(d) == 0 || all(d[, 1] < d[, 2])) return(seq_len(n))
  heads <- d[order(d[, 1], method = "radix"), 2]
  outdeg <- tabulate(d[, 1], n)
  first <- c(0L, cumsum(outdeg))[seq_len(n)]
  indeg <- tabulate(d[, 2], n)
  ready <- which(indeg == 0L)
  done <- 0L
  while (length(ready)) {
    rank[ready] <- done + seq_along(ready)
    done <- done + length(ready)
    hit <- heads[sequence(outdeg[ready], from = first[ready] + 1L)]
    once <- hit[!duplicated(hit)]
    indeg[once] <- indeg[once] - tabulate(match(hit, once), length(once))
    ready <- sort.int(once[indeg[once] == 0L], method = "radix")
  }
  rank
}

idSearch <- function(s, table, sets) reachIds(s$handle, sets, libraryTable(table))

# An(v) in the subgraph induced by `within`, without the edges into `cut`.
idAncestors <- function(s, v, within, cut = integer()) {
  idSearch(s, "ancestors-within", list(V = v, W = within, X = cut))
}

# The district of node `v` in the subgraph induced by `within`.
idDistrict <- function(s, v, within) {
  if (!s$bidirected[[v]]) return(v)
  idSearch(s, "district-within", list(V = v, W = within))
}

idParents <- function(s, v) s$parents[sequence(s$indeg[v], from = s$first[v] + 1L)]

# The districts of the subgraph induced by `within`, as a list of node sets:
# one search for each node not yet in a district that has a bidirected edge,
# inside the nodes of `within` that have one.
idDistricts <- function(s, within) {
  left <- logical(s$n)
  left[within] <- TRUE
  single <- within[!s$bidirected[within]]
  out <- vector("list", length(within))
  out[seq_along(single)] <- as.list(single)
  k <- length(single)
  joined <- within[s$bidirected[within]]
  for (v in joined) {
    if (!left[[v]]) next
    d <- idDistrict(s, v, joined)
    left[d] <- FALSE
    k <- k + 1L
    out[[k]] <- d
  }
  out[seq_len(k)]
}

# ID(y, x, P(V), G[V]) with V ancestral in the graph, so that P is the plain
# joint of V: the expression of P(y | do(x)), or NULL with the hedge in `s`.
# Steps 2 and 3 of ID (Shpitser and Pearl 2006a) narrow V to the ancestors of
# y and widen x by the nodes that do not reach y once the edges into x are
# gone; step 4 splits the rest into districts S, each identified from the
# district T of G[V] that holds it (Identify of Tian and Pearl 2002), which
# is where steps 5 to 7 of ID lead.
idRecurse <- function(s, y, x, V) {
  repeat {
    if (!length(x)) return(eSum(setdiff(V, y), eAtom(V)))
    A <- idAncestors(s, y, V)
    if (length(A) < length(V)) {
      V <- A
      x <- x[x %in% A]
      next
    }
    B <- idAncestors(s, y, V, cut = x)
    w <- V[!V %in% c(x, B)]
    if (!length(w)) break
    x <- c(x, w)
  }
  rest <- V[!V %in% x]
  label <- integer(s$n)
  whole <- idDistricts(s, V)
  for (k in seq_along(whole)) label[whole[[k]]] <- k
  # The districts of G[V \ x] split those of G[V]: only those with an
  # exposure need a search.
  exposed <- logical(length(whole))
  exposed[label[x]] <- TRUE
  parts <- c(whole[!exposed], idDistricts(s, unlist(whole[exposed])[!unlist(whole[exposed]) %in% x]))
  q <- vector("list", length(parts))
  # A node without bidirected edges is a district of its own, and its
  # c-factor the conditional given its parents.
  alone <- lengths(parts) == 1L
  alone[alone] <- !s$bidirected[unlist(parts[alone])]
  q[alone] <- lapply(unlist(parts[alone]), function(v) {
    p <- idParents(s, v)
    list(t = "P", head = v, cond = p, free = c(v, p))
  })
  for (k in which(!alone)) {
    S <- parts[[k]]
    qk <- identifyDistrict(s, S, whole[[label[[S[[1]]]]]])
    if (is.null(qk)) return(NULL)
    q[[k]] <- qk
  }
  eSum(setdiff(V, c(y, x)), eProd(q))
}

# Q[C] from the plain joint of the ancestral set that holds the district T of
# the graph, C inside T (Tian and Pearl 2002, algorithm Identify): Q[T] is the
# product of each node's conditional given the nodes before it; then, with A
# the ancestors of C in G[T], Q[C] is Q[T] summed over T \ A when A = C, there
# is no way on when A = T (the hedge T, C), and otherwise Identify goes on in
# the district of G[A] that holds C, from Q[A], the sum of Q[T] over T \ A.
identifyDistrict <- function(s, C, T) {
  Q <- cfactorJoint(s, T)
  repeat {
    A <- if (length(T) == length(C)) C else idAncestors(s, C, T)
    if (length(A) == length(C)) return(eSum(c(Q$summed, T[!T %in% C]), eProd(Q$f)))
    if (length(A) == length(T)) {
      s$hedge <- list(F = T, Fprime = C)
      return(NULL)
    }
    Q$summed <- c(Q$summed, T[!T %in% A])
    Q$V <- A
    T <- idDistrict(s, C[[1]], A)
    Q <- cfactorChain(s, T, Q)
  }
}

# Q[T] of a district T of an ancestral set, from its plain joint: each node's
# factor conditions on its district among the nodes of T up to it and their
# parents, which is all it depends on among the nodes before it (Tian and
# Pearl 2002, Lemma 1).
cfactorJoint <- function(s, T) {
  T <- T[order(s$pos[T])]
  f <- vector("list", length(T))
  for (k in seq_along(T)) {
    v <- T[[k]]
    # T is one district: the last node's district among the nodes up to it
    # is all of T.
    D <- if (k == length(T)) T else if (s$bidirected[[v]] && k > 1) idDistrict(s, v, T[seq_len(k)]) else v
    f[[k]] <- eAtom(v, setdiff(c(D, idParents(s, D)), v))
  }
  list(V = T, summed = integer(), f = f)
}

# Q[T] of a district T of G[Q$V] from the chain Q: the product over the nodes
# of T of Q's conditional of each given the nodes of Q$V before it.
cfactorChain <- function(s, T, Q) {
  T <- T[order(s$pos[T])]
  f <- lapply(T, function(v) chainConditional(s, Q, v))
  list(V = T, summed = integer(), f = f)
}

# The conditional of node v given the nodes of Q$V before it under the chain
# Q: the sum of Q over the later nodes divided by its sum over v too. When the
# factors left after the later nodes sum out hold v's own factor, which
# mentions neither a summed node nor (besides the others' conditions) is
# mentioned by another, that factor is the conditional.
chainConditional <- function(s, Q, v) {
  later <- Q$V[s$pos[Q$V] > s$pos[[v]]]
  r <- dropSummed(c(Q$summed, later), Q$f)
  own <- which(vapply(r$f, function(f) isTRUE(f$normal == v) || identical(f$head, v), logical(1)))
  if (length(own) == 1) {
    fv <- r$f[[own]]
    others <- unlist(lapply(r$f[-own], `[[`, "free"))
    if (!any(fv$free %in% r$over) && !v %in% others) return(fv)
  }
  num <- eSum(r$over, eProd(r$f))
  eFrac(num, eSum(v, num), normal = v)
}

#' @export
format.plenkor_identification <- function(x, ...) {
  q <- formatQuery(x$query)
  if (x$identifiable) return(paste(q, "=", format(x$expression)))
  set <- function(v) paste0("{ ", paste(v, collapse = ", "), " }")
  sprintf("%s is not identifiable: hedge F = %s, F' = %s", q, set(x$hedge$F), set(x$hedge[["F'"]]))
}

#' @export
print.plenkor_identification <- function(x, ...) {
  cat(format(x), "\n", sep = "")
  invisible(x)
}

formatQuery <- function(query) {
  given <- if (length(query$given)) paste0(", ", paste(query$given, collapse = ", ")) else ""
  sprintf("P(%s | do(%s)%s)", paste(query$outcome, collapse = ", "), paste(query$exposure, collapse = ", "), given)
}
