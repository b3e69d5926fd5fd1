#' plenkor: reachability algorithms written as ruletables
#'
#' plenkor runs graph reachability algorithms that you write as small text
#' ruletables: edge types, colors, named node sets, where the search starts,
#' which nodes it reports, and rules saying when it may step from one edge to
#' the next. A ruletable runs as a breadth-first search over (node, edge,
#' color) states, in time linear in the size of the graph; d-separation and
#' related queries on causal graphs are a few lines each.
#'
#' @section The four routines:
#' \describe{
#'   \item{\code{\link{reach}}}{runs a ruletable on a graph and node sets and
#'     returns the nodes reached.}
#'   \item{\code{\link{parseRuletable}}, \code{\link{parseGraph}},
#'     \code{\link{parseSets}}}{convert a ruletable, graph or sets once into a
#'     handle that \code{reach()} accepts in place of the input, for repeated
#'     queries.}
#' }
#'
#' @section Query functions and the ruletable library:
#' For graphs with named nodes, \code{edgeList} builds the edge lists;
#' \code{dseparated}, \code{dconnected}, \code{dconnectedNodes},
#' \code{ancestors}, \code{descendants}, \code{possibleAncestors},
#' \code{possibleDescendants}, \code{isAdjustmentSet} and \code{reachNodes}
#' answer the usual questions by name. They run ruletables of the package's
#' library, listed by \code{ruletables} and found on disk by
#' \code{ruletableFile}, which also serve as examples of the language.
#'
#' @section Learning the language:
#' \itemize{
#'   \item \link{ruletable-language}: the reference: every declaration, rules
#'     and expressions, first-rule-wins, colors, the search and its result,
#'     limits, where failures are reported (the process's standard error,
#'     which RStudio, knitr and Shiny do not show) and how long handles live.
#'   \item \code{vignette("ruletables", package = "plenkor")}: a guide that
#'     reads a ruletable against its trace and writes new ones.
#' }
#'
"_PACKAGE"
