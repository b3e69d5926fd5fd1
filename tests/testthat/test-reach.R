# The d-separation table (`dsep`, helper-fixtures.R) on the graph of its example.
dsep_graph <- list("-->" = rbind(c(1, 2), c(3, 2), c(2, 4)))
dsep_sets <- list(X = c(1), Z = c(4))

test_that("the d-separation example gives 1, 2, 4, 3 from raw inputs and every mix of handles", {
  rt <- parseRuletable(dsep, tableAsString = TRUE)
  g <- parseGraph(dsep_graph, dsep, tableAsString = TRUE)
  s <- parseSets(dsep_sets, rt)
  for (use_rt in c(FALSE, TRUE)) for (use_g in c(FALSE, TRUE)) for (use_s in c(FALSE, TRUE)) {
    result <- reach(if (use_g) g else dsep_graph, if (use_s) s else dsep_sets,
                    if (use_rt) rt else dsep, tableAsString = TRUE)
    expect_identical(result, c(1, 2, 4, 3), info = sprintf("handles %d%d%d", use_rt, use_g, use_s))
  }
})

test_that("reach returns a plain double vector, empty when nothing is reached", {
  cases <- list(
    list(NULL, NULL, numeric(0)),
    list(list(), list(), numeric(0)),
    list(dsep_graph, list(), numeric(0)),
    list(dsep_graph, list(X = NULL), numeric(0)),
    # A start node outside the graph is output at once, ahead of the others.
    list(dsep_graph, list(X = 7), 7),
    list(dsep_graph, list(X = c(1, 7), Z = 4), c(7, 1, 2, 4, 3)),
    list(NULL, list(X = 1), 1),
    # Integer inputs give the same doubles.
    list(list("-->" = rbind(1:2, c(3L, 2L), c(2L, 4L))), list(X = 1L, Z = 4L), c(1, 2, 4, 3))
  )
  for (case in cases) {
    expect_identical(reach(case[[1]], case[[2]], dsep, tableAsString = TRUE), case[[3]],
                     info = deparse1(case[1:2]))
  }
  # Without "<--" among the outputs the start state outside the graph is not output.
  expect_identical(reach(dsep_graph, list(X = 7), sub("OUTPUT ...", "OUTPUT -->", dsep),
                         tableAsString = TRUE), numeric(0))
})

test_that("colors: a walk that counts steps finds the nodes at even distance", {
  parity <- "EDGES ---
COLORS even, odd
SETS X
START --- [even] AT X
OUTPUT --- [even]
--- [even] | --- [odd] | true
--- [odd] | --- [even] | true"
  path <- list("---" = cbind(1:4, 2:5))
  expect_identical(reach(path, list(X = 1), parity, tableAsString = TRUE), c(1, 3, 5))
  expect_identical(reach(path, list(X = 2), parity, tableAsString = TRUE), c(2, 4))
  triangle <- list("---" = rbind(c(1, 2), c(2, 3), c(3, 1)))
  expect_identical(reach(triangle, list(X = 1), parity, tableAsString = TRUE), c(1, 3, 2))
})

test_that("verbose writes the trace to stdout, and only then", {
  res <- run_in_child(c(
    define("dsep", dsep), define("dsep_graph", dsep_graph), define("dsep_sets", dsep_sets),
    "quiet <- reach(dsep_graph, dsep_sets, dsep, TRUE)",
    "loud <- reach(dsep_graph, parseSets(dsep_sets, dsep, TRUE), parseRuletable(dsep, TRUE),",
    "              verbose = TRUE)",
    "stopifnot(identical(quiet, c(1, 2, 4, 3)), identical(loud, quiet))"))
  expect_identical(res$status, 0L)
  expect_identical(res$stdout, c(
    "Initial States: (1, <--)",
    "Processing state (1, <--)",
    "  Found transition '<-- 1 --> 2', add state '(2, -->)' to queue",
    "Processing state (2, -->)",
    "  Found transition '--> 2 --> 4', add state '(4, -->)' to queue",
    "Processing state (4, -->)",
    "  Found transition '--> 4 <-- 2', add state '(2, <--)' to queue",
    "Processing state (2, <--)",
    "  Found transition '<-- 2 <-- 3', add state '(3, <--)' to queue",
    "Processing state (3, <--)"))
  expect_identical(res$stderr, character())
})

