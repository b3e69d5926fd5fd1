# The equivalence class of a DAG at 10^3 to 10^6 nodes: equivalenceClass()
# beside bnlearn's cpdag() and pcalg's dag2cpdag(), each peer in a child
# process of its own, stopped after 60 s; then countDAGs() on the same DAGs.
# The DAG: node v (v >= 2) draws two parents among the nodes below it
# (uniformly; one when they coincide), so m is about 2n. Every finished peer
# must give the CPDAG plenkor gives (the same directed and undirected edges).
#
# Usage: Rscript bench/equivalence-bench.R [sizes] [peer seconds]
# e.g. Rscript bench/equivalence-bench.R 1e3,1e4,1e5,1e6 60
# Each figure is also printed on a line "row<TAB>label<TAB>nodes<TAB>edges<TAB>seconds<TAB>check"
# for bench/bench.R.
#
# Peer mode (the child): Rscript bench/equivalence-bench.R peer NAME N OUT.rds
suppressPackageStartupMessages(library(plenkor))
args <- commandArgs(trailingOnly = TRUE)

randomDag <- function(n, seed = 1) {
  set.seed(seed)
  v <- rep(2:n, each = 2)
  p <- ceiling(stats::runif(length(v)) * (v - 1))
  m <- unique(cbind(p, v))
  m
}

# The CPDAG as sorted "a b" keys: directed edges as "from to", undirected as
# "lo hi" with a "u" in front.
keys <- function(directed, undirected) {
  sort(c(paste(directed[, 1], directed[, 2]),
         paste("u", pmin(undirected[, 1], undirected[, 2]), pmax(undirected[, 1], undirected[, 2]))))
}

if (length(args) >= 1 && args[[1]] == "peer") {
  name <- args[[2]]
  n <- as.numeric(args[[3]])
  m <- randomDag(n)
  nodes <- as.character(seq_len(n))
  if (name == "bnlearn") {
    suppressPackageStartupMessages(library(bnlearn))
    bn <- bnlearn::empty.graph(nodes)
    bnlearn::arcs(bn, check.cycles = FALSE) <- cbind(nodes[m[, 1]], nodes[m[, 2]])
    seconds <- system.time(cp <- bnlearn::cpdag(bn))[["elapsed"]]
    a <- bnlearn::arcs(cp)
    a <- matrix(as.integer(a), ncol = 2)
    both <- paste(a[, 1], a[, 2]) %in% paste(a[, 2], a[, 1])
    und <- a[both & a[, 1] < a[, 2], , drop = FALSE]
    result <- keys(a[!both, , drop = FALSE], und)
  } else {
    suppressPackageStartupMessages(library(pcalg))
    amat <- Matrix::sparseMatrix(i = m[, 1], j = m[, 2], x = 1, dims = c(n, n))
    gn <- methods::as(as.matrix(amat), "graphNEL")
    seconds <- system.time(cp <- pcalg::dag2cpdag(gn))[["elapsed"]]
    e <- graph::edgeMatrix(cp)
    e <- matrix(as.integer(graph::nodes(cp)[t(e)]), ncol = 2, byrow = FALSE)
    both <- paste(e[, 1], e[, 2]) %in% paste(e[, 2], e[, 1])
    und <- e[both & e[, 1] < e[, 2], , drop = FALSE]
    result <- keys(e[!both, , drop = FALSE], und)
  }
  saveRDS(list(seconds = seconds, result = result), args[[4]])
  quit(save = "no")
}

sizes <- if (length(args) >= 1) as.numeric(strsplit(args[[1]], ",")[[1]]) else c(1e3, 1e4, 1e5, 1e6)
limit <- if (length(args) >= 2) as.numeric(args[[2]]) else 60

row <- function(label, nodes, edges, seconds, check = "") {
  cat(sprintf("row\t%s\t%d\t%d\t%s\t%s\n", label, as.integer(nodes), as.integer(edges),
              if (is.na(seconds)) "NA" else sprintf("%.6g", seconds), check))
}

for (n in sizes) {
  m <- randomDag(n)
  g <- edgeList(data.frame(from = as.character(m[, 1]), to = as.character(m[, 2])), nodes = as.character(seq_len(n)))
  seconds <- median(vapply(1:3, function(i) system.time(cp <- equivalenceClass(g))[["elapsed"]], 0))
  none <- matrix(integer(), 0, 2)
  directed <- if (is.null(cp[["-->"]])) none else cp[["-->"]]
  undirected <- if (is.null(cp[["---"]])) none else cp[["---"]]
  ours <- keys(directed, undirected)
  row("equivalenceClass()", n, nrow(m), seconds, sprintf("%d undirected", nrow(undirected)))
  for (peer in c("bnlearn", "pcalg")) {
    if (!requireNamespace(peer, quietly = TRUE)) next
    out <- tempfile(fileext = ".rds")
    status <- suppressWarnings(system2("timeout", c(limit, file.path(R.home("bin"), "Rscript"),
                                                    "bench/equivalence-bench.R", "peer", peer, format(n, scientific = FALSE), out),
                                       stdout = FALSE, stderr = FALSE))
    if (file.exists(out)) {
      r <- readRDS(out)
      row(sprintf("%s %s", peer, if (peer == "bnlearn") "cpdag()" else "dag2cpdag()"), n, nrow(m), r$seconds,
          if (identical(r$result, ours)) "same CPDAG" else "DIFFERENT CPDAG")
    } else {
      row(sprintf("%s %s", peer, if (peer == "bnlearn") "cpdag()" else "dag2cpdag()"), n, nrow(m), NA,
          sprintf("stopped after %g s", limit))
    }
  }
  seconds <- system.time(k <- countDAGs(cp))[["elapsed"]]
  exact <- attr(k, "exact")
  row("countDAGs() of the CPDAG", n, nrow(m), seconds,
      sprintf("%d digits", nchar(exact)))
}
