# The way back: a converted graph as the objects it came from. Methods for the
# peers' own generics (dagitty's as.dagitty(), igraph's and bnlearn's
# as.igraph(), bnlearn's as.bn()) are registered when the peer is loaded
# (S3method(pkg::generic, class) in NAMESPACE), so the peers stay suggested;
# as.matrix() and as.data.frame() are base generics.
#
# Each way back is read again by edgeList() into the same nodes and edges. The
# kinds a target cannot hold are refused rather than dropped: a matrix or a
# bnlearn network has no bidirected edge, and a matrix cannot tell a --> b
# beside b --> a from a --- b.

#' Converted graphs back to igraph, dagitty, bnlearn, matrices and data frames
#'
#' A graph from [edgeList()] converts back to the objects it can be read from,
#' and [edgeList()] reads each of them into the same nodes and edges again.
#' The methods for the generics of igraph, dagitty and bnlearn are registered
#' when that package is loaded, so they are called as `igraph::as.igraph(g)`,
#' `dagitty::as.dagitty(g)` and `bnlearn::as.bn(g)`, or without the prefix
#' once the package is attached.
#'
#' \describe{
#'   \item{`as.igraph(g)`}{An igraph graph with vertex attribute `name` (for a
#'     graph with node names). A graph with directed edges only is a directed
#'     igraph graph, one with undirected edges only an undirected one; any
#'     other graph is directed, and its edge attribute `type` holds the kind
#'     of each edge (`"-->"`, `"<->"`, `"---"`), a symmetric edge drawn once.
#'     bnlearn's `as.igraph()`, which masks igraph's, gives the same.}
#'   \item{`as.dagitty(g)`}{The dagitty object of `format(g, "dagitty")`.
#'     dagitty orders nodes and edges by name, so `edgeList()` of it has the
#'     same nodes and edges in dagitty's order.}
#'   \item{`format(g, "dagitty")`}{The graph as dagitty text, needing no
#'     dagitty: a graph `dag { ... }` (`pdag` with undirected edges, `mag`
#'     with undirected and bidirected edges or when the source declared a MAG,
#'     see [graphClass()], `pag` with the edges `"o->"` and `"o-o"`, written
#'     `@->` and `@-@`), every node on a line of its own in
#'     graph order with its marks (`x [exposure]`, `outcome`, `latent`,
#'     `adjusted`, `selected`) and position (`pos="1,2"`, see
#'     [coordinates()]), then the edges. Names other than letters, digits and
#'     `_` are quoted. `as.character(g)` gives the same text, as it does for a
#'     dagitty object. [edgeList()] reads it back into the same graph, marks
#'     and positions included.}
#'   \item{`format(g, "dot")`}{The graph for Graphviz: a `digraph` with one
#'     statement per node and per edge, bidirected edges drawn
#'     `[dir=both]`, undirected ones `[dir=none]`, circle marks as open
#'     circles (`arrowtail=odot`); a node's marks are its `class`, latent
#'     nodes are dashed, and positions are pinned (`pos="x,y!"` in points,
#'     y upwards), for `neato -n`.}
#'   \item{`format(g, "graphml")`}{GraphML (XML, for igraph, yEd, Gephi,
#'     networkx): nodes `n1`, `n2`, ... with data keys `name`, `x` and `y`
#'     (the positions as [coordinates()] holds them, y downwards, for the
#'     nodes that have one) and a boolean key per mark used (`exposure`,
#'     `outcome`, `latent`, `adjusted`, `selected`); every edge with its kind
#'     as key `type` (`"-->"`, `"<->"`, `"---"`, `"o->"`, `"o-o"`, an `"o->"`
#'     edge with its circle at the source). The graph is directed unless all
#'     its edges are undirected, and a declared MAG or PAG keeps its type as
#'     graph key `graphType`, as in `as.igraph(g)`: [edgeList()] of the
#'     text is `g` again, marks and positions included, and igraph's
#'     `read_graph(file, "graphml")` reads it into the igraph graph whose
#'     [edgeList()] is `g` again (positions and marks as vertex attributes).
#'     Names are escaped; a name with a control character other than tab,
#'     line feed and carriage return, which XML cannot hold, is refused.}
#'   \item{`format(g, "lavaan")`}{The model syntax of lavaan for a graph of
#'     directed and bidirected edges, line for line as dagitty's
#'     `convert(g, to = "lavaan")`: `y~x` for `x -> y` (`u=~y` when only `u`
#'     is latent), `y ~~ x` for `x <-> y`, `v ~~ v` for a node without edges.}
#'   \item{`format(g, "mermaid")`}{A Mermaid flowchart (`flowchart TB`), each
#'     node `n1["name"]`, each edge with its kind's ends (`-->`, `<-->`,
#'     `---`, `o-->`, `o--o`), the marks as classes.}
#'   \item{`format(g, "tikz")`}{A TikZ picture, each node at its position
#'     (y upwards) or, when some node has none, where [plot()] puts it; edges
#'     `[->]`, `[<->]`, plain for undirected ones, and open circles for
#'     circle marks (TikZ's `arrows.meta` library); latent nodes dashed.}
#'   \item{`as.bn(g)`}{A bnlearn network of the graph's directed edges and,
#'     as arcs listed both ways, its undirected ones; a graph with
#'     bidirected edges or a directed cycle is refused.}
#'   \item{`as.matrix(g, type)`}{A square 0/1 matrix with the node names as
#'     row and column names: `"adjacency"` has `m[i, j] = 1` for `i --> j`
#'     and both `m[i, j]` and `m[j, i]` for `i --- j`; `"amat.cpdag"` is
#'     pcalg's transposed coding, `m[j, i] = 1` and `m[i, j] = 0` for
#'     `i --> j`, both 1 for `i --- j`. Bidirected edges, and two edges
#'     between one pair of nodes, are refused: the matrix would read them
#'     back as something else.}
#'   \item{`as.data.frame(g)`}{One row per edge, with columns `from`, `to`
#'     and `type` (`"-->"`, `"<->"`, `"---"`). Isolated nodes and the node
#'     order are not in it: read it back with
#'     `edgeList(d, nodes = attr(g, "nodes"))`.}
#' }
#' A graph without node names (nodes numbered by `edgeList()` of a matrix
#' without names) comes back with the names `"1"`, `"2"`, ... from igraph,
#' dagitty text and bnlearn, and unchanged from a matrix.
#'
#' @param x A graph from [edgeList()].
#' @param type For `as.matrix()`, the coding: `"adjacency"` or
#'   `"amat.cpdag"`.
#' @param ... Ignored.
#' @return The object, as above.
#' @examples
#' g <- edgeList("dag { x [exposure] ; y [outcome] ; x -> m -> y ; x <- c -> y }")
#' cat(format(g, "dagitty"))
#' as.data.frame(g)
#' as.matrix(g)
#' identical(edgeList(as.matrix(g))[["-->"]], edgeList(as.matrix(g, "amat.cpdag"), type = "amat.cpdag")[["-->"]])
#' if (requireNamespace("igraph", quietly = TRUE)) igraph::as.igraph(g)
#' if (requireNamespace("dagitty", quietly = TRUE)) dagitty::as.dagitty(g)
#' if (requireNamespace("bnlearn", quietly = TRUE)) bnlearn::as.bn(g)
#' @seealso [edgeList()] for the way in; [plenkor-masking] for using plenkor
#'   beside these packages.
#' @name plenkor-convert
NULL

