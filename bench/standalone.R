# What a bench script that bench/bench.R sources finds there, for a run of the
# script alone: the package, the sizes (BENCH_SIZES), the peers' time limit,
# bench/family.R, in_turn() and add(), whose rows the script then prints.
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
