# paths(): the pruned listing against a plain enumeration of every simple path
# (with the definition of an open path written out), and against dagitty.

# Every simple path from x to y by brute force, as text, with its open status
# given z: colliders in An(z) (z included), other inner nodes outside z.
plainPaths <- function(text, x, y, z = character()) {
  g <- edgeList(text)
  nodes <- attr(g, "nodes")
  anZ <- if (length(z)) ancestors(g, z) else character()
  e <- list()
  add <- function(a, b, sym, hA, hB) e[[length(e) + 1]] <<- data.frame(a = a, b = b, sym = sym, hA = hA, hB = hB)
  d <- g[["-->"]]; b <- g[["<->"]]; u <- g[["---"]]
  if (!is.null(d)) { add(nodes[d[, 1]], nodes[d[, 2]], "->", FALSE, TRUE); add(nodes[d[, 2]], nodes[d[, 1]], "<-", TRUE, FALSE) }
  if (!is.null(b)) { add(nodes[b[, 1]], nodes[b[, 2]], "<->", TRUE, TRUE); add(nodes[b[, 2]], nodes[b[, 1]], "<->", TRUE, TRUE) }
  if (!is.null(u)) { add(nodes[u[, 1]], nodes[u[, 2]], "--", FALSE, FALSE); add(nodes[u[, 2]], nodes[u[, 1]], "--", FALSE, FALSE) }
  e <- do.call(rbind, e)
  out <- list()
  go <- function(path, text, heads, open) {
    v <- path[[length(path)]]
    for (i in which(e$a == v)) {
      w <- e$b[[i]]
      if (w %in% path) next
      o <- open && (length(path) == 1 || (if (heads[[length(heads)]] && e$hA[[i]]) v %in% anZ else !v %in% z))
      t <- paste(text, e$sym[[i]], w)
      first <- if (length(path) == 1) e$hA[[i]] else attr(heads, "first")
      if (w == y) {
        out[[length(out) + 1]] <<- list(text = t, open = o, backdoor = first,
                                         directed = all(strsplit(t, " ")[[1]][c(FALSE, TRUE)] == "->"))
      } else {
        h <- c(heads, e$hB[[i]])
        attr(h, "first") <- first
        go(c(path, w), t, h, o)
      }
    }
  }
  go(x, x, structure(FALSE, first = NA), TRUE)
  out
}

asSet <- function(p) sort(paste(p$paths, p$open))

test_that("paths() lists each kind of path with its open status", {
  text <- "dag { x -> m -> y ; x <- c -> y ; x -> y ; m <-> c ; x -- q -> y ; m <- u -> y }"
  all <- paths(text, "x", "y")
  expect_setequal(all$paths, c("x -> m -> y", "x -> m <-> c -> y", "x -> y", "x <- c -> y", "x <- c <-> m -> y",
                               "x -- q -> y", "x -> m <- u -> y", "x <- c <-> m <- u -> y"))
  expect_identical(all$open[all$paths == "x -> m <- u -> y"], FALSE)
  ref <- plainPaths(text, "x", "y", "m")
  key <- function(r) sort(vapply(r, function(p) paste(p$text, p$open), ""))
  for (case in list(list(type = "all", keep = function(p) TRUE),
                    list(type = "open", keep = function(p) p$open),
                    list(type = "backdoor", keep = function(p) isTRUE(p$backdoor)),
                    list(type = "open.backdoor", keep = function(p) p$open && isTRUE(p$backdoor)),
                    list(type = "causal", keep = function(p) p$directed))) {
    expect_identical(asSet(paths(text, "x", "y", "m", type = case$type)), key(Filter(case$keep, ref)), info = case$type)
  }
  expect_identical(paths(text, "x", "y", directed = TRUE), paths(text, "x", "y", type = "causal"))
  expect_length(paths(text, "x", "y", limit = 3)$paths, 3)
  expect_plenkor_error(paths(text, "x", "y", limit = 0), "argument 'limit' must be a whole number of at least 1 or Inf, found 0")
  marked <- edgeList("dag { a [exposure] ; b [outcome] ; a -> b }")
  expect_identical(paths(marked), list(paths = "a -> b", open = TRUE))
  expect_plenkor_error(paths(text, c("x", "m"), "y"), "argument 'from' must name one node, found 2")
  expect_plenkor_error(paths(text, "x"), "argument 'outcome' is missing, expected node names")
})

