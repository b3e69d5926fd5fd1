# dagitty text read back: edgeList() of the text format(g, "dagitty") writes
# (every node on a line of its own, then one edge a line) for a path of n
# edges, beside parseGraph() of the same edges as numbers, edgeList() of a data
# frame of the same names, the same text with ';' between statements, the
# door's reader alone (the text to names and numbered edges, no graph made),
# a text with a mark and a position on every node (at n and n / 4, to show it
# linear), and the floor no reader of text into R goes below: making the node
# names as R strings (substring() of a text of the names alone).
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

# Every node declared with a mark and a position, then the edges.
marked <- function(n) {
  v <- paste0("v", seq_len(n + 1))
  marks <- c("exposure", "outcome", "latent", "adjusted", "selected")
  declared <- sprintf('%s [%s, pos="%d,%.2f"]', v, marks[seq_along(v) %% 5 + 1], seq_along(v), seq_along(v) / 7)
  paste(c("dag {", declared, paste(v[-(n + 1)], "->", v[-1]), "}"), collapse = "\n")
}
attributed <- marked(n)
quarter <- marked(n %/% 4)
stopifnot(length(exposures(edgeList(attributed))) == sum(seq_len(n + 1) %% 5 == 0))

names_text <- paste(nodes, collapse = "\n")
ends <- cumsum(nchar(nodes) + 1L) - 1L
starts <- ends - nchar(nodes) + 1L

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
                  frame = function() edgeList(frame), parse = function() parseGraph(numbers, table),
                  attributed = function() edgeList(attributed), quarter = function() edgeList(quarter),
                  strings = function() substring(names_text, starts, ends)))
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
row("edgeList(), a mark and a position on every node", t[["attributed"]],
    sprintf("%.0f ns an edge; %.0f ns at n / 4; %.2fx the text without them",
            1e9 * t[["attributed"]] / n, 1e9 * t[["quarter"]] / (n %/% 4), t[["attributed"]] / t[["text"]]))
row("floor: the node names made as R strings", t[["strings"]],
    sprintf("%.1fx parseGraph() of the same edges; names already in R's string cache, as in the rows above",
            t[["strings"]] / t[["parse"]]))
