# Annotations a graph brings from its source (dagitty's [exposure], [outcome],
# [latent] and [adjusted] marks), kept as attributes of the converted graph
# named by the mark: the marked node names in graph order (node numbers for a
# graph without names), or no attribute when no node has the mark. Plain
# attributes, so they stay with the graph through every change that keeps its
# "nodes" attribute.

# The four marks, by the name of the functions that read and set them.
markFunctions <- c(exposure = "exposures", outcome = "outcomes", latent = "latents",
                   adjusted = "adjustedNodes")

# `g` with the nodes named by `value` marked `mark`, in graph order, replacing
# the nodes marked so before; NULL or an empty vector clears the mark.
setMarked <- function(g, mark, value, call = NULL) {
  nodes <- attr(g, "nodes", exact = TRUE)
  bad <- function(fmt, ...) {
    plenkorError(paste0(if (is.null(call)) "" else paste0(call, ": "), fmt), ...)
  }
  if (is.factor(value)) value <- as.character(value)
  ids <- integer()
  if (length(value) > 0) {
    if (is.character(nodes)) {
      if (!is.character(value)) bad("expected node names (a character vector), found %s", describe(value))
      if (anyNA(value)) bad("expected node names, found NA")
      ids <- match(value, nodes)
    } else {
      if (!is.numeric(value) || anyNA(value) || any(value != round(value))) {
        bad("expected node numbers (the graph has no node names), found %s",
            if (is.numeric(value)) "a number that is not whole or NA" else describe(value))
      }
      inside <- value >= 1 & value <= length(nodes)
      ids <- rep(NA_integer_, length(value))
      ids[inside] <- as.integer(value[inside])
    }
    if (anyNA(ids)) bad("node '%s' is not in the graph", visible(value[is.na(ids)][[1]]))
  }
  markIds(g, mark, ids)
}

# Marks the nodes numbered `ids` (numbers of the graph's nodes, repeats allowed).
markIds <- function(g, mark, ids) {
  attr(g, mark) <- if (length(ids) > 0) attr(g, "nodes", exact = TRUE)[sort.int(unique(ids))]
  g
}

#' Exposure, outcome, latent and adjusted nodes of a graph
#'
#' A graph converted by [edgeList()] from dagitty text or a dagitty object keeps
#' the nodes marked `[exposure]`, `[outcome]`, `[latent]` and `[adjusted]`
#' (also written `e`, `o`, `l` or `unobserved`, and `a`); these functions read
#' them and set them. The query functions take their exposure, outcome and
#' latent nodes from these marks when they are not given.
#'
#' The marks are attributes `"exposure"`, `"outcome"`, `"latent"` and
#' `"adjusted"` of the converted graph: node names in graph order (node numbers
#' for a graph without names), absent when no node carries the mark. They stay
#' with the graph through changes that keep its nodes. dagitty's `[selected]`
#' mark (also `s`) is kept the same way, as attribute `"selected"`, and
#' written back by `format(g, "dagitty")`; dagitty has no function for it.
#'
#' These functions have the names of dagitty's, so that code written for
#' dagitty keeps working whichever package is attached last: given a dagitty
#' object, they call dagitty's own functions.
#'
#' @param x A graph converted by [edgeList()]; for the readers, also anything
#'   `edgeList()` converts (a dagitty object is read by dagitty when it is
#'   installed).
#' @param value The nodes to mark: node names, or node numbers for a graph
#'   without names; `NULL` or an empty vector removes the mark. The nodes
#'   marked before are replaced.
#' @return The readers return the marked nodes in graph order (an empty vector
#'   when there are none); the replacement functions return `x` with the mark
#'   set.
#' @examples
#' g <- edgeList("dag { x [exposure] ; y [outcome] ; u [latent] ; x -> y ; x <- u -> y }")
#' exposures(g)
#' latents(g)
#' adjustedNodes(g) <- "u"
#' attr(g, "adjusted")
#' outcomes(g) <- NULL
#' @export
exposures <- function(x) readMarked(x, "exposure")

#' @rdname exposures
#' @export
outcomes <- function(x) readMarked(x, "outcome")

#' @rdname exposures
#' @export
latents <- function(x) readMarked(x, "latent")

#' @rdname exposures
#' @export
adjustedNodes <- function(x) readMarked(x, "adjusted")

#' @rdname exposures
#' @export
`exposures<-` <- function(x, value) writeMarked(x, "exposure", value)

#' @rdname exposures
#' @export
`outcomes<-` <- function(x, value) writeMarked(x, "outcome", value)

#' @rdname exposures
#' @export
`latents<-` <- function(x, value) writeMarked(x, "latent", value)

#' @rdname exposures
#' @export
`adjustedNodes<-` <- function(x, value) writeMarked(x, "adjusted", value)

readMarked <- function(x, mark) {
  needArguments(c(x = "a graph"))
  if (inherits(x, "dagitty") && requireNamespace("dagitty", quietly = TRUE)) {
    return(getExportedValue("dagitty", markFunctions[[mark]])(x))
  }
  g <- edgeList(x)
  marked <- markedNodes(g, mark)
  if (is.null(marked)) attr(g, "nodes", exact = TRUE)[0] else marked
}

writeMarked <- function(x, mark, value) {
  needArguments(c(x = "a graph"))
  name <- markFunctions[[mark]]
  if (inherits(x, "dagitty") && requireNamespace("dagitty", quietly = TRUE)) {
    return(getExportedValue("dagitty", paste0(name, "<-"))(x, value))
  }
  if (!inherits(x, "plenkor_graph")) {
    plenkorError("%s(x) <- value: argument 'x' must be a graph converted by edgeList(), found %s",
                 name, describe(x))
  }
  setMarked(x, mark, value, sprintf("%s(x) <- value", name))
}

