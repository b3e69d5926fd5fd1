# Covariate adjustment found, not only checked: the valid adjustment sets of
# the generalized adjustment criterion are the separators of the exposures and
# outcomes in the proper back-door graph that hold no forbidden node (van der
# Zander, Liśkiewicz and Textor 2019, Theorem 4.6), so the separator searches
# of find-separators.R list them, with the criterion's steps of
# adjustment-criterion.R.

#' Adjustment sets
#'
#' `adjustmentSets()` lists the sets of nodes that are valid for covariate
#' adjustment, to estimate the total effect of `exposure` on `outcome` in a
#' DAG, CPDAG, MPDAG, ADMG, MAG or PAG, by the generalized adjustment criterion
#' (Perković, Textor, Kalisch and Maathuis 2018): the graph is amenable, the
#' set holds no (possible) descendant of a node (other than an exposure) on a
#' proper (possibly) causal path, and it blocks every proper non-causal path
#' from the exposures to the outcomes. The sets never hold a latent node, an
#' exposure or an outcome. A graph that is not amenable has no valid set:
#' the list is empty, and a message gives the reason (see "Graphs that are
#' not amenable" in [isAdjustmentSet()]). Whether a graph with bidirected
#' edges is an ADMG or a MAG is the type its source declares (see
#' [graphClass()]). PDAGs that are no MPDAG and mixed graphs are refused.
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
#' Nodes the graph marks `[adjusted]` (see [adjustedNodes()]) are held by
#' every set listed, of each type, even when they are marked latent too; when
#' one of them may not be in a valid set (it is forbidden, an exposure or an
#' outcome), the list is empty. The minimal sets are then those minimal among
#' the valid sets that hold them, as dagitty lists them; dagitty's `"all"` and
#' `"canonical"` do not hold them.
#'
#' With `effect = "direct"`, the sets are those of Pearl's single-door
#' criterion for the direct effect (Pearl 2009, Theorem 5.3.1), in a DAG or
#' an ADMG: the set holds no descendant of an
#' outcome and d-separates (m-separates) the exposures and outcomes in the
#' graph without the edges from an exposure into an outcome. Mediators may be
#' held. The listings are those of the total effect in that graph, from one
#' descendants search; dagitty lists only the minimal sets.
#'
#' @inheritParams dconnected
#' @param effect `"total"` or `"direct"`, see Details.
#' @param exposure,outcome Node names (numbers for a graph without names);
#'   `NULL` takes the nodes the graph marks as exposure or outcome.
#' @param type `"minimal"`, `"canonical"` or `"all"`, see Details.
#' @param max.results At most this many sets are listed.
#' @param latent Unobserved nodes, which no set may hold; `NULL` takes the
#'   nodes the graph marks as latent.
#' @return A list of character vectors (node numbers for a graph without
#'   names), each in graph order, ordered by size; an empty list when no
#'   valid set exists. It prints one set per line, as `{ a, b }` and `{}`
#'   for the empty set; an empty list prints `<no valid adjustment set>`.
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
#'   Pearl J (2009). *Causality*, 2nd edition. Cambridge University Press.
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
#' adjustmentSets("mag { c -> x ; x -> y ; x <-> a ; a -> y }", "x", "y")
#' # The same edges as an ADMG: x --> y is a direct effect, a confounds x, y.
#' adjustmentSets(c("c -> x", "x -> y", "x <-> a", "a -> y"), "x", "y")
#' # The direct effect: m may be held, c then too.
#' g <- edgeList("dag { x -> m -> y ; x -> y ; m <- c -> y ; x <- a -> y }")
#' adjustmentSets(g, "x", "y", effect = "direct")
#' # A node marked [adjusted] is in every set.
#' g <- edgeList("dag { x -> y ; x <- a -> y ; a -> w ; w [adjusted] }")
#' adjustmentSets(g, "x", "y")
#' # A PAG: b o-> x makes x --> y visible; a and c confound x and y.
#' adjustmentSets("pag { a -> y ; c -> y ; x -> y ; a @-> x ; b @-> x ; c @-> x ; a @-@ b ; a @-@ c }",
#'                "x", "y", type = "all")
#' @export
adjustmentSets <- function(graph, exposure = NULL, outcome = NULL,
                           type = c("minimal", "canonical", "all"), max.results = Inf,
                           latent = NULL, effect = c("total", "direct")) {
  needArguments("graph")
  g <- asGraph(graph)
  effect <- oneOf(effect, c("total", "direct"), "effect")
  cls <- if (effect == "direct") directClass(g) else adjustmentClass(g)
  type <- oneOf(type, c("minimal", "canonical", "all"), "type")
  max <- needCount(max.results, "max.results")
  e <- effectIds(g, exposure, outcome, latent)
  # Nodes marked [adjusted] are in every set, latent or not.
  adjusted <- adjustedIds(g)
  e$latent <- e$latent[!e$latent %in% adjusted]
  p <- if (effect == "direct") directProblem(g, e) else adjustmentProblem(g, cls, e)
  if (!is.null(p) && !all(p$allowed[adjusted])) p <- NULL
  sets <- if (is.null(p)) list() else switch(type,
    canonical = {
      z <- if (cls %in% c("CPDAG", "MPDAG", "PAG")) possibleCanonical(g, cls, p, adjusted) else findSep(p, adjusted)
      if (is.null(z)) list() else list(z)
    },
    minimal = listMinSep(p, include = adjusted, max = max),
    all = listSep(p, include = adjusted, max = max))
  structure(lapply(orderSets(sets), function(z) nodesInOrder(g, z)), class = "plenkor_sets")
}

