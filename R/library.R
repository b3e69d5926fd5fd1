# The ruletables shipped in inst/ruletables/, one file per table. Each opens
# with "#" lines: what it computes, "Sets:", "Returns:" and "Graphs:". All
# declare the same EDGES line, so one parsed graph serves every table. The
# queries parse a table once per session and keep the handle here, with the
# table's declarations and the normalized paths of the library's files.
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
  if (missing(name)) plenkorError("argument 'name' is missing, expected a table name")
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
  rows <- lapply(tableNames(), function(name) {
    lines <- trimws(readLines(ruletableFile(name), encoding = "UTF-8", warn = FALSE))
    header <- trimws(substring(lines[startsWith(lines, "#")], 2))
    field <- function(key) {
      hit <- header[startsWith(header, paste0(key, ":"))]
      if (length(hit) == 0) NA_character_ else trimws(sub("^[^:]*:", "", hit[[1]]))
    }
    data.frame(name = name, description = header[[1]],
               sets = paste(libraryDeclarations(name)$sets, collapse = ", "),
               graphs = field("Graphs"), stringsAsFactors = FALSE)
  })
  do.call(rbind, rows)
}

tableNames <- function() sub("\\.txt$", "", basename(tableFiles()))

tableFiles <- function() {
  list.files(system.file("ruletables", package = "plenkor"), pattern = "\\.txt$", full.names = TRUE)
}

# The name of the library table held in the file at `path`, or NA. The file
# decides, not its name: a link to a library table under another name is that
# table, and a copy elsewhere is a file like any other.
libraryName <- function(path) {
  files <- libraryHandles$files
  if (is.null(files)) {
    files <- tableFiles()
    names(files) <- normalizePath(files)
    libraryHandles$files <- files
  }
  file <- files[normalizePath(localPath(path), mustWork = FALSE)]
  if (is.na(file)) NA_character_ else sub("\\.txt$", "", basename(file))
}

# The parsed Ruletable handle of a library table, parsed on first use: a
# handle of the door (R/door.R), for reachIds().
# Kept by table name in an environment of their own: the queries look one up
# on every call.
libraryTable <- function(name) {
  handle <- tableHandles[[name]]
  if (is.null(handle)) {
    handle <- doorRuletable(ruletableFile(name))
    tableHandles[[name]] <- handle
  }
  handle
}
tableHandles <- new.env(parent = emptyenv())

# The declarations of a library table, read on first use.
libraryDeclarations <- function(name) {
  key <- paste0("declared:", name)
  declared <- libraryHandles[[key]]
  if (is.null(declared)) {
    declared <- tableDeclarations(ruletableFile(name), FALSE)
    libraryHandles[[key]] <- declared
  }
  declared
}

# A graph without edges, built for the EDGES line that every library table
# declares: reach() runs it with a user's Ruletable handle only when the handle
# declares the same line. Parsed by the package's library, as the user's
# handle was.
libraryGraph <- function() {
  if (is.null(libraryHandles$graph)) {
    libraryHandles$graph <- parseGraph(list(), parseRuletable(ruletableFile("dconnected")))
  }
  libraryHandles$graph
}
