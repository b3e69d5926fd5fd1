# Rows of the benchmark table for localTests() and paths(), beside dagitty.
# Sourced by bench/bench.R (which provides add()), or run alone:
# Rscript bench/toolkit-bench.R, which prints its rows.
#
# 1. localTests(): 1000 statements (|Z| of 0 to 3) over 60 columns of 10^5
#    rows, ours and dagitty's; the check is the largest difference of any
#    entry of the two tables.
# 2. paths(): the open paths between two nodes of random DAGs with m = 2n
#    (14 to 40 nodes, m = 2n or 3n), ours listing the open ones only (type = "open"),
#    dagitty's listing all paths to keep the open ones, in a child process
#    limited to peer_limit seconds; the check is the number of open paths
#    (and whether the two sets agree where dagitty finishes).
# 3. toPAG(): a triangulated ladder of k rungs hanging from a, with
#    a -> c <- d (k = 24 took 5.0 s when rules R9/R10 listed uncovered
#    paths; k = 30 about 2 minutes), against its DAG's equivalenceClass().
# 4. format(g, "tikz") of a graph without positions, laid out in layers as
#    plot() lays it out: a chain of 10^5 nodes (209 s when the layout
#    appended to its vectors in a loop) and a random DAG of 10^5 nodes with
#    m = 2n, against format(g, "dagitty") of the same graph.
standalone <- !exists("add")
if (standalone) source("bench/standalone.R")
haveDagitty <- requireNamespace("dagitty", quietly = TRUE)

local({
  set.seed(71)
  n <- 1e5
  p <- 60
  cols <- paste0("v", seq_len(p))
  data <- as.data.frame(matrix(rnorm(n * p), n, p, dimnames = list(NULL, cols)))
  tests <- lapply(seq_len(1100), function(i) {
    s <- sample(cols, 2 + sample(0:3, 1))
    list(X = s[[1]], Y = s[[2]], Z = sort(s[-(1:2)]))
  })
  tests <- tests[!duplicated(vapply(tests, function(t) paste(t$X, t$Y, paste(t$Z, collapse = ",")), ""))][1:1000]
  ours <- NULL
  t1 <- system.time(ours <- localTests(data = data, tests = tests))[["elapsed"]]
  add(n, NA, "localTests(): 1000 statements, 60 columns, plenkor", t1, "")
  if (haveDagitty) {
    peerTests <- structure(lapply(tests, structure, class = "dagitty.ci"), class = "dagitty.cis")
    theirs <- NULL
    t2 <- system.time(theirs <- dagitty::localTests(data = data, tests = peerTests))[["elapsed"]]
    gap <- max(abs(as.matrix(ours) - as.matrix(theirs)))
    add(n, NA, "localTests(): 1000 statements, 60 columns, dagitty", t2, sprintf("max difference %.1e", gap))
  }
})

local({
  for (shape in list(c(14, 2), c(17, 2), c(17, 3), c(20, 3), c(40, 2))) {
    nodes <- shape[[1]]
    m <- shape[[2]] * nodes
    set.seed(72 + nodes)
    # A random DAG with m edges in a random order of its nodes.
    pairs <- which(upper.tri(diag(nodes)), arr.ind = TRUE)
    e <- pairs[sample(nrow(pairs), min(nrow(pairs), m)), , drop = FALSE]
    names <- paste0("v", sample(nodes))
    text <- paste0("dag { ", paste(c(names, paste(names[e[, 1]], "->", names[e[, 2]])), collapse = " ; "), " }")
    x <- names[[1]]
    y <- names[[nodes]]
    z <- names[2:3]
    ours <- NULL
    t1 <- system.time(ours <- paths(text, x, y, z, limit = Inf, type = "open"))[["elapsed"]]
    add(nodes, m, "paths(): every open path, plenkor (type = \"open\")", t1,
        sprintf("%d open paths", length(ours$paths)))
    if (haveDagitty && nodes <= 20) {
      file <- tempfile(fileext = ".rds")
      script <- tempfile(fileext = ".R")
      writeLines(c(
        sprintf("d <- dagitty::dagitty(%s)", deparse1(text)),
        sprintf("t <- system.time(p <- dagitty::paths(d, %s, %s, %s, limit = 1e7))[['elapsed']]",
                deparse1(x), deparse1(y), deparse1(z)),
        sprintf("saveRDS(list(t = t, all = length(p$paths), open = sort(p$paths[p$open])), %s)", deparse1(file))),
        script)
      status <- system2(file.path(R.home("bin"), "Rscript"), script, timeout = peer_limit, stdout = FALSE, stderr = FALSE)
      if (file.exists(file)) {
        r <- readRDS(file)
        add(nodes, m, "paths(): every path, dagitty (open ones kept)", r$t,
            sprintf("%d paths, %d open, %s", r$all, length(r$open),
                    if (identical(r$open, sort(ours$paths))) "same open set" else "open sets differ"))
      } else {
        add(nodes, m, "paths(): every path, dagitty (open ones kept)", NA,
            sprintf("did not finish in %d s (status %s)", peer_limit, status))
      }
    }
  }
})

local({
  for (k in c(24, 1000)) {
    ladder <- c("a -> u1", "a -> c", "d -> c", "u1 -> v1",
                sprintf("v%d -> v%d", 1:(k - 1), 2:k), sprintf("u%d -> v%d", 1:(k - 1), 2:k),
                sprintf("v%d -> u%d", 2:k, 2:k), sprintf("u%d -> u%d", 1:(k - 1), 2:k))
    g <- edgeList(ladder)
    pag <- NULL
    t1 <- system.time(pag <- toPAG(g))[["elapsed"]]
    t2 <- system.time(equivalenceClass(g))[["elapsed"]]
    add(2 * k + 3, length(ladder), "toPAG(): triangulated ladder, no latent node", t1,
        sprintf("%d o-o edges; equivalenceClass() %.3f s", nrow(pag[["o-o"]]), t2))
  }
})

local({
  n <- 1e5
  set.seed(73)
  a <- sample(n, 2 * n, TRUE)
  b <- sample(n, 2 * n, TRUE)
  names <- paste0("v", seq_len(n))
  graphs <- list(chain = edgeList(data.frame(from = names[-n], to = names[-1])),
                 "random DAG, m = 2n" = edgeList(data.frame(from = names[pmin(a, b)[a != b]], to = names[pmax(a, b)[a != b]]),
                                                  nodes = names))
  for (shape in names(graphs)) {
    g <- graphs[[shape]]
    text <- NULL
    t1 <- system.time(text <- format(g, "tikz"))[["elapsed"]]
    t2 <- system.time(format(g, "dagitty"))[["elapsed"]]
    edges <- sum(vapply(unclass(g), nrow, 0L))
    add(n, edges, sprintf("format(g, \"tikz\"), %s", shape), t1,
        sprintf("%d lines; format(g, \"dagitty\") %.2f s", lengths(gregexpr("\n", text, fixed = TRUE)), t2))
  }
})

if (standalone) print(do.call(rbind, rows), right = FALSE)