test_that("with colors the trace prints states without parentheses", {
  res <- run_in_child(c(
    define("parity", "EDGES ---\nCOLORS even, odd\nSETS X\nSTART --- [even] AT X\nOUTPUT --- [even]\n--- [even] | --- [odd] | true\n--- [odd] | --- [even] | true"),
    'r <- reach(list("---" = rbind(c(1, 2), c(2, 3))), list(X = 1), parity, TRUE, TRUE)',
    "stopifnot(identical(r, c(1, 3)))"))
  expect_identical(res$status, 0L)
  expect_identical(res$stdout, c(
    "Initial States: 1, ---, even",
    "Processing state 1, ---, even",
    "  Found transition '--- [even] 1 --- [odd] 2', add state '2, ---, odd' to queue",
    "Processing state 2, ---, odd",
    "  Found transition '--- [odd] 2 --- [even] 3', add state '3, ---, even' to queue",
    "Processing state 3, ---, even"))
})

test_that("bad inputs to reach fail with their message", {
  not_positive <- "Error: expected positive integer as node id"
  cases <- rbind(
    # A handle of another kind is read as a raw value.
    c("reach(g, g, rt)", "Error: sets should be given as list"),
    c("reach(s, s, rt)", "Error: edges should be given as list"),
    c("reach(rt, s, rt)", "Error: edges should be given as list"),
    c("reach(g, s, g)", "Error: expected a string as ruletable argument."),
    c('reach(list("-->" = rbind(c(1, Inf))), s, rt)',
      "Error: node id Inf is too large (the limit is 268435456)"),
    c("reach(g, list(X = 1e300), rt)", "Error: node id 1e+300 is too large (the limit is 268435456)"),
    c('reach(list("-->" = rbind(c(NaN, 1))), s, rt)', not_positive),
    c("reach(g, list(X = NA_real_), rt)", not_positive),
    c("reach(g, list(Z = -4L), rt)", not_positive),
    c("reach(g, list(X = NA), rt)",
      "Error: set vector contains neither integers nor floating point numbers"),
    # The ruletable is read first, then the graph, then the sets.
    c('reach(list("-->" = rbind(c(0, 1))), list(X = "a"), rt)', not_positive),
    c('reach(1, 1, "SETS X, X", TRUE)', paste0(
      "Error: could not read ruletable SETS X, X: Parse Error: Parse Ruletable Error: ",
      "line 1: trying to parse a set declaration line: found 'X' twice \n  SETS X, X"))
  )
  expect_panics("reach", cases, setup = c(
    define("dsep", dsep),
    "rt <- parseRuletable(dsep, TRUE)",
    sprintf("g <- parseGraph(%s, rt)", deparse1(dsep_graph)),
    sprintf("s <- parseSets(%s, rt)", deparse1(dsep_sets))))
})

