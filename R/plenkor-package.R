#' plenkor: reachability algorithms written as ruletables
#'
#' plenkor runs graph reachability algorithms that you write as small text
#' ruletables: edge types, colors, named node sets, where the search starts,
#' which nodes it reports, and rules saying when it may step from one edge to
#' the next. A ruletable runs as a breadth-first search over (node, edge,
#' color) states, in time linear in the size of the graph. Ready-made query
#' functions answer d-separation, m-separation, ancestor and adjustment
#' questions on causal graphs with named nodes in one line each.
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
#' For causal graphs with named nodes, \code{\link{edgeList}} converts an
#' igraph, dagitty or bnlearn graph, dagitty-syntax text, an adjacency matrix,
#' edge strings or a data frame of edges once; the query functions take such a
#' graph (or any of those inputs) and node names, and answer with node names:
#' \describe{
#'   \item{\code{\link{dseparated}}, \code{\link{dconnected}},
#'     \code{\link{dconnectedNodes}}}{d-separation in DAGs, m-separation in
#'     graphs with bidirected edges (ADMGs).}
#'   \item{\code{\link{ancestors}}, \code{\link{descendants}},
#'     \code{\link{possibleAncestors}},
#'     \code{\link{possibleDescendants}}}{directed and possibly directed
#'     (CPDAG) relatives.}
#'   \item{\code{\link{isAdjustmentSet}}}{the generalized adjustment
#'     criterion for covariate adjustment in a DAG, CPDAG, MPDAG, ADMG, MAG
#'     or PAG (the class the graph's source declares, see
#'     \code{\link{graphClass}}).}
#'   \item{\code{\link{reachNodes}}}{any ruletable, yours or the library's,
#'     with sets and result given by node names.}
#' }
#' They check their arguments in R and raise ordinary R errors (of class
#' \code{plenkor_error}), and a converted graph keeps its parsed form between
#' queries. They run the tables of the package's ruletable library, one file
#' each, listed with what they compute by \code{\link{ruletables}} and found by
#' \code{\link{ruletableFile}}; read them as worked examples of the language.
#' \code{\link{plenkor-print}} describes how graphs and handles print.
#'
#' @section Learning the language:
#' \itemize{
#'   \item \link{ruletable-language}: the reference: every declaration, rules
#'     and expressions, first-rule-wins, colors, the search and its result,
#'     limits, where failures are reported (the process's standard error,
#'     which RStudio, knitr and Shiny do not show) and how long handles live.
#'   \item \code{vignette("ruletables", package = "plenkor")}: a guide from
#'     d-separation in two lines on a named graph to reading a ruletable
#'     against its trace, writing new ones (with colors), m-separation, the
#'     adjustment check, repeated queries and timing.
#' }
#'
#' @examples
#' asia <- edgeList("dag { asia -> tub ; smoke -> {lung bronc} ;
#'                   {tub lung} -> either -> {xray dysp} ; bronc -> dysp }")
#' dseparated(asia, "tub", "smoke", "dysp")
#' ruletables()[, c("name", "sets")]
#' @noMd
"_PACKAGE"
