# Graphs with node names: the generic edgeList() and the object it returns.
#
# A converted graph is the list reach() reads, with at most the five elements
# "-->", "<->", "---", "o->" and "o-o" (in this order, empty kinds left out;
# the last two are the circle marks of PAGs; see graph-model.R), each a
# two-column integer matrix of node numbers. Node i is attr(, "nodes")[i]: node
# names, or the numbers 1..n for a graph without names. Attribute "cache" is
# the token under which this process keeps the graph's parsed Graph handle and
# name index (see cache.R), so that a graph asked many questions is parsed
# once; copies of the graph share it, and the queries check that the cached
# parse still belongs to the edges and nodes they are given.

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
#' Repeated edges are kept once; self-loops are refused. A graph read from
#' dagitty text or a dagitty object of the form `type { ... }` keeps the type
#' it declares (`"dag"`, `"pdag"`, `"mag"`, `"pag"`, `"graph"` or
#' `"digraph"`, in lower case) as attribute `"graphType"`, and a matrix of
#' `type = "amat.pag"` (or pcalg's `fciAlgo`) has the type `"pag"`; a declared
#' `"mag"` or `"pag"` of directed edges only is taken for a MAG, not a DAG
#' (see [graphClass()]).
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
edgeList <- function(x, ...) {
  if (missing(x)) plenkorError("argument 'x' is missing, expected a graph")
  UseMethod("edgeList")
}

#' @describeIn edgeList A graph already converted is returned unchanged.
#' @export
edgeList.plenkor_graph <- function(x, ...) x

#' @export
edgeList.default <- function(x, ...) {
  plenkorError(paste("argument 'x' must be a graph (igraph, dagitty, bn, matrix, character",
                     "vector of edges or data frame of edges), found %s"), describe(x))
}

# Builds a converted graph from node names (or NULL for nodes 1..n) and a list
# of edge matrices of node numbers, named by edge kind. `arg` names the argument
# the graph came from, for the errors. `index` is a name index over the nodes
# made while numbering them, kept for the queries. `checked` TRUE says that the
# names are known to be distinct and not empty; `tidy` TRUE that the edges are
# integer matrices already as a converted graph holds them: no self-loops,
# each edge once, symmetric ones from the lower number, kinds in order.
makeGraph <- function(edges, nodes, n = length(nodes), arg = "x", index = NULL, checked = FALSE, tidy = FALSE) {
  if (is.null(nodes)) nodes <- seq_len(n) else if (is.null(index) && !checked) checkNodeNames(nodes, arg)
  n <- length(nodes)
  # A graph without edges is list() alone, without names.
  out <- if (tidy && length(edges) > 0) edges else list()
  for (kind in if (tidy) character() else edgeKinds) {
    m <- edges[[kind]]
    if (is.null(m) || nrow(m) == 0) next
    if (!is.integer(m) || ncol(m) != 2 || !is.null(dimnames(m))) {
      m <- matrix(as.integer(m), ncol = 2)
    }
    a <- m[, 1]
    b <- m[, 2]
    loop <- which(a == b)
    if (length(loop) > 0) selfLoopError(arg, nodes[a[loop[1]]])
    # A symmetric edge is the same edge read from either end.
    if (!kind %in% directedKinds) {
      swap <- a > b
      if (any(swap)) {
        m <- cbind(pmin(a, b), pmax(a, b))
        a <- m[, 1]
        b <- m[, 2]
      }
    }
    # One number per edge while they fit a double exactly, else pairs of names.
    key <- if (n < 9e7) (as.double(a) - 1) * n + b else paste(a, b)
    if (anyDuplicated(key)) m <- m[!duplicated(key), , drop = FALSE]
    out[[kind]] <- m
  }
  # Set one by one: structure() costs more than the rest of a small graph.
  g <- out
  attr(g, "nodes") <- nodes
  attr(g, "cache") <- cacheToken()
  class(g) <- c("plenkor_graph", "list")
  if (n >= indexFrom) warmCache(g, index)
  g
}

selfLoopError <- function(arg, node) {
  plenkorError("argument '%s' has a self-loop at node '%s', expected edges between two different nodes",
               arg, visible(node))
}

checkNodeNames <- function(nodes, arg) {
  if (anyNA(nodes) || any(nodes == "")) {
    plenkorError("argument '%s' has a node without a name (NA or \"\"), expected a name for every node", arg)
  }
  dup <- anyDuplicated(nodes)
  if (dup > 0) {
    plenkorError("argument '%s' names node '%s' twice, expected distinct node names", arg, visible(nodes[[dup]]))
  }
}

# Numbers the endpoints of edges given by name: `from` and `to` are character
# vectors of names; the nodes are `nodes` when given (every endpoint must be
# one of them), else the names in order of first appearance (from[1], to[1],
# from[2], ...). Also gives the name index made on the way.
numberEdges <- function(from, to, nodes, arg) {
  if (is.null(nodes)) {
    num <- numberNames(from, to)
    return(list(nodes = num$nodes, from = num$x, to = num$y, index = num$index))
  }
  if (!is.character(nodes)) {
    plenkorError("argument 'nodes' must be a character vector of node names, found %s", describe(nodes))
  }
  if (anyNA(nodes) || !all(nzchar(nodes))) checkNodeNames(nodes, "nodes")
  m <- length(from)
  if (length(nodes) < indexFrom && !anyDuplicated(nodes)) {
    # Small graphs keep no name index (see makeGraph()): match() is enough.
    ids <- match(c(from, to), nodes)
    if (!anyNA(ids)) return(list(nodes = nodes, from = ids[seq_len(m)], to = ids[m + seq_along(to)], index = NULL))
  }
  num <- numberNames(nodes)
  if (length(num$nodes) != length(nodes)) checkNodeNames(nodes, "nodes")
  ids <- lookupNames(num$index, c(from, to))
  if (anyNA(ids)) {
    plenkorError("node '%s' of argument '%s' is not in argument 'nodes'", visible(c(from, to)[which(is.na(ids))[1]]), arg)
  }
  list(nodes = nodes, from = ids[seq_len(m)], to = ids[m + seq_along(to)], index = num$index)
}

# Builds a converted graph from edges given by endpoint names and kinds as in
# arrowKinds' values (one kind for all edges, or one per edge).
edgesByName <- function(from, to, kind, nodes, arg) {
  if (anyNA(from) || anyNA(to) || !all(nzchar(from)) || !all(nzchar(to))) {
    plenkorError("argument '%s' has an edge endpoint without a name, expected a name for every node", arg)
  }
  # Numbered before "<--" edges are turned around: nodes come in the order
  # they were written.
  num <- numberEdges(from, to, nodes, arg)
  a <- num$from
  b <- num$to
  if (length(kind) > 1 && all(kind == kind[[1]])) kind <- kind[[1]]
  if (length(kind) == 1) {
    kinds <- kind
    if (kind %in% c("<--", "<-o")) {
      a <- num$to
      b <- num$from
      kinds <- sub("<-(.)", "\\1->", kind)
    }
    edges <- list(cbind(a, b, deparse.level = 0))
    names(edges) <- kinds
  } else {
    back <- kind %in% c("<--", "<-o")
    a[back] <- num$to[back]
    b[back] <- num$from[back]
    kind[back] <- sub("<-(.)", "\\1->", kind[back])
    edges <- lapply(edgeKinds, function(k) cbind(a[kind == k], b[kind == k], deparse.level = 0))
    names(edges) <- edgeKinds
  }
  makeGraph(edges, num$nodes, arg = arg, index = num$index)
}