# The separator problem of adjustment in a graph of class `cls`, or NULL when
# the graph is not amenable (no set is valid; the reason is a message, see
# ?isAdjustmentSet): the proper back-door graph
# (edges from an exposure into a node that reaches an outcome without passing
# an exposure removed) of backdoorBase(), and the nodes a set may hold: not
# latent, not forbidden. Two searches for a DAG or an ADMG.
adjustmentProblem <- function(g, cls, e) {
  handle <- graphHandle(g)
  ids <- list(x = e$exposure, y = e$outcome)
  reason <- adjustmentAmenable(g, cls, handle, ids)
  if (!is.null(reason)) {
    message(reason)
    return(NULL)
  }
  b <- backdoorBase(g, cls, handle)
  # A CPDAG's or an MPDAG's own (possibly causal) paths decide what is
  # forbidden; a PAG's also decide which edges the back-door graph drops.
  own <- identical(b$cls, cls) || cls == "PAG"
  on <- if (own) outcomeAncestors(g, cls, handle, ids) else outcomeAncestors(b$g, b$cls, b$handle, ids)
  forbidden <- if (own) forbiddenNodes(g, cls, handle, ids, on) else forbiddenNodes(g, cls, handle, ids)
  allowed <- rep(TRUE, length(attr(g, "nodes", exact = TRUE)))
  allowed[c(forbidden, e$latent)] <- FALSE
  separatorProblem(b$g, e$exposure, e$outcome, allowed, bx = e$exposure, bc = on)
}

# The canonical set of a CPDAG, an MPDAG or a PAG: the possible ancestors of
# the exposures and outcomes that a set may hold, valid if any set is
# (Perković et al. 2018); NULL when it is not valid. The ancestors in the
# one DAG (MAG) of the class that the listings use would depend on it.
possibleCanonical <- function(g, cls, p, include = integer()) {
  handle <- graphHandle(g)
  v <- c(p$x, p$y, include)
  an <- reachIds(handle, list(V = v), libraryTable("possible-ancestors"))
  if (cls != "PAG") an <- pdagPossibleAncestors(g, handle, v, an)
  z <- sort.int(union(an[p$allowed[an]], include))
  # The check runs in the problem's back-door graph (of the DAG or MAG of the
  # class), which "backdoor-mconnected" walks whether it has "<->" or not.
  connected <- reachIds(p$handle, list(X = p$x, Z = z, C = p$bc), libraryTable("backdoor-mconnected"))
  if (any(p$y %in% connected)) NULL else z
}
