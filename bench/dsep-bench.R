# d-separation on a random DAG: the documented ruletable with two edge strings
# and membership tests, so every step goes through the rule lookups, against a
# plain query with no sets in its rules.
#
# Usage: Rscript bench/dsep-bench.R [nodes] [edges per node] [repeats] [|Z|]
# Prints the median wall time of reach() on graph and sets handles.
suppressPackageStartupMessages(library(plenkor))

args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.integer(args[[1]]) else 2000000L
per_node <- if (length(args) >= 2) as.numeric(args[[2]]) else 2.5
repeats <- if (length(args) >= 3) as.integer(args[[3]]) else 5L
z_size <- if (length(args) >= 4) as.integer(args[[4]]) else 20L

dsep <- "EDGES --> <--
SETS X, Z
START <-- AT X
OUTPUT ...
--> | <-- | current in Z
... | ... | current not in Z"

set.seed(1)
m <- round(n * per_node)
a <- sample.int(n, m, replace = TRUE)
b <- sample.int(n, m, replace = TRUE)
keep <- a != b
# Oriented from the lower to the higher number: a DAG.
dag <- list("-->" = cbind(pmin(a, b)[keep], pmax(a, b)[keep]))
query <- list(X = sample.int(n, 3), Z = sample.int(n, z_size))

rt <- parseRuletable(dsep, tableAsString = TRUE)
g <- parseGraph(dag, rt)
s <- parseSets(query, rt)
reached <- reach(g, s, rt)

times <- vapply(seq_len(repeats), function(i) system.time(reach(g, s, rt))[["elapsed"]], numeric(1))
cat(sprintf("%d nodes, %d edges, |X| = 3, |Z| = %d, %d nodes reached\n",
            n, nrow(dag[["-->"]]), z_size, length(reached)))
cat(sprintf("query  plenkor reach d-separation (handles) %8.3f s median of %d\n",
            median(times), repeats))
# A checksum of the result and its order, to compare builds.
cat(sprintf("order checksum %.0f\n", sum(as.numeric(reached) * seq_along(reached)) %% 1e9))
