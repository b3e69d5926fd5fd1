# The cache of converted graphs (R/cache.R): one parse per graph and process,
# nothing of it in the graph's serialized form, and the name index of large
# graphs.

entryOf <- function(g) plenkor:::cacheEntry(g)

# A path of n nodes with names from `names`, as a data frame of edges.
pathGraph <- function(names) edgeList(data.frame(from = names[-length(names)], to = names[-1]))

test_that("a graph is parsed once, and again only when its edges or nodes change", {
  g <- edgeList("a -> c <- b ; c -> d")
  expect_true(dseparated(g, "a", "b"))
  first <- plenkor:::graphHandle(g)
  expect_s3_class(first, "Graph")
  expect_false(dseparated(g, "a", "b", "d"))
  expect_true(identical(plenkor:::graphHandle(g), first))  # the same pointer

  # A changed copy keeps the token but gets its own parse.
  h <- g
  h[["-->"]] <- h[["-->"]][-3, , drop = FALSE]
  expect_identical(descendants(h, "a"), c("a", "c"))
  expect_identical(descendants(g, "a"), c("a", "c", "d"))
  attr(h, "nodes") <- c("p", "q", "r", "s")
  expect_identical(descendants(h, "p"), c("p", "q"))

  # Edge kinds changed by hand: the same matrix under another kind is another
  # graph, not the parse of the old one.
  h <- edgeList("a -> b -> c")
  expect_true(dseparated(h, "a", "c", "b"))
  h[["<->"]] <- h[["-->"]]
  h[["-->"]] <- NULL
  expect_false(dseparated(h, "a", "c", "b"))
  expect_identical(graphClass(h), "ADMG")

  # An edge kind added by hand is named before the graph is parsed.
  bad <- g
  bad[["=>"]] <- matrix(1:2, 1)
  expect_plenkor_error(dseparated(bad, "a", "b"),
                       "argument 'graph' has edges of kind '=>', expected only '-->', '<->', '---', 'o->', 'o-o'")

  # A graph without its token still answers.
  attr(g, "cache") <- NULL
  expect_null(entryOf(g))
  expect_true(dseparated(g, "a", "b"))
})

test_that("the cache does not travel: the serialized graph keeps its size, a restored one is parsed again", {
  nodes <- sprintf("v%d", 1:3000)
  for (g in list(edgeList("a -> c <- b ; c -> d"), pathGraph(nodes))) {
    before <- length(serialize(g, NULL))
    first <- attr(g, "nodes")[[1]]
    last <- attr(g, "nodes")[[length(attr(g, "nodes"))]]
    expect_true(dconnected(g, first, last))
    expect_true(isAdjustmentSet(g, NULL, first, last))  # also checks for cycles, kept in the cache
    expect_identical(length(serialize(g, NULL)), before)

    path <- tempfile(fileext = ".rds")
    saveRDS(g, path)
    restored <- readRDS(path)
    unlink(path)
    expect_true(dconnected(restored, first, last))
    expect_false(plenkor:::isEmptyHandle(plenkor:::graphHandle(restored)))
    expect_identical(descendants(restored, last), last)
  }
})

test_that("the entry of a collected graph is dropped", {
  keyOf <- function(g) attr(g, "cache")$key
  g <- pathGraph(sprintf("v%d", 1:300))
  expect_true(dconnected(g, "v1", "v300"))
  key <- keyOf(g)
  expect_true(exists(key, envir = plenkor:::caches, inherits = FALSE))
  rm(g)
  invisible(gc())
  expect_false(exists(key, envir = plenkor:::caches, inherits = FALSE))
})