#' @rdname plenkor-convert
#' @exportS3Method igraph::as.igraph
#' @exportS3Method bnlearn::as.igraph
#' @usage NULL
as.igraph.plenkor_graph <- function(x, ...) {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    plenkorError("converting to an igraph graph needs the package 'igraph', which is not installed")
  }
  nodes <- attr(x, "nodes", exact = TRUE)
  kinds <- names(x)
  directed <- !identical(kinds, "---")
  ends <- do.call(rbind, c(list(matrix(integer(), 0, 2)), lapply(kinds, function(k) x[[k]])))
  ig <- igraph::make_empty_graph(length(nodes), directed = directed)
  if (is.character(nodes)) ig <- igraph::set_vertex_attr(ig, "name", value = nodes)
  ig <- igraph::add_edges(ig, as.vector(t(ends)))
  if (length(kinds) > 1 || (length(kinds) == 1 && !kinds %in% c("-->", "---"))) {
    type <- rep(kinds, vapply(kinds, function(k) nrow(x[[k]]), 0L))
    ig <- igraph::set_edge_attr(ig, "type", value = type)
  }
  if (declaredMag(x)) ig <- igraph::set_graph_attr(ig, "graphType", attr(x, "graphType", exact = TRUE))
  ig
}

#' @rdname plenkor-convert
#' @exportS3Method dagitty::as.dagitty
#' @usage NULL
as.dagitty.plenkor_graph <- function(x, ...) dagitty::dagitty(dagittyText(x))

