# The random DAGs of the benchmark rows, shared by bench/bench.R and
# bench/find-bench.R: n nodes, node v >= 3 with two distinct parents drawn
# below it, node 2 with parent 1; z holds n/20 random nodes and x one node
# outside z. Seeded by n, so each size gets the same graph in every run.
family <- function(n) {
  set.seed(n %% 9973)
  v <- 3:n
  p1 <- floor(runif(length(v)) * (v - 1)) + 1
  p2 <- floor(runif(length(v)) * (v - 2)) + 1
  p2 <- p2 + (p2 >= p1)
  parent <- as.integer(c(1, p1, p2))
  child <- as.integer(c(2, v, v))
  z <- sample.int(n, n %/% 20)
  x <- sample(setdiff(seq_len(n), z), 1)
  list(n = n, parent = parent, child = child, x = x, z = z)
}