test_that("large graphs look names up in the index, whatever the names", {
  n <- 3000
  # Names that mean something to R's environments, and one far longer than
  # R allows for a variable name, are plain names here.
  long <- strrep("x", 20000)
  nodes <- c("...", "..1", long, sprintf("n%04d", (n - 3):1))
  g <- pathGraph(nodes)
  expect_true(dseparated(g, nodes[1], nodes[n], nodes[1500]))
  expect_identical(ancestors(g, nodes[3]), nodes[1:3])
  expect_identical(descendants(g, long, proper = TRUE)[1:2], nodes[4:5])
  expect_identical(descendants(g, nodes[n - 1], proper = TRUE), nodes[n])
  expect_false(is.null(entryOf(g)$index))
  expect_plenkor_error(ancestors(g, "n0000"), "node 'n0000' is not in the graph")
  expect_plenkor_error(ancestors(g, "NA"), "node 'NA' is not in the graph")

  # The same text in Latin-1 and in UTF-8 is the same node.
  latin <- iconv(c("caf\u00e9", "na\u00efve"), "UTF-8", "latin1")
  g <- pathGraph(c(latin, sprintf("m%d", 1:300)))
  expect_identical(Encoding(attr(g, "nodes")[1:2]), c("UTF-8", "UTF-8"))
  expect_identical(descendants(g, "m299", proper = TRUE), "m300")
  expect_identical(ancestors(g, enc2utf8(latin[[2]])), enc2utf8(latin))
  expect_identical(ancestors(g, latin[[2]]), enc2utf8(latin))
})

test_that("numbering names keeps the order of first appearance, NA apart from \"NA\"", {
  cases <- list(
    list(x = c("b", "a", "b"), y = c("c", "a"), nodes = c("b", "c", "a"), xi = c(1L, 3L, 1L), yi = c(2L, 3L)),
    list(x = c("a", "b"), y = character(), nodes = c("a", "b"), xi = 1:2, yi = integer()),
    list(x = character(), y = character(), nodes = character(), xi = integer(), yi = integer()),
    list(x = c("NA", NA, "NA"), y = character(), nodes = c("NA", NA), xi = c(1L, 2L, 1L), yi = integer()))
  for (case in cases) {
    out <- plenkor:::numberNames(case$x, case$y)
    expect_identical(out[c("nodes", "x", "y")], list(nodes = case$nodes, x = case$xi, y = case$yi))
    expect_identical(plenkor:::lookupNames(out$index, c(case$nodes, "zz")),
                     c(seq_along(case$nodes), NA_integer_))
  }
})

test_that("the index finds many names at once as match() does", {
  nodes <- sprintf("n%d", 1:3000)
  index <- plenkor:::numberNames(nodes)$index
  set.seed(3)
  # Misses, NA and repeats anywhere in vectors of every length around the
  # lookup's blocks of names, and a vector R makes element by element.
  pool <- c(nodes, "zz", NA, "n0", "")
  for (len in c(0, 1, 15, 16, 17, 33, 2000)) {
    v <- sample(pool, len, replace = TRUE)
    expect_identical(plenkor:::lookupNames(index, v), match(v, nodes), info = len)
  }
  numbers <- plenkor:::numberNames(as.character(1:3000))$index
  expect_identical(plenkor:::lookupNames(numbers, as.character(3005:1)), c(rep(NA, 5), 3000:1))
})

test_that("numeric node ids in a data frame keep their digits", {
  cases <- list(
    list(from = c(100000, 3), to = c(3, 2), nodes = c("100000", "3", "2")),
    list(from = c(1e15, 2.5), to = c(7, 1), nodes = c("1000000000000000", "7", "2.5", "1")),
    list(from = c(100000L, 3L), to = c(3L, 2L), nodes = c("100000", "3", "2")))
  for (case in cases) {
    g <- edgeList(data.frame(from = case$from, to = case$to))
    expect_identical(attr(g, "nodes"), case$nodes)
  }
  g <- edgeList(data.frame(from = c(100000, 3), to = c(3, 2)))
  expect_false(dseparated(g, "100000", "2"))
  expect_true(dseparated(g, "100000", "2", "3"))
})
