# 10^3 dseparated() questions by node name on a 10^5-node graph converted once
# by edgeList(): on one process, on two forked workers (which inherit its
# parse) taking half each, on a fork cluster of two (half each, and batches to
# whichever worker is free), and on two PSOCK workers (each parses it once; the
# transfer of the graph is counted). The graph is bench/family.R's, z its random 5 %.
#
# Usage: Rscript bench/workers.R (R_LIBS pointing at the installed package).
# Prints "row<TAB>label<TAB>nodes<TAB>seconds<TAB>check" lines for bench/bench.R.
suppressPackageStartupMessages({
  library(plenkor)
  library(parallel)
})
source("bench/family.R")
row <- function(label, seconds, check) cat(sprintf("row\t%s\t%d\t%.6g\t%s\n", label, 1e5, seconds, check))
run <- function(cores, f, items) {
  system.time(mclapply(items, f, mc.cores = cores, mc.preschedule = TRUE))[["elapsed"]]
}

g <- family(1e5)
vnames <- sprintf("v%d", seq_len(1e5))
converted <- edgeList(data.frame(from = vnames[g$parent], to = vnames[g$child]), nodes = vnames)
set.seed(11)
named <- lapply(sample.int(1e5, 1000), function(x) list(x = vnames[[x]], y = vnames[[1]], z = vnames[g$z]))
named <- Filter(function(q) !q$x %in% c(q$y, q$z), named)
ask <- function(q) dseparated(converted, q$x, q$y, q$z)

# What each worker spends: its CPU seconds (user and system) on its share of
# the queries, so that a round shows whether the two did the same work at the
# same speed. The elapsed time of a round is that of the slower worker.
cpuSeconds <- function() sum(proc.time()[c("user.self", "sys.self")])
share <- function(qs) {
  start <- cpuSeconds()
  for (q in qs) ask(q)
  cpuSeconds() - start
}
halves <- split(named, rep(1:2, length.out = length(named)))
# A fork cluster's two workers are forked once and live through every round;
# they inherit the parse and the queries, and receive only the numbers of the
# queries to ask: half each, or batches of 25 handed to whichever is free.
# mclapply() forks two fresh workers each round.
half_numbers <- split(seq_along(named), rep(1:2, length.out = length(named)))
batches <- split(seq_along(named), ceiling(seq_along(named) / 25))
invisible(run(2, ask, named))
cl <- makeForkCluster(2)
invisible(clusterEvalQ(cl, NULL))
round <- function() {
  one <- system.time(cpu_one <- share(named))[["elapsed"]]
  two <- system.time(cpu_two <- unlist(mclapply(halves, share, mc.cores = 2)))[["elapsed"]]
  kept <- system.time(cpu_kept <- unlist(clusterApply(cl, half_numbers, function(b) share(named[b]))))[["elapsed"]]
  balanced <- system.time(clusterApplyLB(cl, batches, function(b) share(named[b])))[["elapsed"]]
  c(one = one, two = two, kept = kept, balanced = balanced, cpu_one = cpu_one,
    cpu_fast = min(cpu_two), cpu_slow = max(cpu_two), kept_fast = min(cpu_kept), kept_slow = max(cpu_kept))
}
rounds <- t(replicate(7, round()))
stopCluster(cl)
m <- function(column) median(rounds[, column])
row("10^3 dseparated() by name, 1 worker", m("one"), sprintf("CPU %.2f s", m("cpu_one")))
row("10^3 dseparated() by name, 2 forked workers", m("two"),
    sprintf(paste("throughput %.2fx of 1 worker (target 1.7x); each fresh worker's CPU for its half %.2f and %.2f s",
                  "(medians of %d rounds)"),
            median(rounds[, "one"] / rounds[, "two"]), m("cpu_fast"), m("cpu_slow"), nrow(rounds)))
row("10^3 dseparated() by name, 2 fork-cluster workers, half each", m("kept"),
    sprintf("throughput %.2fx of 1 worker; each worker's CPU for its half %.2f and %.2f s",
            median(rounds[, "one"] / rounds[, "kept"]), m("kept_fast"), m("kept_slow")))
row("10^3 dseparated() by name, 2 fork-cluster workers, batches of 25 to the free one", m("balanced"),
    sprintf("throughput %.2fx of 1 worker", median(rounds[, "one"] / rounds[, "balanced"])))
cl <- makePSOCKcluster(2, rscript_envs = c(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep)))
invisible(clusterEvalQ(cl, suppressPackageStartupMessages(library(plenkor))))
psock <- function() {
  clusterApply(cl, halves, function(qs, g) vapply(qs, function(q) dseparated(g, q$x, q$y, q$z), NA),
               g = converted)
}
psock_seconds <- median(replicate(3, system.time(psock())[["elapsed"]]))
stopCluster(cl)
row("10^3 dseparated() by name, 2 PSOCK workers", psock_seconds,
    sprintf("throughput %.2fx of 1 worker; graph sent and parsed once per worker each round",
            median(rounds[, "one"]) / psock_seconds))
