# Graphs with node names: the generic edgeList() and the object it returns.
#
# A converted graph is the list reach() reads, with at most the five elements
# "-->", "<->", "---", "o->" and "o-o" (in this order, empty kinds left out;
# the last two are the circle marks of PAGs), each a
# two-column integer matrix of node numbers. Node i is attr(, "nodes")[i]: node
# names, or the numbers 1..n for a graph without names. Attribute "cache" is an
# environment that the queries fill with the parsed Graph handle and the
# name-to-number index, so that a graph asked many questions is parsed once;
# copies of the graph share it, and the queries check that it still belongs to
# the edges and nodes they are given.

#' Graphs with named nodes for the query functions
#'
#' `edgeList()` turns a graph into the edge list that [reach()] accepts, with
#' the node names kept beside it, so that the query functions ([dconnected()],
#' [ancestors()], [isAdjustmentSet()], [reachNodes()], ...) take and return node
#' names. Every query function calls it on its `graph` argument; convert once
#' when a graph is asked many questions, since the converted graph keeps its
#' parsed form between calls.
#'
#' The result is a list of two-column integer matrices named by the edge
#' strings `"-->"` (directed), `"<->"` (bidirected), `"---"` (undirected) and
#' the two edges of PAGs with circle marks, `"o->"` and `"o-o"`, with only the
#' kinds that occur, of class `c("plenkor_graph", "list")`.
#' Attribute `"nodes"` holds the node names in graph order (node `i` of the
#' matrices is `nodes[i]`), or the numbers `1:n` for a matrix without names.
#' Repeated edges are kept once; self-loops are refused.
#'
#' @param x The graph: an igraph graph, a dagitty graph, a bnlearn `bn`, a
#'   square matrix, a character vector of edges or dagitty-syntax text, a data
#'   frame of edges, or a graph already converted (returned unchanged).
#' @param ... Arguments of the methods.
#' @return A graph of class `plenkor_graph`.
#' @seealso [ruletables()] for the tables the queries run.
#' @examples
#' g <- edgeList("dag { smoking -> tar -> cancer ; smoking <- genes -> cancer }")
#' attr(g, "nodes")
#' g[["-->"]]
#' edgeList(c("a -> b", "b <-> c", "c -- d"))
#' @export
edgeList <- function(x, ...) UseMethod("edgeList")

#' @describeIn edgeList A graph already converted is returned unchanged.
#' @export
edgeList.plenkor_graph <- function(x, ...) x

#' @export
edgeList.default <- function(x, ...) {
  plenkorError(paste("argument 'x' must be a graph (igraph, dagitty, bn, matrix, character",
                     "vector of edges or data frame of edges), found %s"), describe(x))
}

# The edge strings of a converted graph, in the order the graph keeps them.
# "-->" and "o->" are asymmetric (the library's tables see them from the other
# end as "<--" and "<-o"); the others are symmetric.
edgeKinds <- c("-->", "<->", "---", "o->", "o-o")
directedKinds <- c("-->", "o->")

# Builds a converted graph from node names (or NULL for nodes 1..n) and a list
# of edge matrices of node numbers, named by edge kind. `arg` names the argument
# the graph came from, for the errors.
makeGraph <- function(edges, nodes, n = length(nodes), arg = "x") {
  if (is.null(nodes)) nodes <- seq_len(n) else checkNodeNames(nodes, arg)
  out <- list()
  for (kind in edgeKinds) {
    m <- edges[[kind]]
    if (is.null(m) || nrow(m) == 0) next
    m <- matrix(as.integer(m), ncol = 2)
    loop <- m[, 1] == m[, 2]
    if (any(loop)) {
      plenkorError("argument '%s' has a self-loop at node '%s', expected edges between two different nodes",
                   arg, nodes[m[which(loop)[1], 1]])
    }
    # A symmetric edge is the same edge read from either end.
    if (!kind %in% directedKinds) m <- cbind(pmin(m[, 1], m[, 2]), pmax(m[, 1], m[, 2]))
    m <- m[!duplicated(m), , drop = FALSE]
    out[[kind]] <- m
  }
  structure(out, nodes = nodes, cache = new.env(parent = emptyenv()),
            class = c("plenkor_graph", "list"))
}

checkNodeNames <- function(nodes, arg) {
  if (anyNA(nodes) || any(nodes == "")) {
    plenkorError("argument '%s' has a node without a name (NA or \"\"), expected a name for every node", arg)
  }
  dup <- anyDuplicated(nodes)
  if (dup > 0) {
    plenkorError("argument '%s' names node '%s' twice, expected distinct node names", arg, nodes[[dup]])
  }
}

# Numbers the endpoints of edges given by name: `from` and `to` are character
# vectors of names; the nodes are `nodes` when given (every endpoint must be
# one of them), else the names in order of first appearance.
numberEdges <- function(from, to, nodes, arg) {
  if (is.null(nodes)) {
    nodes <- unique(as.vector(rbind(from, to)))
  } else {
    if (!is.character(nodes)) {
      plenkorError("argument 'nodes' must be a character vector of node names, found %s", describe(nodes))
    }
    checkNodeNames(nodes, "nodes")
    missing <- setdiff(c(from, to), nodes)
    if (length(missing) > 0) {
      plenkorError("node '%s' of argument '%s' is not in argument 'nodes'", missing[[1]], arg)
    }
  }
  list(nodes = nodes, from = match(from, nodes), to = match(to, nodes))
}

# The kind of a converted graph, from the edge kinds it holds.
graphKind <- function(g) {
  has <- edgeKinds %in% names(g)
  if (has[4] || has[5]) "PAG" else if (has[3] && has[2]) "mixed graph" else if (has[3]) "PDAG" else if (has[2]) "ADMG" else "DAG"
}

# Edge strings users may write, and the kind each one stands for ("<-" and
# "<--" are "-->" read from the other end, "<-o" is "o->" so read).
arrowKinds <- c("->" = "-->", "-->" = "-->", "<-" = "<--", "<--" = "<--",
                "<->" = "<->", "--" = "---", "---" = "---",
                "o->" = "o->", "<-o" = "<-o", "o-o" = "o-o")

# Builds a converted graph from edges given by endpoint names and kinds as in
# arrowKinds' values.
edgesByName <- function(from, to, kind, nodes, arg) {
  if (is.null(nodes)) nodes <- unique(as.vector(rbind(from, to)))
  back <- kind %in% c("<--", "<-o")
  swap <- from[back]
  from[back] <- to[back]
  to[back] <- swap
  kind[back] <- sub("<-(.)", "\\1->", kind[back])
  if (anyNA(from) || anyNA(to) || any(from == "") || any(to == "")) {
    plenkorError("argument '%s' has an edge endpoint without a name, expected a name for every node", arg)
  }
  num <- numberEdges(from, to, nodes, arg)
  edges <- lapply(structure(edgeKinds, names = edgeKinds), function(k) {
    cbind(num$from[kind == k], num$to[kind == k])
  })
  makeGraph(edges, num$nodes, arg = arg)
}
