# The documented d-separation example, its trace, ruletables from text and
# from a file, the same question on a graph with named nodes, the README's
# one-line examples of the finding functions, and one d-separation query on a
# random DAG of a million nodes.
library(plenkor)

dsepTable <- "
    EDGES --> <--
    SETS X, Z
    START <-- AT X
    OUTPUT ...
    --> | <-- | current in Z
    ... | ... | current not in Z
"
edgelist <- list("-->" = rbind(c(1, 2), c(3, 2), c(2, 4)))
sets <- list("X" = c(1), "Z" = c(4))

cat("== d-separation example: nodes d-connected to X = {1} given Z = {4}\n")
print(reach(edgelist, sets, dsepTable, tableAsString = TRUE))

cat("\n== the same call with verbose = TRUE (the trace goes to the process's stdout)\n")
invisible(reach(edgelist, sets, dsepTable, tableAsString = TRUE, verbose = TRUE))

cat("\n== parseRuletable from text and from a file\n")
rt <- parseRuletable(dsepTable, tableAsString = TRUE)
cat("from text: class", class(rt), "\n")
path <- tempfile(fileext = ".txt")
writeLines(dsepTable, path)
rt_file <- parseRuletable(path)
cat("from file: class", class(rt_file), "\n")
unlink(path)
print(reach(edgelist, sets, rt_file))

cat("\n== the same questions on a graph with named nodes, with the ruletable library\n")
asia <- edgeList("dag { asia -> tub ; smoke -> {lung bronc} ;
                  {tub lung} -> either -> {xray dysp} ; bronc -> dysp }")
cat("tub and smoke d-separated:", dseparated(asia, "tub", "smoke"),
    "; given dysp:", dseparated(asia, "tub", "smoke", "dysp"), "\n")
cat("d-connected to tub given either:", dconnectedNodes(asia, "tub", "either"), "\n")

cat("\n== what to adjust for, what to test against data, which instruments\n")
g <- edgeList("dag { x -> y ; x <- a -> m <- b -> y ; i -> x ; x <- u -> c -> y ; u [latent] }")
print(adjustmentSets(g, "x", "y"))
print(impliedConditionalIndependencies(g, max.results = 5))
print(instrumentalVariables(g, "x", "y"))

cat("\n== beyond adjustment: the front door, identification, a direct effect\n")
fd <- c("x -> m", "m -> y", "x <-> y")
print(frontDoorSets(fd, "x", "y"))
print(identifyEffect(fd, "x", "y"))
print(identifyEffect("x -> y ; x <-> y", "x", "y"))
print(adjustmentSets(g, "x", "y", effect = "direct"))

cat("\n== equivalence classes\n")
print(equivalenceClass("a -> b -> c <- d"))
print(isMarkovEquivalent("a -> b -> c", "a <- b <- c"))
print(countDAGs(combn(paste0("v", 1:20), 2, paste, collapse = " -> ")))
print(toPAG(c("x -> y", "u -> y", "u -> z"), latent = "u"))

cat("\n== paths, tests against data, exports\n")
print(paths(g, "x", "y", "a", type = "open"))
print(isAdjustmentSet(g, "a", "x", "y", explain = TRUE))
set.seed(2)
chain <- edgeList("dag { a -> b -> c }")
ab <- rnorm(500)
df <- data.frame(a = ab, b = ab + rnorm(500), c = 0)
df$c <- df$b + rnorm(500)
print(localTests(chain, df))
cat(format(chain, "dot"), sep = "\n")
cat(format(chain, "lavaan"), sep = "\n")

cat("\n== d-separation on a random DAG\n")
set.seed(1)
n <- 1e6
m <- 3e6
# Random pairs oriented from the lower to the higher number: a DAG.
a <- sample.int(n, m, replace = TRUE)
b <- sample.int(n, m, replace = TRUE)
keep <- a != b
dag <- list("-->" = cbind(pmin(a, b)[keep], pmax(a, b)[keep]))
query <- list(X = sample.int(n, 3), Z = sample.int(n, 1000))
cat(sprintf("%d nodes, %d edges, |X| = %d, |Z| = %d\n", n, nrow(dag[["-->"]]),
            length(query$X), length(query$Z)))

seconds <- function(expr) {
  start <- proc.time()[["elapsed"]]
  value <- force(expr)
  list(value = value, time = proc.time()[["elapsed"]] - start)
}
g <- seconds(parseGraph(dag, rt))
s <- seconds(parseSets(query, rt))
r <- seconds(reach(g$value, s$value, rt))
cat(sprintf("parseGraph %.3f s, parseSets %.3f s, reach %.3f s\n", g$time, s$time, r$time))
cat(sprintf("reached %d nodes (the X nodes and all nodes d-connected to them given Z)\n",
            length(r$value)))
raw <- seconds(reach(dag, query, rt))
cat(sprintf("reach on the raw lists (graph and sets built inside the call): %.3f s\n", raw$time))
stopifnot(identical(raw$value, r$value))
