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
if (standalone) {
  suppressPackageStartupMessages(library(plenkor))
  sizes <- as.numeric(strsplit(Sys.getenv("BENCH_SIZES", "1e5,1e6"), ",")[[1]])
  peer_limit <- 60
  source("bench/family.R")
  in_turn <- function(fs, rounds = 5) {
    times <- vapply(seq_len(rounds), function(r) vapply(fs, function(f) system.time(f())[["elapsed"]], 0), numeric(length(fs)))
    apply(matrix(times, length(fs), dimnames = list(names(fs), NULL)), 1, median)
  }
  rows <- list()
  add <- function(n, edges, what, seconds, check) {
    rows[[length(rows) + 1]] <<- data.frame(n = n, row = what, seconds = seconds, check = check)
  }
}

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
# the listing is timed.
childListing <- function(package, f, x, y, what, cap) {
  if (!requireNamespace(package, quietly = TRUE)) return(list(check = paste(package, "skipped: not installed")))
  graph <- if (package == "dagitty") {
    c("g <- dagitty::dagitty(paste0('dag {', paste0('v', f$parent, ' -> v', f$child, collapse = '\\n'), '}'))",
      "ns <- asNamespace('dagitty')")
  } else {
    c("suppressPackageStartupMessages(library(plenkor))",
      "nodes <- paste0('v', seq_len(f$n))",
      "g <- edgeList(data.frame(from = nodes[f$parent], to = nodes[f$child]), nodes = nodes)",
      "invisible(descendants(g, a[[4]]))",
      "ns <- asNamespace('plenkor')")
  }
  script <- tempfile(fileext = ".R")
  out <- tempfile(fileext = ".rds")
  writeLines(c(
    "a <- commandArgs(TRUE); f <- readRDS(a[[1]])",
    graph,
    "cap <- as.numeric(a[[6]])",
    "t <- system.time(r <- switch(a[[3]],",
    "  minimal = ns$adjustmentSets(g, a[[4]], a[[5]], max.results = cap),",
    "  all = ns$adjustmentSets(g, a[[4]], a[[5]], type = 'all', max.results = cap),",
    "  implied = ns$impliedConditionalIndependencies(g, max.results = cap)))[['elapsed']]",
    "saveRDS(list(seconds = t, count = length(r)), a[[2]])"), script)
  instance <- tempfile(fileext = ".rds")
  saveRDS(f, instance)
  suppressWarnings(system2("timeout", c(peer_limit, file.path(R.home("bin"), "Rscript"), script, instance, out,
                                        what, x, y, cap), stdout = TRUE, stderr = TRUE))
  if (!file.exists(out)) return(list(check = sprintf("%s over %d s", package, peer_limit)))
  readRDS(out)
}

for (n in c(50L, 100L, 1000L)) {
  f <- family(n)
  f$x <- sample(setdiff(seq_len(n %/% 2), f$z), 1)
  g <- findGraph(f)
  x <- paste0("v", f$x)
  y <- findOutcome(g, f)
  cap <- if (n >= 1000) 20 else 100
  labels <- c(minimal = "adjustmentSets() minimal", all = "adjustmentSets() all",
              implied = "impliedConditionalIndependencies() missing.edge")
  for (what in names(labels)) {
    ours <- childListing("plenkor", f, x, y, what, cap)
    if (is.null(ours$seconds)) {
      add(n, NA, paste("find: per answer,", labels[[what]]), NA, ours$check)
      next
    }
    each <- ours$seconds / max(1, ours$count)
    peer <- childListing("dagitty", f, x, y, what, cap)
    check <- sprintf("%d answers (at most %d)", ours$count, cap)
    if (!is.null(peer$seconds)) {
      peerEach <- peer$seconds / max(1, peer$count)
      check <- sprintf("%s; dagitty %.3g s per answer (%d answers), %.1fx ours", check, peerEach, peer$count,
                       peerEach / each)
    } else {
      check <- paste0(check, "; ", peer$check)
    }
    add(n, NA, paste("find: per answer,", labels[[what]]), each, check)
  }
}
if (standalone) {
  options(width = 200)
  print(do.call(rbind, rows), row.names = FALSE, right = FALSE)
}
