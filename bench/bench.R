# The benchmark table: one "every node d-connected to X given Z" query on random
# DAGs where every node draws 2 parents among earlier nodes, Z a random 5 %, X
# one node; plenkor against a floor program of our own (bench/floor.cpp), a
# plain vectorised R Bayes-ball, igraph on the (node, direction) state graph,
# and dagitty, bnlearn and pcalg where installed. Every row must return the
# same node set (X and Z left out, since the peers leave them out). Then the
# conversions, the 3-node call and the R layer's queries on small graphs, graphs
# of 10^6 (10^7) named nodes, dagitty text of 2 * 10^5 edges read back, a
# ruletable of 8192 edge strings, 10^3 queries on one and on two workers,
# possible descendants and ancestors in an MPDAG against a CPDAG, the class
# of and adjustment in CPDAGs of 10^5 nodes, and the equivalence class of DAGs
# of 10^3 to 10^6 nodes beside bnlearn and pcalg; after the table,
# identification beside causaleffect and dosearch.
#
# Usage: Rscript bench/bench.R FLOOR_SO   (BENCH_LARGE=1 adds n = 10^7)
# Prints one table and writes it as CSV under bench/results/, then the
# identification tables.
suppressPackageStartupMessages({
  library(plenkor)
  library(parallel)
})
args <- commandArgs(trailingOnly = TRUE)
floor_so <- if (length(args) >= 1) args[[1]] else "build/bench/floor.so"
dyn.load(floor_so)
sizes <- as.numeric(strsplit(Sys.getenv("BENCH_SIZES", "1e4,1e5,1e6"), ",")[[1]])
if (identical(Sys.getenv("BENCH_LARGE"), "1")) sizes <- c(sizes, 1e7)
peer_limit <- 60  # seconds one peer query may take

dsep_table <- "EDGES --> <--
SETS X, Z
START <-- AT X
OUTPUT ...
--> | <-- | current in Z
... | ... | current not in Z"
rt <- parseRuletable(dsep_table, tableAsString = TRUE)

# Seconds per call: batches long enough to time (at least `min_time` s), the
# median of `batches` of them.
per_call <- function(f, batches = 5, min_time = 0.2) {
  k <- 1
  repeat {
    t <- system.time(for (i in seq_len(k)) f())[["elapsed"]]
    if (t >= min_time || k >= 1e6) break
    k <- k * max(2, ceiling(min_time / max(t, 1e-3)))
  }
  median(c(t / k, vapply(seq_len(batches - 1), function(b) {
    system.time(for (i in seq_len(k)) f())[["elapsed"]] / k
  }, numeric(1))))
}

# Seconds per call of each function, timed in turn (a batch of each, then the
# next round), so that the machine's drift hits all of them alike: the median
# over `rounds` rounds, in elapsed seconds. The process's CPU seconds (user
# and system) of the same rounds go in the attribute "cpu": on a machine
# shared with other work they leave out the time the process waited for a CPU.
in_turn <- function(fs, rounds = 7, min_time = 0.1) {
  k <- vapply(fs, function(f) {
    k <- 1
    repeat {
      t <- system.time(for (i in seq_len(k)) f())[["elapsed"]]
      if (t >= min_time || k >= 1e6) return(k)
      k <- k * max(2, ceiling(min_time / max(t, 1e-3)))
    }
  }, numeric(1))
  times <- matrix(NA_real_, rounds, length(fs), dimnames = list(NULL, names(fs)))
  cpu <- times
  for (r in seq_len(rounds)) {
    for (j in seq_along(fs)) {
      f <- fs[[j]]
      t <- system.time(for (i in seq_len(k[[j]])) f())
      times[r, j] <- t[["elapsed"]] / k[[j]]
      cpu[r, j] <- (t[["user.self"]] + t[["sys.self"]]) / k[[j]]
    }
  }
  structure(apply(times, 2, median), cpu = apply(cpu, 2, median))
}

source("bench/family.R")
source("bench/bayes-ball.R")

rows <- list()
add <- function(n, edges, what, seconds, check, target = NA) {
  rows[[length(rows) + 1]] <<- data.frame(
    n = n, row = what, seconds = seconds,
    ns_per_edge = if (is.na(edges)) NA else seconds / edges * 1e9,
    check = check, stringsAsFactors = FALSE)
}
same_set <- function(found, expected) if (setequal(found, expected)) "same set" else "DIFFERENT SET"
# Peers by package, each run once per size in a child process (bench/peer.R).
peers <- c(igraph = "igraph, state graph", dagitty = "dagitty", bnlearn = "bnlearn",
           pcalg = "pcalg")
