# identifyEffect() against causaleffect and dosearch, and at 10^5 nodes beside
# one dconnectedNodes() call.
#
# 1. Random ADMGs of 10, 20, 30 and 100 nodes (each node draws 2 parents among
#    the earlier nodes, and n / 4 or n random pairs are joined by "<->"), the effect
#    of an ancestor of the last node on it: the seconds of one identification
#    by each, every peer in its own R process (bench/identification-peer.R)
#    limited to `peer_limit` seconds, and whether the answers agree. dosearch
#    refuses a graph that needs more than 30 nodes once each "<->" is a node.
# 2. Graphs of 10^5 nodes: each node draws 2 parents, among all earlier nodes
#    ("uniform": small ancestral sets) or among the 20 before it ("local": the
#    outcome has most nodes as ancestors), 5 % of the nodes as many "<->"
#    pairs; identifyEffect() (identifiability, and the expression or the
#    hedge) beside one dconnectedNodes() call on the same converted graph; the
#    third row adds x -> y and x <-> y to the local graph, so that the answer
#    is a hedge.
#
# Usage: R_LIBS=build/Rlib Rscript bench/identification-bench.R
#   (BENCH_GRAPHS=k graphs per size in part 1, default 5)
# Prints both tables and writes them as CSV under bench/results/.
suppressPackageStartupMessages(library(plenkor))
peer_limit <- 60
graphs <- as.integer(Sys.getenv("BENCH_GRAPHS", "5"))
peers <- c("causaleffect", "dosearch")[vapply(c("causaleffect", "dosearch"), requireNamespace, logical(1), quietly = TRUE)]

# parent, child: directed edges; b: bidirected pairs; x, y: the query.
randomCase <- function(n, window = Inf, bidirected = n / 4, bow = FALSE) {
  child <- rep(3:n, each = 2)
  parent <- unlist(lapply(3:n, function(v) v - sample.int(min(window, v - 1), 2)))
  keep <- !duplicated(paste(parent, child))
  b <- t(replicate(bidirected, sort(sample.int(n, 2))))
  b <- b[!duplicated(paste(b[, 1], b[, 2])), , drop = FALSE]
  nodes <- paste0("v", seq_len(n))
  g <- edgeList(data.frame(from = nodes[c(parent[keep], b[, 1])], to = nodes[c(child[keep], b[, 2])],
                           type = rep(c("-->", "<->"), c(sum(keep), nrow(b)))), nodes = nodes)
  y <- nodes[[n]]
  an <- setdiff(ancestors(g, y), y)
  x <- an[[ceiling(length(an) / 2)]]
  if (bow) {
    g <- edgeList(rbind(as.data.frame(g), data.frame(from = x, to = y, type = c("-->", "<->"))), nodes = nodes)
    parent <- c(parent, match(x, nodes))
    child <- c(child, n)
    keep <- c(keep, TRUE)
    b <- rbind(b, c(match(x, nodes), n))
  }
  list(n = n, g = g, nodes = nodes, d = cbind(nodes[parent[keep]], nodes[child[keep]]),
       b = cbind(nodes[b[, 1]], nodes[b[, 2]]), x = x, y = y)
}

median_time <- function(f, runs = 5, reps = 1) {
  median(vapply(seq_len(runs), function(i) system.time(for (k in seq_len(reps)) f())[["elapsed"]] / reps, 0))
}

peer <- function(name, case) {
  input <- tempfile(fileext = ".rds")
  output <- tempfile(fileext = ".rds")
  saveRDS(case[c("nodes", "d", "b", "x", "y")], input)
  status <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"),
                                     c("bench/identification-peer.R", name, input, output),
                                     stdout = FALSE, stderr = FALSE, timeout = peer_limit))
  if (!file.exists(output)) return(list(seconds = Inf, identifiable = NA, error = "over the limit"))
  readRDS(output)
}

set.seed(2024)
rows <- list()
errors <- list()
for (n in c(10, 20, 30, 100)) for (per in c(4, 1)) {
  for (k in seq_len(graphs)) {
    case <- randomCase(n, bidirected = n / per)
    id <- identifyEffect(case$g, case$x, case$y)
    ours <- median_time(function() identifyEffect(case$g, case$x, case$y), reps = 20)
    row <- data.frame(n = n, bidirected = n / per, graph = k, identifiable = id$identifiable, plenkor = ours)
    for (p in peers) {
      r <- peer(p, case)
      row[[p]] <- r$seconds
      row[[paste0(p, "_agrees")]] <- identical(r$identifiable, id$identifiable)
      if (!is.na(r$error)) errors[[r$error]] <- c(errors[[r$error]], sprintf("%s at n = %d", p, n))
    }
    rows[[length(rows) + 1]] <- row
  }
}
small <- do.call(rbind, rows)
summary <- do.call(rbind, lapply(split(small, list(small$bidirected, small$n), drop = TRUE), function(r) {
  out <- data.frame(n = r$n[[1]], bidirected = r$bidirected[[1]], graphs = nrow(r),
                    identifiable = sum(r$identifiable), plenkor = median(r$plenkor))
  for (p in peers) {
    out[[p]] <- median(r[[p]])
    out[[paste0(p, "/plenkor")]] <- round(median(r[[p]]) / median(r$plenkor))
    out[[paste0(p, " agrees")]] <- sum(r[[paste0(p, "_agrees")]])
  }
  out
}))
cat(sprintf("Identification, median seconds per query (peers in a child process, limit %d s; Inf: over it, NA: failed)\n", peer_limit))
print(summary, row.names = FALSE)
for (e in names(errors)) cat(sprintf("  %s: %s\n", paste(unique(errors[[e]]), collapse = ", "), e))

large <- do.call(rbind, lapply(list(c(Inf, 0), c(20, 0), c(20, 1)), function(w) {
  window <- w[[1]]
  case <- randomCase(1e5, window, bidirected = 5000, bow = w[[2]] == 1)
  id <- identifyEffect(case$g, case$x, case$y)
  z <- case$nodes[sample.int(1e5, 5000)]
  z <- setdiff(z, case$x)
  dc <- median_time(function() dconnectedNodes(case$g, case$x, z), reps = 20)
  ide <- median_time(function() identifyEffect(case$g, case$x, case$y), runs = 3)
  data.frame(n = 1e5, parents = paste0(if (is.finite(window)) "local" else "uniform", if (w[[2]] == 1) ", bow" else ""),
             ancestors = length(ancestors(case$g, case$y)), identifiable = id$identifiable,
             dconnectedNodes = dc, identifyEffect = ide, ratio = round(ide / dc))
}))
cat("\nidentifyEffect() at 10^5 nodes beside one dconnectedNodes() (median seconds)\n")
print(large, row.names = FALSE)

dir.create("bench/results", showWarnings = FALSE)
stamp <- format(Sys.time(), "%Y%m%d-%H%M%S")
utils::write.csv(small, file.path("bench/results", paste0("identification-", stamp, ".csv")), row.names = FALSE)
utils::write.csv(large, file.path("bench/results", paste0("identification-large-", stamp, ".csv")), row.names = FALSE)
