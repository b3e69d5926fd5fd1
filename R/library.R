# The ruletables shipped in inst/ruletables/, one file per table. Each opens
# with "#" lines: what it computes, "Sets:", "Returns:" and "Graphs:". All
# declare the same EDGES line, so one parsed graph serves every table. The
# queries parse a table once per session and keep the handle here.
libraryHandles <- new.env(parent = emptyenv())

#' The ruletable library
#'
#' plenkor ships the ruletables that its query functions run, one file per
#' table in the package's `ruletables` folder. `ruletables()` lists them;
#' `ruletableFile()` gives the path of one, for [reach()], [reachNodes()],
#' [parseRuletable()] or for reading. Every table declares the edges
#' `EDGES --> <--, <->, ---, o-> <-o, o-o`, so a graph from [edgeList()] suits each of them.
#'
#' @param name The table's name, as in the `name` column of `ruletables()`.
#' @return `ruletableFile()`: the path of the table's file. `ruletables()`: a
#'   data frame with one row per table and the columns `name`, `description`
#'   (what it computes), `sets` (the sets it reads, comma-separated, as on its
#'   `SETS` line) and `graphs` (the graph kinds it is meant for).
#' @examples
#' ruletables()[, c("name", "sets")]
#' cat(readLines(ruletableFile("dconnected")), sep = "\n")
#' g <- edgeList("dag { a -> b <- c }")
#' reachNodes(g, list(X = "a", Z = "b"), ruletableFile("dconnected"))
#' @export
ruletableFile <- function(name) {
  if (!is.character(name) || length(name) != 1 || is.na(name)) {
    plenkorError("argument 'name' must be one table name, found %s", describe(name))
  }
  path <- system.file("ruletables", paste0(name, ".txt"), package = "plenkor")
  if (!nzchar(path) || grepl("[/\\\\]", name)) {
    plenkorError("argument 'name': there is no ruletable '%s', expected one of %s", name,
                 paste0("'", tableNames(), "'", collapse = ", "))
  }
  path
}

#' @rdname ruletableFile
#' @export
ruletables <- function() {
  names <- tableNames()
  rows <- lapply(names, function(name) {
    lines <- trimws(readLines(ruletableFile(name), warn = FALSE, encoding = "UTF-8"))
    header <- sub("^#\\s?", "", lines[startsWith(lines, "#")])
    field <- function(key) {
      hit <- header[startsWith(header, paste0(key, ":"))]
      if (length(hit) == 0) NA_character_ else trimws(sub("^[^:]*:", "", hit[[1]]))
    }
    setsLine <- lines[startsWith(lines, "SETS")]
    data.frame(name = name, description = header[[1]],
               sets = if (length(setsLine)) trimws(sub("^SETS", "", setsLine[[1]])) else "",
               graphs = field("Graphs"), stringsAsFactors = FALSE)
  })
  do.call(rbind, rows)
}

tableNames <- function() {
  files <- list.files(system.file("ruletables", package = "plenkor"), pattern = "\\.txt$")
  sub("\\.txt$", "", files)
}

# The parsed Ruletable handle of a library table, parsed on first use.
libraryTable <- function(name) {
  handle <- libraryHandles[[name]]
  if (is.null(handle)) {
    handle <- parseRuletable(ruletableFile(name))
    libraryHandles[[name]] <- handle
  }
  handle
}
