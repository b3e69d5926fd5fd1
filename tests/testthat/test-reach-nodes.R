# reachNodes(): any ruletable on a converted graph, with its declarations
# checked against the graph and sets before the search runs, and the reason a
# table fails carried in the error, so that consoles which do not show the
# process's standard error (R Markdown, RStudio, Shiny) show it.

test_that("reachNodes() runs library, file, text and parsed tables with node names", {
  g <- edgeList(c("a -> b", "c -> b", "b -> d"))
  expect_identical(reachNodes(g, list(X = "a", Z = "d"), ruletableFile("dconnected")), c("a", "b", "d", "c"))
  # Ancestors in the order the search meets them.
  parents <- "EDGES --> <--, <->, ---, o-> <-o, o-o\nSETS V\nSTART <-- AT V\nOUTPUT <--\n<-- | <-- | true\n"
  expect_identical(reachNodes(g, list(V = "d"), parents, tableAsString = TRUE), c("d", "b", "a", "c"))
  path <- tempfile()
  writeLines(parents, path)
  expect_identical(reachNodes(g, list(V = "d"), path), c("d", "b", "a", "c"))
  expect_identical(reachNodes(g, list(V = "d"), parseRuletable(path)), c("d", "b", "a", "c"))
  expect_identical(reachNodes(g, list(), parents, tableAsString = TRUE), character())
})

