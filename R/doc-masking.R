# The help topic on using plenkor beside the causal-graph packages whose
# function names it shares.

#' Using plenkor beside dagitty, bnlearn, igraph and pcalg
#'
#' Some of plenkor's functions have the names of functions in dagitty and
#' bnlearn. R calls the function of the package attached last, and says so
#' when attaching ("The following objects are masked from 'package:plenkor'").
#' This page says which names are shared, what each order of attaching
#' gives, and the way out: call the function you mean with its package's
#' prefix, `plenkor::ancestors(g, "x")`, which works in any order.
#'
#' @section dagitty:
#' Shared names: `ancestors()`, `descendants()`, `parents()`, `children()`,
#' `spouses()`, `neighbours()`, `adjacentNodes()`, `markovBlanket()`,
#' `dconnected()`, `dseparated()`, `isAdjustmentSet()`, `adjustmentSets()`,
#' `impliedConditionalIndependencies()`, `instrumentalVariables()`,
#' `localTests()`, `ciTest()`, `isAcyclic()`, `isCollider()`, `toMAG()`,
#' `exogenousVariables()`, `topologicalOrdering()`, `ancestorGraph()`,
#' `backDoorGraph()`, `moralize()`, `paths()`, `equivalenceClass()`, `equivalentDAGs()`,
#' `orientPDAG()`, and the marks `exposures()`,
#' `outcomes()`, `latents()`, `adjustedNodes()` with their replacement forms
#' `exposures<-`, `outcomes<-`, `latents<-` and `adjustedNodes<-`, and the
#' node positions `coordinates()` and `coordinates<-`. Their
#' arguments come in dagitty's order, they take their exposures, outcomes
#' and latent nodes from the graph's marks when these are not given
#' (`isAdjustmentSet(d, Z)`, `toMAG(d)`), and each package reads the other's
#' graphs and statements (plenkor's statements have dagitty's fields `X`,
#' `Y`, `Z`). A test runs dagitty's own help-page examples of these
#' functions in both orders and compares the answers.
#' \itemize{
#'   \item plenkor attached last: plenkor's functions run, and take a dagitty
#'     object as they take any graph ([edgeList()] reads it), with the same
#'     answers as dagitty's, as sets: plenkor gives nodes in graph order,
#'     dagitty in its own. `dseparated(x, X, list(), Z)` lists the nodes
#'     d-separated from `X` as dagitty's does. What remains different:
#'     plenkor's functions answer with its own classes (a converted graph
#'     where dagitty gives a dagitty object, which dagitty's functions read
#'     back); plenkor's refuse graphs outside their kind (undirected edges
#'     for d-separation) where dagitty's may answer for a PDAG; a
#'     `dag { a <-> b }` is read as dagitty reads it, an ADMG whose `<->` is
#'     a latent confounder, never as a MAG. `localTests()` gives dagitty's
#'     table for `"cis"` to rounding, intervals included (dagitty
#'     back-transforms them with `atan`, which plenkor copies by default;
#'     `interval = "fisher"` gives Fisher's `tanh`), and for `"cis.chisq"`
#'     likewise (dagitty's RMSEA interval puts quantiles of the noncentral
#'     chi-square with the statistic as noncentrality through the RMSEA
#'     formula; `interval = "exact"` inverts the noncentral chi-square);
#'     its other types go to dagitty itself. `paths()` lists the same
#'     paths as dagitty's, in its own order (dagitty's gives empty strings
#'     for several `from` nodes; plenkor's takes one). `isCollider()`, like
#'     dagitty's, looks at directed edges only. `moralize()` marries a
#'     parent with its child's district but not with itself (dagitty's
#'     gives `a -- a` for `a -> b, a <-> b`). `equivalentDAGs()` lists the
#'     same DAGs as dagitty's, in its own order, and can draw them
#'     uniformly (`sample = TRUE`); `orientPDAG()` also takes required edges.
#'   \item dagitty attached last: dagitty's functions run, and take a graph
#'     converted by `edgeList()`: it is converted with `as.dagitty()`
#'     (plenkor registers a method for dagitty's generic, see
#'     [plenkor-convert]), so they give the same answers as plenkor's, node
#'     sets in dagitty's order. dagitty's functions on a node's kin
#'     (`ancestors()`, `descendants()`, `parents()`, `children()`, ...) ask
#'     for `names(x)` before converting; to dagitty's own code, and only to
#'     it, a converted graph's names are its node names, while `names(g)`
#'     stays the edge kinds everywhere else. The other functions of dagitty
#'     (`adjustmentSets()`, `paths()`, `impliedConditionalIndependencies()`,
#'     `exposures()`, ...) take a converted graph as well. dagitty's
#'     replacement functions (`exposures(g) <- "x"`) give back a dagitty
#'     object in place of the converted graph; plenkor's keep the converted
#'     graph and its parse.
#' }
#'
#' @section bnlearn:
#' Shared names: `ancestors()`, `descendants()`, `parents()`, `children()`
#' and `spouses()`. bnlearn's take a network (`bn` or `bn.fit`) and one node,
#' `ancestors(x, node)`, and are not generic functions, so nothing can teach
#' them another class.
#' \itemize{
#'   \item plenkor attached last: plenkor's functions run and take a `bn` as
#'     well, but their answer includes the given nodes themselves unless
#'     `proper = TRUE`: `ancestors(bn, "a", proper = TRUE)` is bnlearn's
#'     `ancestors(bn, "a")`, as a set.
#'   \item bnlearn attached last: bnlearn's functions run, and refuse a graph
#'     converted by `edgeList()` with bnlearn's error that it is not a network;
#'     call `plenkor::ancestors(g, ...)`, or convert with `bnlearn::as.bn(g)`
#'     (see [plenkor-convert]).
#' }
#' bnlearn's `as.igraph()` masks igraph's; plenkor registers its method for
#' both, so `as.igraph(g)` gives the same igraph graph in either order.
#'
#' @section igraph and pcalg:
#' No names are shared with plenkor. igraph's `as.igraph()` takes a converted
#' graph (see [plenkor-convert]). pcalg, and the graph package it uses, make
#' `plot()` an S4 generic; a converted graph still goes to plenkor's
#' [plot.plenkor_graph()].
#'
#' @section Choosing in a script:
#' Any of these keeps a script's answers independent of the order of its
#' `library()` calls:
#' \itemize{
#'   \item the prefix: `plenkor::dseparated(g, "x", "y", "z")`,
#'     `dagitty::adjustmentSets(g, "x", "y")`;
#'   \item leaving names out when attaching:
#'     `library(bnlearn, exclude = c("ancestors", "descendants"))`;
#'   \item attaching plenkor last, so its names win.
#' }
#'
#' @examples
#' g <- edgeList("dag { x -> m -> y ; x <- c -> y }")
#' plenkor::dseparated(g, "x", "y", c("m", "c"))
#' plenkor::ancestors(g, "m")
#' if (requireNamespace("dagitty", quietly = TRUE)) {
#'   # dagitty's functions convert the graph themselves.
#'   print(dagitty::dseparated(g, "x", "y", c("m", "c")))
#'   print(dagitty::ancestors(g, "m"))
#'   print(dagitty::adjustmentSets(g, "x", "y"))
#' }
#' @seealso [plenkor-convert] for the conversions the peers' functions use.
#' @name plenkor-masking
#' @aliases masking
NULL
