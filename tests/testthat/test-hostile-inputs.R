# Hostile inputs of every kind, all in one child R process: each call must
# raise its exact R error and write its exact diagnostic (or nothing), and the
# session must go on to answer a normal query at the end.

panic <- function(fun) paste("User function panicked:", fun)
not_a_string <- "Error: expected a string as ruletable argument."

test_that("hostile inputs fail with their exact errors and the session goes on", {
  cases <- rbind(
    # Node numbers.
    c('reach(list("-->" = rbind(c(1, 268435457))), s, rt)', panic("reach"), too_large("268435457")),
    c('reach(list("-->" = rbind(c(-1e308, 1))), s, rt)', panic("reach"), not_positive),
    c('reach(list("-->" = rbind(c(1, NaN))), s, rt)', panic("reach"), not_positive),
    c("reach(g, list(X = c(1, 2^53)), rt)", panic("reach"), too_large("9007199254740992")),
    c("parseSets(list(X = -.Machine$integer.max), rt)", panic("parseSets"), not_positive),
    # Types and shapes.
    c("reach(new.env(), s, rt)", panic("reach"), "Error: edges should be given as list"),
    c('reach(list("-->" = array(1, c(1, 2, 1))), s, rt)', panic("reach"), edge_list),
    c('reach(list("-->" = matrix(list(1, 2), 1)), s, rt)', panic("reach"),
      "Error: edge list matrix contains neither integers nor floating point numbers"),
    c('reach(data.frame(a = 1, b = 2), s, rt)', panic("reach"), edge_list),
    c("reach(g, list(X = quote(x)), rt)", panic("reach"), "Error: each set should be a vector"),
    c("reach(g, list(X = list()), rt)", panic("reach"),
      "Error: set vector contains neither integers nor floating point numbers"),
    c("reach(g, s, 42)", panic("reach"), not_a_string),
    # Ruletable files and texts.
    c('parseRuletable("/dev/null")', panic("parseRuletable"),
      "Error: could not read ruletable /dev/null: I/O Error: not a regular file (character device)"),
    c('reach(g, s, "EDGES -->\\nOUTPUT -->\\nSTART --> AT X", TRUE)', panic("reach"), paste0(
      "Error: could not read ruletable EDGES -->\nOUTPUT -->\nSTART --> AT X: Parse Error: ",
      "Parse Ruletable Error: line 3: trying to parse a start declaration line: could not find ",
      "set 'X', are you sure you defined it? \n  START --> AT X")),
    c('parseRuletable(paste0("EDGES ", paste0("e", 1:9000, collapse = " , ")), TRUE)',
      panic("parseRuletable"), NA),
    # A START line read before the last COLORS line keeps its two colors.
    c('reach(list(), list(X = 1), "EDGES -->\\nCOLORS r, g\\nSETS X\\nSTART -->[...] AT X\\nCOLORS r", TRUE)',
      panic("reach"), paste("a START entry uses color index 1, but the ruletable declares 1 color at its",
                            "end (START and OUTPUT lines are read against the EDGES, COLORS and SETS",
                            "lines before them)")),
    # Handles built for other declarations.
    c('reach(g, s, sub("X, Z", "Z, X", dsep), TRUE)', panic("reach"),
      "Error: the sets were built for SETS X, Z but the ruletable declares SETS Z, X"),
    # Handles saved and restored hold nothing and are read as raw values.
    c("reach(readRDS(saved$g), s, rt)", panic("reach"), "Error: edges should be given as list"),
    c("reach(g, readRDS(saved$s), rt)", panic("reach"), "Error: sets should be given as list"),
    c("reach(g, s, readRDS(saved$rt))", panic("reach"), not_a_string),
    c("parseSets(list(), readRDS(saved$rt))", panic("parseSets"), not_a_string),
    # A handle made in a forked worker comes back serialized, holding nothing;
    # a failure in a worker is that worker's error.
    c("reach(in_workers(function(i) parseGraph(list(), rt))[[1]], s, rt)", panic("reach"),
      "Error: edges should be given as list"),
    c('stop(attr(suppressWarnings(in_workers(function(i) reach(1, s, rt)))[[1]], "condition"))',
      panic("reach"), "Error: edges should be given as list\nError: edges should be given as list"),
    # Flags: no diagnostic, the conversion message itself.
    c("reach(g, s, rt, verbose = NA)", "Must not be NA.", ""),
    c('reach(g, s, rt, FALSE, "yes")', "Expected Logicals got Strings", ""),
    c("parseRuletable(dsep, c(TRUE, TRUE))", "Expected Scalar, got Logicals", ""),
    c("parseGraph(list(), rt, NA_character_)", "Must not be NA.", ""))
  markers <- sprintf("@case %d", seq_len(nrow(cases)))
  res <- run_in_child(c(
    define("dsep", dsep),
    "rt <- parseRuletable(dsep, TRUE)",
    'g <- parseGraph(list("-->" = rbind(c(1, 2), c(3, 2), c(2, 4))), rt)',
    "s <- parseSets(list(X = 1, Z = 4), rt)",
    "saved <- list(g = tempfile(), s = tempfile(), rt = tempfile())",
    "for (name in names(saved)) saveRDS(get(name), saved[[name]])",
    "in_workers <- function(f) parallel::mclapply(1:2, f, mc.cores = 2)",
    sprintf('cat("%s\\n", file = stderr()); cat("%s", tryCatch({%s; "no error"}, error = conditionMessage), "\\n")',
            markers, markers, cases[, 1]),
    'cat("@end\\n", file = stderr())',
    # Handles borrowed in forked workers work as in the parent.
    "cat(unlist(in_workers(function(i) reach(g, s, rt))), '\\n')",
    "cat(reach(g, s, rt), '\\n')"))
  expect_identical(res$status, 0L)
  # stderr lines from one marker up to the next belong to that case.
  written <- split(res$stderr, cumsum(res$stderr %in% c(markers, "@end")))
  written <- written[as.character(seq_len(nrow(cases)))]
  for (i in seq_len(nrow(cases))) {
    expect_identical(res$stdout[i], paste(markers[i], cases[i, 2], ""), info = cases[i, 1])
    diagnostic <- paste(written[[i]][-1], collapse = "\n")
    if (is.na(cases[i, 3])) next  # checked below: too long to write here
    expect_identical(diagnostic, cases[i, 3], info = cases[i, 1])
  }
  expect_true(endsWith(written[[15]][2], paste0(
    ": Parse Error: Parse Ruletable Error: too many edge strings and colors: 9000 edge strings ",
    "and 0 colors need more than 67108864 rule table entries")))
  expect_identical(tail(res$stdout, 2), c("1 2 4 3 1 2 4 3 ", "1 2 4 3 "))
})