needs <- list(igraph = character(0), dagitty = character(0), bnlearn = character(0),
              pcalg = c("graph", "igraph"))
expected_time <- list()  # peer -> seconds its query is expected to take at the next size

# The 3-node call is timed first, in a process that has built nothing large:
# timed after the large rows, the same loop measured 2.7 microseconds a call,
# against 1.8 in a fresh process.
tiny_g <- parseGraph(list("-->" = rbind(c(1, 2), c(3, 2))), rt)
tiny_s <- parseSets(list(X = 1, Z = 2), rt)
tiny_seconds <- per_call(function() reach(tiny_g, tiny_s, rt), 7)

# The R layer on small graphs, timed in turn with the 3-node call.
source("bench/small-bench.R", local = TRUE)

for (n in sizes) {
  n <- as.integer(n)
  g <- family(n)
  m <- length(g$parent)
  edges <- cbind(g$parent, g$child)
  graph <- parseGraph(list("-->" = edges), rt)
  sets <- parseSets(list(X = g$x, Z = g$z), rt)
  ours <- reach(graph, sets, rt)
  expected <- setdiff(ours, c(g$x, g$z))
  raw <- function() reach(list("-->" = edges), list(X = g$x, Z = g$z), rt)
  csr <- .Call("floor_csr", g$parent, g$child, n)
  zi <- as.integer(g$z)
  fl <- function() .Call("floor_dconnected", csr, as.integer(g$x), zi)
  rc <- r_csr(g)
  bb <- function() bayes_ball(rc, g$x, g$z)
  timed <- in_turn(list(handles = function() reach(graph, sets, rt), raw = raw, floor = fl, r = bb))
  # The ratios in CPU time as well: these rows are single-threaded, and on a
  # shared machine their elapsed times also count the waits for a CPU (two
  # runs minutes apart gave raw lists 1.29x and 2.09x handles at 10^6;
  # bench/NOTES.md).
  cpu <- attr(timed, "cpu")
  cpu_ratio <- function(what, to, label, target) {
    sprintf("; CPU time %s %.2fx (target %s)", label, cpu[[what]] / cpu[[to]], target)
  }
  add(n, m, "plenkor reach, handles", timed[["handles"]], "reference")
  add(n, m, "plenkor reach, raw lists", timed[["raw"]],
      paste0(same_set(setdiff(raw(), c(g$x, g$z)), expected),
             cpu_ratio("raw", "handles", "raw / handles", "1.5x at 1e6")))
  add(n, m, "floor program (C++ BFS)", timed[["floor"]],
      paste0(same_set(setdiff(fl(), c(g$x, g$z)), expected),
             cpu_ratio("handles", "floor", "handles / floor", "1.3x at 1e4")))
  add(n, m, "R Bayes-ball (vectorised)", timed[["r"]],
      paste0(same_set(setdiff(bb(), c(g$x, g$z)), expected),
             cpu_ratio("r", "handles", "R / handles", "3x at 1e6")))

  instance <- tempfile(fileext = ".rds")
  saveRDS(g, instance)
  for (peer in names(peers)) {
    what <- peers[[peer]]
    if (!all(vapply(c(peer, needs[[peer]]), requireNamespace, logical(1), quietly = TRUE))) {
      add(n, m, what, NA, "skipped: not installed")
      next
    }
    last <- expected_time[[peer]]
    if (!is.null(last) && last > peer_limit) {
      add(n, m, what, NA, if (is.finite(last)) sprintf("skipped: about %.0f s expected", last) else
        "skipped: over the limit at a smaller n")
      expected_time[[peer]] <- last * 10
      next
    }
    out <- tempfile(fileext = ".rds")
    said <- suppressWarnings(system2("timeout", c(3 * peer_limit, file.path(R.home("bin"), "Rscript"),
                                                 "bench/peer.R", peer, instance, out, peer_limit),
                                     stdout = TRUE, stderr = TRUE))
    if (!file.exists(out)) {
      expected_time[[peer]] <- Inf
      why <- grep("expected", said, value = TRUE)
      add(n, m, what, NA, if (length(why)) paste("skipped:", why[[1]]) else
        sprintf("skipped: failed or over %d s", 3 * peer_limit))
      next
    }
    got <- readRDS(out)
    # Linear at best: ten times the nodes, ten times the time.
    expected_time[[peer]] <- got$seconds * 10
    add(n, m, what, got$seconds, same_set(setdiff(got$found, c(g$x, g$z)), expected))
  }
  rm(csr, rc)
  invisible(gc())
}

