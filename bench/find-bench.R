# Rows of the benchmark table for the finding functions. Sourced by
# bench/bench.R (which provides add(), family(), in_turn(), sizes and
# peer_limit), or run alone: Rscript bench/find-bench.R, which prints its rows.
#
# 1. findSeparator(), optimalAdjustmentSet(), adjustmentSets(type =
#    "canonical") and the first minimal set each cost a constant number of
#    searches: their time per call as a multiple of one dconnectedNodes() call
#    on the same graph with node names (n = 10^5 and 10^6 of the sizes run).
# 2. Listings have polynomial delay: the time per listed answer on DAGs of 50,
#    100 and 1000 nodes, ours and dagitty's each in a child process limited
#    to peer_limit seconds, with the ratio where dagitty finishes.
standalone <- !exists("add")
if (standalone) source("bench/standalone.R")

findGraph <- function(f) {
  nodes <- paste0("v", seq_len(f$n))
  edgeList(data.frame(from = nodes[f$parent], to = nodes[f$child]), nodes = nodes)
}

# An outcome among the descendants of the exposure, not its child.
findOutcome <- function(g, f) {
  x <- paste0("v", f$x)
  below <- descendants(g, x, proper = TRUE)
  children <- paste0("v", f$child[f$parent == f$x])
  below <- setdiff(below, children)
  if (length(below)) below[[(length(below) + 1) %/% 2]] else paste0("v", f$n)
}

for (n in sizes[sizes >= 1e5 & sizes <= 1e6]) {
  n <- as.integer(n)
  f <- family(n)
  # Exposures drawn from the first half have descendants to choose from.
  f$x <- sample(setdiff(seq_len(n %/% 2), f$z), 1)
  g <- findGraph(f)
  x <- paste0("v", f$x)
  y <- findOutcome(g, f)
  z <- paste0("v", f$z)
  timed <- in_turn(list(
    dconnected = function() dconnectedNodes(g, x, z),
    separator = function() findSeparator(g, x, y),
    optimal = function() optimalAdjustmentSet(g, x, y),
    canonical = function() adjustmentSets(g, x, y, type = "canonical"),
    minimal = function() adjustmentSets(g, x, y, max.results = 1)))
  ratio <- function(k) sprintf("%.1fx dconnectedNodes()", timed[[k]] / timed[["dconnected"]])
  m <- length(f$parent)
  add(n, m, "find: dconnectedNodes() (reference)", timed[["dconnected"]], "")
  add(n, m, "find: findSeparator() minimal", timed[["separator"]], ratio("separator"))
  add(n, m, "find: optimalAdjustmentSet()", timed[["optimal"]], ratio("optimal"))
  add(n, m, "find: adjustmentSets() canonical", timed[["canonical"]], ratio("canonical"))
  add(n, m, "find: adjustmentSets() first minimal", timed[["minimal"]], ratio("minimal"))
  rm(g)
  invisible(gc())
}

