# Covariate adjustment found, not only checked: the valid adjustment sets of
# the generalized adjustment criterion are the separators of the exposures and
# outcomes in the proper back-door graph that hold no forbidden node (van der
# Zander, Liśkiewicz and Textor 2019, Theorem 4.6), so the separator searches of
# find-separators.R list them; the optimal set of Henckel, Perković and
# Maathuis (2022) is one more search and a lookup of parents.

#' Adjustment sets
#'
#' `adjustmentSets()` lists the sets of nodes that are valid for covariate
#' adjustment, to estimate the total effect of `exposure` on `outcome` in a
#' DAG, CPDAG, MPDAG, ADMG, MAG or PAG, by the generalized adjustment criterion
#' (Perković, Textor, Kalisch and Maathuis 2018): the graph is amenable, the
#' set holds no (possible) descendant of a node (other than an exposure) on a
#' proper (possibly) causal path, and it blocks every proper non-causal path
#' from the exposures to the outcomes. The sets never hold a latent node, an
#' exposure or an outcome. A graph that is not amenable (see
#' [isAdjustmentSet()]) has no valid set, and the list is empty. PDAGs that
#' are no MPDAG and mixed graphs are refused.
#'
#' A set is valid exactly when it d-separates (m-separates, in an ADMG or a
#' MAG) the exposures and outcomes in the proper back-door graph (the graph
#' without the first edge of every proper causal path) and holds no
#' forbidden node (van der Zander, Liśkiewicz and Textor 2019, Theorem 4.6).
#' In a CPDAG or an MPDAG the forbidden nodes are those of the class, and the
#' back-door graph is that of one DAG of the class, which answers for all of
#' them (van der Zander and Liśkiewicz 2016). In a PAG the forbidden nodes
#' are those of the PAG, and the back-door graph is that of one MAG of the
#' class (the circles of `o->` made tails, the `o-o` edges oriented as a DAG
#' without unshielded colliders; Zhang 2008), without the PAG's visible
#' first edges of proper possibly causal paths; m-separation there is
#' blocking of the PAG's definite-status paths once no forbidden node is
#' held (checked against pcalg's `gac()` and dagitty on random PAGs). So the
#' lists are separator listings in that graph, over the nodes that are
#' neither latent, exposure, outcome nor forbidden:
#' \describe{
#'   \item{`"canonical"`}{the ancestors (possible ancestors, in a CPDAG, an
#'     MPDAG or a PAG) of the exposures and outcomes that the set may hold;
#'     it is valid if any set is. Four searches, O(n + m), in a DAG.}
#'   \item{`"minimal"`}{every valid set of which no proper subset is valid,
#'     by ListMinSep (after Takata 2010): between two sets at most n
#'     candidates of two searches each, O(n(n + m)) delay. The first set
#'     costs five searches.}
#'   \item{`"all"`}{every valid set, by ListSep: each node is put in the set
#'     or left out, and a branch is followed only when it still holds a
#'     valid set (FindSep, two searches), O(n(n + m)) delay.}
#' }
#' For a CPDAG or an MPDAG, amenability and the forbidden nodes cost a
#' search per undirected edge out of an exposure and per child of an exposure
#' when the graph has triangles, and the DAG of the class near-linear time
#' (see [graphClass()]). For a PAG
#' they cost three searches and a visibility test (O(n + m)) per first edge
#' of a proper possibly causal path, and the MAG of the class O(k^2) for the
#' k nodes with `o-o` edges; the listings then cost as in a MAG.
#'
#' @inheritParams dconnected
#' @param exposure,outcome Node names (numbers for a graph without names);
#'   `NULL` takes the nodes the graph marks as exposure or outcome.
#' @param type `"minimal"`, `"canonical"` or `"all"`, see Details.
#' @param max.results At most this many sets are listed.
#' @param latent Unobserved nodes, which no set may hold; `NULL` takes the
#'   nodes the graph marks as latent.
#' @return A list of character vectors (node numbers for a graph without
#'   names), each in graph order, ordered by size; an empty list when no
#'   valid set exists. It prints one set per line, as `{ a, b }` and `{}`
#'   for the empty set.
#' @references van der Zander B, Liśkiewicz M, Textor J (2019). Separators and
#'   adjustment sets in causal graphs: complete criteria and an algorithmic
#'   framework. *Artificial Intelligence* 270, 1-40.
#'
#'   Perković E, Textor J, Kalisch M, Maathuis MH (2018). Complete graphical
#'   characterization and construction of adjustment sets in Markov
#'   equivalence classes of ancestral graphs. *Journal of Machine Learning
#'   Research* 18(220), 1-62.
#'
#'   van der Zander B, Liśkiewicz M (2016). Separators and adjustment sets in
#'   Markov equivalent DAGs. *AAAI* 30, 3315-3321.
#'
#'   Takata K (2010). Space-optimal, backtracking algorithms to list the
#'   minimal vertex separators of a graph. *Discrete Applied Mathematics*
#'   158, 1660-1667.
#'
#'   Zhang J (2008). Causal reasoning with ancestral graphs. *Journal of
#'   Machine Learning Research* 9, 1437-1474.
#' @seealso [isAdjustmentSet()] to check a set, [optimalAdjustmentSet()],
#'   [findSeparator()].
#' @examples
#' # M-bias: adjusting for m alone opens a path.
#' g <- edgeList("dag { x -> y ; x <- a -> m <- b -> y }")
#' adjustmentSets(g, "x", "y")
#' adjustmentSets(g, "x", "y", type = "all")
#' # A confounder u that is not observed.
#' g <- edgeList("dag { x -> y ; x <- u -> c -> y ; x <- d -> y }")
#' adjustmentSets(g, "x", "y", latent = "u")
#' adjustmentSets(g, "x", "y", type = "canonical", latent = "u")
#' # A CPDAG: x --- y may point either way, so no set is valid.
#' adjustmentSets(c("x -- y"), "x", "y")
#' adjustmentSets(c("z -- x", "x -> y", "w -> y"), "x", "y")
#' # A MAG: c --> x makes x --> y visible; a confounds x and y.
#' adjustmentSets(c("c -> x", "x -> y", "x <-> a", "a -> y"), "x", "y")
#' # A PAG: b o-> x makes x --> y visible; a and c confound x and y.
#' adjustmentSets("pag { a -> y ; c -> y ; x -> y ; a @-> x ; b @-> x ; c @-> x ; a @-@ b ; a @-@ c }",
#'                "x", "y", type = "all")
#' @export
adjustmentSets <- function(graph, exposure = NULL, outcome = NULL,
                           type = c("minimal", "canonical", "all"), max.results = Inf,
                           latent = NULL) {
  g <- asGraph(graph)
  cls <- adjustmentClass(g)
  type <- oneOf(type, c("minimal", "canonical", "all"), "type")
  max <- needCount(max.results, "max.results")
  e <- effectIds(g, exposure, outcome, latent)
  p <- adjustmentProblem(g, cls, e)
  sets <- if (is.null(p)) list() else switch(type,
    canonical = {
      z <- if (cls %in% c("CPDAG", "MPDAG", "PAG")) possibleCanonical(g, cls, p) else findSep(p)
      if (is.null(z)) list() else list(z)
    },
    minimal = listMinSep(p, max = max),
    all = listSep(p, max = max))
  structure(lapply(orderSets(sets), function(z) nodesInOrder(g, z)), class = "plenkor_sets")
}

