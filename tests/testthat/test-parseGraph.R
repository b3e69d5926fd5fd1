# Graphs are observed through the search: `walk` follows every edge from the
# nodes of X, so reach() lists the nodes connected to X in breadth-first order,
# which also shows the order of each node's neighbours.
walk <- "EDGES --> <--, ---
SETS X
START --- AT X
OUTPUT ...
... | ... | true"

reach_from_1 <- function(graph) reach(graph, list(X = 1), walk, tableAsString = TRUE)

test_that("graph lists are read into the edges the search follows", {
  cases <- list(
    list(NULL, 1),
    list(list(), 1),
    list(list("-->" = NULL), 1),
    list(list("-->" = rbind(c(1, 2), c(3, 2), c(2, 4))), c(1, 2, 3, 4)),
    list(list("-->" = rbind(1:2)), c(1, 2)),
    list(list("---" = rbind(c(2, 1))), c(1, 2)),
    # Halves round away from zero.
    list(list("-->" = rbind(c(1.4, 2.5))), c(1, 3)),
    list(list("-->" = rbind(c(0.5, 2))), c(1, 2)),
    # Columns after the second are ignored; fewer than two hold no edges.
    list(list("-->" = rbind(c(1, 2, 3))), c(1, 2)),
    list(list("-->" = matrix(c(1, 3), ncol = 1)), 1),
    list(list("-->" = matrix(numeric(0), ncol = 2)), 1),
    list(list("-->" = matrix(numeric(0), nrow = 3, ncol = 0)), 1),
    # The last element of a name wins; earlier ones are not even read.
    list(list("-->" = rbind(c(1, 2)), "-->" = rbind(c(1, 3))), c(1, 3)),
    list(list("-->" = "not read", "-->" = rbind(c(1, 2))), c(1, 2)),
    # Edge lists are laid out in list order, a name where its last element is.
    list(list("<--" = rbind(c(1, 3)), "-->" = rbind(c(1, 2))), c(1, 3, 2)),
    list(list("-->" = rbind(c(1, 2)), "<--" = rbind(c(1, 3)), "-->" = rbind(c(1, 4))),
         c(1, 3, 4)),
    # A row twice and a loop add nothing new.
    list(list("---" = rbind(c(1, 2), c(1, 2), c(2, 2))), c(1, 2))
  )
  for (case in cases) {
    label <- deparse1(case[[1]])
    expect_identical(reach_from_1(case[[1]]), case[[2]], info = label)
    expect_identical(reach_from_1(parseGraph(case[[1]], walk, tableAsString = TRUE)), case[[2]],
                     info = label)
  }
})

test_that("parseGraph gives a Graph handle", {
  g <- parseGraph(list("-->" = rbind(c(1, 2))), walk, tableAsString = TRUE)
  expect_identical(typeof(g), "externalptr")
  expect_identical(attributes(g), list(class = "Graph"))
})

test_that("malformed graphs fail with their message", {
  neither <- "Error: edge list matrix contains neither integers nor floating point numbers"
  cases <- rbind(
    c("parseGraph(1, rt)", "Error: edges should be given as list"),
    c('parseGraph("a", rt)', "Error: edges should be given as list"),
    c("parseGraph(g, rt)", "Error: edges should be given as list"),
    c('parseGraph(list("-->" = c(1, 2)), rt)', edge_list),
    c('parseGraph(list("-->" = data.frame(a = 1, b = 2)), rt)', edge_list),
    c('parseGraph(list("-->" = rbind(c("1", "2"))), rt)', neither),
    c('parseGraph(list("-->" = rbind(c(TRUE, TRUE))), rt)', neither),
    c('parseGraph(list("-->" = factor_matrix), rt)', neither),
    c('parseGraph(list("-->" = rbind(c(0.4, 2))), rt)', not_positive),
    c('parseGraph(list("-->" = rbind(c(1, -0.5))), rt)', not_positive),
    c('parseGraph(list("-->" = rbind(c(0, 2))), rt)', not_positive),
    c('parseGraph(list("-->" = rbind(c(-3, 2))), rt)', not_positive),
    c('parseGraph(list("-->" = rbind(c(NA, 2))), rt)', not_positive),
    c('parseGraph(list("-->" = rbind(c(2, NaN))), rt)', not_positive),
    c('parseGraph(list("-->" = rbind(c(2, -Inf))), rt)', not_positive),
    c('parseGraph(list("-->" = rbind(c(1L, NA))), rt)', not_positive),
    c('parseGraph(list("-->" = rbind(c(1L, 0L))), rt)', not_positive),
    c('parseGraph(list("-->" = rbind(c(1L, 268435457L))), rt)', too_large("268435457")),
    c('parseGraph(list("-->" = rbind(c(.Machine$integer.max, 1L))), rt)',
      too_large("2147483647")),
    c('parseGraph(list("-->" = rbind(c(1, 268435457))), rt)', too_large("268435457")),
    c('parseGraph(list("-->" = rbind(c(1, 268435456.5))), rt)', too_large("268435456.5")),
    c('parseGraph(list("-->" = rbind(c(1, 3e8))), rt)', too_large("3e+08")),
    c('parseGraph(list("-->" = rbind(c(1, 1e300))), rt)', too_large("1e+300")),
    c('parseGraph(list("-->" = rbind(c(1, 2^64))), rt)', too_large("18446744073709551616")),
    c('parseGraph(list("-->" = rbind(c(1, 1234567890123456789))), rt)',
      too_large("1234567890123456768")),
    c('parseGraph(list("-->" = rbind(c(1, Inf))), rt)', too_large("Inf")),
    # Rows in order, the first endpoint before the second.
    c('parseGraph(list("-->" = rbind(c(1, 3e8), c(4e8, 1))), rt)', too_large("3e+08")),
    c('parseGraph(list("-->" = rbind(c(5e8, 3e8))), rt)', too_large("5e+08")),
    # Elements in list order, all read before any edge string is resolved.
    c('parseGraph(list("==>" = NULL, "-->" = "x"), rt)', edge_list),
    c('parseGraph(list("-->" = rbind(c(0, 1)), "<--" = "x"), rt)', not_positive),
    c('parseGraph(list("-->" = "x", "<--" = rbind(c(0, 1))), rt)', edge_list),
    c('parseGraph(list("-->" = "x", "-->" = rbind(c(0, 1))), rt)', not_positive),
    c('parseGraph(list("==>" = NULL), rt)',
      'ParseGraphError("edge ==> was not specified in rule table")'),
    c('parseGraph(list(rbind(c(1, 2))), rt)',
      'ParseGraphError("edge NA was not specified in rule table")'),
    c('parseGraph(list("a\\"b" = NULL), rt)',
      'ParseGraphError("edge a\\"b was not specified in rule table")'),
    c('parseGraph(list("-->" = NULL), "SETS X", TRUE)',
      'ParseGraphError("edge --> was not specified in rule table")'),
    c("parseGraph(list(), g)", "Error: expected a string as ruletable argument.")
  )
  expect_panics("parseGraph", cases, setup = c(
    define("rt", walk),
    "rt <- parseRuletable(rt, TRUE)",
    'g <- parseGraph(list("-->" = rbind(c(1, 2))), rt)',
    'factor_matrix <- factor(c("1", "2")); dim(factor_matrix) <- c(1, 2)'))
})
