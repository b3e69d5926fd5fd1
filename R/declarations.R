# A ruletable's text as the R layer reads it: a file read under the same rules
# as the routines read one, and the EDGES, COLORS and SETS declarations found
# in it the way the parser finds them, checked against the graph and sets that
# reachNodes() is given.

# Ruletable files larger than this are refused, as the routines refuse them.
maxRuletableBytes <- 64 * 2^20

# The Unicode White_Space characters, which the parser trims from lines, names
# and edge strings. A byte-order mark (U+FEFF) is not one of them.
# Written as characters, not as escapes of the regular expression, so that the
# pattern is UTF-8 and PCRE matches characters rather than bytes.
whiteSpace <- "[\t-\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]"

trimSpace <- function(x) {
  gsub(sprintf("^%s+|%s+$", whiteSpace, whiteSpace), "", x, perl = TRUE)
}

# The text of a ruletable file. Only regular files are read, as the routines
# read them: a device such as /dev/zero never ends and a FIFO without a writer
# blocks the open itself, so the kind of file is known before it is opened.
# On Linux every file that is neither a regular file nor a directory reports
# size 0; such a file, or an empty one, is handed to parseRuletable(), which
# opens nothing it cannot finish reading and refuses all but regular files.
ruletableFileText <- function(path) {
  local <- localPath(path)
  refuse <- function(why) {
    plenkorError("argument 'ruletable' must be a ruletable file, found '%s', %s", path, why)
  }
  info <- file.info(local, extra_cols = FALSE)
  if (is.na(info$isdir)) {
    plenkorError("argument 'ruletable' must be a ruletable file, found no file '%s'", path)
  }
  if (info$isdir) refuse("which is not a regular file (directory)")
  if (info$size > maxRuletableBytes) {
    refuse("a file larger than 67108864 bytes (64 MiB), the limit for ruletable files")
  }
  if (info$size == 0 && !tryCatch(is.object(parseRuletable(local)), error = function(e) FALSE)) {
    refuse("which is not a regular file")
  }
  bytes <- tryCatch(readBin(local, "raw", n = maxRuletableBytes + 1),
                    error = function(e) refuse("which cannot be read"),
                    warning = function(w) refuse("which cannot be read"))
  if (length(bytes) > maxRuletableBytes) {
    refuse("a file larger than 67108864 bytes (64 MiB), the limit for ruletable files")
  }
  tableText(bytes, sprintf("the file '%s'", path))
}

# The path as R must write it to open the file the routines open: they take
# the path as it is, where R would expand a leading "~".
localPath <- function(path) if (startsWith(path, "~")) file.path(".", path) else path

# The table text of `bytes` as a UTF-8 string, or an error saying what stands
# in the way: bytes that are not UTF-8, or a byte-order mark, which the parser
# would read as the first character of the first line. `what` names the table
# in the error ("the file 'x.txt'", "the table text").
tableText <- function(bytes, what) {
  # A NUL byte is an ordinary character to the parser, but R strings cannot
  # hold one; U+001A, as rare and as little whitespace, stands in for it.
  bytes[bytes == as.raw(0)] <- as.raw(0x1a)
  text <- rawToChar(bytes)
  if (!validUTF8(text)) {
    plenkorError("argument 'ruletable' must be UTF-8 text; %s is not valid UTF-8", what)
  }
  Encoding(text) <- "UTF-8"
  if (startsWith(text, "\ufeff")) {
    plenkorError(paste("argument 'ruletable' must not begin with a byte-order mark (U+FEFF); %s begins",
                       "with one, which the parser would read as part of its first line"), what)
  }
  text
}

# The lines of a table text, trimmed, as the parser reads them: split at line
# feeds only (a carriage return is trimmed as whitespace).
ruletableLines <- function(text) {
  lines <- strsplit(text, "\n", fixed = TRUE)[[1]]
  if (length(lines) == 0) "" else trimSpace(lines)
}

# The declarations of a table text, as the parser leaves them: the last EDGES,
# COLORS and SETS lines are in force, and reading stops at the first of them
# that the parser refuses (its error in `problem`, worded as the parser words
# it). `edges` holds one element per comma-separated piece: one edge string
# (symmetric) or two (an asymmetric pair). Keywords are plain prefixes
# ("SETSX" declares the set X) and a "#" starts a comment only at the
# beginning of a line.
readDeclarations <- function(text) {
  declared <- list(edges = list(), colors = character(), sets = character(), problem = NULL)
  keywords <- c(EDGES = "edges", COLORS = "colors", SETS = "sets")
  kinds <- c(EDGES = "edge declaration", COLORS = "color declaration", SETS = "set declaration")
  lines <- ruletableLines(text)
  for (i in seq_along(lines)) {
    line <- lines[[i]]
    # No keyword is a prefix of another, and a comment cannot begin with one.
    keyword <- names(keywords)[startsWith(line, names(keywords))]
    if (length(keyword) == 0) next
    content <- trimSpace(substring(line, nchar(keyword) + 1))
    read <- if (keyword == "EDGES") readEdges(content) else readNames(content, keywords[[keyword]])
    if (inherits(read, "lineError")) {
      declared$problem <- list(line = line, message = sprintf("line %d: trying to parse a %s line: %s \n  %s",
                                                              i, kinds[[keyword]], unclass(read), quotedLine(line)))
      break
    }
    declared[[keywords[[keyword]]]] <- read
  }
  declared
}

# The parser's list splitter: the text padded with a space on each side, cut
# at every comma, each piece trimmed (empty pieces kept).
splitList <- function(text) trimSpace(strsplit(paste0(" ", text, " "), ",", fixed = TRUE)[[1]])

lineError <- function(fmt, ...) structure(sprintf(fmt, ...), class = "lineError")

# An EDGES line's content as its pieces, or its lineError.
readEdges <- function(content) {
  pieces <- lapply(splitList(content), function(piece) {
    words <- strsplit(piece, paste0(whiteSpace, "+"), perl = TRUE)[[1]]
    words[nzchar(words)]
  })
  for (k in seq_along(pieces)) {
    words <- pieces[[k]]
    if (length(words) > 2) {
      return(lineError(paste("found more than two whitespace separated edge strings, expected one string",
                             "for a symmetric edge or two strings for an asymmetric edge: %s"),
                       splitList(content)[[k]]))
    }
    if (length(words) == 0) return(lineError("found empty string, expected an edge"))
    seen <- unlist(pieces[seq_len(k - 1)])
    for (w in words) {
      if (w %in% seen) return(lineError("found '%s' twice", w))
      seen <- c(seen, w)
    }
  }
  pieces
}

# A COLORS or SETS line's names, or its lineError.
readNames <- function(content, what) {
  names <- splitList(content)
  for (k in seq_along(names)) {
    if (names[[k]] == "") return(lineError("found empty string, expected a %s", what))
    if (names[[k]] %in% names[seq_len(k - 1)]) return(lineError("found '%s' twice", names[[k]]))
  }
  names
}

# The content of an EDGES line that declares `edges` (as readEdges() gives them).
edgesLine <- function(edges) paste(vapply(edges, paste, "", collapse = " "), collapse = ", ")

# A line as the parser quotes it in an error: its first 80 characters, and
# "..." when there were more.
quotedLine <- function(line) {
  if (nchar(line) > 80) paste0(substr(line, 1, 80), "...") else line
}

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
