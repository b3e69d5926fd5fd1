# dagitty graphs and dagitty-syntax text, read by the core's reader (no
# JavaScript engine needed; core/src/dagitty.h has the grammar). A dagitty
# object is its own text, so both go the same way.
#
# The text is a sequence of statements, optionally wrapped as `dag { ... }`: a
# graph type (dag, pdag, mag, pag, graph or digraph, in any case) and an
# optional graph name. A statement is an item, or items joined by edges: `a ->
# b`, `b <- c`, `a <-> c`, `c -- d`, and the circle marks `a @-> b`, `b <-@ a`
# (both a o-> b) and `a @-@ b`; chains `a -> b -> c` and groups `a -> {b c}`.
# A node alone may carry attributes in `[...]`: the marks exposure/e,
# outcome/o, latent/l/unobserved/u, adjusted/a and selected/s, and its
# position `pos="x,y"`. The reader gives the nodes, the edges by kind, the
# declared type, the marks and the positions; this file makes the graph of
# them.

#' @describeIn edgeList A dagitty graph, read from its text (dagitty need not
#'   be installed), with its `[exposure]`, `[outcome]`, `[latent]`,
#'   `[adjusted]` and `[selected]` marks (see [exposures()]) and its node
#'   positions `pos="x,y"` (see [coordinates()]). Circle marks of `pag` graphs
#'   (`@->`, `<-@`, `@-@`) become edges `"o->"` and `"o-o"`.
#' @export
edgeList.dagitty <- function(x, ...) {
  text <- unclass(x)
  if (!is.character(text) || anyNA(text)) {
    plenkorError("argument 'x' must be a dagitty graph (its text as a character vector), found %s",
                 if (is.character(text)) "NA" else describe(text))
  }
  readDagitty(if (length(text) == 1) text else paste(text, collapse = "\n"), nodes = NULL, whole = TRUE, arg = "x")
}

#' @describeIn edgeList A character vector: one dagitty-syntax text such as
#'   `"dag { a -> b ; b <- c ; a <-> c ; c -- d }"`, or statements such as
#'   `c("a -> b", "b <-> c", "c -- d")`, one or more per element (chains
#'   `a -> b -> c` and groups `a -> {b c}` allowed). `"-->"`, `"<--"` and
#'   `"---"` may be written for `"->"`, `"<-"` and `"--"`. Marks such as
#'   `x [exposure]` and positions `x [pos="1,2"]` are kept as for a dagitty
#'   graph. A GraphML text (such as `format(g, "graphml")` or the lines of a
#'   `.graphml` file) is read as GraphML: nodes named by their data key
#'   `name` (else their id), edges of the kind in their key `type` (else
#'   directed or undirected as the file says), positions from the keys `x`
#'   and `y`, marks from boolean keys `exposure`, `outcome`, `latent`,
#'   `adjusted` and `selected`, a MAG or PAG from the graph key
#'   `graphType`.
#' @export
edgeList.character <- function(x, nodes = NULL, ...) {
  if (anyNA(x)) plenkorError("argument 'x' must have no NA elements, found NA at position %d", which(is.na(x))[1])
  # paste() of one long string would copy it into a new one.
  text <- if (length(x) == 1) x else paste(x, collapse = "\n")
  if (isGraphml(text)) return(readGraphml(text, nodes, "x"))
  readDagitty(text, nodes = nodes, whole = NA, arg = "x")
}

# Reads dagitty text into a converted graph. `whole` TRUE requires the
# `type { ... }` form, NA accepts either form.
readDagitty <- function(text, nodes, whole, arg) {
  # Text in the native encoding is converted only from a Latin-1 locale:
  # elsewhere enc2utf8() would hide bytes that are not UTF-8 as "<ff>".
  # The reader checks that the text is UTF-8 before anything else.
  if (Encoding(text) != "unknown" || l10n_info()[["Latin-1"]]) text <- enc2utf8(text)
  read <- .Call(door_read_dagitty, text, whole, if (is.null(nodes)) indexFrom else NA_integer_)
  if (!is.null(read$error)) {
    if (read$notUtf8) plenkorError("argument '%s' must be UTF-8 text, found bytes that are not", arg)
    plenkorError("argument '%s': %s", arg, read$error)
  }
  edges <- read$edges[!vapply(read$edges, is.null, TRUE)]
  g <- if (is.null(nodes)) {
    if (!is.null(read$loop)) selfLoopError(arg, read$nodes[[read$loop]])
    # The reader's names are distinct and not empty, its edges tidy, and its
    # name index (for a large graph) is the one the queries look names up in.
    makeGraph(edges, read$nodes, arg = arg, index = read$index, checked = TRUE, tidy = TRUE)
  } else {
    inNodes(read$nodes, edges, nodes, arg)
  }
  # The reader numbers the marked and placed nodes as the graph's, unless
  # `nodes` orders the graph otherwise.
  ids <- if (is.null(nodes)) function(i) i else function(i) match(read$nodes[i], attr(g, "nodes", exact = TRUE))
  for (mark in names(read$marks)) {
    marked <- read$marks[[mark]]
    if (length(marked) > 0) g <- markIds(g, mark, ids(marked))
  }
  given <- read$positions
  if (length(given$node) > 0) g <- setPositions(g, NULL, given$x, given$y, ids = ids(given$node))
  withGraphType(g, read$type)
}

# The graph of the edges the reader numbered over `declared`, with the nodes
# of argument `nodes` in their order.
inNodes <- function(declared, edges, nodes, arg) {
  if (is.character(nodes)) {
    missing <- setdiff(declared, nodes)
    if (length(missing) > 0) {
      plenkorError("node '%s' of argument '%s' is not in argument 'nodes'", visible(missing[[1]]), arg)
    }
  }
  ends <- do.call(rbind, c(list(matrix(integer(), 0, 2)), unname(edges)))
  kind <- rep(names(edges), vapply(edges, nrow, 1L))
  edgesByName(declared[ends[, 1]], declared[ends[, 2]], kind, nodes, arg)
}
