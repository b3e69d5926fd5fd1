# One peer's identification for bench/identification-bench.R, in its own R
# process so that a slow or failing peer costs only this process.
# Usage: Rscript bench/identification-peer.R NAME INSTANCE.rds RESULT.rds
# Writes list(seconds, identifiable, error): the time of the query after one
# warm-up query on a 3-node graph (so that loading the peer's code is not
# counted), or the peer's error message.
args <- commandArgs(trailingOnly = TRUE)
name <- args[[1]]
case <- readRDS(args[[2]])

query <- function(case) switch(name,
  causaleffect = {
    suppressPackageStartupMessages(library(igraph))
    # Bidirected edges as two directed edges described "U", as causaleffect
    # takes them.
    e <- rbind(case$d, case$b, case$b[, 2:1, drop = FALSE])
    ig <- make_directed_graph(t(e))
    ig <- add_vertices(ig, sum(!case$nodes %in% V(ig)$name), name = setdiff(case$nodes, V(ig)$name))
    ig <- set_edge_attr(ig, "description", value = c(rep(NA, nrow(case$d)), rep("U", 2 * nrow(case$b))))
    function() {
      tryCatch({
        causaleffect::causal.effect(case$y, case$x, G = ig)
        TRUE
      }, error = function(e) if (conditionMessage(e) == "Not identifiable.") FALSE else stop(e))
    }
  },
  dosearch = {
    graph <- paste(c(paste(case$d[, 1], "->", case$d[, 2]), paste(case$b[, 1], "<->", case$b[, 2])), collapse = "\n")
    data <- sprintf("p(%s)", paste(case$nodes, collapse = ","))
    q <- sprintf("p(%s|do(%s))", case$y, case$x)
    function() dosearch::dosearch(data, q, graph)$identifiable
  })

warm <- list(nodes = c("a", "b", "c"), d = rbind(c("a", "b"), c("b", "c")), b = rbind(c("a", "c")), x = "a", y = "c")
query(warm)()
run <- query(case)
result <- tryCatch({
  seconds <- system.time(identifiable <- run())[["elapsed"]]
  list(seconds = seconds, identifiable = identifiable, error = NA_character_)
}, error = function(e) list(seconds = NA_real_, identifiable = NA, error = conditionMessage(e)))
saveRDS(result, args[[3]])
