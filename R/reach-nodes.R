# reachNodes(): any ruletable run on a converted graph, with sets and results
# given as node names.

#' Run any ruletable on a graph with node names
#'
#' [reach()] for a graph from [edgeList()], with the sets given by node names
#' and the reached nodes given back as names, in the order the search reached
#' them. The ruletable must declare the graph's edge strings, with `"-->"` as
#' the first of an asymmetric pair (`EDGES --> <--`); the library's tables
#' ([ruletableFile()]) all do.
#'
#' @inheritParams dconnected
#' @param sets A named list: for each set of the ruletable, node names (numbers
#'   for a graph without names); sets left out are empty.
#' @param ruletable A ruletable file (such as `ruletableFile("dconnected")`),
#'   the table text with `tableAsString = TRUE`, or a handle from
#'   [parseRuletable()].
#' @param tableAsString `TRUE` when `ruletable` is the table text.
#' @return The reached node names (numbers for a graph without names).
#' @examples
#' g <- edgeList(c("a -> b", "c -> b", "b -> d"))
#' reachNodes(g, list(X = "a", Z = "d"), ruletableFile("dconnected"))
#' table <- "
#'   EDGES --> <--, <->, ---
#'   SETS V
#'   START <-- AT V
#'   OUTPUT <--
#'   <-- | <-- | true
#' "
#' reachNodes(g, list(V = "d"), table, tableAsString = TRUE)
#' @export
reachNodes <- function(graph, sets, ruletable, tableAsString = FALSE) {
  needArguments("graph", "sets", "ruletable")
  g <- asGraph(graph)
  if (!is.logical(tableAsString) || length(tableAsString) != 1 || is.na(tableAsString)) {
    plenkorError("argument 'tableAsString' must be TRUE or FALSE, found %s", describe(tableAsString))
  }
  if (is.null(sets)) sets <- list()
  if (!is.list(sets) || is.data.frame(sets) || (length(sets) > 0 && (is.null(names(sets)) ||
      anyNA(names(sets)) || any(names(sets) == "")))) {
    plenkorError("argument 'sets' must be a list of node names named by set, found %s",
                 if (is.list(sets) && !is.data.frame(sets)) "a list without a name for every element" else describe(sets))
  }
  dup <- anyDuplicated(names(sets))
  if (dup > 0) plenkorError("argument 'sets' must name each set once, found '%s' twice", names(sets)[[dup]])
  ids <- lapply(names(sets), function(s) nodeIds(g, sets[[s]], sprintf("sets$%s", s), empty = TRUE))
  names(ids) <- names(sets)

  library <- is.character(ruletable) && length(ruletable) == 1 && !isTRUE(tableAsString) &&
    !is.na(ruletable) && dirname(normalizePath(ruletable, mustWork = FALSE)) ==
      normalizePath(system.file("ruletables", package = "plenkor"), mustWork = FALSE)
  if (library && file.exists(ruletable)) {
    table <- libraryTable(sub("\\.txt$", "", basename(ruletable)))
    checkDeclarations(g, ids, readLines(ruletable, warn = FALSE))
    reached <- reach(graphHandle(g), ids, table)
  } else if (inherits(ruletable, "Ruletable")) {
    reached <- reach(edgeData(g), ids, ruletable)
  } else {
    if (!is.character(ruletable) || length(ruletable) != 1 || is.na(ruletable)) {
      plenkorError(paste("argument 'ruletable' must be a ruletable file, the table text with",
                         "tableAsString = TRUE, or a Ruletable handle, found %s"), describe(ruletable))
    }
    if (!tableAsString && !file.exists(ruletable)) {
      plenkorError("argument 'ruletable' must be a ruletable file, found no file '%s'", ruletable)
    }
    text <- if (tableAsString) strsplit(ruletable, "\n", fixed = TRUE)[[1]] else readLines(ruletable, warn = FALSE)
    checkDeclarations(g, ids, text)
    reached <- reach(edgeData(g), ids, ruletable, tableAsString = tableAsString)
  }
  attr(g, "nodes", exact = TRUE)[reached]
}
