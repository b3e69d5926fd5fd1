# igraph graphs: directed edges become "-->", the edges of an undirected graph
# "---". Node names come from the vertex attribute "name", else "1", "2", ...

#' @describeIn edgeList An igraph graph (igraph must be installed).
#' @export
edgeList.igraph <- function(x, ...) {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    plenkorError("converting an igraph graph needs the package 'igraph', which is not installed")
  }
  n <- igraph::vcount(x)
  nodes <- igraph::vertex_attr(x, "name")
  if (is.null(nodes)) nodes <- as.character(seq_len(n))
  m <- igraph::as_edgelist(x, names = FALSE)
  kind <- if (igraph::is_directed(x)) "-->" else "---"
  edges <- list(m)
  names(edges) <- kind
  makeGraph(edges, as.character(nodes))
}
