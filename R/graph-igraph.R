# igraph graphs: directed edges become "-->", the edges of an undirected graph
# "---". An edge attribute "type" ("-->", "<->", "---", or another edge string
# edgeList() reads) gives each edge its kind instead. Node names come from the
# vertex attribute "name", else "1", "2", ...

#' @describeIn edgeList An igraph graph (igraph must be installed). An edge
#'   attribute `type` with values such as `"-->"`, `"<->"` and `"---"` gives
#'   the kind of each edge; without it the edges of a directed graph are
#'   `"-->"` and those of an undirected graph `"---"`.
#' @export
edgeList.igraph <- function(x, ...) {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    plenkorError("converting an igraph graph needs the package 'igraph', which is not installed")
  }
  n <- igraph::vcount(x)
  nodes <- igraph::vertex_attr(x, "name")
  nodes <- if (is.null(nodes)) as.character(seq_len(n)) else as.character(nodes)
  m <- igraph::as_edgelist(x, names = FALSE)
  type <- igraph::edge_attr(x, "type")
  directed <- igraph::is_directed(x)
  kept <- igraph::graph_attr(x, "graphType")
  if (is.null(type)) {
    edges <- list(m)
    names(edges) <- if (directed) "-->" else "---"
    return(withKeptType(makeGraph(edges, nodes), kept))
  }
  type <- as.character(type)
  kind <- unname(arrowKinds[type])
  # An undirected graph's edges have no first end, so only symmetric kinds fit.
  asymmetric <- c("-->", "<--", "o->", "<-o")
  bad <- which(is.na(kind) | (!directed & kind %in% asymmetric))
  if (length(bad) > 0) {
    k <- bad[[1]]
    expected <- if (directed) names(arrowKinds) else names(arrowKinds)[!arrowKinds %in% asymmetric]
    plenkorError("argument 'x' has edge type '%s' (edge attribute 'type') at edge %d, expected one of %s%s",
                 visible(type[[k]]), k, paste0("'", expected, "'", collapse = ", "),
                 if (directed) "" else " in an undirected graph")
  }
  withKeptType(edgesByName(nodes[m[, 1]], nodes[m[, 2]], kind, nodes, "x"), kept)
}
