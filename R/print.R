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
#' prints its kind, its size, the nodes its source marks as exposure,
#' outcome, latent, adjusted or selected, and its first edges.
#'
#' @param x The object.
#' @param n For a graph, how many edges to show (`Inf` for all); `format(g, "dagitty")`,
#'   `"dot"`, `"graphml"`, `"lavaan"`, `"mermaid"` or `"tikz"` gives the graph as that text instead (see
#'   [plenkor-convert]).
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
  # format(g, "dagitty") and the other texts, see ?`plenkor-convert`
  if (is.character(n)) return(exportText(x, n))
  if (!is.numeric(n) || length(n) != 1 || is.na(n) || n < 0 || (is.finite(n) && n != round(n))) {
    plenkorError("argument 'n' must be the number of edges to show, a whole number 0 or more, found %s",
                 if ((is.numeric(n) || is.logical(n)) && length(n) == 1) format(n) else describe(n))
  }
  nodes <- attr(x, "nodes", exact = TRUE)
  # Only the edges shown are formatted: a graph may have millions.
  lines <- character()
  count <- 0
  for (kind in names(x)) {
    m <- x[[kind]]
    count <- count + nrow(m)
    take <- seq_len(min(nrow(m), n - length(lines)))
    if (length(take) > 0) lines <- c(lines, paste(nodes[m[take, 1]], shownArrows[[kind]], nodes[m[take, 2]]))
  }
  head <- sprintf("<plenkor graph: %s with %.0f node%s and %.0f edge%s>", graphKind(x), length(nodes),
                  if (length(nodes) == 1) "" else "s", count, if (count == 1) "" else "s")
  marks <- unlist(lapply(c("exposure", "outcome", "latent", "adjusted", "selected"), function(mark) {
    v <- markedNodes(x, mark)
    if (length(v) == 0) return(NULL)
    more <- if (length(v) > 10) sprintf(" and %.0f more", length(v) - 10)
    sprintf("  %s: %s%s", mark, paste(v[seq_len(min(10, length(v)))], collapse = ", "), if (is.null(more)) "" else more)
  }))
  more <- if (count > n) sprintf("... and %.0f more", count - n)
  c(head, marks, if (length(lines) > 0) paste0("  ", lines), more)
}
#' @rdname plenkor-print
#' @export
print.plenkor_graph <- function(x, n = 20, ...) {
  cat(format(x, n = n), sep = "\n")
  invisible(x)
}