# The finding functions: per-call ratios to dconnectedNodes() and per-answer
# times of the listings against dagitty.
source("bench/find-bench.R", local = TRUE)
# localTests() and paths() beside dagitty.
source("bench/toolkit-bench.R", local = TRUE)

# Front-door adjustment: per-call ratios to dconnectedNodes().
source("bench/front-door-bench.R", local = TRUE)

# Runs the lines of R code in a child Rscript with `args`; the numbers its last
# line of output holds.
in_child <- function(lines, args = character(0)) {
  script <- tempfile(fileext = ".R")
  writeLines(lines, script)
  out <- system2(file.path(R.home("bin"), "Rscript"), c(script, args), stdout = TRUE)
  as.numeric(strsplit(trimws(out[length(out)]), " +")[[1]])
}

# Memory of the largest query, in a child R process: resident memory after
# the handles are built, then the peak while `reach` runs (the peak is reset
# first through /proc/self/clear_refs, so earlier temporaries do not count).
child <- c("suppressPackageStartupMessages(library(plenkor))",
  "status <- function(field) as.numeric(gsub('[^0-9]', '', grep(field, readLines('/proc/self/status'), value = TRUE))) / 1024",
  "args <- commandArgs(TRUE); g <- readRDS(args[[1]]); rt <- parseRuletable(args[[2]], tableAsString = TRUE)",
  "invisible(gc()); before <- status('^VmRSS')",
  "graph <- parseGraph(list('-->' = cbind(g$parent, g$child)), rt); sets <- parseSets(list(X = g$x, Z = g$z), rt)",
  "invisible(gc()); handles <- status('^VmRSS')",
  "cat('5', file = '/proc/self/clear_refs'); found <- reach(graph, sets, rt); peak <- status('^VmHWM')",
  "cat(before, handles, peak, length(found), '\\n')")
figures <- in_child(child, c(instance, shQuote(dsep_table)))
add(n, NA, "memory of the largest query", NA,
    sprintf("resident: R with the instance %.0f MB; handles +%.0f MB; peak during reach +%.0f MB",
            figures[[1]], figures[[2]] - figures[[1]], figures[[3]] - figures[[2]]))

# Conversions: parseGraph against the plain CSR build, 3 * 10^6 edges of 10^6
# nodes in random order.
set.seed(3)
n <- 1e6
big <- cbind(sample.int(n, 3e6, replace = TRUE), sample.int(n, 3e6, replace = TRUE))
big[1, ] <- c(1e6L, 1e6L)
first <- big[, 1]
second <- big[, 2]
timed <- in_turn(list(ours = function() parseGraph(list("-->" = big), rt),
                      plain = function() .Call("floor_csr", first, second, as.integer(n))), rounds = 5)
add(n, 3e6, "parseGraph, 3e6 edges", timed[["ours"]], "")
add(n, 3e6, "plain C++ CSR build, 3e6 edges", timed[["plain"]], "")
rm(big)

# The 3-node call, timed before the large rows above (see tiny_seconds).
add(3, 2, "reach 3 nodes, handles", tiny_seconds, "")
for (r in small_rows) {
  add(8, NA, r[[2]], small[[r[[1]]]], sprintf("%.1fx reach 3 nodes in the same rounds (target %sx)",
                                             small[[r[[1]]]] / small[["reach"]], r[[3]]))
}

# Graphs of named nodes at scale (bench/names.R), each size in a child
# process, CPU seconds.
for (n in c(1e6, if (identical(Sys.getenv("BENCH_LARGE"), "1")) 1e7)) {
  f <- in_child(readLines("bench/names.R"), format(n, scientific = FALSE))
  add(n, NA, "edgeList(), data frame of names", f[[2]],
      sprintf("%.2fx unique() + match() + parseGraph() (%.3g s; target 2x)", f[[2]] / f[[1]], f[[1]]))
  add(n, NA, "dseparated() on it, first query", f[[3]],
      sprintf("%.2fx a warm query (%.3g s; target 2x)", f[[3]] / f[[4]], f[[4]]))
  add(n, NA, "print() of it", f[[5]], "target 1 s")
  add(n, NA, "serialized graph, bytes", NA,
      sprintf("%.0f before queries, %.0f after", f[[6]], f[[7]]))
}