#' @export
format.plenkor_sets <- function(x, ...) {
  vapply(x, function(z) if (length(z)) paste0("{ ", paste(z, collapse = ", "), " }") else "{}",
         character(1))
}

#' @export
print.plenkor_sets <- function(x, ...) {
  if (length(x)) cat(format(x), sep = "\n")
  invisible(x)
}

#' @export
`[.plenkor_sets` <- function(x, i) structure(unclass(x)[i], class = class(x))

# The exposure, outcome and latent arguments as node numbers, each taken from
# the graph's marks when NULL.
effectIds <- function(g, exposure, outcome, latent) {
  if (is.null(exposure)) exposure <- markedNodes(g, "exposure")
  if (is.null(outcome)) outcome <- markedNodes(g, "outcome")
  if (is.null(latent)) latent <- markedNodes(g, "latent")
  nodeIdSets(g, list(exposure = exposure, outcome = outcome, latent = latent), "latent")
}

# The separator problem of adjustment in a graph of class `cls`, or NULL when
# the graph is not amenable (no set is valid): the proper back-door graph
# (edges from an exposure into a node that reaches an outcome without passing
# an exposure removed) of backdoorBase(), and the nodes a set may hold: not
# latent, not forbidden. Two searches for a DAG or an ADMG.
adjustmentProblem <- function(g, cls, e) {
  handle <- graphHandle(g)
  ids <- list(x = e$exposure, y = e$outcome)
  if (!is.null(adjustmentAmenable(g, cls, handle, ids))) return(NULL)
  b <- backdoorBase(g, cls, handle)
  # A CPDAG's or an MPDAG's own (possibly causal) paths decide what is
  # forbidden; a PAG's also decide which edges the back-door graph drops.
  own <- identical(b$cls, cls) || cls == "PAG"
  on <- if (own) toOutcome(g, cls, handle, ids) else toOutcome(b$g, b$cls, b$handle, ids)
  forbidden <- if (own) forbiddenNodes(g, cls, handle, ids, on) else forbiddenNodes(g, cls, handle, ids)
  allowed <- rep(TRUE, length(attr(g, "nodes", exact = TRUE)))
  allowed[c(forbidden, e$latent)] <- FALSE
  separatorProblem(b$g, e$exposure, e$outcome, allowed, bx = e$exposure, bc = on)
}

