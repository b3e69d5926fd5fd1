# Rows of the benchmark table for front-door adjustment. Sourced by
# bench/bench.R (which provides add(), family(), in_turn() and sizes), or run
# alone: Rscript bench/front-door-bench.R, which prints its rows.
#
# Finding a front-door set is a fixed number of searches (plus one per round
# in which the largest set loses nodes): isFrontDoorSet(), the largest set and
# a minimal set, each as a multiple of one dconnectedNodes() call on the same
# graph with node names (n = 10^5 and 10^6 of the sizes run). The graph is a
# random DAG of bench/family.R with an exposure x, a mediator m and an outcome
# y added, x <-> y, and edges from the DAG into x and y and from m and y into
# it (acyclic), so that each search walks most of the graph; { m } is the minimal set.
standalone <- !exists("add")
if (standalone) source("bench/standalone.R")

for (n in sizes[sizes >= 1e5 & sizes <= 1e6]) {
  n <- as.integer(n)
  f <- family(n)
  nodes <- paste0("v", seq_len(n))
  # Edges of the DAG run from lower to higher numbers: parents of x and y
  # among the first hundredth and children of m and y in the upper half keep
  # it acyclic.
  into <- sample.int(n %/% 100, 20)
  out <- n %/% 2 + sample.int(n %/% 2, 20)
  from <- c(nodes[f$parent], "x", "m", nodes[into[1:10]], nodes[into[11:20]], rep("m", 10), rep("y", 10))
  to <- c(nodes[f$child], "m", "y", rep("x", 10), rep("y", 10), nodes[out[1:10]], nodes[out[11:20]])
  g <- edgeList(data.frame(from = c(from, "x"), to = c(to, "y"), type = c(rep("-->", length(from)), "<->")),
                nodes = c(nodes, "x", "m", "y"))
  z <- paste0("v", f$z)
  found <- findFrontDoorSet(g, "x", "y")
  timed <- in_turn(list(
    dconnected = function() dconnectedNodes(g, "x", z),
    check = function() isFrontDoorSet(g, "m", "x", "y"),
    largest = function() findFrontDoorSet(g, "x", "y", minimal = FALSE),
    minimal = function() findFrontDoorSet(g, "x", "y")))
  ratio <- function(k) sprintf("%.1fx dconnectedNodes()", timed[[k]] / timed[["dconnected"]])
  m <- length(from) + 1
  add(n, m, "front door: dconnectedNodes() (reference)", timed[["dconnected"]], "")
  add(n, m, "front door: isFrontDoorSet()", timed[["check"]], ratio("check"))
  add(n, m, "front door: findFrontDoorSet() largest", timed[["largest"]], ratio("largest"))
  add(n, m, "front door: findFrontDoorSet() minimal", timed[["minimal"]],
      paste0(ratio("minimal"), if (identical(found, "m")) "; { m } found" else "; WRONG set"))
  rm(g)
  invisible(gc())
}

if (standalone) print(do.call(rbind, rows), row.names = FALSE)