# dagitty text read back (bench/dagitty-text.R, in a child process, CPU
# seconds): edgeList() of the text format() writes for a path of 2 * 10^5
# edges.
said <- system2(file.path(R.home("bin"), "Rscript"), c("bench/dagitty-text.R", "2e5"), stdout = TRUE)
for (r in strsplit(grep("^row\t", said, value = TRUE), "\t")) {
  add(as.numeric(r[[3]]), as.numeric(r[[4]]), r[[2]], as.numeric(r[[5]]), r[[6]])
}

# A ruletable of 8192 edge strings, parsed in a child R process: its time and
# the child's peak resident memory.
child <- c("suppressPackageStartupMessages(library(plenkor))",
  "text <- paste0('EDGES ', paste0('e', seq_len(8192), collapse = ', '), '\\nSETS X\\nSTART e1 AT X\\nOUTPUT ...\\n... | ... | true\\n')",
  "t <- system.time(parseRuletable(text, tableAsString = TRUE))[['elapsed']]",
  "hwm <- grep('^VmHWM', readLines('/proc/self/status'), value = TRUE)",
  "cat(t, as.numeric(gsub('[^0-9]', '', hwm)) / 1024, '\\n')")
figures <- in_child(child)
add(8192, NA, "ruletable 8192 edge strings", figures[[1]],
    sprintf("peak RSS %.0f MB", figures[[2]]))

# 10^3 queries on one graph of 10^5 nodes, one X each, on 1 and 2 workers.
g <- family(1e5)
graph <- parseGraph(list("-->" = cbind(g$parent, g$child)), rt)
queries <- lapply(sample.int(1e5, 1000), function(x) parseSets(list(X = x, Z = g$z), rt))
# Each worker takes one half of the queries (prescheduled), so the only
# per-worker cost is the fork; one query takes several milliseconds. The two
# are timed in turn, and the throughput ratio is the median of the rounds'.
# What two workers can gain at all depends on the machine: its two CPUs need
# not run at one speed (on this kind of virtual machine a plain loop pinned to
# one of them has taken 2.6 times as long as on the other). So each round also
# times 10^3 items of a loop that touches no memory (floor_spin) the same way:
# its ratio is the most that two workers could give in that round.
run <- function(cores, f, items) {
  system.time(mclapply(items, f, mc.cores = cores, mc.preschedule = TRUE))[["elapsed"]]
}
query <- function(s) length(reach(graph, s, rt))
# About a millisecond an item, like a query.
steps <- 1e6 * 0.001 / (system.time(for (i in 1:20) .Call("floor_spin", 1e6))[["elapsed"]] / 20)
spin <- function(i) .Call("floor_spin", steps)
invisible(run(2, query, queries))
rounds <- t(replicate(5, c(one = run(1, query, queries), two = run(2, query, queries),
                           spin_one = run(1, spin, seq_len(1000)),
                           spin_two = run(2, spin, seq_len(1000)))))
add(1e5, NA, "10^3 queries, 1 worker", median(rounds[, "one"]), "")
add(1e5, NA, "10^3 queries, 2 workers", median(rounds[, "two"]),
    sprintf("throughput %.2fx of 1 worker", median(rounds[, "one"] / rounds[, "two"])))
add(1e5, NA, "10^3 CPU-only items, 2 workers", median(rounds[, "spin_two"]),
    sprintf("throughput %.2fx of 1 worker (the machine's ceiling)",
            median(rounds[, "spin_one"] / rounds[, "spin_two"])))

# The same through the R layer: 10^3 dseparated() questions by node name, on
# one and on two workers (bench/workers.R, in a child process: forked workers
# copy every page of their parent that R's garbage collector writes to, and
# this process holds what the rows above left behind, which a user's session
# asking questions of a 10^5-node graph would not).
said <- system2(file.path(R.home("bin"), "Rscript"), "bench/workers.R", stdout = TRUE)
for (r in strsplit(grep("^row\t", said, value = TRUE), "\t")) {
  add(as.numeric(r[[3]]), NA, r[[2]], as.numeric(r[[4]]), if (length(r) >= 5) r[[5]] else "")
}

# The R Bayes-ball against reach() at 10^6 in five fresh processes
# (bench/bayes-ball-runs.R): in the process of the rows above, the ratio has
# moved between 2.3x and 5.3x from run to run.
said <- system2(file.path(R.home("bin"), "Rscript"), c("bench/bayes-ball-runs.R", "5", "1e6"), stdout = TRUE)
for (r in strsplit(grep("^row\t", said, value = TRUE), "\t")) {
  add(as.numeric(r[[3]]), NA, r[[2]], as.numeric(r[[4]]), r[[5]])
}

