# possibleDescendants() on an MPDAG against the same query on the CPDAG that
# the background knowledge refines. The graph is a chain of blocks x, a, y with
# x --- a --- y and, in the CPDAG, x --- y; in the MPDAG the knowledge y --> x
# makes the triangle one where the walk x --- a --- y must stop (y is a parent
# of x). Each block's a points into every node of the next block, so the
# undirected edges stay undirected under Meek's rules, and a query from x
# reaches every later block either way. A query from an x runs
# the plain search, finds a parent of x reached and searches again without the
# parents: two searches where the CPDAG needs one.
#
# Usage: Rscript bench/mpdag-bench.R [blocks] [queries]
# The last line holds the nodes, edges and both times per query in seconds,
# for bench/bench.R.
suppressPackageStartupMessages(library(plenkor))
args <- commandArgs(trailingOnly = TRUE)
blocks <- if (length(args) >= 1) as.integer(args[[1]]) else 30000L
queries <- if (length(args) >= 2) as.integer(args[[2]]) else 200L

b <- seq_len(blocks)
x <- 3L * b - 2L
a <- 3L * b - 1L
y <- 3L * b
nb <- b[-blocks]
between <- cbind(rep(a[nb], 3), c(x[nb + 1L], a[nb + 1L], y[nb + 1L]))
undirected <- rbind(cbind(x, a), cbind(a, y))
nodes <- paste0(rep(c("x", "a", "y"), blocks), rep(b, each = 3))
cpdag <- edgeList(data.frame(from = nodes[c(between[, 1], undirected[, 1], x)],
                             to = nodes[c(between[, 2], undirected[, 2], y)],
                             type = rep(c("->", "--", "--"), c(nrow(between), nrow(undirected), blocks))),
                  nodes = nodes)
mpdag <- edgeList(data.frame(from = nodes[c(between[, 1], y, undirected[, 1])],
                             to = nodes[c(between[, 2], x, undirected[, 2])],
                             type = rep(c("->", "->", "--"), c(nrow(between), blocks, nrow(undirected)))),
                  nodes = nodes)
set.seed(5)
starts <- nodes[x[sample(blocks, queries, replace = TRUE)]]
# Both answers differ only by the y of the start's own block.
stopifnot(identical(setdiff(possibleDescendants(cpdag, starts[[1]]), possibleDescendants(mpdag, starts[[1]])),
                    sub("^x", "y", starts[[1]])))

cpu <- function(g) {
  t <- system.time(for (s in starts) possibleDescendants(g, s))
  (t[["user.self"]] + t[["sys.self"]]) / queries
}
rounds <- 5
times <- t(vapply(seq_len(rounds), function(r) c(cpdag = cpu(cpdag), mpdag = cpu(mpdag)), numeric(2)))
cat(sprintf("%d nodes, %d edges; possibleDescendants() from one x, %d queries, median of %d rounds\n",
            length(nodes), sum(vapply(mpdag, nrow, 1L)), queries, rounds))
cat(sprintf("CPDAG (one search) %.2f ms, MPDAG (two searches) %.2f ms per query, ratio %.2f\n",
            median(times[, "cpdag"]) * 1e3, median(times[, "mpdag"]) * 1e3,
            median(times[, "mpdag"] / times[, "cpdag"])))
cat(length(nodes), sum(vapply(mpdag, nrow, 1L)), median(times[, "cpdag"]), median(times[, "mpdag"]), "\n")
