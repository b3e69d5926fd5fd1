# The R layer's cost per reachNodes() call on a small graph, where the search
# itself is negligible: a library table by path, a table as text, a handle.
# R_LIBS=build/Rlib Rscript bench/reach-nodes-overhead.R
library(plenkor)
g <- edgeList("a -> b -> c ; d -> c ; c -> e")
text <- "EDGES --> <--, <->, ---, o-> <-o, o-o\nSETS V\nSTART <-- AT V\nOUTPUT ...\n<-- | <-- | true"
handle <- parseRuletable(text, TRUE)
path <- ruletableFile("ancestors")
calls <- list(library = quote(reachNodes(g, list(V = "c"), path)),
              text = quote(reachNodes(g, list(V = "c"), text, TRUE)),
              handle = quote(reachNodes(g, list(V = "c"), handle)))
n <- 2000
for (name in names(calls)) {
  eval(calls[[name]])
  seconds <- system.time(for (i in seq_len(n)) eval(calls[[name]]))[["elapsed"]]
  cat(sprintf("%-8s %6.0f us per call\n", name, 1e6 * seconds / n))
}
