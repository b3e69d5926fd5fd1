# Conditional instruments: for each candidate, the separator of it and the
# outcome nearest to the outcome, found by FindMinSep in the proper back-door
# graph, then one d-connection search to the exposure.

#' Instrumental variables
#'
#' `instrumentalVariables()` lists the conditional instruments for the total
#' effect of one `exposure` on one `outcome` in a DAG: nodes `i` with a set
#' `Z` of conditioning nodes such that `i` is d-connected to the exposure
#' given `Z`, and d-separated from the outcome given `Z` once the first edge
#' of every causal path from the exposure is removed (the proper back-door
#' graph). `Z` holds no latent node, no descendant of the outcome and no node
#' on a causal path from the exposure to the outcome (it may hold other
#' descendants of the exposure), and `i` is no descendant of the outcome.
#' Under linearity each gives the effect as a ratio of two (partial)
#' regression coefficients.
#'
#' In an ADMG each `<->` edge is read as a latent common parent, as dagitty
#' reads it (separation and connection are then m-separation and
#' m-connection); dagitty refuses MAGs, and so does this function.
#'
#' \describe{
#'   \item{`"nearest"`}{for each instrument one set: the minimal separator
#'     of `i` and the outcome that lies nearest to the outcome (van der
#'     Zander, Textor and Liśkiewicz 2015), as dagitty gives it, when it
#'     makes `i` an instrument. Three searches find the nodes `Z` may hold;
#'     then each candidate takes four (`"backdoor-ancestors"`,
#'     `"moral-connected"` twice, `"dconnected"`),
#'     O(n(n + m)) in all.}
#'   \item{`"all"`}{for each instrument, every set `Z` that makes it one and
#'     of which no proper subset does. A backtracking puts each node `Z` may
#'     hold out of it, then into it, and follows a branch only when a
#'     separator within it holds what it put in (FindSep, two searches) and
#'     the exposure is reached from `i` by a walk whose colliders are nodes
#'     the branch may still hold and whose other nodes are none it holds
#'     (`"mconnected-choice"`, one search); a branch holding a set already
#'     found is cut. The number of branches has no polynomial bound: a
#'     graph of 30 nodes can take minutes.}
#' }
#' The nearest separator misses instruments whose set must open a collider:
#' in `i -> c <- u -> x -> y`, `x <-> y`, `i` is an instrument given `c`,
#' but the nearest separator of `i` and `y` is empty, and it leaves `i`
#' d-separated from `x`; `"all"` lists `i | c`, `"nearest"` (and dagitty)
#' only `c` and `u`. Each instrument and set of `"nearest"` is one of
#' `"all"`.
#'
#' @inheritParams adjustmentSets
#' @param type `"nearest"` or `"all"`, see Details.
#' @param max.results At most this many instruments (pairs of `I` and `Z`)
#'   are listed.
#' @param exposure,outcome One node name each (number for a graph without
#'   names); `NULL` takes the node the graph marks as exposure or outcome.
#' @return A list of instruments in graph order, each a list of `I`, the
#'   instrument, and `Z`, its conditioning nodes in graph order (empty when
#'   none are needed); with `type = "all"` an instrument comes once per set,
#'   its sets ordered by size. It prints one instrument a line, as
#'   `i | c, d`, and an empty list as `<no instruments>`.
#' @references van der Zander B, Textor J, Liśkiewicz M (2015). Efficiently
#'   finding conditional instruments for causal inference. In *Proceedings of
#'   the 24th International Joint Conference on Artificial Intelligence
#'   (IJCAI 2015)*, 3243-3249.
#' @seealso [adjustmentSets()].
#' @examples
#' g <- edgeList("dag { i -> x -> y ; i <- a <- b <- c -> y ; x <- u -> y }")
#' instrumentalVariables(g, "x", "y", latent = "u")
#' instrumentalVariables(g, "x", "y", latent = "u", type = "all")
#' instrumentalVariables(c("i -> c", "u -> c", "u -> x", "x -> y", "x <-> y"), "x", "y", type = "all")
#' @export
instrumentalVariables <- function(graph, exposure = NULL, outcome = NULL, latent = NULL,
                                  type = c("nearest", "all"), max.results = Inf) {
  needArguments("graph")
  g <- asGraph(graph)
  type <- oneOf(type, c("nearest", "all"), "type")
  max <- needCount(max.results, "max.results")
  if (needClass(g, c("DAG", "ADMG"), "a DAG or an ADMG") == "ADMG") {
    # A bidirected edge is a latent common parent, as dagitty reads it.
    latent <- if (is.null(latent)) markedNodes(g, "latent") else attr(g, "nodes", exact = TRUE)[nodeIds(g, latent, "latent", TRUE)]
    expanded <- expandBidirected(g)
    g <- expanded$graph
    latent <- c(latent, expanded$latent)
  }
  e <- effectIds(g, exposure, outcome, latent)
  for (arg in c("exposure", "outcome")) {
    if (length(e[[arg]]) > 1) {
      plenkorError("argument '%s' must name one node for instruments, found %d", arg, length(e[[arg]]))
    }
  }
  x <- e$exposure
  y <- e$outcome
  handle <- graphHandle(g)
  n <- length(attr(g, "nodes", exact = TRUE))
  toOutcome <- reachIds(handle, list(V = y, W = x), libraryTable("ancestors-avoiding"))
  causal <- reachIds(handle, list(V = x, W = toOutcome), libraryTable("descendants-within"))
  belowOutcome <- reachIds(handle, list(V = y), libraryTable("descendants"))
  allowed <- rep(TRUE, n)
  allowed[c(e$latent, causal, belowOutcome)] <- FALSE
  candidates <- rep(TRUE, n)
  candidates[c(e$latent, x, belowOutcome)] <- FALSE
  if (type == "all") return(allInstruments(g, handle, x, y, which(candidates), toOutcome, allowed, max))
  # For each candidate i in graph order: FindMinSep of y and i (the outcome
  # first, as FindMinSep keeps what borders its first side) in the proper
  # back-door graph, then whether i is d-connected to x given that set. The
  # loop runs in the core, each step the library table named in the help.
  found <- .Call(door_instruments, handle, listingTables(instruments = TRUE), x, y,
                 which(candidates), toOutcome, allowed, attr(g, "nodes", exact = TRUE))
  structure(found[seq_len(min(length(found), max))], class = "plenkor_ivs")
}