test_that("reachNodes() refuses wrong arguments naming them", {
  g <- edgeList("a -> b <- c ; b -> d")
  admg <- edgeList("a -> b <-> c")
  cases <- list(
    list(quote(reachNodes(g, list("a"), ruletableFile("ancestors"))),
         "argument 'sets' must be a list of node names named by set, found a list without a name for every element"),
    list(quote(reachNodes(g, "a", ruletableFile("ancestors"))),
         "argument 'sets' must be a list of node names named by set, found a character vector"),
    list(quote(reachNodes(g, list(V = "a", V = "b"), ruletableFile("ancestors"))),
         "argument 'sets' must name each set once, found 'V' twice"),
    list(quote(reachNodes(g, list(V = "q"), ruletableFile("ancestors"))), "node 'q' is not in the graph"),
    list(quote(reachNodes(g, list(X = "a"), ruletableFile("ancestors"))),
         "argument 'sets' has the set 'X', which the ruletable does not declare (its sets: V)"),
    list(quote(reachNodes(admg, list(X = "a"), dsep, tableAsString = TRUE)),
         "argument 'ruletable' does not declare the edge '<->' of argument 'graph', found EDGES '--> <--'"),
    list(quote(reachNodes(g, list(X = "a"), sub("--> <--", "-->", dsep), tableAsString = TRUE)),
         "argument 'ruletable' declares '-->' alone, which makes it a symmetric edge; expected '--> <--' so that directed edges keep their direction"),
    list(quote(reachNodes(g, list(X = "a"), "no-such-file.txt")),
         "argument 'ruletable' must be a ruletable file, found no file 'no-such-file.txt'"),
    list(quote(reachNodes(g, list(X = "a"), 3)),
         "argument 'ruletable' must be a ruletable file, the table text with tableAsString = TRUE, or a Ruletable handle, found a numeric vector"),
    list(quote(reachNodes(g, list(X = "a"), dsep, tableAsString = "yes")),
         "argument 'tableAsString' must be TRUE or FALSE, found a character vector"),
    list(quote(reachNodes(g, list(X = "a"), "EDGES --> <--\xff", tableAsString = TRUE)),
         "argument 'ruletable' must be UTF-8 text; the table text is not valid UTF-8")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})

test_that("a library table is known by its file, under any name", {
  g <- edgeList("a -> b -> c ; d -> c")
  library <- reachNodes(g, list(V = "c"), ruletableFile("ancestors"))
  dir <- withr::local_tempdir()
  link <- file.path(dir, "my-ancestors.txt")
  skip_if_not(file.symlink(ruletableFile("ancestors"), link), "no symbolic links here")
  expect_identical(reachNodes(g, list(V = "c"), link), library)
  # A copy is a file like any other, and gives the same answer.
  copy <- file.path(dir, "ancestors.txt")
  file.copy(ruletableFile("ancestors"), copy)
  expect_identical(reachNodes(g, list(V = "c"), copy), library)
  expect_plenkor_error(reachNodes(g, list(X = "c"), link),
                       "argument 'sets' has the set 'X', which the ruletable does not declare (its sets: V)")
})

test_that("a Ruletable handle is checked against the graph and sets before the search", {
  table <- "EDGES --> <--, <->, ---, o-> <-o, o-o\nSETS V\nSTART <-- AT V\nOUTPUT ...\n<-- | <-- | true"
  # Every library table declares the same EDGES line.
  library_edges <- sub("^EDGES ", "", grep("^EDGES", readLines(ruletableFile("dconnected")), value = TRUE))
  setup <- c('g <- edgeList("a -> b -> c")', define("table", table), "h <- parseRuletable(table, TRUE)")
  not_a_handle <- paste("argument 'ruletable' must be a ruletable file, the table text with tableAsString = TRUE,",
                        "or a Ruletable handle, found an external pointer that is not a Ruletable handle")
  sets_error <- "Error: could not read sets: Error when parsing sets: set X was not specified in rule table"
  cases <- rbind(
    c('stopifnot(identical(reachNodes(g, list(V = "c"), h), c("c", "b", "a")))', NA, ""),
    c('reachNodes(g, list(V = "c"), unserialize(serialize(h, NULL)))',
      paste("argument 'ruletable' is a Ruletable handle restored from a saved session (readRDS() or load()),",
            "which holds no table; parse it again with parseRuletable()"), ""),
    c('reachNodes(g, list(X = "c"), h)',
      "argument 'sets' has the set 'X', which the Ruletable handle does not declare",
      paste(sets_error, sets_error, sep = "\n")),
    # Refused as text, so refused as a handle: "-->" alone would walk directed edges both ways.
    c('reachNodes(g, list(V = "c"), parseRuletable(sub("--> <--", "-->, <--", table), TRUE))',
      sprintf(paste("argument 'ruletable' is a Ruletable handle whose EDGES line is not the library's '%s',",
                    "the only one reachNodes() can check on a handle; give this table as a file or as text"),
              library_edges),
      sprintf("Error: the graph was built for EDGES %s but the ruletable declares EDGES -->, <--, <->, ---, o-> <-o, o-o",
              library_edges)),
    c('reachNodes(g, list(V = "c"), parseGraph(list(), h))', not_a_handle,
      "Error: expected a string as ruletable argument."),
    c('reachNodes(g, list(V = "c"), new("externalptr"))', not_a_handle, ""))
  got <- calls_in_child(cases[, 1], setup)
  expect_identical(got$error, cases[, 2])
  expect_identical(vapply(got$stderr, paste, "", collapse = "\n"), cases[, 3])
})

test_that("reachNodes() errors carry the reason a ruletable failed to parse", {
  g <- edgeList("a -> b")
  head <- "EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\n"
  cases <- list(
    list(paste0(head, "... | ... | current in Y"), paste(
      "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 5: trying to parse",
      "a rule declaration line: Error parsing expression: Parse Expression Error: could not find set 'Y',",
      "are you sure you defined it?\n  ... | ... | current in Y")),
    list(paste0(head, "... | ...  current in X"), paste(
      "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 5: trying to parse",
      "a rule declaration line: expected two occurences of '|' delimiting previous state, next state and",
      "expression, found 1 occurences\n  ... | ...  current in X")),
    # Indented, with trailing spaces and blank lines, as tables in R code are written.
    list(gsub("\n", "  \n    ", paste0("\n", head, "... | ... | current in Y\n")), paste(
      "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 6: trying to parse",
      "a rule declaration line: Error parsing expression: Parse Expression Error: could not find set 'Y',",
      "are you sure you defined it?\n  ... | ... | current in Y")),
    list("EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\nOUTPUT ...[red]\n... | ... | true", paste(
      "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 5: trying to parse",
      "a output declaration line: could not find color 'red', are you sure you defined it?\n  OUTPUT ...[red]")),
    # A text of more than 10^6 characters keeps its reason.
    list(paste0(head, "... | ... | ", strrep("(", 1e6), "true", strrep(")", 1e6)), paste0(
      "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 5: trying to parse",
      " a rule declaration line: Error parsing expression: Parse Expression Error: expression nested too",
      " deeply, at most 1000 levels of braces and operators are supported\n  ... | ... | ",
      strrep("(", 68), "..."))
  )
  for (case in cases) {
    expect_plenkor_error(reachNodes(g, list(X = "a"), case[[1]], tableAsString = TRUE), case[[2]], info = case[[1]])
  }
  # A file is read again from the same path; its diagnostic names the file.
  file <- tempfile(fileext = ".txt")
  on.exit(unlink(file))
  writeLines(c("EDGES --> <--", "SETS X", "START <-- AT Y", "OUTPUT ..."), file)
  expect_plenkor_error(reachNodes(g, list(X = "a"), file), paste(
    "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 3: trying to parse",
    "a start declaration line: could not find set 'Y', are you sure you defined it?\n  START <-- AT Y"))
  # The reason is the door's value: no child process, nothing written to
  # standard error.
  got <- calls_in_child(sprintf("reachNodes(edgeList('a -> b'), list(X = 'a'), %s, tableAsString = TRUE)",
                                deparse(cases[[1]][[1]])))
  expect_identical(got$error, cases[[1]][[2]])
  expect_identical(vapply(got$stderr, paste, "", collapse = "\n"), "")
  # The session goes on, and a good table still runs.
  expect_identical(reachNodes(g, list(X = "a"), paste0(head, "... | ... | true"), tableAsString = TRUE), c("a", "b"))
})

test_that("an R Markdown document shows the reason", {
  skip_if_not_installed("rmarkdown")
  skip_if_not(rmarkdown::pandoc_available())
  dir <- tempfile("rmd")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  rmd <- file.path(dir, "typo.Rmd")
  writeLines(c(
    "---", "title: typo", "---", "",
    "```{r, error = TRUE}",
    "library(plenkor)",
    "g <- edgeList(\"a -> b\")",
    "reachNodes(g, list(X = \"a\"), \"EDGES --> <--\\nSETS X\\nSTART <-- AT X\\nOUTPUT ...\\n... | ... | current in Z\", tableAsString = TRUE)",
    "```"), rmd)
  out <- withr_libs(rmarkdown::render(rmd, output_format = rmarkdown::md_document(), quiet = TRUE,
                                      envir = new.env()))
  shown <- paste(readLines(out), collapse = "\n")
  expect_match(shown, "line 5: trying to parse a rule declaration line", fixed = TRUE)
  expect_match(shown, "could not find set 'Z', are you sure you defined it?", fixed = TRUE)
  expect_match(shown, "  ... | ... | current in Z", fixed = TRUE)
})
