# plenkor beside dagitty and bnlearn, attached in either order: each order runs
# in a child R process of its own, since attaching cannot be undone in this one.

# Runs `calls` (R expressions as text, over the objects `setup` makes) after
# attaching the packages in `attach` order; returns each call's value, or the
# message of the error it raised.
answersAfter <- function(attach, setup, calls) {
  files <- c(tempfile(fileext = ".R"), tempfile(fileext = ".rds"), tempfile())
  on.exit(unlink(files))
  writeLines(c(sprintf("suppressPackageStartupMessages(library(%s))", attach), setup,
               sprintf("calls <- %s", deparse1(calls)),
               "answers <- lapply(calls, function(e) tryCatch(eval(parse(text = e)),",
               "  error = function(err) paste('error:', conditionMessage(err))))",
               "saveRDS(answers, commandArgs(trailingOnly = TRUE)[[1]])"), files[[1]])
  status <- withr_libs(system2(file.path(R.home("bin"), "Rscript"),
                               c("--vanilla", shQuote(files[[1]]), shQuote(files[[2]])),
                               stdout = files[[3]], stderr = files[[3]]))
  expect_identical(status, 0L, info = paste(readLines(files[[3]]), collapse = "\n"))
  answers <- readRDS(files[[2]])
  names(answers) <- calls
  answers
}

test_that("dagitty's and plenkor's shared functions agree on a converted graph in either order", {
  skip_if_not_installed("dagitty")
  setup <- c('g <- edgeList("dag { x -> m -> y ; x <- c -> y ; c -> w <- y ; u -> x ; a <-> c }")',
             'h <- edgeList("dag { x -> m -> y ; x <- c -> y ; c -> w <- y ; u -> x }")')
  calls <- c(
    'environmentName(environment(dseparated))',
    'dseparated(g, "x", "y", c("m", "c"))',
    'dseparated(g, "u", "w", "c")',
    'dseparated(g, "u", "a", "x")',
    'dconnected(g, "x", "w", c("c", "y"))',
    'dconnected(g, c("u", "a"), "m")',
    'isAdjustmentSet(h, "c", "x", "y")',
    'isAdjustmentSet(h, c("c", "w"), "x", "y")',
    'isAdjustmentSet(h, NULL, "u", "m")',
    'sort(ancestors(g, "m"))',
    'sort(ancestors(g, c("w", "u")))',
    'sort(descendants(g, "c", proper = TRUE))',
    'sort(descendants(g, "x"))',
    'names(g)'
  )
  dagittyLast <- answersAfter(c("plenkor", "dagitty"), setup, calls)
  plenkorLast <- answersAfter(c("dagitty", "plenkor"), setup, calls)
  expect_identical(dagittyLast[[1]], "dagitty")
  expect_identical(plenkorLast[[1]], "plenkor")
  expect_identical(dagittyLast[-1], plenkorLast[-1])
  # ... and both are plenkor's answers, which test-peers.R checks against dagitty.
  g <- edgeList("dag { x -> m -> y ; x <- c -> y ; c -> w <- y ; u -> x ; a <-> c }")
  expect_identical(dagittyLast[["dseparated(g, \"u\", \"a\", \"x\")"]], plenkor::dseparated(g, "u", "a", "x"))
  expect_identical(dagittyLast[["sort(ancestors(g, c(\"w\", \"u\")))"]], sort(plenkor::ancestors(g, c("w", "u"))))
  expect_identical(dagittyLast[["names(g)"]], c("-->", "<->"))
  # Both answers came up, so the agreement is not a run of one answer.
  flags <- unlist(dagittyLast[vapply(dagittyLast, is.logical, TRUE)])
  expect_true(any(flags) && !all(flags))

  # dagitty's functions that plenkor does not have take a converted graph too.
  others <- answersAfter(c("plenkor", "dagitty"), setup, c(
    'lapply(adjustmentSets(h, "x", "y"), sort)',
    'sort(parents(g, "x"))',
    'length(impliedConditionalIndependencies(h))'))
  d <- 'dagitty::dagitty("dag { x -> m -> y ; x <- c -> y ; c -> w <- y ; u -> x }")'
  expect_identical(unclass(others[[1]]), list(c("c")), ignore_attr = TRUE)
  expect_identical(others[[2]], c("c", "u"))
  expect_identical(others[[3]], length(dagitty::impliedConditionalIndependencies(eval(parse(text = d)))))
})

test_that("bnlearn's ancestors() and descendants() refuse a converted graph; plenkor's answer for a bn", {
  skip_if_not_installed("bnlearn")
  setup <- c('bn <- bnlearn::model2network("[a][b|a][c|b][d|a:c]")', "g <- edgeList(bn)")
  calls <- c('sort(ancestors(bn, "c"))', 'sort(descendants(bn, "b"))',
             'sort(plenkor::ancestors(g, "c", proper = TRUE))', 'ancestors(g, "c")')
  bnlearnLast <- answersAfter(c("plenkor", "bnlearn"), setup, calls)
  plenkorLast <- answersAfter(c("bnlearn", "plenkor"), setup, calls)
  expect_identical(bnlearnLast[1:3], list(c("a", "b"), c("c", "d"), c("a", "b")), ignore_attr = TRUE)
  expect_match(bnlearnLast[[4]], "^error: ")
  # plenkor's include the node itself unless proper = TRUE.
  expect_identical(plenkorLast[1:4], list(c("a", "b", "c"), c("b", "c", "d"), c("a", "b"), c("a", "b", "c")),
                   ignore_attr = TRUE)
})

test_that("the help topic on masking names every function shared with an installed peer", {
  rd <- tools::Rd_db("plenkor")[["plenkor-masking.Rd"]]
  text <- paste(capture.output(tools::Rd2txt(rd, options = list(underline_titles = FALSE))), collapse = " ")
  ours <- getNamespaceExports("plenkor")
  for (peer in c("dagitty", "bnlearn", "igraph", "pcalg")) {
    if (!requireNamespace(peer, quietly = TRUE)) next
    for (name in intersect(ours, getNamespaceExports(peer))) {
      # Replacement functions are named without the call's parentheses.
      shown <- if (endsWith(name, "<-")) name else paste0(name, "()")
      expect_true(grepl(shown, text, fixed = TRUE), info = paste(peer, name))
    }
  }
  expect_true(grepl("plenkor::", text, fixed = TRUE))
})
