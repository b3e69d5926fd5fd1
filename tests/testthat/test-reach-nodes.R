# reachNodes(): any ruletable on a converted graph, with its declarations
# checked against the graph and sets before the search runs.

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
         "argument 'tableAsString' must be TRUE or FALSE, found a character vector")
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