test_that("paths() agrees with a plain enumeration on random graphs, every kind", {
  withr::local_seed(47)
  listed <- 0
  for (k in 1:40) {
    r <- randomMixed(sample(4:8, 1), 0.45, c("->", "->", "->", "<->", "--"))
    nodes <- r$nodes
    text <- r$text
    xy <- sample(nodes, 2)
    z <- sample(setdiff(nodes, xy), sample(0:2, 1))
    ref <- plainPaths(text, xy[1], xy[2], z)
    key <- function(r) sort(vapply(r, function(p) paste(p$text, p$open), character(1)))
    expect_identical(asSet(paths(text, xy[1], xy[2], z, limit = Inf)), key(ref), info = text)
    expect_identical(asSet(paths(text, xy[1], xy[2], z, limit = Inf, type = "open")),
                     key(Filter(function(p) p$open, ref)), info = text)
    expect_identical(asSet(paths(text, xy[1], xy[2], z, limit = Inf, type = "open.backdoor")),
                     key(Filter(function(p) p$open && isTRUE(p$backdoor), ref)), info = text)
    listed <- listed + length(ref)
  }
  expect_gt(listed, 200)
})

test_that("paths() gives dagitty's paths on random DAGs and ADMGs", {
  skip_if_not_installed("dagitty")
  withr::local_seed(48)
  for (k in 1:40) {
    r <- randomMixed(sample(4:9, 1), 0.4, if (k > 20) c("->", "->", "<->") else "->")
    nodes <- r$nodes
    text <- r$text
    d <- dagitty::dagitty(text)
    xy <- sample(nodes, 2)
    z <- sample(setdiff(nodes, xy), sample(0:2, 1))
    for (directed in c(FALSE, TRUE)) {
      theirs <- dagitty::paths(d, xy[1], xy[2], z, limit = 1000, directed = directed)
      ours <- paths(text, xy[1], xy[2], z, limit = 1000, directed = directed)
      expect_identical(asSet(ours), asSet(theirs), info = paste(text, directed))
    }
  }
})

test_that("isAdjustmentSet(explain = TRUE) names an open non-causal path the set leaves", {
  g <- "dag { x -> y ; x <- c -> y ; x -> m -> y ; x <- u -> y }"
  expect_identical(isAdjustmentSet(g, "c", "x", "y", explain = TRUE),
                   "the set does not block every proper non-causal path from the exposures to 'y', such as x <- u -> y")
  expect_identical(isAdjustmentSet("dag { x1 -> y ; x2 -> y ; x1 <- c -> x2 ; c -> y }", NULL, c("x1", "x2"), "y", explain = TRUE),
                   "the set does not block every proper non-causal path from the exposures to 'y', such as x1 <- c -> y")
  withr::local_seed(49)
  named <- 0
  for (k in 1:60) {
    r <- randomMixed(sample(4:8, 1), 0.45, c("->", "->", "->", "<->"))
    nodes <- r$nodes
    text <- r$text
    xy <- sample(nodes, 2)
    z <- sample(setdiff(nodes, xy), sample(0:2, 1))
    why <- isAdjustmentSet(text, z, xy[1], xy[2], explain = TRUE)
    if (!grepl(", such as ", why, fixed = TRUE)) next
    path <- sub(".*, such as ", "", why)
    ref <- Filter(function(p) p$text == path, plainPaths(text, xy[1], xy[2], z))
    expect_length(ref, 1)
    expect_true(ref[[1]]$open && !ref[[1]]$directed, info = paste(text, path))
    named <- named + 1
  }
  expect_gt(named, 10)
})
