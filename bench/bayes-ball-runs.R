# How the R Bayes-ball / reach() ratio at 10^6 nodes moves from process to
# process: each of K fresh R processes builds bench/bench.R's graph and query,
# times reach() on handles and the R Bayes-ball in turn (7 rounds, CPU time,
# the median of each), and prints its ratio; then the median and range of the
# K ratios, and a row for bench/bench.R. The R Bayes-ball allocates a great
# deal, and its speed in one process depends on what that process did before
# (bench/NOTES.md); the bench's in-turn rows give one such process's figure.
#
# Usage: Rscript bench/bayes-ball-runs.R [K] [n]  (R_LIBS at the installed package)
args <- commandArgs(trailingOnly = TRUE)
if (length(args) >= 1 && args[[1]] == "--child") {
  suppressPackageStartupMessages(library(plenkor))
  source("bench/family.R")
  source("bench/bayes-ball.R")
  n <- as.numeric(args[[2]])
  rt <- parseRuletable(paste("EDGES --> <--", "SETS X, Z", "START <-- AT X", "OUTPUT ...",
                             "--> | <-- | current in Z", "... | ... | current not in Z", sep = "\n"),
                       tableAsString = TRUE)
  g <- family(n)
  graph <- parseGraph(list("-->" = cbind(g$parent, g$child)), rt)
  sets <- parseSets(list(X = g$x, Z = g$z), rt)
  rc <- r_csr(g)
  stopifnot(setequal(setdiff(reach(graph, sets, rt), c(g$x, g$z)), setdiff(bayes_ball(rc, g$x, g$z), c(g$x, g$z))))
  cpu <- function(f, k) {
    t <- system.time(for (i in seq_len(k)) f())
    (t[["user.self"]] + t[["sys.self"]]) / k
  }
  rounds <- replicate(7, c(reach = cpu(function() reach(graph, sets, rt), 5),
                           r = cpu(function() bayes_ball(rc, g$x, g$z), 2)))
  cat(sprintf("%.6f %.6f\n", median(rounds["reach", ]), median(rounds["r", ])))
  quit(save = "no")
}
k <- if (length(args) >= 1) as.integer(args[[1]]) else 10L
n <- if (length(args) >= 2) args[[2]] else "1e6"
rscript <- file.path(R.home("bin"), "Rscript")
figures <- t(vapply(seq_len(k), function(i) {
  said <- system2(rscript, c("bench/bayes-ball-runs.R", "--child", n), stdout = TRUE)
  as.numeric(strsplit(trimws(said[[length(said)]]), " ")[[1]])
}, numeric(2)))
ratio <- figures[, 2] / figures[, 1]
for (i in seq_len(k)) {
  cat(sprintf("process %2d: reach %.1f ms, R Bayes-ball %.1f ms, ratio %.2fx\n", i, 1e3 * figures[i, 1],
              1e3 * figures[i, 2], ratio[[i]]))
}
cat(sprintf("ratio over %d processes: median %.2fx, range %.2fx to %.2fx\n", k, median(ratio), min(ratio),
            max(ratio)))
# The line bench/bench.R adds as a row.
cat(sprintf("row\tR Bayes-ball / reach, CPU, %d fresh processes\t%s\t%.6g\tmedian %.2fx, range %.2fx to %.2fx (target 3x)\n",
            k, n, median(figures[, 2]), median(ratio), min(ratio), max(ratio)))
