# plot() of a converted graph, drawn to files: the layout it returns, the
# colours of the highlighted sets, and how the edge kinds are drawn.

# Draws with plot(g, ...) to a PNG file; returns the layout and the file's size.
drawn <- function(g, ...) {
  skip_if_not(capabilities("png"))
  file <- tempfile(fileext = ".png")
  on.exit(unlink(file))
  grDevices::png(file, width = 600, height = 450)
  layout <- tryCatch(plot(g, ...), finally = grDevices::dev.off())
  list(layout = layout, bytes = file.size(file))
}

test_that("directed graphs are drawn in layers, sources on top", {
  asia <- edgeList(c("asia -> tub", "smoke -> {lung bronc}", "{tub lung} -> either -> {xray dysp}", "bronc -> dysp"))
  out <- drawn(asia, main = "asia")
  expect_gt(out$bytes, 1000)
  lay <- out$layout
  expect_identical(lay$node, attr(asia, "nodes"))
  expect_identical(lay$layer, c(1L, 2L, 1L, 2L, 2L, 3L, 4L, 4L))
  ends <- asia[["-->"]]
  expect_true(all(lay$y[ends[, 1]] > lay$y[ends[, 2]]))
  # No two nodes of a layer share a place.
  expect_false(anyDuplicated(paste(lay$x, lay$y)) > 0)

  # A cycle is broken where it is met, and the rest still goes below its parents.
  cyclic <- edgeList(c("s -> a -> b -> c -> a", "c -> d"))
  lay <- drawn(cyclic)$layout
  expect_identical(lay$layer, c(1L, 2L, 3L, 4L, 5L))
  # A graph that is one cycle has no source; the node it is broken at is on top.
  expect_identical(drawn(edgeList("a -> b -> a"))$layout$layer, c(1L, 2L))
  # Without directed edges the nodes stand on a circle.
  lay <- drawn(edgeList(c("a -- b -- c -- d -- a", "a <-> c")))$layout
  expect_equal(lay$x^2 + lay$y^2, rep(lay$x[[1]]^2 + lay$y[[1]]^2, 4))
  expect_identical(drawn(edgeList(character()))$layout$node, character())
})

test_that("highlighted sets get colours of their own, the first set winning", {
  g <- edgeList(c("c -> x -> m -> y", "c -> y"))
  lay <- drawn(g, highlight = list(exposure = "x", outcome = "y", reached = c("m", "y")))$layout
  expect_identical(lay$fill, c(NA, "#E69F00", "#009E73", "#56B4E9"))
  lay <- drawn(g, highlight = c("c", "m"), colors = "red")$layout
  expect_identical(lay$fill, c("red", NA, "red", NA))
  # By default the graph's marks.
  attr(g, "exposure") <- "x"
  attr(g, "adjusted") <- "c"
  lay <- drawn(g)$layout
  expect_identical(lay$fill, c("#56B4E9", "#E69F00", NA, NA))
  u <- edgeList(matrix(c(0, 0, 1, 0), 2))
  expect_identical(drawn(u, highlight = list(one = 1))$layout$fill, c("#E69F00", NA))
})

test_that("bidirected edges are dashed, the others solid", {
  skip_if_not(capabilities("cairo"))
  dashes <- function(g) {
    file <- tempfile(fileext = ".svg")
    on.exit(unlink(file))
    grDevices::svg(file)
    tryCatch(plot(g, legend = FALSE), finally = grDevices::dev.off())
    any(grepl("stroke-dasharray", readLines(file, warn = FALSE), fixed = TRUE))
  }
  expect_false(dashes(edgeList(c("a -> b", "b -- c"))))
  expect_true(dashes(edgeList(c("a -> b", "a <-> b"))))
  pag <- structure(list("o->" = matrix(1:2, 1), "o-o" = matrix(2:3, 1)), nodes = c("a", "b", "c"),
                   class = c("plenkor_graph", "list"))
  expect_false(dashes(pag))
})

test_that("bad arguments are refused", {
  g <- edgeList("a -> b")
  cases <- list(
    list(quote(plot(g, highlight = list("a"))),
         "argument 'highlight' must be a named list of node sets, found a list without a name for every element"),
    list(quote(plot(g, highlight = TRUE)), "argument 'highlight' must be a named list of node sets, found a logical vector"),
    list(quote(plot(g, highlight = list(x = "a", x = "b"))), "argument 'highlight' must name each set once, found 'x' twice"),
    list(quote(plot(g, highlight = list(x = "q"))), "node 'q' is not in the graph"),
    list(quote(plot(g, highlight = list(x = "a", y = "b"), colors = "red")),
         "argument 'highlight' has 2 sets, more than the 1 colours of argument 'colors'"),
    list(quote(plot(g, colors = 1)), "argument 'colors' must be a character vector of colours, found a numeric vector"),
    list(quote(plot(g, legend = NA)), "argument 'legend' must be TRUE or FALSE, found a logical vector"),
    list(quote(plot(g, cex = 0)), "argument 'cex' must be one positive number, found a numeric vector")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], info = deparse1(case[[1]]))
})
