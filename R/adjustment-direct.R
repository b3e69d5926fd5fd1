# Adjustment for the direct effect (Pearl's single-door criterion) and the
# nodes a graph marks [adjusted], which every listed adjustment set holds.
#
# The direct effect of x on y: Z holds no descendant of y and d-separates
# (m-separates) x and y once the edges x --> y are removed (Pearl 2009,
# Theorem 5.3.1). So the sets are separators in that graph, which the separator
# problem's back-door edges give: with bx the exposures and bc the outcomes,
# exactly the edges from an exposure into an outcome are left out.

# The class of a graph for the direct effect: a DAG or an ADMG.
directClass <- function(g) needClass(g, c("DAG", "ADMG"), "a DAG or an ADMG for the direct effect")

# The separator problem of the direct effect: the graph without the edges from
# an exposure into an outcome, and the nodes a set may hold (not latent, not a
# descendant of an outcome). One search.
directProblem <- function(g, e) {
  handle <- graphHandle(g)
  allowed <- rep(TRUE, length(attr(g, "nodes", exact = TRUE)))
  allowed[c(e$latent, reachIds(handle, list(V = e$outcome), libraryTable("descendants")))] <- FALSE
  separatorProblem(g, e$exposure, e$outcome, allowed, bx = e$exposure, bc = e$outcome)
}

# The node numbers the graph marks [adjusted].
adjustedIds <- function(g) {
  marked <- markedNodes(g, "adjusted")
  if (length(marked) == 0) return(integer())
  nodeIds(g, marked, "adjusted")
}
