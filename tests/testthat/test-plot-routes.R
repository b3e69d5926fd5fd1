# Where plot() draws edges: by geometry, no edge line comes within a node's
# radius (its box's half height) of another node's centre, on dagitty's
# examples and on random graphs; graphs with positions are drawn at them; a
# path is drawn highlighted.

layoutOf <- function(g, ...) {
  grDevices::pdf(NULL, width = 7, height = 5)
  on.exit(grDevices::dev.off())
  plot(g, ...)
}

# The number of (edge, node) pairs where an edge's line passes within the
# radius of a node it does not join.
throughNodes <- function(layout) {
  hits <- 0
  for (e in attr(layout, "edges")) {
    k <- length(e$x)
    for (v in seq_len(nrow(layout))) {
      if (layout$node[[v]] %in% c(e$from, e$to)) next
      cx <- layout$x[[v]]
      cy <- layout$y[[v]]
      r <- layout$halfHeight[[v]]
      # Distance from the centre to each segment of the line.
      x0 <- e$x[-k]; y0 <- e$y[-k]; dx <- e$x[-1] - x0; dy <- e$y[-1] - y0
      t <- pmin(pmax(((cx - x0) * dx + (cy - y0) * dy) / pmax(dx^2 + dy^2, 1e-12), 0), 1)
      d <- sqrt((x0 + t * dx - cx)^2 + (y0 + t * dy - cy)^2)
      if (any(d < r)) hits <- hits + 1
    }
  }
  hits
}

test_that("no edge passes through a node it does not join", {
  # One column z, x, y: the edge z -> y would run through x.
  lay <- layoutOf(edgeList("dag { z -> x -> y ; z -> y }"))
  expect_identical(throughNodes(lay), 0)
  zy <- Filter(function(e) e$from == "z" && e$to == "y", attr(lay, "edges"))[[1]]
  expect_gt(length(zy$x), 2)
  withr::local_seed(51)
  for (k in 1:25) {
    text <- randomMixed(sample(5:16, 1), 0.3, c("->", "->", "->", "<->", "--"))$text
    expect_identical(throughNodes(layoutOf(edgeList(text))), 0, info = text)
  }
})

test_that("dagitty's examples are drawn at their positions without an edge through a node", {
  skip_if_not_installed("dagitty")
  for (name in c("M-bias", "confounding", "mediator", "paths", "Sebastiani", "Polzer", "Schipf", "Shrier",
                 "Thoemmes", "Kampen")) {
    d <- dagitty::getExample(name)
    g <- edgeList(d)
    lay <- layoutOf(g)
    pos <- dagitty::coordinates(d)
    if (!anyNA(pos$x)) {
      expect_equal(lay$x, unname(pos$x[lay$node]), info = name)
      expect_equal(lay$y, -unname(pos$y[lay$node]), info = name)
    }
    expect_identical(throughNodes(lay), 0, info = name)
  }
})

test_that("a path is drawn highlighted", {
  g <- edgeList("dag { x -> y ; x <- c -> y ; x -> m -> y }")
  lay <- layoutOf(g, path = "x <- c -> y")
  on <- vapply(attr(lay, "edges"), function(e) paste(e$from, e$to), "")[vapply(attr(lay, "edges"), `[[`, NA, "path")]
  expect_setequal(on, c("c x", "c y"))
  lay <- layoutOf(g, path = c("x", "m", "y"))
  expect_identical(sum(vapply(attr(lay, "edges"), `[[`, NA, "path")), 2L)
  expect_plenkor_error(layoutOf(g, path = "x <- q -> y"), "node 'q' is not in the graph")
})
