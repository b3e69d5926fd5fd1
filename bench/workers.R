# 10^3 dseparated() questions by node name on a 10^5-node graph converted once
# by edgeList(): on one process, on two forked workers (which inherit its
# parse), and on two PSOCK workers (each parses it once; the transfer of the
# graph is counted). The graph is bench/family.R's, z its random 5 %.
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
invisible(run(2, ask, named))
rounds <- t(replicate(5, c(one = run(1, ask, named), two = run(2, ask, named))))
row("10^3 dseparated() by name, 1 worker", median(rounds[, "one"]), "")
row("10^3 dseparated() by name, 2 forked workers", median(rounds[, "two"]),
    sprintf("throughput %.2fx of 1 worker (target 1.7x)", median(rounds[, "one"] / rounds[, "two"])))
cl <- makePSOCKcluster(2, rscript_envs = c(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep)))
invisible(clusterEvalQ(cl, suppressPackageStartupMessages(library(plenkor))))
halves <- split(named, rep(1:2, length.out = length(named)))
psock <- function() {
  clusterApply(cl, halves, function(qs, g) vapply(qs, function(q) dseparated(g, q$x, q$y, q$z), NA),
               g = converted)
}
psock_seconds <- median(replicate(3, system.time(psock())[["elapsed"]]))
stopCluster(cl)
row("10^3 dseparated() by name, 2 PSOCK workers", psock_seconds,
    sprintf("throughput %.2fx of 1 worker; graph sent and parsed once per worker each round",
            median(rounds[, "one"]) / psock_seconds))