#' @rdname plenkor-convert
#' @exportS3Method bnlearn::as.bn
#' @usage NULL
as.bn.plenkor_graph <- function(x, ...) {
  refuseKinds(x, c("-->", "---"), "a bnlearn network",
              "expected directed and undirected edges only")
  if (declaredMag(x)) {
    plenkorError("argument 'x' is declared a %s, which a bnlearn network cannot hold, expected a DAG or a CPDAG",
                 toupper(attr(x, "graphType", exact = TRUE)))
  }
  nodes <- as.character(attr(x, "nodes", exact = TRUE))
  directed <- edgesOf(x, "-->")
  undirected <- edgesOf(x, "---")
  # bnlearn reads an arc listed both ways as one undirected arc: a directed
  # two-cycle a --> b --> a would come back as a --- b.
  back <- match(pairKey(directed[, 2], directed[, 1], length(nodes)), pairKey(directed[, 1], directed[, 2], length(nodes)))
  if (any(!is.na(back))) {
    k <- which(!is.na(back))[[1]]
    plenkorError("argument 'x' has the directed cycle %s -> %s -> %s, which a bnlearn network cannot hold, expected a DAG",
                 nodes[[directed[k, 1]]], nodes[[directed[k, 2]]], nodes[[directed[k, 1]]])
  }
  ends <- rbind(directed, undirected, undirected[, 2:1])
  arcs <- matrix(nodes[ends], ncol = 2, dimnames = list(NULL, c("from", "to")))
  net <- bnlearn::empty.graph(nodes)
  tryCatch(bnlearn::arcs(net) <- arcs, error = function(e) {
    if (!grepl("cycle", conditionMessage(e))) stop(e)
    plenkorError("argument 'x' has a directed cycle, which a bnlearn network cannot hold, expected a DAG")
  })
  net
}

#' @rdname plenkor-convert
#' @export
as.matrix.plenkor_graph <- function(x, type = c("adjacency", "amat.cpdag", "amat.pag"), ...) {
  if (!is.character(type) || length(type) < 1 || !type[[1]] %in% c("adjacency", "amat.cpdag", "amat.pag")) {
    plenkorError("argument 'type' must be \"adjacency\", \"amat.cpdag\" or \"amat.pag\", found %s",
                 if (is.character(type) && length(type) >= 1) sprintf("\"%s\"", type[[1]]) else describe(type))
  }
  if (type[[1]] == "amat.pag") return(pagMatrix(x))
  refuseKinds(x, c("-->", "---"), "a matrix", "expected directed and undirected edges only")
  nodes <- attr(x, "nodes", exact = TRUE)
  n <- length(nodes)
  directed <- x[["-->"]]
  undirected <- x[["---"]]
  if (is.null(directed)) directed <- matrix(integer(), 0, 2)
  if (is.null(undirected)) undirected <- matrix(integer(), 0, 2)
  # Each pair may carry one edge: a matrix reads a --> b beside b --> a, or
  # a --> b beside a --- b, back as a --- b.
  pairs <- rbind(directed, undirected)
  key <- paste(pmin(pairs[, 1], pairs[, 2]), pmax(pairs[, 1], pairs[, 2]))
  dup <- anyDuplicated(key)
  if (dup > 0) {
    plenkorError("argument 'x' has two edges between '%s' and '%s', which a matrix cannot hold, expected one edge per pair of nodes",
                 nodes[[pairs[dup, 1]]], nodes[[pairs[dup, 2]]])
  }
  m <- matrix(0, n, n)
  m[rbind(directed, undirected, undirected[, 2:1])] <- 1
  if (type[[1]] == "amat.cpdag") m <- t(m)
  if (is.character(nodes)) dimnames(m) <- list(nodes, nodes)
  keepType(m, x)
}