# The listings on small DAGs, ours and dagitty's each in a child process of
# its own: timed in this process after the large rows above, the same listing
# of ours took 3 to 5 times as long as in a fresh one (R's heap, not the
# listing, was what differed). Each child converts the graph first, ours asks
# one question of it (its cache is then warm, as a user's would be), and only
# the listing is timed, up to `cap` answers for both (the same answers, as
# both list in the same order of pairs). BENCH_QUICK=1 lists fewer.
quick <- identical(Sys.getenv("BENCH_QUICK"), "1")
childScript <- function(package, lines) {
  graph <- if (package == "dagitty") {
    c("g <- dagitty::dagitty(paste0('dag {', paste0('v', f$parent, ' -> v', f$child, collapse = '\\n'), '}'))",
      "if (length(f$latent)) dagitty::latents(g) <- paste0('v', f$latent)",
      "ns <- asNamespace('dagitty')")
  } else {
    c("suppressPackageStartupMessages(library(plenkor))",
      "nodes <- paste0('v', seq_len(f$n))",
      "g <- edgeList(data.frame(from = nodes[f$parent], to = nodes[f$child]), nodes = nodes)",
      "if (length(f$latent)) g <- plenkor::`latents<-`(g, nodes[f$latent])",
      "invisible(descendants(g, 'v1'))",
      "ns <- asNamespace('plenkor')")
  }
  c("a <- commandArgs(TRUE); f <- readRDS(a[[1]])", graph, lines)
}
runChild <- function(script, f, args, limit = peer_limit) {
  file <- tempfile(fileext = ".R")
  out <- tempfile(fileext = ".rds")
  instance <- tempfile(fileext = ".rds")
  writeLines(script, file)
  saveRDS(f, instance)
  suppressWarnings(system2("timeout", c(limit, file.path(R.home("bin"), "Rscript"), file, instance, out,
                                        args), stdout = TRUE, stderr = TRUE))
  if (!file.exists(out)) return(NULL)
  readRDS(out)
}
childListing <- function(package, f, x, y, what, cap) {
  if (!requireNamespace(package, quietly = TRUE)) return(list(check = paste(package, "skipped: not installed")))
  # Listings first, so that neither package's first-call costs (tables
  # parsed, a JavaScript context made, pages first touched) count: ours the
  # same one twice (the second call still paid some), dagitty's of one answer
  # (its listing takes seconds). Times are elapsed; on a loaded machine the
  # process's CPU seconds, shown beside them, move less. A listing that takes
  # less than `min_time` is called k times in a row, k found as per_call() in
  # bench.R finds it, and the batch's time divided by k (the timer's
  # resolution is a millisecond, as long as a small listing takes): the
  # median of three such batches, the first the one that found k.
  script <- childScript(package, c(
    "list_up_to <- function(cap) switch(a[[3]],",
    "  minimal = ns$adjustmentSets(g, a[[4]], a[[5]], max.results = cap),",
    "  all = ns$adjustmentSets(g, a[[4]], a[[5]], type = 'all', max.results = cap),",
    "  implied = ns$impliedConditionalIndependencies(g, max.results = cap))",
    "cap <- as.numeric(a[[6]])",
    if (package == "dagitty") "invisible(list_up_to(1))" else "for (i in 1:2) invisible(list_up_to(cap))",
    "batch <- function(k) system.time(for (i in seq_len(k)) r <<- list_up_to(cap))",
    "k <- 1",
    "repeat {",
    "  t <- batch(k)",
    "  if (t[['elapsed']] >= 0.2 || k >= 1e5) break",
    "  k <- k * max(2, ceiling(0.2 / max(t[['elapsed']], 1e-3)))",
    "}",
    "times <- list(t)",
    "if (t[['elapsed']] < 5) for (b in 2:3) times[[b]] <- batch(k)",
    "elapsed <- vapply(times, function(x) x[['elapsed']], 0)",
    "cpu <- vapply(times, function(x) x[['user.self']] + x[['sys.self']], 0)",
    "saveRDS(list(seconds = median(elapsed) / k, cpu = median(cpu) / k, count = length(r)), a[[2]])"))
  found <- runChild(script, f, c(what, x, y, cap))
  if (is.null(found)) list(check = sprintf("%s over %d s", package, peer_limit)) else found
}

for (n in c(50L, 100L, 1000L)) {
  f <- family(n)
  g <- findGraph(f)
  # The last node as the outcome: the pair has more sets to list than an
  # outcome near the exposure. The exposure is the one of 20 drawn from the
  # first half with the most minimal adjustment sets (up to 50), so that the
  # row measures listing sets rather than one call (a random one of the
  # 50-node DAG has a single set, and the call costs some 40 us).
  y <- paste0("v", n)
  candidates <- sample(setdiff(seq_len(n %/% 2), f$z), min(20, n %/% 2 - length(intersect(seq_len(n %/% 2), f$z))))
  sets <- vapply(candidates, function(v) length(adjustmentSets(g, paste0("v", v), y, max.results = 50)), 0)
  f$x <- candidates[[which.max(sets)]]
  x <- paste0("v", f$x)
  # Ours lists more than dagitty where dagitty would not finish in time;
  # later answers cost both more than the first ones (larger ancestral sets),
  # so the ratio of the times per answer then leans dagitty's way.
  caps <- c(minimal = if (quick) 1000 else 10000, all = if (quick) 1000 else 10000,
            implied = if (n == 50) Inf else if (quick) 20000 else 2e5)
  peerCaps <- c(minimal = 200, all = 200, implied = if (n == 50) Inf else if (quick) 2000 else 20000)
  labels <- c(minimal = "adjustmentSets() minimal", all = "adjustmentSets() all",
              implied = "impliedConditionalIndependencies() missing.edge")
  for (what in names(labels)) {
    cap <- caps[[what]]
    ours <- childListing("plenkor", f, x, y, what, cap)
    if (is.null(ours$seconds)) {
      add(n, NA, paste("find: per answer,", labels[[what]]), NA, ours$check)
      next
    }
    each <- ours$seconds / max(1, ours$count)
    peer <- childListing("dagitty", f, x, y, what, peerCaps[[what]])
    check <- sprintf("%d answers (at most %g), %.2f us each (CPU %.2f us)", ours$count, cap, each * 1e6,
                     ours$cpu / max(1, ours$count) * 1e6)
    if (!is.null(peer$seconds)) {
      peerEach <- peer$seconds / max(1, peer$count)
      check <- sprintf("%s; dagitty %.3g s per answer (%d answers, at most %g), %.1fx ours", check, peerEach,
                       peer$count, peerCaps[[what]], peerEach / each)
    } else {
      check <- paste0(check, "; ", peer$check)
    }
    add(n, NA, paste("find: per answer,", labels[[what]]), each, check)
  }
}

