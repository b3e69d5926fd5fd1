# The plain vectorised R Bayes-ball that bench/bench.R and
# bench/bayes-ball-runs.R time against reach(), and the two CSR arrays it walks.

# Plain vectorised R: frontiers of "up" (entered from a child) and "down"
# (entered from a parent) states, expanded a whole level at a time.
bayes_ball <- function(csr, x, z) {
  n <- csr$n
  in_z <- logical(n)
  in_z[z] <- TRUE
  up <- down <- logical(n)
  up[x] <- TRUE
  f_up <- x
  f_down <- integer(0)
  around <- function(off, adj, v) {
    if (!length(v)) return(integer(0))
    adj[sequence(off[v + 1] - off[v], from = off[v] + 1)]
  }
  while (length(f_up) || length(f_down)) {
    u <- f_up[!in_z[f_up]]
    new_up <- c(around(csr$pa_off, csr$pa, u), around(csr$pa_off, csr$pa, f_down[in_z[f_down]]))
    new_down <- c(around(csr$ch_off, csr$ch, u), around(csr$ch_off, csr$ch, f_down[!in_z[f_down]]))
    f_up <- unique(new_up[!up[new_up]])
    up[f_up] <- TRUE
    f_down <- unique(new_down[!down[new_down]])
    down[f_down] <- TRUE
  }
  which(up | down)
}

r_csr <- function(g) {
  by_parent <- order(g$parent)
  by_child <- order(g$child)
  list(n = g$n, ch = g$child[by_parent], ch_off = c(0L, cumsum(tabulate(g$parent, g$n))),
       pa = g$parent[by_child], pa_off = c(0L, cumsum(tabulate(g$child, g$n))))
}