# pcalg's "amat.pag" coding of a MAG or a PAG (see edgeList.matrix()): m[i, j]
# is the mark at j of the edge between i and j, 1 a circle, 2 an arrowhead, 3
# a tail. It holds the graphs declared a MAG or a PAG, and those with circle
# marks; read back, it is declared a PAG, so any other graph is refused.
pagMatrix <- function(x) {
  if (!declaredMag(x) && !any(c("o->", "o-o") %in% names(x))) {
    plenkorError(paste("argument 'x' is not declared a MAG or a PAG, which type \"amat.pag\" holds,",
                       "expected a graph declared 'mag' or 'pag' or with circle marks"))
  }
  nodes <- attr(x, "nodes", exact = TRUE)
  n <- length(nodes)
  # The marks at the first and at the second node of each kind.
  at <- list("-->" = c(3, 2), "<->" = c(2, 2), "---" = c(3, 3), "o->" = c(1, 2), "o-o" = c(1, 1))
  pairs <- do.call(rbind, c(list(matrix(integer(), 0, 2)), unclass(x)))
  dup <- anyDuplicated(pairKey(pmin(pairs[, 1], pairs[, 2]), pmax(pairs[, 1], pairs[, 2]), n))
  if (dup > 0) {
    plenkorError("argument 'x' has two edges between '%s' and '%s', which a matrix cannot hold, expected one edge per pair of nodes",
                 nodes[[pairs[dup, 1]]], nodes[[pairs[dup, 2]]])
  }
  m <- matrix(0, n, n)
  for (kind in names(x)) {
    e <- x[[kind]]
    m[e] <- at[[kind]][[2]]
    m[e[, 2:1, drop = FALSE]] <- at[[kind]][[1]]
  }
  if (is.character(nodes)) dimnames(m) <- list(nodes, nodes)
  m
}

# `value`, a way back of the graph `x`, with the type `x` declares when that
# is a MAG or a PAG, which the edges of a matrix, a data frame or an igraph
# graph cannot tell from a DAG or an ADMG: edgeList() reads it back.
keepType <- function(value, x) {
  if (declaredMag(x)) attr(value, "graphType") <- attr(x, "graphType", exact = TRUE)
  value
}

#' @rdname plenkor-convert
#' @export
as.data.frame.plenkor_graph <- function(x, ...) {
  nodes <- attr(x, "nodes", exact = TRUE)
  kinds <- names(x)
  ends <- do.call(rbind, c(list(matrix(integer(), 0, 2)), lapply(kinds, function(k) x[[k]])))
  type <- rep(kinds, vapply(kinds, function(k) nrow(x[[k]]), 0L))
  keepType(data.frame(from = nodes[ends[, 1]], to = nodes[ends[, 2]], type = as.character(type),
                      stringsAsFactors = FALSE), x)
}

#' @rdname plenkor-convert
#' @export
as.character.plenkor_graph <- function(x, ...) dagittyText(x)

# Refuses a graph with edge kinds outside `allowed`, which `target` cannot hold.
refuseKinds <- function(x, allowed, target, expected) {
  other <- setdiff(names(x), allowed)
  if (length(other) > 0) {
    plenkorError("argument 'x' has %s edges ('%s'), which %s cannot hold, %s",
                 kindWords[[other[[1]]]], other[[1]], target, expected)
  }
}

