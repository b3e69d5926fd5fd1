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
#' @details Before the search runs, the table's declarations are read as the
#'   parser reads them (the last `EDGES` and `SETS` lines are in force) and
#'   checked against the graph and the sets; a mistake there is an error of
#'   class `plenkor_error` that names it. A file is read only when it is a
#'   regular file of at most 64 MiB, as [reach()] reads one; a file of the
#'   library, under any path or link, runs as that library table.
#'
#'   A Ruletable handle keeps no text to read its declarations back from, so
#'   it is checked through the routines instead: its sets must include those
#'   of `sets`, and its `EDGES` line must be the one every library table
#'   declares (see [ruletableFile()]). Give a table with any other `EDGES`
#'   line as a file or as text. A handle restored by `readRDS()` or `load()`
#'   holds no table and is refused. A refused handle also leaves the
#'   routines' diagnostic on standard error.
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

  run <- if (typeof(ruletable) == "externalptr") {
    checkedHandle(g, ids, ruletable)
  } else {
    checkedTable(g, ids, ruletable, tableAsString)
  }
  reached <- switch(run$how,
    library = reachIds(run$graph, run$sets, run$table),
    table = reachWithReason(run$graph, run$sets, run$table, run$asString),
    handle = reach(run$graph, run$sets, run$table))
  attr(g, "nodes", exact = TRUE)[reached]
}

# The arguments of reach() for a table given as a file or as text, once its
# declarations are checked. A library table, under any path, runs as its
# parsed handle on the graph's cached handle, through the door (R/door.R).
checkedTable <- function(g, ids, ruletable, tableAsString) {
  if (!is.character(ruletable) || length(ruletable) != 1 || is.na(ruletable)) {
    plenkorError(paste("argument 'ruletable' must be a ruletable file, the table text with",
                       "tableAsString = TRUE, or a Ruletable handle, found %s"), describe(ruletable))
  }
  name <- if (tableAsString) NA_character_ else libraryName(ruletable)
  if (!is.na(name)) {
    checkDeclarations(g, ids, libraryDeclarations(name))
    return(list(how = "library", graph = graphHandle(g), sets = ids, table = libraryTable(name)))
  }
  checkDeclarations(g, ids, tableDeclarations(ruletable, tableAsString))
  list(how = "table", graph = edgeData(g), sets = ids, table = ruletable, asString = tableAsString)
}

# reach() through the door, for a table given as a file or as text: a table
# that fails (to parse, say) raises a plenkor_error that carries the reason,
# in every console alike, where the user routine writes the reason to
# standard error and raises only "User function panicked: reach".
reachWithReason <- function(graph, sets, ruletable, tableAsString) {
  out <- .Call(door_reach, graph, sets, ruletable, tableAsString)
  if (!is.null(out$reason)) plenkorError("%s", reasonMessage(out$reason, ruletable))
  out$value
}

# The R error for a failure whose reason is `reason`. A table that could not be
# read or parsed is named as the argument 'ruletable', without the table text
# that the reason quotes in front of the parser's message.
reasonMessage <- function(reason, ruletable) {
  # Spaces that end a line of the reason are dropped, but only after the
  # table text, which may hold some, has been matched.
  tidy <- function(text) gsub("[ \t]+(\n|$)", "\\1", text)
  prefix <- paste0("Error: could not read ruletable ", ruletable, ": ")
  if (startsWith(reason, prefix)) {
    # substring()'s default end is the 10^6th character.
    rest <- tidy(substring(reason, nchar(prefix) + 1, nchar(reason)))
    return(sprintf("argument 'ruletable' could not be %s: %s",
                   if (startsWith(rest, "Parse Error")) "parsed" else "read", rest))
  }
  sprintf("reach() failed: %s", tidy(sub("^Error: ", "", reason)))
}

# The arguments of reach() for a Ruletable handle, once the checks of the text
# path are made on it, whose text is gone: the handle is live, it declares the
# sets given, and its EDGES line is the library's, so that the graph's edges
# suit it and "-->" keeps its direction. Each is asked of the
# routines, which compare declarations themselves; a refusal also writes their
# diagnostic to standard error.
checkedHandle <- function(g, ids, handle) {
  attempt <- function(expr) tryCatch(expr, error = function(e) NULL)
  empty <- isEmptyHandle(handle)
  if (empty && inherits(handle, "Ruletable")) {
    plenkorError(paste("argument 'ruletable' is a Ruletable handle restored from a saved session",
                       "(readRDS() or load()), which holds no table; parse it again with parseRuletable()"))
  }
  noSets <- if (!empty) attempt(parseSets(list(), handle))
  if (is.null(noSets)) {
    plenkorError(paste("argument 'ruletable' must be a ruletable file, the table text with",
                       "tableAsString = TRUE, or a Ruletable handle, found an external pointer",
                       "that is not a Ruletable handle"))
  }
  sets <- attempt(parseSets(ids, handle))
  if (is.null(sets)) {
    for (name in names(ids)) {
      if (is.null(attempt(parseSets(structure(list(integer()), names = name), handle)))) {
        plenkorError("argument 'sets' has the set '%s', which the Ruletable handle does not declare", name)
      }
    }
  }
  if (is.null(attempt(reach(libraryGraph(), noSets, handle)))) {
    edges <- libraryDeclarations("dconnected")$edges
    plenkorError(paste("argument 'ruletable' is a Ruletable handle whose EDGES line is not the library's",
                       "'%s', the only one reachNodes() can check on a handle; give this table as a file",
                       "or as text"), edgesLine(edges))
  }
  # The user's handle belongs to the package's library, which parses the
  # graph's edges itself: the cached handle is the door's.
  list(how = "handle", graph = edgeData(g), sets = sets, table = handle)
}
