# The equivalence class of a DAG at 10^3 to 10^6 nodes: equivalenceClass()
# beside bnlearn's cpdag() and pcalg's dag2cpdag(), each peer in a child
# process of its own, stopped after 60 s (and not run at larger sizes once
# stopped); then countDAGs() on the same CPDAGs. Two kinds of random DAG,
# with m about 2n:
# - "uniform": node v (v >= 2) draws two parents among all nodes below it
#   (one when they coincide); nearly every edge is in an unshielded collider,
#   so the CPDAG is nearly a DAG;
# - "local": node v draws a parent among the 20 nodes below it and a second
#   one, with probability 0.05 any of these 20, else with probability 0.4 the
#   parent's parent: triangles abound, and so do undirected edges.
# Every finished peer must give the CPDAG plenkor gives (the same directed and
# undirected edges).
#
#
# Then the delay of equivalentDAGs()'s listing, timed in the core alone
# (bench/equivalence-delay.cpp, built here with R CMD SHLIB beside the core's
# sources): the first 2000 DAGs of one chordal component of 10^2 to 10^5 nodes
# (node v joins a random earlier node p and a random part of p's earlier
# neighbours, at most `clique` - 1 nodes in all: every parent set is a clique,
# so the class is the component's acyclic moral orientations). The rows give
# the largest and the median time between two DAGs, over n + m: flat when the
# delay is linear. The first DAGs all lie deep in the listing's tree (they
# differ in a few edges near the sinks); the rows for a strip of triangles
# (node v joined to v - 1 and v - 2, about 4n DAGs) time every DAG, those
# that reverse edges near the sources among them. Last, countDAGs() of the
# chordal components of up to 10^4 nodes (cliques <= 4), given as the DAG
# whose class they are.
#
# Usage: Rscript bench/equivalence-bench.R [sizes] [peer seconds] [delay sizes]
# e.g. Rscript bench/equivalence-bench.R 1e3,1e4,1e5,1e6 60 1e2,1e3,1e4,1e5
# Each figure is also printed on a line "row<TAB>label<TAB>nodes<TAB>edges<TAB>seconds<TAB>check"
# for bench/bench.R.
#
# Peer mode (the child): Rscript bench/equivalence-bench.R peer NAME KIND N OUT.rds
suppressPackageStartupMessages(library(plenkor))
args <- commandArgs(trailingOnly = TRUE)

randomDag <- function(n, kind, seed = 1) {
  set.seed(seed)
  if (kind == "uniform") {
    v <- rep(2:n, each = 2)
    p <- ceiling(stats::runif(length(v)) * (v - 1))
    return(unique(matrix(as.integer(c(p, v)), ncol = 2)))
  }
  v <- 2:n
  first <- v - ceiling(stats::runif(length(v)) * pmin(20, v - 1))
  parent <- c(NA, first)  # parent[v]
  second <- ifelse(stats::runif(length(v)) < 0.05, v - ceiling(stats::runif(length(v)) * pmin(20, v - 1)),
                   ifelse(stats::runif(length(v)) < 0.4, parent[first], NA))
  m <- rbind(cbind(first, v), cbind(second, v))
  m <- m[!is.na(m[, 1]) & m[, 1] != m[, 2], , drop = FALSE]
  unique(matrix(as.integer(m), ncol = 2))
}

# The CPDAG as sorted "a b" keys: directed edges as "from to", undirected as
# "lo hi" with a "u" in front.
keys <- function(directed, undirected) {
  sort(c(paste(directed[, 1], directed[, 2]),
         paste("u", pmin(undirected[, 1], undirected[, 2]), pmax(undirected[, 1], undirected[, 2]))))
}

if (length(args) >= 1 && args[[1]] == "peer") {
  name <- args[[2]]
  n <- as.numeric(args[[4]])
  m <- randomDag(n, args[[3]])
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
    gn <- graph::ftM2graphNEL(cbind(nodes[m[, 1]], nodes[m[, 2]]), V = nodes, edgemode = "directed")
    seconds <- system.time(cp <- pcalg::dag2cpdag(gn))[["elapsed"]]
    e <- graph::edgeMatrix(cp)
    e <- matrix(as.integer(graph::nodes(cp)[t(e)]), ncol = 2, byrow = FALSE)
    both <- paste(e[, 1], e[, 2]) %in% paste(e[, 2], e[, 1])
    und <- e[both & e[, 1] < e[, 2], , drop = FALSE]
    result <- keys(e[!both, , drop = FALSE], und)
  }
  saveRDS(list(seconds = seconds, result = result), args[[5]])
  quit(save = "no")
}

sizes <- if (length(args) >= 1) as.numeric(strsplit(args[[1]], ",")[[1]]) else c(1e3, 1e4, 1e5, 1e6)
limit <- if (length(args) >= 2) as.numeric(args[[2]]) else 60
delaySizes <- if (length(args) >= 3) as.numeric(strsplit(args[[3]], ",")[[1]]) else c(1e2, 1e3, 1e4, 1e5)

row <- function(label, nodes, edges, seconds, check = "") {
  cat(sprintf("row\t%s\t%d\t%d\t%s\t%s\n", label, as.integer(nodes), as.integer(edges),
              if (is.na(seconds)) "NA" else sprintf("%.6g", seconds), check))
}

# Seconds per call: repeated until the calls take 0.2 s, the median of 3.
per_call <- function(f) {
  k <- 1
  repeat {
    t <- system.time(for (i in seq_len(k)) f())[["elapsed"]]
    if (t >= 0.2 || k >= 1e4) break
    k <- k * 4
  }
  median(c(t, replicate(2, system.time(for (i in seq_len(k)) f())[["elapsed"]]))) / k
}