test_that("graph and sets handles are used only with the declaration they were built for", {
  # d-separation from node 1 in 1 -> 2 <- 3: the collider 2 blocks 3. Read with
  # the two edge strings swapped, the graph is 1 <- 2 -> 3 and 3 is reached;
  # read with the sets swapped, X is {2}.
  body <- "\nSTART <-- AT X\nOUTPUT ...\n--> | <-- | current in Z\n... | ... | current not in Z"
  forward <- paste0("EDGES --> <--\nSETS X, Z", body)
  backward <- paste0("EDGES <-- -->\nSETS X, Z", body)
  z_first <- paste0("EDGES --> <--\nSETS Z, X", body)
  graph <- list("-->" = rbind(c(1, 2), c(3, 2)))
  sets <- list(X = 1, Z = 4)
  expect_identical(reach(graph, sets, forward, TRUE), c(1, 2))

  three <- "EDGES a, b, c\nSETS A, B, C\nSTART c AT C\nOUTPUT ...\n... | ... | true"
  one <- "EDGES a\nSETS A\nSTART a AT A\nOUTPUT ...\n... | ... | true"
  cases <- rbind(
    c("reach(g_backward, sets, forward, TRUE)",
      "Error: the graph was built for EDGES <-- --> but the ruletable declares EDGES --> <--"),
    c("reach(graph, s_z_first, forward, TRUE)",
      "Error: the sets were built for SETS Z, X but the ruletable declares SETS X, Z"),
    # With a ruletable handle, and with the graph checked before the sets.
    c("reach(g_backward, s_z_first, parseRuletable(forward, TRUE))",
      "Error: the graph was built for EDGES <-- --> but the ruletable declares EDGES --> <--"),
    # More or fewer edge strings or sets are other declarations too.
    c("reach(g3, list(A = 1), one, TRUE)",
      "Error: the graph was built for EDGES a, b, c but the ruletable declares EDGES a"),
    c('reach(list(a = rbind(c(1, 2))), s1, three, TRUE)',
      "Error: the sets were built for SETS A but the ruletable declares SETS A, B, C"),
    c('reach(list(a = rbind(c(1, 2))), s3, one, TRUE)',
      "Error: the sets were built for SETS A, B, C but the ruletable declares SETS A"),
    c('reach(parseGraph(list(), "SETS A", TRUE), list(A = 1), one, TRUE)',
      "Error: the graph was built for no EDGES line but the ruletable declares EDGES a"),
    c('reach(list(), s1, "EDGES a", TRUE)',
      "Error: the sets were built for SETS A but the ruletable declares no SETS line")
  )
  expect_panics("reach", cases, setup = c(
    define("forward", forward), define("graph", graph), define("sets", sets),
    define("three", three), define("one", one),
    sprintf("g_backward <- parseGraph(graph, %s, TRUE)", deparse1(backward)),
    sprintf("s_z_first <- parseSets(sets, %s, TRUE)", deparse1(z_first)),
    "g3 <- parseGraph(list(c = rbind(c(1, 2))), three, TRUE)",
    "s1 <- parseSets(list(A = 1), one, TRUE)",
    "s3 <- parseSets(list(A = 1, B = 2, C = 2), three, TRUE)"))

  # The same declarations, written otherwise and with other colors, rules and
  # start lines, keep working as the raw lists do.
  other <- "EDGES  -->\t<--\nCOLORS red\nSETS X ,Z\nSTART --> AT Z\nOUTPUT ...\n... | ... | true"
  g <- parseGraph(graph, other, tableAsString = TRUE)
  s <- parseSets(sets, parseRuletable(other, TRUE))
  for (table in list(forward, parseRuletable(forward, TRUE))) {
    expect_identical(reach(g, s, table, tableAsString = is.character(table)), c(1, 2))
  }
  expect_identical(reach(g, s, other, TRUE), reach(graph, sets, other, TRUE))
})

test_that("a trace written to a closed pipe fails like any failed write and restores the signal state", {
  # The child's stdout is a pipe whose reader leaves after the first line.
  script <- tempfile(fileext = ".R")
  err <- tempfile()
  on.exit(unlink(c(script, err)))
  writeLines(c(
    "suppressPackageStartupMessages(library(plenkor))",
    "signals <- function() grep('^Sig(Blk|Ign|Cgt):', readLines('/proc/self/status'), value = TRUE)",
    "before <- signals()",
    'path <- list("---" = cbind(1:20000, 2:20001))',
    'walk <- "EDGES ---\\nSETS X\\nSTART --- AT X\\nOUTPUT ---\\n--- | --- | true"',
    "message(tryCatch(reach(path, list(X = 1), walk, TRUE, TRUE), error = conditionMessage))",
    "message(identical(signals(), before))",
    "message(length(reach(path, list(X = 1), walk, TRUE)))"), script)
  rscript <- shQuote(file.path(R.home("bin"), "Rscript"))
  withr_libs(system(sprintf("%s --vanilla %s 2>%s | head -n 1 >/dev/null", rscript,
                            shQuote(script), shQuote(err))))
  expect_identical(readLines(err), c(
    "failed printing to stdout: Broken pipe",
    "User function panicked: reach",
    "TRUE",
    "20001"))
})
