# A user's ruletable as reachNodes() checks it: a file read only as the
# routines read one, and the EDGES, COLORS and SETS declarations that the
# parser reads in it, asked of the parser itself through the door
# (door_declarations, src/door/table_routines.h), then checked against the
# graph and sets that reachNodes() is given.

# Ruletable files larger than this are refused, as the routines refuse them.
maxRuletableBytes <- 64 * 2^20

# The declarations of a ruletable file (or, with tableAsString, of the table
# text), as the parser leaves them: list(edges = one element per
# comma-separated piece of the EDGES line in force, one edge string
# (symmetric) or two (an asymmetric pair); colors; sets; problem = NULL, or the
# first EDGES, COLORS or SETS line the parser refuses, list(line, message) in
# the parser's words). An error when the table cannot be read.
#
# Only regular files are read, as the routines read them: a device such as
# /dev/zero never ends and a FIFO without a writer blocks the open itself, so
# the reader takes the kind of file from the open file before reading it.
tableDeclarations <- function(ruletable, tableAsString) {
  what <- if (tableAsString) "the table text" else sprintf("the file '%s'", ruletable)
  refuse <- function(why) {
    plenkorError("argument 'ruletable' must be a ruletable file, found '%s', %s", ruletable, why)
  }
  if (tableAsString && !validUTF8(ruletable)) {
    plenkorError("argument 'ruletable' must be UTF-8 text; %s is not valid UTF-8", what)
  }
  tooLarge <- "a file larger than 67108864 bytes (64 MiB), the limit for ruletable files"
  if (!tableAsString) {
    info <- file.info(localPath(ruletable), extra_cols = FALSE)
    if (is.na(info$isdir)) {
      plenkorError("argument 'ruletable' must be a ruletable file, found no file '%s'", ruletable)
    }
    if (info$isdir) refuse("which is not a regular file (directory)")
    if (info$size > maxRuletableBytes) refuse(tooLarge)
  }
  declared <- .Call(door_declarations, ruletable, tableAsString)
  reason <- declared$reason
  if (!is.null(reason)) {
    # substring()'s default end is the 10^6th character.
    problem <- substring(reason, nchar(sprintf("Error: could not read ruletable %s: ", ruletable)) + 1, nchar(reason))
    if (problem == "I/O Error: stream did not contain valid UTF-8") {
      plenkorError("argument 'ruletable' must be UTF-8 text; %s is not valid UTF-8", what)
    }
    if (startsWith(problem, "I/O Error: not a regular file")) refuse("which is not a regular file")
    if (startsWith(problem, "I/O Error: file larger than")) refuse(tooLarge)
    refuse("which cannot be read")
  }
  if (declared$bom) {
    plenkorError(paste("argument 'ruletable' must not begin with a byte-order mark (U+FEFF); %s begins",
                       "with one, which the parser would read as part of its first line"), what)
  }
  declared
}

# The path as R must write it to open the file the routines open: they take
# the path as it is, where R would expand a leading "~".
localPath <- function(path) if (startsWith(path, "~")) file.path(".", path) else path

# The content of an EDGES line that declares `edges` (as tableDeclarations()
# gives them).
edgesLine <- function(edges) paste(vapply(edges, paste, "", collapse = " "), collapse = ", ")

# Checks the declarations of a ruletable against the graph and sets it is given:
# every edge string of the graph declared, "-->" declared with a direction (a
# lone "-->" would make it symmetric), and every set declared. A declaration
# that the parser refuses is reported here, in the parser's words, rather than
# as the routines' generic failure.
checkDeclarations <- function(g, sets, declared) {
  if (!is.null(declared$problem)) {
    # The line begins with its keyword, so any "#" in it follows other text.
    hint <- if (grepl("#", declared$problem$line, fixed = TRUE)) {
      " (a '#' starts a comment only at the beginning of a line)"
    } else {
      ""
    }
    plenkorError("argument 'ruletable' has a declaration the parser refuses%s: %s", hint,
                 declared$problem$message)
  }
  edges <- declared$edges
  for (kind in names(g)) {
    if (!kind %in% unlist(edges)) {
      plenkorError("argument 'ruletable' does not declare the edge '%s' of argument 'graph', found EDGES %s",
                   kind, if (length(edges) == 0) "nowhere" else sprintf("'%s'", edgesLine(edges)))
    }
  }
  if (any(vapply(edges, identical, TRUE, "-->"))) {
    plenkorError(paste("argument 'ruletable' declares '-->' alone, which makes it a symmetric edge;",
                       "expected '--> <--' so that directed edges keep their direction"))
  }
  extra <- setdiff(names(sets), declared$sets)
  if (length(extra) > 0) {
    plenkorError("argument 'sets' has the set '%s', which the ruletable does not declare (its sets: %s)",
                 extra[[1]], if (length(declared$sets)) paste(declared$sets, collapse = ", ") else "none")
  }
}
