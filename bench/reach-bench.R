# Plain reachability on a random graph of a million nodes: plenkor with a
# ruletable of one symmetric edge and a rule that always allows the step, against
# igraph's subcomponent() and bfs() from the same start node.
#
# Usage: Rscript bench/reach-bench.R [nodes] [edges per node] [repeats]
# Prints the median wall time of each phase; checks that both find the same nodes.
suppressPackageStartupMessages({
  library(plenkor)
  library(igraph)
})

args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.integer(args[[1]]) else 1e6L
per_node <- if (length(args) >= 2) as.numeric(args[[2]]) else 1.2
repeats <- if (length(args) >= 3) as.integer(args[[3]]) else 5L

connected <- "EDGES ---
SETS X
START --- AT X
OUTPUT ---
--- | --- | true"

set.seed(42)
m <- round(n * per_node)
edges <- cbind(sample.int(n, m, replace = TRUE), sample.int(n, m, replace = TRUE))
start <- sample.int(n, 1)

median_time <- function(f) {
  times <- vapply(seq_len(repeats), function(i) system.time(f())[["elapsed"]], numeric(1))
  median(times)
}

rt <- parseRuletable(connected, tableAsString = TRUE)
g <- parseGraph(list("---" = edges), rt)
s <- parseSets(list(X = start), rt)
ig <- graph_from_edgelist(edges, directed = FALSE)
# Both number the nodes from 1 to the largest endpoint.

ours <- reach(g, s, rt)
theirs <- as.integer(subcomponent(ig, start, mode = "all"))
stopifnot(setequal(ours, theirs), !anyDuplicated(ours))
by_bfs <- bfs(ig, start, unreachable = FALSE)$order
stopifnot(setequal(ours, as.integer(by_bfs[!is.na(by_bfs)])))

cat(sprintf("%d nodes, %d edges, start node %d, %d nodes reached; median of %d runs (s)\n",
            n, m, start, length(ours), repeats))
rows <- list(
  c("build", "plenkor parseGraph", median_time(function() parseGraph(list("---" = edges), rt))),
  c("build", "igraph graph_from_edgelist",
    median_time(function() graph_from_edgelist(edges, directed = FALSE))),
  c("query", "plenkor reach (handles)", median_time(function() reach(g, s, rt))),
  c("query", "igraph subcomponent", median_time(function() subcomponent(ig, start, mode = "all"))),
  c("query", "igraph bfs", median_time(function() bfs(ig, start, unreachable = FALSE))),
  c("both", "plenkor reach (raw lists)",
    median_time(function() reach(list("---" = edges), list(X = start), rt)))
)
for (row in rows) cat(sprintf("%-6s %-28s %8.3f\n", row[[1]], row[[2]], as.numeric(row[[3]])))