# Graphs with undirected edges (bench/mpdag-bench.R, in a child): possible
# descendants and ancestors in an MPDAG, whose background knowledge needs more
# searches, against the CPDAG it refines; graphClass() and isAdjustmentSet()
# on CPDAGs of 10^4 and 10^5 nodes; isAdjustmentSet() on a PAG against the DAG
# of the same skeleton.
said <- system2(file.path(R.home("bin"), "Rscript"), c("bench/mpdag-bench.R", "30000", "100", "1e4,1e5"),
                stdout = TRUE)
said <- strsplit(grep("^row\t", said, value = TRUE), "\t")
cpdag_seconds <- list()
for (r in said) {
  seconds <- as.numeric(r[[5]])
  check <- ""
  if (grepl("MPDAG", r[[2]])) {
    base <- cpdag_seconds[[sub("MPDAG", "CPDAG", sub(" \\(two searches\\)", " (one search)", r[[2]]))]]
    if (!is.null(base)) check <- sprintf("%.2fx the CPDAG query", seconds / base)
  } else if (r[[2]] == "isAdjustmentSet(), PAG") {
    base <- cpdag_seconds[[paste(r[[3]], "isAdjustmentSet(), DAG (the PAG's skeleton)")]]
    if (!is.null(base)) check <- sprintf("%.1fx the DAG query", seconds / base)
  } else if (grepl("PAG's skeleton", r[[2]])) {
    cpdag_seconds[[paste(r[[3]], r[[2]])]] <- seconds
  } else {
    cpdag_seconds[[r[[2]]]] <- seconds
  }
  add(as.numeric(r[[3]]), as.numeric(r[[4]]), r[[2]], seconds, check)
}

# The equivalence class of a DAG at 10^3 to 10^6 nodes beside bnlearn's cpdag()
# and pcalg's dag2cpdag(), each peer in a child stopped after 60 s,
# countDAGs() of the CPDAG, and the delay of equivalentDAGs()'s listing and
# countDAGs() on chordal components (bench/equivalence-bench.R, in a child).
said <- system2(file.path(R.home("bin"), "Rscript"),
                c("bench/equivalence-bench.R", Sys.getenv("BENCH_EQUIVALENCE_SIZES", "1e3,1e4,1e5,1e6"), peer_limit),
                stdout = TRUE)
for (r in strsplit(grep("^row\t", said, value = TRUE), "\t")) {
  add(as.numeric(r[[3]]), as.numeric(r[[4]]), r[[2]], suppressWarnings(as.numeric(r[[5]])), r[[6]])
}

table <- do.call(rbind, rows)
base <- table$seconds[table$row == "plenkor reach, handles"]
names(base) <- table$n[table$row == "plenkor reach, handles"]
table$vs_reach <- ifelse(table$n %in% names(base),
                         table$seconds / base[as.character(table$n)], NA)
table$vs_reach[!grepl("^(plenkor|floor|R |igraph|dagitty|bnlearn|pcalg)", table$row)] <- NA

shown <- table
shown$seconds <- ifelse(is.na(shown$seconds), "-", formatC(shown$seconds, format = "g", digits = 3))
shown$ns_per_edge <- ifelse(is.na(shown$ns_per_edge), "", formatC(shown$ns_per_edge, format = "f", digits = 1))
shown$vs_reach <- ifelse(is.na(shown$vs_reach), "", formatC(shown$vs_reach, format = "f", digits = 2))
shown$n <- format(shown$n, scientific = TRUE, digits = 1)
options(width = 200)
print(shown[, c("n", "row", "seconds", "ns_per_edge", "vs_reach", "check")], row.names = FALSE, right = FALSE)

dir.create("bench/results", showWarnings = FALSE, recursive = TRUE)
csv <- file.path("bench/results", format(Sys.time(), "bench-%Y%m%d-%H%M%S.csv"))
write.csv(table, csv, row.names = FALSE)
cat("written to", csv, "\n")
if (any(grepl("DIFFERENT SET", table$check))) stop("a row returned another node set")

# Identification beside causaleffect and dosearch (each in a child stopped
# after 60 s), and at 10^5 nodes beside one dconnectedNodes() call: the script
# prints its own two tables (BENCH_GRAPHS graphs a size, 2 here).
cat("\n")
invisible(system2(file.path(R.home("bin"), "Rscript"), "bench/identification-bench.R",
                  env = paste0("BENCH_GRAPHS=", Sys.getenv("BENCH_GRAPHS", "2"))))
