# Handles: what they look like to R, which values are recognised as a
# Ruletable handle, and their lifetime.

test_that("a Ruletable handle is an external pointer with its class and tag", {
  h <- parseRuletable("EDGES --> <--", TRUE)
  expect_identical(typeof(h), "externalptr")
  expect_identical(attributes(h), list(class = "Ruletable"))
  # R cannot read a pointer's tag, but it writes it when serializing.
  saved <- serialize(h, NULL)
  expect_length(grepRaw("plenkor::Ruletable", saved, fixed = TRUE, all = TRUE), 1)
  # Restored, it looks the same and holds nothing (see below).
  expect_identical(attributes(unserialize(saved)), list(class = "Ruletable"))
})

test_that("a Ruletable handle is recognised by what it holds, not by how it looks", {
  res <- run_in_child(c(
    "outcome <- function(expr) cat(tryCatch(class(expr), error = conditionMessage), '\\n', sep = '')",
    'table <- "EDGES --> <--\\nSETS X"',
    "h <- parseRuletable(table, TRUE)",
    'outcome(parseGraph(list("-->" = rbind(c(1, 2))), h))',
    # the handle is used as it is, whatever tableAsString says
    'outcome(parseGraph(list("-->" = NULL), h, tableAsString = TRUE))',
    "outcome(parseSets(list(X = 1), h))",
    "relabelled <- parseRuletable(table, TRUE)",
    'class(relabelled) <- "Graph"',
    'outcome(parseGraph(list("-->" = NULL), relabelled))',
    "outcome(parseSets(list(X = 1), relabelled))",
    # none of these is a Ruletable handle, and none has text
    'outcome(parseGraph(list(), structure(list(), class = "Ruletable")))',
    "outcome(parseGraph(list(), unserialize(serialize(h, NULL))))",
    "outcome(parseGraph(list(), parseGraph(list(), h)))",
    "outcome(parseSets(list(), parseSets(list(), h)))",
    'outcome(parseGraph(list(), getNativeSymbolInfo("wrap__reach", "plenkor")$address))'))
  expect_identical(res$stdout, c(
    "Graph", "Graph", "Sets", "Graph", "Sets",
    "User function panicked: parseGraph",
    "User function panicked: parseGraph",
    "User function panicked: parseGraph",
    "User function panicked: parseSets",
    "User function panicked: parseGraph"))
  expect_identical(res$stderr, rep("Error: expected a string as ruletable argument.", 5))
})

test_that("reach borrows a Ruletable handle and leaves it usable", {
  table <- "EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\n... | ... | true"
  h <- parseRuletable(table, TRUE)
  graph <- list("-->" = rbind(c(1, 2), c(2, 3)))
  sets <- list(X = 2)
  from_text <- reach(graph, sets, table, TRUE)
  expect_identical(reach(graph, sets, h), from_text)
  expect_identical(reach(graph, sets, h, tableAsString = TRUE), from_text)
})

test_that("dropped handles are collected, and live ones are released at exit", {
  res <- run_in_child(c(
    'for (i in 1:2000) h <- parseRuletable("EDGES --> <--", TRUE)',
    "rm(h)",
    "invisible(gc())",
    'kept <- lapply(1:50, function(i) parseRuletable("EDGES --> <--", TRUE))',
    "restored <- unserialize(serialize(kept[[1]], NULL))",
    "rm(restored)",
    "invisible(gc())",
    'cat("done\\n")'))
  expect_identical(res$status, 0L)
  expect_identical(res$stdout, "done")
  expect_identical(res$stderr, character(0))
})
