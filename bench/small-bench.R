# The R layer on small graphs, each timed in turn with a 3-node reach() on
# handles (graph, sets and ruletable parsed): dseparated() on the 8-node
# chest-clinic DAG converted once, isAdjustmentSet() on it, and edgeList() of
# a 10-node dagitty text. Gives `small` (seconds per call, by name) and
# `small_rows` (name, row label, target as a ratio to the 3-node reach).
#
# bench/bench.R sources it after timing the 3-node call alone. Run by itself,
#   R_LIBS=<library> Rscript bench/small-bench.R
# prints the three ratios, for comparing two builds of the package in turn.
alone <- !exists("in_turn")
if (alone) {
  suppressPackageStartupMessages(library(plenkor))
  # bench.R's timing helper, without running the rest of bench.R.
  for (e in parse("bench/bench.R")) {
    if (is.call(e) && identical(e[[1]], as.name("<-")) && identical(e[[2]], as.name("in_turn"))) eval(e)
  }
  rt <- parseRuletable("EDGES --> <--\nSETS X, Z\nSTART <-- AT X\nOUTPUT ...\n--> | <-- | current in Z\n... | ... | current not in Z",
                       tableAsString = TRUE)
  tiny_g <- parseGraph(list("-->" = rbind(c(1, 2), c(3, 2))), rt)
  tiny_s <- parseSets(list(X = 1, Z = 2), rt)
}

chest <- edgeList(paste("dag { asia -> tub ; smoke -> lung ; smoke -> bronc ; tub -> either ;",
                        "lung -> either ; either -> xray ; either -> dysp ; bronc -> dysp }"))
dag10 <- "dag { a -> b ; b -> c ; c -> d ; d -> e ; e -> f ; f -> g ; g -> h ; h -> i ; i -> j ; a -> j }"
small <- in_turn(list(reach = function() reach(tiny_g, tiny_s, rt),
                      dsep = function() dseparated(chest, "asia", "smoke", "dysp"),
                      adjustment = function() isAdjustmentSet(chest, "smoke", "lung", "dysp"),
                      convert = function() edgeList(dag10)), rounds = 9)
small_rows <- list(c("dsep", "dseparated(), 8-node converted graph", 7),
                   c("adjustment", "isAdjustmentSet(), 8-node converted graph", 10),
                   c("convert", "edgeList(), 10-node dagitty text", 70))

if (alone) {
  for (r in small_rows) {
    cat(sprintf("%-42s %5.1fx reach 3 nodes (target %sx)\n", r[[2]], small[[r[[1]]]] / small[["reach"]], r[[3]]))
  }
  cat(sprintf("reach 3 nodes, handles: %.2f microseconds\n", small[["reach"]] * 1e6))
}
