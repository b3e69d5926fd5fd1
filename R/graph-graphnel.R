# Graphs of the Bioconductor package graph (class graphNEL, as pcalg returns
# them): in a directed graph an edge listed one way is "-->" and a pair listed
# both ways "---", as pcalg codes the undirected edges of a CPDAG; the edges of
# an undirected graph are "---".

#' @describeIn edgeList A `graphNEL` of the Bioconductor package graph (which
#'   must be installed), such as the `graph` slot of a pcalg fit.
#' @export
edgeList.graphNEL <- function(x, ...) {
  if (!requireNamespace("graph", quietly = TRUE)) {
    plenkorError("converting a graphNEL needs the package 'graph', which is not installed")
  }
  nodes <- as.character(graph::nodes(x))
  adjacent <- graph::edges(x)
  from <- rep(match(names(adjacent), nodes), lengths(adjacent))
  to <- match(unlist(adjacent, use.names = FALSE), nodes)
  if (is.null(to)) to <- integer()
  if (graph::edgemode(x) == "undirected") {
    return(makeGraph(list("---" = cbind(from, to)), nodes))
  }
  both <- paste(to, from) %in% paste(from, to)
  makeGraph(list("-->" = cbind(from, to)[!both, , drop = FALSE],
                 "---" = cbind(from, to)[both, , drop = FALSE]), nodes)
}
