# dagitty text read back: edgeList() of the text format(g, "dagitty") writes
# (every node on a line of its own, then one edge a line) for a path of n
# edges, beside parseGraph() of the same edges as numbers, edgeList() of a data
# frame of the same names, the same text with ';' between statements, and the
# door's reader alone (the text to names and numbered edges, no graph made).
#
# Usage: Rscript bench/dagitty-text.R [N]   (N defaults to 2e5)
# Prints one line per row: "row", what, n, edges, CPU seconds, check.
suppressPackageStartupMessages(library(plenkor))
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.numeric(args[[1]]) else 2e5
n <- as.integer(n)

nodes <- paste0("v", seq_len(n + 1))
frame <- data.frame(from = nodes[-(n + 1)], to = nodes[-1])
g <- edgeList(frame)
lines <- format(g, "dagitty")
semicolons <- gsub("\n", " ; ", lines, fixed = TRUE)
numbers <- list("-->" = cbind(seq_len(n), seq_len(n) + 1L))
table <- parseRuletable(paste("EDGES --> <--, <->, ---, o-> <-o, o-o", "SETS X", "START --> AT X",
                              "OUTPUT ...", "... | ... | true", sep = "\n"), tableAsString = TRUE)
stopifnot(identical(unclass(edgeList(lines))[["-->"]], unclass(g)[["-->"]]),
          identical(attr(edgeList(semicolons), "nodes"), nodes))

# CPU seconds per call (the machine may be shared), each function timed in
# turn over `rounds` rounds, the median.
in_turn <- function(fs, rounds = 7, min_time = 0.2) {
  k <- vapply(fs, function(f) {
    k <- 1
    repeat {
      t <- system.time(for (i in seq_len(k)) f())
      if (t[["user.self"]] + t[["sys.self"]] >= min_time || k >= 1e5) return(k)
      k <- k * 2
    }
  }, numeric(1))
  cpu <- matrix(NA_real_, rounds, length(fs), dimnames = list(NULL, names(fs)))
  for (r in seq_len(rounds)) {
    for (j in seq_along(fs)) {
      f <- fs[[j]]
      t <- system.time(for (i in seq_len(k[[j]])) f())
      cpu[r, j] <- (t[["user.self"]] + t[["sys.self"]]) / k[[j]]
    }
  }
  apply(cpu, 2, median)
}

t <- in_turn(list(text = function() edgeList(lines), semicolons = function() edgeList(semicolons),
                  reader = function() .Call(plenkor:::door_read_dagitty, lines, NA, NA_integer_),
                  frame = function() edgeList(frame), parse = function() parseGraph(numbers, table)))
row <- function(what, seconds, check) {
  cat("row", what, n, n, format(seconds, digits = 4), check, sep = "\t")
  cat("\n")
}
row("edgeList(), dagitty text, a statement a line", t[["text"]],
    sprintf("%.1fx parseGraph() of the same edges (%.3g s; target 2x); %.2fx edgeList() of a data frame of the names (%.3g s)",
            t[["text"]] / t[["parse"]], t[["parse"]], t[["text"]] / t[["frame"]], t[["frame"]]))
row("edgeList(), the same text with ';'", t[["semicolons"]],
    sprintf("%.2fx the text a statement a line", t[["semicolons"]] / t[["text"]]))
row("dagitty reader alone (door routine)", t[["reader"]],
    sprintf("%.0f%% of edgeList() of the text; %.0f MB/s", 100 * t[["reader"]] / t[["text"]],
            nchar(lines, "bytes") / t[["reader"]] / 1e6))
