# Graphs with undirected edges at scale, in three parts.
#
# 1. possibleDescendants() and possibleAncestors() on an MPDAG against the same
# queries on the CPDAG that the background knowledge refines. The graph is a
# chain of blocks x, a, y with x --- a --- y and, in the CPDAG, x --- y; in the
# MPDAG the knowledge y --> x makes the triangle one where the walk
# x --- a --- y must stop (y is a parent of x). Each block's a points into
# every node of the next block, so the undirected edges stay undirected under
# Meek's rules. A query from an x runs the plain search, finds a parent of x
# reached and searches again without the parents: two searches where the
# CPDAG needs one. A possible-ancestors query from a y searches once more
# from each x that the plain backwards search reaches (each is the child of a
# triangle's apex), so it costs one search per block behind the start.
#
# 2. graphClass() and isAdjustmentSet() on the CPDAG of a random sparse DAG
# of 10^4 and 10^5 nodes: node v has a parent among the 20 nodes below it,
# and a second one: with probability 0.05 any of these 20, else with
# probability 0.4 the parent's parent. The CPDAG is made from the DAG's
# unshielded colliders by Meek's rules (the package's internal routine, which
# the tests hold against pcalg).
# The adjustment question is the effect of a node x whose edges are all
# directed on a child of x, given the parents of x (a valid set).
#
# 3. isAdjustmentSet() on a PAG against the same question on the DAG with
# the same skeleton: the random sparse DAG of part 2, whose edges out of the
# first 5 % of the nodes are read as o-> (a circle at the parent), so the
# graph is a PAG and the answer needs its amenability (visible first edges),
# its possible forbidden nodes and one MAG of the class.
#
# Usage: Rscript bench/mpdag-bench.R [blocks] [queries] [cpdag sizes]
# e.g. Rscript bench/mpdag-bench.R 30000 100 1e4,1e5
# Each figure is also printed on a line "row<TAB>label<TAB>nodes<TAB>edges<TAB>seconds"
# for bench/bench.R.
suppressPackageStartupMessages(library(plenkor))
args <- commandArgs(trailingOnly = TRUE)
blocks <- if (length(args) >= 1) as.integer(args[[1]]) else 30000L
queries <- if (length(args) >= 2) as.integer(args[[2]]) else 200L
sizes <- if (length(args) >= 3) as.numeric(strsplit(args[[3]], ",")[[1]]) else c(1e4, 1e5)

row <- function(label, nodes, edges, seconds) {
  cat(sprintf("row\t%s\t%d\t%d\t%.6g\n", label, nodes, edges, seconds))
}
cpu <- function(f) {
  t <- system.time(f())
  t[["user.self"]] + t[["sys.self"]]
}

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
edges <- sum(vapply(mpdag, nrow, 1L))

rounds <- 5
times <- t(vapply(seq_len(rounds), function(r) {
  c(cpdag = cpu(function() for (s in starts) possibleDescendants(cpdag, s)) / queries,
    mpdag = cpu(function() for (s in starts) possibleDescendants(mpdag, s)) / queries)
}, numeric(2)))
cat(sprintf("%d nodes, %d edges; possibleDescendants() from one x, %d queries, median of %d rounds\n",
            length(nodes), edges, queries, rounds))
cat(sprintf("CPDAG (one search) %.2f ms, MPDAG (two searches) %.2f ms per query, ratio %.2f\n",
            median(times[, "cpdag"]) * 1e3, median(times[, "mpdag"]) * 1e3,
            median(times[, "mpdag"] / times[, "cpdag"])))
row("possibleDescendants, CPDAG (one search)", length(nodes), edges, median(times[, "cpdag"]))
row("possibleDescendants, MPDAG (two searches)", length(nodes), edges, median(times[, "mpdag"]))

# Possible ancestors from a y 100 blocks from the start of the chain: the
# MPDAG query searches once from each of the 100 x behind it.
depth <- min(100L, blocks)
target <- nodes[y[depth]]
stopifnot(identical(possibleAncestors(mpdag, target), setdiff(possibleAncestors(cpdag, target), nodes[x[depth]])))
times <- t(vapply(seq_len(rounds), function(r) {
  c(cpdag = cpu(function() possibleAncestors(cpdag, target)),
    mpdag = cpu(function() possibleAncestors(mpdag, target)))
}, numeric(2)))
cat(sprintf("possibleAncestors() from the y of block %d: CPDAG %.2f ms, MPDAG %.2f ms, ratio %.1f\n",
            depth, median(times[, "cpdag"]) * 1e3, median(times[, "mpdag"]) * 1e3,
            median(times[, "mpdag"] / times[, "cpdag"])))
row(sprintf("possibleAncestors, CPDAG, %d blocks behind", depth), length(nodes), edges, median(times[, "cpdag"]))
row(sprintf("possibleAncestors, MPDAG, %d blocks behind", depth), length(nodes), edges, median(times[, "mpdag"]))

