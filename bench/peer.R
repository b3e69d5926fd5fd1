# One peer's d-connection query for bench/bench.R, run in its own R process so
# that a slow or crashing peer costs only this process.
# Usage: Rscript bench/peer.R NAME INSTANCE.rds RESULT.rds LIMIT_SECONDS
# Writes list(seconds, found): the query's time and the d-connected nodes.
args <- commandArgs(trailingOnly = TRUE)
name <- args[[1]]
g <- readRDS(args[[2]])
limit <- as.numeric(args[[4]])
n <- g$n

# igraph: vertex v is "up" at v, "down" at n + v; the arcs of the state graph
# are the steps that Bayes-ball allows given z.
igraph_states <- function(g) {
  in_z <- logical(n)
  in_z[g$z] <- TRUE
  p <- g$parent
  c <- g$child
  from <- c(c[!in_z[c]], n + c[in_z[c]], p[!in_z[p]], n + p[!in_z[p]])
  to <- c(p[!in_z[c]], p[in_z[c]], n + c[!in_z[p]], n + c[!in_z[p]])
  igraph::make_graph(rbind(from, to), n = 2 * n, directed = TRUE)
}

# bnlearn and pcalg test one pair at a time: the query is one test per node,
# timed on 20 of them first and given up when the whole would pass the limit.
pairwise <- function(test) {
  others <- setdiff(seq_len(n), c(g$x, g$z))
  probe <- others[seq_len(min(20, length(others)))]
  t <- system.time(for (y in probe) test(y))[["elapsed"]] * length(others) / length(probe)
  if (t > limit) {
    cat(sprintf("about %.0f s expected\n", t))
    quit(status = 3)
  }
  function() others[!vapply(others, test, logical(1))]
}

query <- switch(name,
  igraph = {
    sg <- igraph_states(g)
    function() unique((as.integer(igraph::subcomponent(sg, g$x, mode = "out")) - 1) %% n + 1)
  },
  dagitty = {
    d <- dagitty::dagitty(paste0("dag {", paste0(g$parent, " -> ", g$child, collapse = "\n"), "}"))
    function() {
      apart <- as.integer(dagitty::dseparated(d, as.character(g$x), list(), as.character(g$z)))
      setdiff(seq_len(n), c(apart, g$x, g$z))
    }
  },
  bnlearn = {
    bn <- bnlearn::empty.graph(as.character(seq_len(n)))
    bnlearn::arcs(bn, check.cycles = FALSE) <- cbind(as.character(g$parent), as.character(g$child))
    xs <- as.character(g$x)
    zs <- as.character(g$z)
    pairwise(function(y) bnlearn::dsep(bn, xs, as.character(y), zs))
  },
  pcalg = {
    gn <- igraph::as_graphnel(igraph::make_graph(rbind(g$parent, g$child), n = n))
    gn <- graph::`nodes<-`(gn, as.character(seq_len(n)))
    pairwise(function(y) pcalg::dsep(as.character(g$x), as.character(y), as.character(g$z), gn))
  })
seconds <- system.time(found <- query())[["elapsed"]]
saveRDS(list(seconds = seconds, found = as.integer(found)), args[[3]])
