# A graph of named nodes at scale, in a process of its own (bench/bench.R runs
# it once per size): a path of n nodes given as a data frame of names.
# Prints one line of figures, in CPU seconds of this process (the machine's
# other work disturbs them less than wall time):
#   base conversion first warm print bytes_before bytes_after
# base: numbering the names with unique() and match() plus parseGraph() on
# the numbers; conversion: edgeList() of the data frame; first and warm: the
# same dseparated() query right after conversion and again; print: print(g);
# bytes: the serialized graph before and after the queries.
#
# Usage: Rscript bench/names.R n
suppressPackageStartupMessages(library(plenkor))
n <- as.numeric(commandArgs(trailingOnly = TRUE)[[1]])
cpu <- function(expr) {
  t <- system.time(expr, gcFirst = TRUE)
  t[["user.self"]] + t[["sys.self"]]
}
nodes <- sprintf("node%.0f", seq_len(n))
edges <- data.frame(from = nodes[-n], to = nodes[-1])
rt <- parseRuletable(ruletableFile("dconnected"))
base <- cpu({
  names <- unique(c(rbind(edges$from, edges$to)))
  handle <- parseGraph(list("-->" = cbind(match(edges$from, names), match(edges$to, names))), rt)
})
rm(names, handle)
conversion <- cpu(g <- edgeList(edges))
before <- length(serialize(g, NULL))
ask <- function() dseparated(g, nodes[[1]], nodes[[n]], nodes[[n %/% 2]])
first <- cpu(stopifnot(ask()))
warm <- median(vapply(1:5, function(i) cpu(ask()), 0))
shown <- cpu(out <- capture.output(print(g)))
after <- length(serialize(g, NULL))
cat(base, conversion, first, warm, shown, before, after, "\n")