# Node positions, as dagitty's `pos="x,y"` gives them, are attribute
# "coordinates" of the graph: list(x, y) of numbers named by node over every
# node in graph order, NA for a node without a position, exactly what
# dagitty's coordinates() returns; no attribute when no node has one.

# `g` with the positions `x`, `y` of the nodes named (or numbered) `at`
# replacing theirs, a later one for the same node winning; NA clears a node's
# position.
setPositions <- function(g, at, x, y, ids = match(at, attr(g, "nodes", exact = TRUE))) {
  nodes <- attr(g, "nodes", exact = TRUE)
  old <- attr(g, "coordinates", exact = TRUE)
  cx <- if (is.null(old)) rep(NA_real_, length(nodes)) else unname(old$x)
  cy <- if (is.null(old)) rep(NA_real_, length(nodes)) else unname(old$y)
  cx[ids] <- x
  cy[ids] <- y
  if (all(is.na(cx) & is.na(cy))) {
    attr(g, "coordinates") <- NULL
    return(g)
  }
  names(cx) <- names(cy) <- as.character(nodes)
  attr(g, "coordinates") <- list(x = cx, y = cy)
  g
}

#' Node positions of a graph
#'
#' A graph converted by [edgeList()] from dagitty text or a dagitty object
#' keeps the positions its nodes were given (`x [pos="1,2"]`); [plot()] draws
#' the graph at them, and `format(g, "dagitty")` writes them back. These
#' functions have the names and results of dagitty's, so that code written for
#' dagitty keeps working whichever package is attached last: given a dagitty
#' object, they call dagitty's own functions.
#'
#' The positions are attribute `"coordinates"` of the converted graph,
#' `list(x = , y = )` of numbers named by node, over every node in graph order
#' with `NA` for a node without a position; no attribute when no node has one.
#' As in dagitty's text, y grows downwards.
#'
#' @param x A graph converted by [edgeList()]; for the reader, also anything
#'   `edgeList()` converts (a dagitty object is read by dagitty when it is
#'   installed).
#' @param value `list(x = , y = )`: numbers named by node (node numbers as
#'   names for a graph without node names), the same names in both. The named
#'   nodes get these positions (`NA` removes a node's position), the others
#'   keep theirs; `NULL` removes every position.
#' @return `coordinates()`: `list(x = , y = )` as above, `NA` throughout for a
#'   graph without positions. `coordinates<-`: `x` with the positions set.
#' @examples
#' g <- edgeList('dag { x [pos="0,0"] ; y [pos="2,0"] ; m [pos="1,1"] ; x -> m -> y ; x -> y }')
#' coordinates(g)
#' coordinates(g) <- list(x = c(m = 1), y = c(m = -1))
#' cat(format(g, "dagitty"))
#' @export
coordinates <- function(x) {
  needArguments(c(x = "a graph"))
  if (inherits(x, "dagitty") && requireNamespace("dagitty", quietly = TRUE)) {
    return(dagitty::coordinates(x))
  }
  g <- edgeList(x)
  given <- attr(g, "coordinates", exact = TRUE)
  if (!is.null(given)) return(given)
  nodes <- attr(g, "nodes", exact = TRUE)
  none <- rep(NA_real_, length(nodes))
  names(none) <- as.character(nodes)
  list(x = none, y = none)
}

#' @rdname coordinates
#' @export
`coordinates<-` <- function(x, value) {
  needArguments(c(x = "a graph"))
  if (inherits(x, "dagitty") && requireNamespace("dagitty", quietly = TRUE)) {
    return(dagitty::`coordinates<-`(x, value))
  }
  bad <- function(fmt, ...) plenkorError(paste0("coordinates(x) <- value: ", fmt), ...)
  if (!inherits(x, "plenkor_graph")) {
    bad("argument 'x' must be a graph converted by edgeList(), found %s", describe(x))
  }
  if (is.null(value)) {
    attr(x, "coordinates") <- NULL
    return(x)
  }
  px <- if (is.list(value)) value[["x"]]
  py <- if (is.list(value)) value[["y"]]
  # NA alone is logical.
  numbers <- function(v) is.numeric(v) || (is.logical(v) && all(is.na(v)))
  if (!numbers(px) || !numbers(py) || is.null(names(px)) || is.null(names(py))) {
    bad("expected list(x = , y = ) of numbers named by node, found %s", describe(value))
  }
  if (anyNA(names(px)) || anyDuplicated(names(px)) || !setequal(names(px), names(py)) ||
      anyDuplicated(names(py))) {
    bad("expected the same node names in 'x' and 'y', each once, found different ones")
  }
  # dagitty text holds finite positions only, so format(g, "dagitty") could
  # not write these back.
  if (any(is.infinite(px)) || any(is.infinite(py))) {
    bad("expected finite numbers or NA as positions, found %s", format(c(px, py)[is.infinite(c(px, py))][[1]]))
  }
  nodes <- attr(x, "nodes", exact = TRUE)
  unknown <- setdiff(names(px), as.character(nodes))
  if (length(unknown) > 0) bad("node '%s' is not in the graph", visible(unknown[[1]]))
  setPositions(x, nodes[match(names(px), as.character(nodes))], as.numeric(px), as.numeric(py[names(px)]))
}