stopped <- character()
for (kind in c("uniform", "local")) {
  for (n in sizes) {
    m <- randomDag(n, kind)
    g <- edgeList(data.frame(from = as.character(m[, 1]), to = as.character(m[, 2])), nodes = as.character(seq_len(n)))
    cp <- equivalenceClass(g)
    seconds <- per_call(function() equivalenceClass(g))
    none <- matrix(integer(), 0, 2)
    directed <- if (is.null(cp[["-->"]])) none else cp[["-->"]]
    undirected <- if (is.null(cp[["---"]])) none else cp[["---"]]
    ours <- keys(directed, undirected)
    row(sprintf("equivalenceClass(), %s DAG", kind), n, nrow(m), seconds, sprintf("%d undirected", nrow(undirected)))
    for (peer in c("bnlearn", "pcalg")) {
      if (!requireNamespace(peer, quietly = TRUE)) next
      label <- sprintf("%s %s, %s DAG", peer, if (peer == "bnlearn") "cpdag()" else "dag2cpdag()", kind)
      if (paste(peer, kind) %in% stopped) {
        row(label, n, nrow(m), NA, "not run (stopped at a smaller size)")
        next
      }
      out <- tempfile(fileext = ".rds")
      suppressWarnings(system2("timeout", c(limit, file.path(R.home("bin"), "Rscript"), "bench/equivalence-bench.R",
                                            "peer", peer, kind, format(n, scientific = FALSE), out),
                               stdout = FALSE, stderr = FALSE))
      if (file.exists(out)) {
        r <- readRDS(out)
        row(label, n, nrow(m), r$seconds, if (identical(r$result, ours)) "same CPDAG" else "DIFFERENT CPDAG")
      } else {
        stopped <- c(stopped, paste(peer, kind))
        row(label, n, nrow(m), NA, sprintf("stopped after %g s", limit))
      }
    }
    seconds <- system.time(k <- countDAGs(cp))[["elapsed"]]
    exact <- attr(k, "exact")
    row(sprintf("countDAGs() of the CPDAG, %s DAG", kind), n, nrow(m), seconds,
        sprintf("%s DAGs", if (nchar(exact) <= 6) exact else sprintf("%d-digit number of", nchar(exact))))
  }
}

# A connected chordal graph: node v (v >= 2) joins a random earlier node p and
# each of p's earlier neighbours with probability 1/2 (9/10 for cliques of more
# than 4), at most clique - 1 in all.
randomChordal <- function(n, clique, seed = 1) {
  keep <- if (clique <= 4) 0.5 else 0.9
  set.seed(seed)
  earlier <- vector("list", n)
  from <- to <- vector("list", n)
  for (v in seq_len(n)[-1]) {
    p <- if (v == 2) 1L else sample.int(v - 1L, 1)
    others <- earlier[[p]][stats::runif(length(earlier[[p]])) < keep]
    others <- utils::head(others, clique - 2)
    earlier[[v]] <- c(p, others)
    from[[v]] <- earlier[[v]]
    to[[v]] <- rep(v, length(earlier[[v]]))
  }
  cbind(as.integer(unlist(from)), as.integer(unlist(to)))
}

delayLibrary <- function() {
  dir <- tempfile("delay")
  dir.create(dir)
  file.copy(c("bench/equivalence-delay.cpp", file.path("core/src", c("equivalence.cpp", "equivalence.h",
    "pdag.cpp", "pdag.h", "pdag_graph.h", "interrupt.h"))), dir)
  old <- setwd(dir)
  on.exit(setwd(old))
  Sys.setenv(PKG_CXXFLAGS = "-std=c++17 -O2")
  system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", "delay.so", "equivalence-delay.cpp",
                                           "equivalence.cpp", "pdag.cpp"), stdout = FALSE)
  dyn.load(file.path(dir, "delay.so"))
}
delayLibrary()
for (clique in c(4, 12)) {
  for (n in delaySizes) {
    e <- randomChordal(n, clique)
    gaps <- .Call("equivalence_delays", as.integer(n), e[, 1], e[, 2], 2000L)
    per <- gaps[-1] / (n + nrow(e))
    row(sprintf("equivalentDAGs() delay, chordal component, cliques <= %d", clique), n, nrow(e), max(gaps[-1]),
        sprintf("largest %.1f ns, median %.1f ns per n + m over %d DAGs; first DAG %.3g s",
                1e9 * max(per), 1e9 * stats::median(per), length(gaps), gaps[1]))
  }
}
for (n in delaySizes[delaySizes <= 1e4]) {
  e <- rbind(cbind(1:(n - 1), 2:n), cbind(1:(n - 2), 3:n))
  gaps <- .Call("equivalence_delays", as.integer(n), as.integer(e[, 1]), as.integer(e[, 2]), .Machine$integer.max)
  per <- gaps[-1] / (n + nrow(e))
  row("equivalentDAGs() delay, every DAG of a strip of triangles", n, nrow(e), max(gaps[-1]),
      sprintf("largest %.1f ns, median %.1f ns per n + m over %d DAGs", 1e9 * max(per), 1e9 * stats::median(per),
              length(gaps)))
}
for (n in delaySizes[delaySizes <= 1e4]) {
  e <- randomChordal(n, 4)
  g <- edgeList(data.frame(from = as.character(e[, 1]), to = as.character(e[, 2])), nodes = as.character(seq_len(n)))
  seconds <- system.time(k <- countDAGs(g))[["elapsed"]]
  row("countDAGs() of a chordal component, cliques <= 4", n, nrow(e), seconds,
      sprintf("%d-digit number of DAGs", nchar(attr(k, "exact"))))
}
