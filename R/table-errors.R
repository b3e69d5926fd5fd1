# The reason for a routine's failure, where the user looks for it. A routine
# that fails writes its reason to the process's standard error and raises only
# "User function panicked: {name}"; RStudio, R Markdown and Shiny show the
# error but not that stream. The functions of the R layer that hand a user's
# ruletable to a routine call it through callWithReason(): on that failure it
# runs the same call again in a child R process, reads the child's standard
# error, and raises a plenkor_error that carries the reason. The routines
# themselves keep writing and raising as they always do.

# Calls the routine `name` ("reach", "parseRuletable", "parseGraph" or
# "parseSets") with the named list `args`, as do.call() would.
callWithReason <- function(name, args) {
  panicked <- paste("User function panicked:", name)
  routine <- switch(name, reach = reach, parseRuletable = parseRuletable,
                    parseGraph = parseGraph, parseSets = parseSets)
  tryCatch(do.call(routine, args), error = function(e) {
    if (!identical(conditionMessage(e), panicked)) stop(e)
    reason <- childReason(name, args)
    if (is.null(reason)) stop(e)
    plenkorError(reasonMessage(name, reason, args$ruletable))
  })
}

# The R error for a failure whose diagnostic is `reason`. A table that could
# not be read or parsed is named as the argument 'ruletable', without the table
# text that the diagnostic quotes in front of the reason.
reasonMessage <- function(name, reason, ruletable) {
  # Spaces that end a line of the diagnostic are dropped, but only after the
  # table text, which may hold some, has been matched.
  tidy <- function(text) gsub("[ \t]+(\n|$)", "\\1", text)
  if (is.character(ruletable) && length(ruletable) == 1) {
    prefix <- paste0("Error: could not read ruletable ", ruletable, ": ")
    if (startsWith(reason, prefix)) {
      rest <- tidy(substring(reason, nchar(prefix) + 1))
      return(sprintf("argument 'ruletable' could not be %s: %s",
                     if (startsWith(rest, "Parse Error")) "parsed" else "read", rest))
    }
  }
  sprintf("%s() failed: %s", name, tidy(sub("^Error: ", "", reason)))
}

# Runs routine `name` on `args` in a child R process with this session's copy
# of plenkor, and returns what the child wrote to its standard error when the
# call failed there as it did here; NULL when it did not (or the child could
# not run). The arguments go to the child in a temporary file, and the paths
# as arguments: nothing of the user's is put into a command line.
childReason <- function(name, args) {
  # A handle does not survive the trip: the child would fail for another reason.
  if (any(vapply(args, function(a) typeof(a) == "externalptr", TRUE))) return(NULL)
  files <- tempfile(c("call", "script", "out", "err"), fileext = c(".rds", ".R", ".txt", ".txt"))
  on.exit(unlink(files))
  saveRDS(list(name = name, args = args), files[[1]])
  writeLines(childScript, files[[2]])
  lib <- dirname(getNamespaceInfo("plenkor", "path"))
  rscript <- file.path(R.home("bin"), "Rscript")
  ran <- tryCatch(
    suppressWarnings(system2(rscript, c("--vanilla", shQuote(files[[2]]), shQuote(lib), shQuote(files[[1]])),
                             stdout = files[[3]], stderr = files[[4]], timeout = 120)),
    error = function(e) NULL)
  if (is.null(ran) || !file.exists(files[[3]]) ||
      !identical(readLines(files[[3]], warn = FALSE), "failed")) {
    return(NULL)
  }
  lines <- readLines(files[[4]], warn = FALSE, encoding = "UTF-8")
  reason <- sub("[[:space:]]+$", "", paste(lines, collapse = "\n"))
  if (reason == "") NULL else reason
}

childScript <- c(
  "args <- commandArgs(trailingOnly = TRUE)",
  ".libPaths(c(args[[1]], .libPaths()))",
  "invisible(suppressPackageStartupMessages(loadNamespace(\"plenkor\")))",
  "call <- readRDS(args[[2]])",
  "failed <- tryCatch({",
  "  do.call(getExportedValue(\"plenkor\", call$name), call$args)",
  "  FALSE",
  "}, error = function(e) identical(conditionMessage(e), paste(\"User function panicked:\", call$name)))",
  "cat(if (failed) \"failed\" else \"passed\", \"\\n\", sep = \"\")"
)