test_that("the R layer's own routines refuse values that are not theirs", {
  g <- edgeList("a -> b")
  h <- plenkor:::graphHandle(g)
  t <- plenkor:::libraryTable("dconnected")
  other <- plenkor:::doorGraph(list("-->" = rbind(c(1, 2))), plenkor:::doorRuletable(
    "EDGES --> <--\nSETS X\nSTART --> AT X\nOUTPUT ...\n... | ... | true", tableAsString = TRUE))
  search <- function(graph, tables, sets, only = NULL) .Call(plenkor:::door_search, graph, tables, sets, only)
  # What the package's reach() gives for the same search.
  reach <- function(h, sets, t) as.integer(plenkor::reach(plenkor:::edgeData(g), sets, ruletableFile("dconnected")))
  cases <- list(
    list(quote(search(1, t, list(X = 1))), "search: 'graph' is not a live Graph handle"),
    # Handles of the package's library are not the door's.
    list(quote(search(parseGraph(plenkor:::edgeData(g), ruletableFile("dconnected")), t, list(X = 1))),
         "search: 'graph' is not a live Graph handle"),
    list(quote(search(h, parseRuletable(ruletableFile("dconnected")), list(X = 1))),
         "search: a table is not a live Ruletable handle"),
    list(quote(search(h, h, list(X = 1))), "search: a table is not a live Ruletable handle"),
    list(quote(search(other, t, list(X = 1))), "search: the graph was built for other edges than a table declares"),
    list(quote(search(h, t, list(1))), "search: the sets must be a named list"),
    list(quote(search(h, t, list(Q = 1))), "search: the table declares no set Q"),
    list(quote(search(h, t, list(X = c(1, NA)))), "search: a set holds a value that is not a node"),
    list(quote(search(h, t, list(X = 2^40))), "search: a set holds a value that is not a node"),
    list(quote(search(h, t, list(X = "a"))), "search: a set must be node numbers"),
    list(quote(search(h, t, list(X = list(1)))), "search: a set may only name an earlier step"),
    list(quote(search(h, list(t, t), list(list(X = 1)))), "search: one list of sets per table expected"),
    list(quote(search(h, list(t, t), list(list(X = 1), list(X = list(2))))), "search: a set may only name an earlier step"),
    list(quote(search(h, list(t, t), list(list(X = 1), list(X = list("1"))))),
         "search: a set given as a list must hold one step number"),
    list(quote(search(h, t, list(X = 1), "b")), "search: 'only' must be node numbers"),
    list(quote(search(h, t, list(X = 1), c(2, 0))), "search: 'only' holds a value that is not a node"),
    list(quote(search(h, list(t, t), list(list(X = 1), list(X = 2)), list(2))),
         "search: 'only' must be NULL or a list of one element per table"))
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse1(case[[1]]))
  # A later step reads an earlier one's nodes as a set.
  first <- reach(h, list(X = 2, Z = 1), t)
  expect_identical(search(h, list(t, t), list(list(X = 2L, Z = 1L), list(X = list(1)))),
                   list(first, reach(h, list(X = first), t)))
  # A step asked for none of its nodes still gives a later step all of them.
  expect_identical(search(h, list(t, t), list(list(X = 2L, Z = 1L), list(X = list(1))), list(integer(), NULL)),
                   list(integer(), reach(h, list(X = first), t)))
  # 'only' keeps those of its nodes a step reached, in its own order and
  # repeats included; NULL keeps them all, integer() none.
  expect_identical(search(h, t, list(X = 1), c(2, 7, 1, 2)), c(2L, 1L, 2L))
  expect_identical(search(h, list(t, t, t), list(list(X = 1), list(X = 2), list(X = 2, Z = 1)),
                          list(integer(), NULL, c(1L, 2L))),
                   list(integer(), reach(h, list(X = 2), t),
                        intersect(c(1L, 2L), reach(h, list(X = 2, Z = 1), t))))
  # Sets made by seq_len() and sort() are ALTREP vectors, read as any other.
  expect_identical(search(h, t, list(X = seq_len(1), Z = sort.int(c(2L, 2L)))), search(h, t, list(X = 1L, Z = 2L)))
  expect_identical(search(h, t, list(X = sort(c(2, 1)))), reach(h, list(X = c(1, 2)), t))
  expect_null(.Call(plenkor:::door_node_ids, attr(g, "nodes"), list(x = 1), NULL))
  expect_error(.Call(plenkor:::door_read_dagitty, 1, NA, NA_integer_), "read_dagitty: expected one string as the text", fixed = TRUE)
})
