# Repeated queries on one large graph: dseparated() with node names on a graph
# converted once by edgeList(), against the same d-connection searches run by
# reach() on prepared Graph, Sets and Ruletable handles with node numbers.
# The two are timed in alternating rounds in one process, by the CPU time the
# process used (less disturbed by other work on the machine than wall time);
# the ratio of each round pair is printed, and their median.
#
# Usage: Rscript bench/queries-bench.R [nodes] [edges per node] [queries] [rounds] [|Z|]
suppressPackageStartupMessages(library(plenkor))

args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.integer(args[[1]]) else 100000L
per_node <- if (length(args) >= 2) as.numeric(args[[2]]) else 1.5
queries <- if (length(args) >= 3) as.integer(args[[3]]) else 1000L
rounds <- if (length(args) >= 4) as.integer(args[[4]]) else 9L
z_size <- if (length(args) >= 5) as.integer(args[[5]]) else 5L

set.seed(7)
m <- round(n * per_node)
a <- sample.int(n, m, replace = TRUE)
b <- sample.int(n, m, replace = TRUE)
keep <- a != b
nodes <- sprintf("n%d", sample.int(n))
# Oriented from the lower to the higher number: a DAG.
edges <- data.frame(from = nodes[pmin(a, b)[keep]], to = nodes[pmax(a, b)[keep]])

t_convert <- system.time(g <- edgeList(edges, nodes = nodes))[["elapsed"]]
picks <- lapply(seq_len(queries), function(i) {
  s <- sample.int(n, 2 + z_size)
  list(x = s[1], y = s[2], z = s[-(1:2)])
})
t_first <- system.time(dseparated(g, nodes[picks[[1]]$x], nodes[picks[[1]]$y], nodes[picks[[1]]$z]))[["elapsed"]]

# The baseline: handles made before timing, numbers instead of names.
rt <- parseRuletable(ruletableFile("dconnected"))
gh <- parseGraph(unclass(edgeList(edges, nodes = nodes))[names(g)], rt)
sets <- lapply(picks, function(p) parseSets(list(X = match(nodes[p$x], attr(g, "nodes")),
                                                 Z = match(nodes[p$z], attr(g, "nodes"))), rt))
named <- lapply(picks, function(p) lapply(p, function(i) nodes[i]))

by_names <- function() for (q in named) dseparated(g, q$x, q$y, q$z)
by_handles <- function() for (s in sets) reach(gh, s, rt)

# Both answer the same questions.
ys <- lapply(picks, function(p) match(nodes[p$y], attr(g, "nodes")))
same <- vapply(seq_len(queries), function(i) {
  dseparated(g, named[[i]]$x, named[[i]]$y, named[[i]]$z) == !(ys[[i]] %in% reach(gh, sets[[i]], rt))
}, logical(1))
stopifnot(all(same))
reached <- length(reach(gh, sets[[1]], rt))

ratios <- numeric(rounds)
t_names <- numeric(rounds)
t_handles <- numeric(rounds)
cpu <- function(f) {
  t <- system.time(f())
  t[["user.self"]] + t[["sys.self"]]
}
for (r in seq_len(rounds)) {
  t_names[r] <- cpu(by_names)
  t_handles[r] <- cpu(by_handles)
  ratios[r] <- t_names[r] / t_handles[r]
}
cat(sprintf("%d nodes, %d edges, %d queries (|X| = |Y| = 1, |Z| = %d; the first reaches %d nodes)\n",
            n, nrow(edges), queries, z_size, reached))
cat(sprintf("edgeList() (numbers, indexes and parses the graph) %.3f s; first dseparated() %.3f s\n",
            t_convert, t_first))
cat(sprintf("round %d: dseparated() %.3f s, reach() on handles %.3f s, ratio %.3f\n",
            seq_len(rounds), t_names, t_handles, ratios), sep = "")
cat(sprintf("median ratio dseparated()/reach() %.3f; per query %.1f us against %.1f us\n",
            median(ratios), median(t_names) / queries * 1e6, median(t_handles) / queries * 1e6))