# The first answer of a listing costs its first searches, O(n + m), and the
# memory of what it lists: seconds and the R heap's peak (gc()'s "max used")
# in a child process, for listings that once built a table of n^2 entries.
firstAnswers <- list(
  list("find: first of all sets, x <- c1 .. c8000, x --> y", "8000 parents",
       c("g <- edgeList(c('x -> y', paste0('c', 1:8000, ' -> x')))",
         "r <- adjustmentSets(g, 'x', 'y', 'all', max.results = 1)")),
  list("find: 5 of all sets, 10^5 isolated nodes", "10^5 nodes",
       c("g <- edgeList(data.frame(from = character(), to = character()), nodes = paste0('n', 1:1e5))",
         "r <- adjustmentSets(g, 'n1', 'n2', 'all', max.results = 5)")),
  list("find: 3 all.pairs statements, 10^5 isolated nodes", "10^5 nodes",
       c("g <- edgeList(data.frame(from = character(), to = character()), nodes = paste0('n', 1:1e5))",
         "r <- impliedConditionalIndependencies(g, 'all.pairs', max.results = 3)")))
for (probe in firstAnswers) {
  script <- c("a <- commandArgs(TRUE)", "suppressPackageStartupMessages(library(plenkor))",
              probe[[3]][[1]], "invisible(gc(reset = TRUE))",
              sprintf("t <- system.time(%s)[['elapsed']]", probe[[3]][[2]]),
              "saveRDS(list(seconds = t, mb = sum(gc()[, 6]), count = length(r)), a[[2]])")
  found <- runChild(script, list(), character())
  if (is.null(found)) {
    add(NA, NA, probe[[1]], NA, sprintf("over %d s", peer_limit))
  } else {
    add(NA, NA, probe[[1]], found$seconds,
        sprintf("%d answers; R heap peak %.0f MB (%s)", found$count, found$mb, probe[[2]]))
  }
}

# The pairs of impliedConditionalIndependencies() over two future workers
# against one process, at n = 300 with every third node latent (some 2.7 *
# 10^5 statements): each in a child process, the workers started and the
# package loaded in them before the timed call.
if (requireNamespace("future", quietly = TRUE) && requireNamespace("future.apply", quietly = TRUE)) {
  f <- family(300L)
  f$latent <- round(seq(1, 300, length.out = if (quick) 120 else 100))
  script <- function(workers) childScript("plenkor", c(
    if (workers > 1) sprintf("future::plan('multisession', workers = %d)", workers),
    "invisible(impliedConditionalIndependencies(edgeList(c('a -> b', 'b -> c'))))",
    "t <- system.time(r <- impliedConditionalIndependencies(g))[['elapsed']]",
    "s <- format(r)",
    "saveRDS(list(seconds = t, count = length(r), key = c(sum(nchar(s)), s[c(1, length(s))])), a[[2]])"))
  one <- runChild(script(1), f, character(), 300)
  two <- runChild(script(2), f, character(), 300)
  if (!is.null(one) && !is.null(two)) {
    same <- one$count == two$count && identical(one$key, two$key)
    add(300L, NA, "find: impliedConditionalIndependencies(), 2 future workers", two$seconds,
        sprintf("%.2fx one process (%.2f s), %d statements, %s", one$seconds / two$seconds, one$seconds,
                two$count, if (same) "same statements" else "DIFFERENT STATEMENTS"))
  } else {
    add(300L, NA, "find: impliedConditionalIndependencies(), 2 future workers", NA, "over 300 s")
  }
}
if (standalone) {
  options(width = 200)
  print(do.call(rbind, rows), row.names = FALSE, right = FALSE)
}
