# A user's ruletable as reachNodes() checks it: the declarations the parser
# reads, asked of the parser, and files read only as the routines read them.

test_that("declarations are read with the parser's whitespace, comment and line rules", {
  g <- edgeList("a -> b -> c")
  admg <- edgeList("a -> b <-> c")
  walk <- "START <-- AT V\nOUTPUT ...\n<-- | <-- | true"
  symmetric <- paste("argument 'ruletable' declares '-->' alone, which makes it a symmetric edge;",
                     "expected '--> <--' so that directed edges keep their direction")
  cases <- list(
    # Indented by a no-break space, which the parser trims.
    list(g, "V", paste0("\u00a0EDGES --> <--, <->, ---\nSETS V\n", walk), c("c", "b", "a")),
    list(g, "V", gsub("\n", "\r\n", paste0("EDGES --> <--, <->, ---\nSETS V\n", walk)), c("c", "b", "a")),
    # The last EDGES line is in force, however it is indented.
    list(g, "V", paste0("EDGES --> <--, <->, ---\nSETS V\n\u00a0EDGES -->, <->, ---\n", walk), symmetric),
    list(admg, "V", paste0("EDGES --> <--, <->, ---\nSETS V\n EDGES --> <--\n", walk),
         "argument 'ruletable' does not declare the edge '<->' of argument 'graph', found EDGES '--> <--'"),
    list(g, "Q", "EDGES --> <--, <->, ---\nSETS X,\u00a0Z",
         "argument 'sets' has the set 'Q', which the ruletable does not declare (its sets: X, Z)"),
    # A "#" after other text is part of the line.
    list(g, "X", "EDGES --> <--, <->, --- # comment\nSETS X", paste0(
      "argument 'ruletable' has a declaration the parser refuses (a '#' starts a comment only at the ",
      "beginning of a line): line 1: trying to parse a edge declaration line: found more than two ",
      "whitespace separated edge strings, expected one string for a symmetric edge or two strings for ",
      "an asymmetric edge: --- # comment \n  EDGES --> <--, <->, --- # comment")),
    list(g, "X", "EDGES --> <--, <->, ---\nSETS X\nSETS X, X", paste0(
      "argument 'ruletable' has a declaration the parser refuses: line 3: trying to parse a set ",
      "declaration line: found 'X' twice \n  SETS X, X")),
    list(g, "V", paste0("\ufeffEDGES --> <--, <->, ---\nSETS V\n", walk), paste(
      "argument 'ruletable' must not begin with a byte-order mark (U+FEFF); the table text begins",
      "with one, which the parser would read as part of its first line"))
  )
  for (case in cases) {
    sets <- structure(list("c"), names = case[[2]])
    info <- encodeString(case[[3]])
    expected <- case[[4]]
    if (length(expected) == 1 && startsWith(expected, "argument")) {
      expect_plenkor_error(reachNodes(case[[1]], sets, case[[3]], TRUE), expected, info)
    } else {
      expect_identical(reachNodes(case[[1]], sets, case[[3]], TRUE), expected, info = info)
      # The search itself agrees that the table is valid and what it reaches.
      reached <- reach(unclass(case[[1]])["-->"], list(V = 3), case[[3]], TRUE)
      expect_identical(attr(case[[1]], "nodes")[reached], expected, info = info)
    }
  }
})

test_that("only regular files of at most 64 MiB are read, and devices and FIFOs are never opened", {
  dir <- fixture_dir()
  on.exit(unlink(dir, recursive = TRUE))
  not_regular <- function(path, kind) sprintf("argument 'ruletable' must be a ruletable file, found '%s', %s", path, kind)
  cases <- rbind(
    c("/dev/zero", not_regular("/dev/zero", "which is not a regular file")),
    c("/dev/urandom", not_regular("/dev/urandom", "which is not a regular file")),
    c("fifo", not_regular("fifo", "which is not a regular file")),
    c("a directory", not_regular("a directory", "which is not a regular file (directory)")),
    c("huge.txt", not_regular("huge.txt", paste("a file larger than 67108864 bytes (64 MiB), the limit",
                                                "for ruletable files"))),
    c("missing.txt", "argument 'ruletable' must be a ruletable file, found no file 'missing.txt'"),
    c("latin1.txt", "argument 'ruletable' must be UTF-8 text; the file 'latin1.txt' is not valid UTF-8"),
    c("bom.txt", paste("argument 'ruletable' must not begin with a byte-order mark (U+FEFF); the file",
                       "'bom.txt' begins with one, which the parser would read as part of its first line")),
    c("a.txt", NA))
  calls <- sprintf('reachNodes(edgeList("a -> b"), list(X = "a"), %s)', vapply(cases[, 1], deparse, ""))
  # A call that hangs fails the test when the child is stopped.
  got <- calls_in_child(calls, sprintf("setwd(%s)", deparse(dir)), timeout = 60)
  expect_identical(got$error, cases[, 2])
  expect_identical(got$class, ifelse(is.na(cases[, 2]), NA_character_, "plenkor_error"))
  # The door reads the files and writes nothing to standard error.
  expect_identical(vapply(got$stderr, paste, "", collapse = "\n"), rep("", nrow(cases)))
})

test_that("the declarations the door reads are those the parser leaves, on random tables", {
  withr::local_seed(21)
  spaces <- c(" ", "\t", "\u00a0", "\u2003", "\u3000", "\u0085", "\u200a", "\u202f", "\v", "\f")
  space <- function() paste(sample(spaces, sample(0:2, 1), replace = TRUE), collapse = "")
  names <- c("-->", "<--", "<->", "---", "o->", "\u00e9t\u00e9", "a b", "x#", "\ufeffz")
  names_line <- function(keyword, words) {
    paste0(space(), keyword, space(), paste0(space(), words, space(), collapse = ","), space())
  }
  edges_line <- function() {
    words <- sample(setdiff(names, "a b"), sample(1:5, 1))
    pieces <- character()
    while (length(words) > 0) {
      take <- min(length(words), sample(1:2, 1))
      pieces <- c(pieces, paste(words[seq_len(take)], collapse = sample(spaces, 1)))
      words <- words[-seq_len(take)]
    }
    names_line("EDGES", pieces)
  }
  for (k in 1:200) {
    lines <- replicate(sample(1:6, 1), switch(sample(4, 1),
      edges_line(),
      names_line("SETS", sample(names, sample(1:4, 1))),
      paste0(space(), "# EDGES ", sample(names, 1)),
      space()))
    text <- paste(lines, collapse = sample(c("\n", "\r\n"), 1))
    declared <- plenkor:::tableDeclarations(text, TRUE)
    expect_null(declared$problem)
    # reach() refuses handles built for other declarations than the table's.
    written <- c(if (length(declared$edges)) paste("EDGES", plenkor:::edgesLine(declared$edges)),
                 if (length(declared$sets)) paste("SETS", paste(declared$sets, collapse = ", ")))
    written <- paste(written, collapse = "\n")
    graph <- parseGraph(list(), written, TRUE)
    sets <- parseSets(list(), written, TRUE)
    expect_identical(reach(graph, sets, text, TRUE), numeric(), info = encodeString(text))
  }
})