# The graph as dagitty text: the graph type, every node in graph order with its
# marks and position, then the edges, kind by kind.
dagittyText <- function(x) {
  nodes <- attr(x, "nodes", exact = TRUE)
  kinds <- names(x)
  unknown <- setdiff(kinds, names(dagittyArrows))
  if (length(unknown) > 0) {
    plenkorError("argument 'x' has edges '%s', which dagitty text cannot hold", unknown[[1]])
  }
  names <- as.character(nodes)
  # A quoted name ends at a quote that no backslash escapes, and holds no
  # control character.
  bad <- grepl("[\\x{00}-\\x{1f}\\x{7f}]|\\\\$", names, perl = TRUE)
  if (any(bad)) {
    plenkorError("argument 'x' has node '%s', whose name dagitty text cannot hold (a control character or a final backslash)",
                 visible(names[bad][[1]]))
  }
  type <- if (any(c("o->", "o-o") %in% kinds)) "pag" else if ("---" %in% kinds && "<->" %in% kinds) "mag"
    else if (declaredMag(x)) attr(x, "graphType", exact = TRUE) else if ("---" %in% kinds) "pdag" else "dag"
  quoted <- quoteDagittyName(names)
  marks <- character(length(nodes))
  for (mark in c("exposure", "outcome", "latent", "adjusted", "selected")) {
    marked <- markedNodes(x, mark)
    if (length(marked) == 0) next
    at <- match(marked, nodes)
    at <- at[!is.na(at)]
    marks[at] <- ifelse(marks[at] == "", mark, paste(marks[at], mark, sep = ","))
  }
  pos <- positionsOf(x)
  placed <- !is.na(pos$x) & !is.na(pos$y)
  if (any(placed)) {
    where <- sprintf('pos="%s,%s"', exactNumber(pos$x[placed]), exactNumber(pos$y[placed]))
    marks[placed] <- ifelse(marks[placed] == "", where, paste(marks[placed], where, sep = ","))
  }
  statements <- ifelse(marks == "", quoted, sprintf("%s [%s]", quoted, marks))
  edges <- unlist(lapply(kinds, function(k) {
    m <- x[[k]]
    paste(quoted[m[, 1]], dagittyArrows[[k]], quoted[m[, 2]])
  }))
  paste0(type, " {\n", paste0(c(statements, edges), "\n", collapse = ""), "}\n")
}

# The positions of the nodes in graph order, NA where a node has none.
positionsOf <- function(x) {
  n <- length(attr(x, "nodes", exact = TRUE))
  given <- attr(x, "coordinates", exact = TRUE)
  if (is.null(given) || length(given$x) != n || length(given$y) != n) {
    return(list(x = rep(NA_real_, n), y = rep(NA_real_, n)))
  }
  list(x = unname(as.numeric(given$x)), y = unname(as.numeric(given$y)))
}

# Numbers written so that reading them gives the same doubles.
exactNumber <- function(v) {
  s <- as.character(v)
  inexact <- as.numeric(s) != v
  s[inexact] <- sprintf("%.17g", v[inexact])
  s
}

quoteDagittyName <- function(names) {
  plain <- grepl("^[A-Za-z0-9_]+$", names)
  names[!plain] <- paste0('"', gsub('"', '\\"', names[!plain], fixed = TRUE), '"')
  names
}

# dagitty's ancestors(), descendants() and the other functions on a node's
# kin call names(x) on their argument before converting it, to check the node
# names they are given. To them, and to them only, a converted graph's names
# are its node names: everywhere else, plenkor's own code and the user's
# included, names(g) stays the edge kinds that g[["-->"]] indexes by.

#' @export
names.plenkor_graph <- function(x) {
  # Cheap when dagitty is not loaded: the queries call names(g) a few times each.
  peer <- .getNamespace("dagitty")
  if (!is.null(peer) && identical(topenv(parent.frame()), peer)) {
    return(as.character(attr(x, "nodes", exact = TRUE)))
  }
  attr(x, "names", exact = TRUE)
}
