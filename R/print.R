# Printing: the handles say what they hold, and that a handle restored from a
# saved session (its pointer is empty) must be parsed again; a converted graph
# shows its kind, its size and its first edges.

handleWhat <- c(Ruletable = "a parsed ruletable, for reach(), parseGraph() and parseSets()",
                Graph = "a parsed graph, for reach()",
                Sets = "parsed node sets, for reach()")
handleParser <- c(Ruletable = "parseRuletable()", Graph = "parseGraph()", Sets = "parseSets()")

formatHandle <- function(x, kind) {
  if (typeof(x) != "externalptr") {
    return(sprintf("<object of class '%s' that is not a plenkor handle: %s>", kind, describe(unclass(x))))
  }
  if (isEmptyHandle(x)) {
    return(sprintf("<plenkor %s: empty, restored from a saved session (readRDS() or load()); parse it again with %s>",
                   kind, handleParser[[kind]]))
  }
  sprintf("<plenkor %s: %s>", kind, handleWhat[[kind]])
}

#' Print plenkor objects
#'
#' The handles of [parseRuletable()], [parseGraph()] and [parseSets()] print
#' what they hold; a handle restored by `readRDS()` or `load()` has lost its
#' object and prints that it must be parsed again. A graph from [edgeList()]
#' prints its kind, its size and its first edges.
#'
#' @param x The object.
#' @param n For a graph, how many edges to show.
#' @param ... Ignored.
#' @return `format()`: a character vector of lines. `print()`: `x`, invisibly.
#' @examples
#' rt <- parseRuletable(ruletableFile("dconnected"))
#' rt
#' restored <- unserialize(serialize(rt, NULL))
#' restored
#' edgeList("dag { a -> b <- c ; b -> d }")
#' @name plenkor-print
NULL

#' @rdname plenkor-print
#' @export
format.Ruletable <- function(x, ...) formatHandle(x, "Ruletable")

#' @rdname plenkor-print
#' @export
format.Graph <- function(x, ...) formatHandle(x, "Graph")

#' @rdname plenkor-print
#' @export
format.Sets <- function(x, ...) formatHandle(x, "Sets")

#' @rdname plenkor-print
#' @export
print.Ruletable <- function(x, ...) {
  cat(format(x, ...), sep = "\n")
  invisible(x)
}

#' @rdname plenkor-print
#' @export
print.Graph <- print.Ruletable

#' @rdname plenkor-print
#' @export
print.Sets <- print.Ruletable

#' @rdname plenkor-print
#' @export
format.plenkor_graph <- function(x, n = 20, ...) {
  nodes <- attr(x, "nodes", exact = TRUE)
  shown <- c("-->" = "->", "<->" = "<->", "---" = "--", "o->" = "o->", "o-o" = "o-o")
  lines <- unlist(lapply(names(x), function(kind) {
    m <- x[[kind]]
    paste(nodes[m[, 1]], shown[[kind]], nodes[m[, 2]])
  }))
  count <- length(lines)
  head <- sprintf("<plenkor graph: %s with %d node%s and %d edge%s>", graphKind(x), length(nodes),
                  if (length(nodes) == 1) "" else "s", count, if (count == 1) "" else "s")
  more <- if (count > n) sprintf("... and %d more", count - n)
  c(head, if (count > 0) paste0("  ", lines[seq_len(min(n, count))]), more)
}

#' @rdname plenkor-print
#' @export
print.plenkor_graph <- function(x, n = 20, ...) {
  cat(format(x, n = n), sep = "\n")
  invisible(x)
}