# The CPDAG of a random sparse DAG of n nodes, with node names.
randomCpdag <- function(n) {
  set.seed(n %% 9973)
  v <- 2:n
  p1 <- pmax(1L, v - sample.int(20L, length(v), replace = TRUE))
  # A second parent: the parent's parent (a triangle, no collider), or with
  # a smaller chance any node below (mostly an unshielded collider).
  up <- c(NA, p1)
  second <- ifelse(stats::runif(length(v)) < 0.05, pmax(1L, v - sample.int(20L, length(v), replace = TRUE)),
                   ifelse(stats::runif(length(v)) < 0.4, up[p1], NA))
  two <- !is.na(second) & second != p1
  d <- unique(rbind(cbind(p1, v), cbind(second[two], v[two])))
  storage.mode(d) <- "integer"
  key <- function(m) (as.numeric(m[, 1]) - 1) * n + m[, 2]
  none <- matrix(integer(), 0, 2)
  inV <- plenkor:::pdagOrient("colliders", n, d, none)
  rest <- d[!key(d) %in% key(inV), , drop = FALSE]
  directed <- plenkor:::pdagOrient("closure", n, inV, rest)
  und <- rest[!key(rest) %in% key(directed), , drop = FALSE]
  names <- sprintf("v%d", seq_len(n))
  g <- edgeList(data.frame(from = names[c(directed[, 1], und[, 1])], to = names[c(directed[, 2], und[, 2])],
                           type = rep(c("->", "--"), c(nrow(directed), nrow(und)))), nodes = names)
  list(graph = g, directed = directed, undirected = und, names = names, dag = d)
}

for (n in sizes) {
  r <- randomCpdag(n)
  g <- r$graph
  edges <- nrow(r$directed) + nrow(r$undirected)
  stopifnot(graphClass(g) == "CPDAG")
  # x: a node with a child and no undirected edge; y: its child.
  free <- setdiff(intersect(r$directed[, 1], r$directed[, 2]), as.vector(r$undirected))
  xs <- free[[length(free) %/% 2]]
  ys <- r$directed[r$directed[, 1] == xs, 2][[1]]
  zs <- r$directed[r$directed[, 2] == xs, 1]
  stopifnot(isAdjustmentSet(g, r$names[zs], r$names[xs], r$names[ys]))
  times <- t(vapply(seq_len(rounds), function(k) {
    c(class = cpu(function() graphClass(g)),
      adjust = cpu(function() isAdjustmentSet(g, r$names[zs], r$names[xs], r$names[ys])))
  }, numeric(2)))
  cat(sprintf("CPDAG of %g nodes, %d edges (%d undirected): graphClass() %.3f s, isAdjustmentSet() %.3f s\n",
              n, edges, nrow(r$undirected), median(times[, "class"]), median(times[, "adjust"])))
  row("graphClass(), CPDAG", n, edges, median(times[, "class"]))
  row("isAdjustmentSet(), CPDAG", n, edges, median(times[, "adjust"]))

  d <- r$dag
  circle <- d[, 1] <= n / 20
  dag <- edgeList(data.frame(from = r$names[d[, 1]], to = r$names[d[, 2]]), nodes = r$names)
  pag <- edgeList(data.frame(from = r$names[d[, 1]], to = r$names[d[, 2]], type = ifelse(circle, "o->", "->")),
                  nodes = r$names)
  stopifnot(graphClass(pag) == "PAG")
  # x from the second half, y a child of x, z the parents of x: the first such
  # x for which z is valid in the PAG too, so that every step runs.
  late <- d[d[, 1] > n / 2, , drop = FALSE]
  for (i in seq(nrow(late) %/% 2, nrow(late))) {
    xs <- late[[i, 1]]
    q <- list(z = r$names[d[d[, 2] == xs, 1]], x = r$names[xs], y = r$names[late[[i, 2]]])
    if (isAdjustmentSet(pag, q$z, q$x, q$y)) break
  }
  stopifnot(isAdjustmentSet(dag, q$z, q$x, q$y), isAdjustmentSet(pag, q$z, q$x, q$y))
  # Repeated questions on one converted graph, as usual: the PAG's MAG is
  # made on the first and kept.
  k <- 50
  times <- t(vapply(seq_len(rounds), function(j) {
    c(dag = cpu(function() for (i in seq_len(k)) isAdjustmentSet(dag, q$z, q$x, q$y)) / k,
      pag = cpu(function() for (i in seq_len(k)) isAdjustmentSet(pag, q$z, q$x, q$y)) / k)
  }, numeric(2)))
  cat(sprintf("PAG of %g nodes, %d edges (%d o->): isAdjustmentSet() %.4f s, on the DAG %.4f s, ratio %.1f\n",
              n, nrow(d), sum(circle), median(times[, "pag"]), median(times[, "dag"]),
              median(times[, "pag"] / times[, "dag"])))
  row("isAdjustmentSet(), DAG (the PAG's skeleton)", n, nrow(d), median(times[, "dag"]))
  row("isAdjustmentSet(), PAG", n, nrow(d), median(times[, "pag"]))
}
