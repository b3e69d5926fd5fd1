test_that("marks are read, set in graph order, cleared and kept through edits", {
  g <- edgeList("dag { x [exposure] ; y [outcome] ; x -> m -> y ; x <- u -> y }")
  expect_identical(exposures(g), "x")
  expect_identical(outcomes(g), "y")
  expect_identical(latents(g), character())
  latents(g) <- c("u", "m", "u")
  expect_identical(attr(g, "latent"), c("m", "u"))
  adjustedNodes(g) <- factor("m")
  expect_identical(adjustedNodes(g), "m")
  exposures(g) <- NULL
  expect_null(attr(g, "exposure"))
  outcomes(g) <- character()
  expect_null(attr(g, "outcome"))
  # A changed edge list keeps the nodes, so it keeps the marks.
  g[["<->"]] <- matrix(c(1L, 4L), 1)
  expect_identical(latents(edgeList(g)), c("m", "u"))
  # A graph without node names is marked by node number.
  u <- edgeList(rbind(c(0, 1, 0), c(0, 0, 1), c(0, 0, 0)))
  exposures(u) <- c(3, 1)
  expect_identical(exposures(u), c(1L, 3L))
  expect_identical(outcomes(u), integer())
  # Any graph edgeList() reads can be asked.
  expect_identical(latents("a -> b ; c [latent] ; c -> a"), "c")
})

test_that("marks name nodes of the graph, or the setter says what is wrong", {
  g <- edgeList("a -> b")
  u <- edgeList(matrix(c(0, 0, 1, 0), 2))
  cases <- list(
    list(quote(exposures(g) <- "z"), "exposures(x) <- value: node 'z' is not in the graph"),
    list(quote(outcomes(g) <- c("a", NA)), "outcomes(x) <- value: expected node names, found NA"),
    list(quote(latents(g) <- 1), "latents(x) <- value: expected node names (a character vector), found a numeric vector"),
    list(quote(adjustedNodes(u) <- c(1, 1e20)), "adjustedNodes(x) <- value: node '1e+20' is not in the graph"),
    list(quote(exposures(u) <- 1.5),
         "exposures(x) <- value: expected node numbers (the graph has no node names), found a number that is not whole or NA"),
    list(quote(exposures(u) <- "a"),
         "exposures(x) <- value: expected node numbers (the graph has no node names), found a character vector"),
    list(quote(exposures(g) <- "a\u200b"), "exposures(x) <- value: node 'a\\u200b' is not in the graph"),
    list(quote({ l <- list(); exposures(l) <- "a" }),
         "exposures(x) <- value: argument 'x' must be a graph converted by edgeList(), found a list")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
  expect_identical(exposures(g), character())
})

test_that("on dagitty objects the readers and setters are dagitty's", {
  skip_if_not_installed("dagitty")
  d <- dagitty::dagitty("dag { x -> y ; u -> x ; u -> y }")
  exposures(d) <- "x"
  latents(d) <- "u"
  expect_s3_class(d, "dagitty")
  expect_identical(exposures(d), dagitty::exposures(d))
  expect_identical(latents(d), "u")
  expect_identical(attr(edgeList(d), "latent"), "u")
})

test_that("positions are read from pos, set by name, partly or wholly cleared", {
  g <- edgeList('dag { a [pos="1,2"] b [pos="-0.5, 3e2"] c ; a -> b -> c ; a [pos="4,5"] }')
  # A later pos of the same node wins; a node without one is NA.
  expect_identical(attr(g, "coordinates"), list(x = c(a = 4, b = -0.5, c = NA), y = c(a = 5, b = 300, c = NA)))
  coordinates(g) <- list(x = c(c = 7, a = NA), y = c(a = NA, c = 8))
  expect_identical(coordinates(g), list(x = c(a = NA, b = -0.5, c = 7), y = c(a = NA, b = 300, c = 8)))
  coordinates(g) <- list(x = c(b = NA, c = NA), y = c(b = NA, c = NA))
  expect_null(attr(g, "coordinates"))
  none <- c(a = NA_real_, b = NA_real_, c = NA_real_)
  expect_identical(coordinates(g), list(x = none, y = none))
  coordinates(g) <- list(x = c(a = 1), y = c(a = 1))
  coordinates(g) <- NULL
  expect_null(attr(g, "coordinates"))
  # Numbered nodes are named by their numbers.
  u <- edgeList(matrix(c(0, 0, 1, 0), 2) == 1)
  coordinates(u) <- list(x = c("2" = 1), y = c("2" = 0))
  expect_identical(coordinates(u), list(x = c("1" = NA, "2" = 1), y = c("1" = NA, "2" = 0)))
  cases <- list(
    list(quote(coordinates(g) <- list(x = 1, y = 2)),
         "coordinates(x) <- value: expected list(x = , y = ) of numbers named by node, found a list"),
    list(quote(coordinates(g) <- c(a = 1)),
         "coordinates(x) <- value: expected list(x = , y = ) of numbers named by node, found a numeric vector"),
    list(quote(coordinates(g) <- list(x = c(a = 1), y = c(b = 1))),
         "coordinates(x) <- value: expected the same node names in 'x' and 'y', each once, found different ones"),
    list(quote(coordinates(g) <- list(x = c(zz = 1), y = c(zz = 1))), "coordinates(x) <- value: node 'zz' is not in the graph"),
    list(quote(coordinates(x) <- NULL), "coordinates(x) <- value: argument 'x' must be a graph converted by edgeList(), found a character vector"),
    list(quote(coordinates(g) <- list(x = c(a = 1, b = Inf), y = c(a = 1, b = 2))),
         "coordinates(x) <- value: expected finite numbers or NA as positions, found Inf"),
    list(quote(coordinates(g) <- new.env()),
         "coordinates(x) <- value: expected list(x = , y = ) of numbers named by node, found an environment"),
    list(quote(edgeList('a [pos="1;2"]')),
         "argument 'x': expected a position of two numbers such as pos=\"1,2\" for node 'a', found pos=\"1;2\"")
  )
  x <- "a -> b"
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})