# The canonical set of a CPDAG, an MPDAG or a PAG: the possible ancestors of
# the exposures and outcomes that a set may hold, valid if any set is
# (Perković et al. 2018); NULL when it is not valid. The ancestors in the
# one DAG (MAG) of the class that the listings use would depend on it.
possibleCanonical <- function(g, cls, p) {
  handle <- graphHandle(g)
  v <- c(p$x, p$y)
  an <- reachIds(handle, list(V = v), libraryTable("possible-ancestors"))
  if (cls != "PAG") an <- pdagPossibleAncestors(g, handle, v, an)
  z <- sort.int(an[p$allowed[an]])
  # The check runs in the problem's back-door graph (of the DAG or MAG of the
  # class), which "backdoor-mconnected" walks whether it has "<->" or not.
  connected <- reachIds(p$handle, list(X = p$x, Z = z, C = p$bc), libraryTable("backdoor-mconnected"))
  if (any(p$y %in% connected)) NULL else z
}

#' The optimal adjustment set
#'
#' `optimalAdjustmentSet()` gives the O-set of Henckel, Perković and Maathuis
#' (2022): the parents of the nodes on proper causal paths from `exposure`
#' to `outcome` (the causal nodes), less the forbidden nodes (descendants of
#' causal nodes) and the exposures. When any valid adjustment set exists the
#' O-set is one, and among them it gives the adjusted estimator of the total
#' effect with the smallest asymptotic variance in linear models
#' (Theorem 3.10 there; Corollary 3.13 for several exposures).
#'
#' In a DAG: five searches, O(n + m): the descendants of the exposures, the
#' nodes that reach an outcome without passing an exposure, the causal nodes
#' among them that the exposures reach (`"descendants-within"`), the
#' forbidden nodes, and the check that the set is valid; the parents are read
#' off the edge list.
#'
#' In a CPDAG or an MPDAG (a CPDAG with background knowledge), paths are
#' (b-)possibly causal paths and descendants possible descendants. The graph
#' must be amenable (see [isAdjustmentSet()]): every proper possibly causal
#' path starts with a directed edge out of an exposure, and is then causal in
#' every DAG of the class, so that the causal nodes, their definite parents
#' (`p --> c`) and the forbidden nodes are the same in all of them and the
#' O-set is that of each (Henckel et al. 2022). A graph that is
#' not amenable gives `NULL` with a message saying why. When no exposure is
#' forbidden the O-set is valid; otherwise no set is, and the answer is
#' `NULL`. Cost: five searches, O(n + m): the possible descendants of the
#' exposures, amenability, the nodes that reach an outcome without passing
#' an exposure, the causal nodes and the forbidden nodes. When the graph has
#' triangles `p --> a --- b --- p` (only an MPDAG can), add one search per
#' undirected edge out of an exposure (amenability) and per child of an
#' exposure (the causal nodes), and for the possible descendants one per
#' exposure or causal node whose possible descendants hold one of its
#' parents. Telling a CPDAG or an MPDAG from other graphs takes near-linear
#' time for bounded degree (see [graphClass()]). ADMGs, MAGs and PAGs have no O-set here and are refused.
#'
#' Outcomes that are no (possible) descendant of an exposure are left out,
#' with a message, as pcalg's `optAdjSet()` does (so the set may hold such an
#' outcome); when no outcome is a (possible) descendant of an exposure, the
#' effect is nil and it is an error. pcalg's `optAdjSet()` tells
#' amenability by every possibly directed path of an MPDAG, also those that
#' an edge from a later node back into an earlier one rules out: for
#' `p --> x`, `x --- s`, `s --- p`, `p --> y`, `x --> y` it finds no set,
#' where `{ p }` is the O-set of every DAG of the class.
#'
#' @inheritParams adjustmentSets
#' @return The O-set's nodes in graph order (`character(0)` when the empty
#'   set is optimal), or `NULL` when no valid adjustment set exists (with a
#'   message when the graph is not amenable), or, with a message, when the
#'   O-set would hold a latent node.
#' @references Henckel L, Perković E, Maathuis MH (2022). Graphical criteria
#'   for efficient total effect estimation via adjustment in causal linear
#'   models. *Journal of the Royal Statistical Society Series B* 84(2),
#'   579-599.
#'
#'   Perković E, Kalisch M, Maathuis MH (2017). Interpreting and using CPDAGs
#'   with background knowledge. *UAI* 33.
#' @seealso [adjustmentSets()], [isAdjustmentSet()].
#' @examples
#' g <- edgeList("dag { x -> m -> y ; x <- c -> y ; m <- p ; y <- q ; x <- i }")
#' optimalAdjustmentSet(g, "x", "y")
#' adjustmentSets(g, "x", "y")
#' optimalAdjustmentSet(g, "x", "y", latent = "q")
#' # A CPDAG: a --> x <-- b makes x --> y and b --> y directed; a --- c
#' # is undirected.
#' cpdag <- c("a -> x", "b -> x", "x -> y", "b -> y", "a -- c")
#' optimalAdjustmentSet(cpdag, "x", "y")
#' # Not amenable: x --- y may point either way.
#' optimalAdjustmentSet(c("x -- y"), "x", "y")
#' @export
optimalAdjustmentSet <- function(graph, exposure = NULL, outcome = NULL, latent = NULL) {
  g <- asGraph(graph)
  cls <- optimalClass(g)
  e <- effectIds(g, exposure, outcome, latent)
  handle <- graphHandle(g)
  outcome <- optimalOutcomes(g, cls, handle, e)
  if (cls != "DAG") {
    o <- pdagOptimalSet(g, cls, handle, list(x = e$exposure, y = outcome), e$latent)
    return(if (is.null(o)) NULL else nodesInOrder(g, o))
  }
  toOutcome <- reachIds(handle, list(V = outcome, W = e$exposure), libraryTable("ancestors-avoiding"))
  causal <- reachIds(handle, list(V = e$exposure, W = toOutcome), libraryTable("descendants-within"))
  forbidden <- reachIds(handle, list(X = e$exposure, C = toOutcome), libraryTable("forbidden"))
  n <- length(attr(g, "nodes", exact = TRUE))
  isCausal <- logical(n)
  isCausal[causal] <- TRUE
  isCausal[e$exposure] <- FALSE
  edges <- g[["-->"]]
  o <- logical(n)
  if (!is.null(edges)) o[edges[isCausal[edges[, 2]], 1]] <- TRUE
  o[c(forbidden, e$exposure)] <- FALSE
  o <- which(o)
  if (!optimalObserved(g, o, e$latent)) return(NULL)
  connected <- reachIds(handle, list(X = e$exposure, Z = o, C = toOutcome), libraryTable("backdoor-dconnected"))
  if (any(outcome %in% connected)) return(NULL)
  nodesInOrder(g, o)
}

# The argument `arg` as one of `choices`; the whole default vector stands for
# its first element, as with match.arg().
oneOf <- function(value, choices, arg) {
  if (identical(value, choices)) return(choices[[1]])
  if (!is.character(value) || length(value) != 1 || !value %in% choices) {
    plenkorError("argument '%s' must be one of %s, found %s", arg,
                 paste0("\"", choices, "\"", collapse = ", "),
                 if (is.character(value) && length(value) == 1) sprintf("\"%s\"", value) else describe(value))
  }
  value
}

# A limit on the number of results: a whole number of at least 1, or Inf.
needCount <- function(value, arg) {
  if (!is.numeric(value) || length(value) != 1 || is.na(value) || value < 1 ||
      (is.finite(value) && value != round(value))) {
    plenkorError("argument '%s' must be a whole number of at least 1 or Inf, found %s", arg,
                 if (is.numeric(value) && length(value) == 1) format(value) else describe(value))
  }
  value
}
