# Calls for a memory check of the R layer (make valgrind): every way a call
# can fail, in this process, and handles made, dropped, collected and kept
# until exit. Successes and failures alike are ignored; the checker judges.
library(plenkor)

dir <- tempfile("ruletables")
dir.create(dir)
old <- setwd(dir)
writeBin(c(as.raw(c(0xef, 0xbb, 0xbf)), charToRaw("EDGES --> <--\n")), "bom.txt")
writeBin(c(charToRaw("SETS caf"), as.raw(0xe9)), "latin1.txt")
table <- "EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\n... | ... | current not in X"
writeLines(table, "table.txt")

attempt <- function(expr) invisible(tryCatch(expr, error = function(e) NULL))
latin1 <- "SETS caf\xe9"
Encoding(latin1) <- "latin1"
foreign <- getNativeSymbolInfo("wrap__reach", "plenkor")$address

for (i in 1:20) {
  attempt(parseRuletable("missing.txt"))
  attempt(parseRuletable(dir))
  attempt(parseRuletable("latin1.txt"))
  attempt(parseRuletable("bom.txt"))
  attempt(parseRuletable("EDGES --> <--\nSETS X, X", TRUE))
  attempt(parseRuletable(latin1, TRUE))
  attempt(parseRuletable(NULL))
  attempt(parseRuletable(c("a", "b")))
  attempt(parseRuletable("table.txt", NA))
  attempt(reach(NULL, NULL, "table.txt", FALSE, 1))
  h <- parseRuletable("table.txt")
  attempt(parseRuletable(h))
  attempt(parseRuletable(unserialize(serialize(h, NULL))))
  attempt(parseGraph(list("-->" = rbind(c(1, 2))), h))
  attempt(parseGraph(list(), foreign))
  attempt(parseSets(list(X = 1), h))
  attempt(reach(list("-->" = rbind(c(1, 2))), list(X = 1), h))
  attempt(reach(list("-->" = rbind(c(1, 2))), list(X = 1), table, TRUE, TRUE))
  # Handles built against other ruletables, and hostile node numbers.
  wide <- parseGraph(list(c = rbind(c(1, 2), c(2, 3))), "EDGES a, b, c", TRUE)
  three <- parseSets(list(S3 = 1:2), "SETS S1, S2, S3", TRUE)
  attempt(reach(wide, list(X = 1), h))
  attempt(reach(list("-->" = rbind(c(1, 2))), three, h))
  attempt(reach(list("-->" = rbind(c(1, 1e300))), list(X = 1), h))
  attempt(reach(list("-->" = rbind(c(1, NaN))), list(X = c(1, Inf)), h))
  attempt(parseSets(list(X = c(2, 2)), h))
  attempt(parseGraph(list("==>" = NULL), h))
  # The door: declarations and reasons as values, the R layer's searches.
  small <- edgeList("a -> b <- c")
  attempt(reachNodes(small, list(X = "a"), "EDGES --> <--\nSETS X\nSTART <-- AT Y", TRUE))
  attempt(reachNodes(small, list(X = "a"), "latin1.txt"))
  attempt(reachNodes(small, list(X = "a"), "bom.txt"))
  attempt(reachNodes(small, list(X = "a"), "table.txt"))
  attempt(reachNodes(small, list(X = "a", Z = "b"), ruletableFile("dconnected")))
  attempt(.Call(plenkor:::door_search, plenkor:::graphHandle(small), h, list(X = 1), NULL))
  attempt(dseparated(small, "a", "c", "b"))
}
# Names made on first access (a deferred conversion) whose making fails with
# an R error once the vector heap is capped, while the list is being read.
named <- vector("list", 1e7)
names(named) <- as.character(seq_len(1e7))
invisible(mem.maxVSize(gc()[2, 4] + 1))
for (i in 1:3) {
  attempt(parseSets(named, h))
  attempt(parseGraph(named, h))
}
invisible(mem.maxVSize(Inf))
rm(named)
# Calls stopped by a Ctrl-C in the search, in conversion and in parsing.
# A call that ends before the signal leaves it to the sleep after it.
interrupted <- function(expr) {
  system(sprintf("(sleep 1; kill -INT %d)", Sys.getpid()), wait = FALSE)
  invisible(tryCatch({ expr; Sys.sleep(5) }, interrupt = function(e) NULL))
}
colored <- paste0("EDGES --> <--\nCOLORS ", paste0("c", 1:16, collapse = ", "),
                  "\nSETS X\nSTART <--[...] AT X\nOUTPUT ...\n... | ...[...] | true")
# The arguments are made first, so that the signal comes during the call
# (each runs for many seconds under valgrind).
g <- parseGraph(list("-->" = cbind(1:2e5, 2:(2e5 + 1))), colored, TRUE)
pairs <- list("-->" = matrix(seq_len(4e6), ncol = 2))
long <- paste(rep("EDGES a b, c d", 1e6), collapse = "\n")
interrupted(reach(g, list(X = 1), colored, TRUE))
interrupted(parseGraph(pairs, colored, TRUE))
interrupted(parseRuletable(long, TRUE))
rm(g, pairs, long)
attempt(parseRuletable("/dev/null"))
attempt(parseRuletable(strrep("x", 300), TRUE))
dropped <- lapply(1:200, function(i) parseRuletable(table, TRUE))
rm(dropped, h)
invisible(gc())
kept <- lapply(1:20, function(i) parseRuletable(as.name("table.txt")))
setwd(old)
unlink(dir, recursive = TRUE)
cat("valgrind calls done\n")
