# Sets are observed through the search: `start_x` (`start_z`) starts in every
# member of X (Z) and takes no step, so on a graph holding nodes 1 to 10 reach()
# lists the members in increasing order.
start_x <- "EDGES ---
SETS X, Z
START --- AT X
OUTPUT ---"
start_z <- sub("AT X", "AT Z", start_x)
nodes_1_to_10 <- list("---" = rbind(c(1, 10)))

members <- function(sets, table = start_x) reach(nodes_1_to_10, sets, table, tableAsString = TRUE)

test_that("sets lists are read into the members the search starts from", {
  cases <- list(
    list(list(X = c(3, 1, 2)), c(1, 2, 3)),
    list(list(X = 2:3), c(2, 3)),
    list(list(X = matrix(c(4, 2), 1)), c(2, 4)),
    # Halves round away from zero.
    list(list(X = c(0.5, 2.5, 4.49)), c(1, 3, 4)),
    list(list(X = NULL), numeric(0)),
    list(list(), numeric(0)),
    list(NULL, numeric(0)),
    list(list(Z = 1), numeric(0)),
    list(data.frame(X = c(5, 1)), c(1, 5)),
    # The last element of a name wins; earlier ones are not even read.
    list(list(X = c(2, 2), X = 1), 1),
    list(list(X = "a", X = 7), 7)
  )
  for (case in cases) {
    label <- deparse1(case[[1]])
    expect_identical(members(case[[1]]), case[[2]], info = label)
    expect_identical(members(parseSets(case[[1]], start_x, tableAsString = TRUE)), case[[2]],
                     info = label)
  }
  expect_identical(members(list(X = 1, Z = c(6, 2)), start_z), c(2, 6))
})

test_that("parseSets gives a Sets handle", {
  s <- parseSets(list(X = 1), start_x, tableAsString = TRUE)
  expect_identical(typeof(s), "externalptr")
  expect_identical(attributes(s), list(class = "Sets"))
})

test_that("malformed sets fail with their message", {
  too_large <- function(x) sprintf("Error: node id %s is too large (the limit is 268435456)", x)
  not_positive <- "Error: expected positive integer as node id"
  not_vector <- "Error: each set should be a vector"
  neither <- "Error: set vector contains neither integers nor floating point numbers"
  sets_error <- function(x) paste0("Error: could not read sets: Error when parsing sets: ", x)
  cases <- rbind(
    c("parseSets(1, rt)", "Error: sets should be given as list"),
    c("parseSets(s, rt)", "Error: sets should be given as list"),
    c("parseSets(sum, rt)", "Error: sets should be given as list"),
    c("parseSets(list(X = sum), rt)", not_vector),
    c("parseSets(list(X = quote(a)), rt)", not_vector),
    c("parseSets(list(X = s), rt)", not_vector),
    c('parseSets(list(X = "a"), rt)', neither),
    c("parseSets(list(X = TRUE), rt)", neither),
    c("parseSets(list(X = NA), rt)", neither),
    c("parseSets(list(X = list(1)), rt)", neither),
    c('parseSets(list(X = factor("1")), rt)', neither),
    c("parseSets(list(X = 1i), rt)", neither),
    c("parseSets(list(X = as.raw(1)), rt)", neither),
    c("parseSets(list(X = 0), rt)", not_positive),
    c("parseSets(list(X = 0.49), rt)", not_positive),
    c("parseSets(list(X = -1), rt)", not_positive),
    c("parseSets(list(X = -Inf), rt)", not_positive),
    c("parseSets(list(X = NaN), rt)", not_positive),
    c("parseSets(list(X = NA_real_), rt)", not_positive),
    c("parseSets(list(X = c(1L, NA_integer_)), rt)", not_positive),
    c("parseSets(list(X = -2L), rt)", not_positive),
    c("parseSets(list(X = 268435457), rt)", too_large("268435457")),
    c("parseSets(list(X = 268435457L), rt)", too_large("268435457")),
    c("parseSets(list(X = 2^31), rt)", too_large("2147483648")),
    c("parseSets(list(X = 1e10), rt)", too_large("1e+10")),
    c("parseSets(list(X = c(1, Inf, 0)), rt)", too_large("Inf")),
    c("parseSets(list(X = c(2, 2)), rt)", sets_error("found duplicate entry 1 in set X")),
    c("parseSets(list(X = c(5, 1, 5)), rt)", sets_error("found duplicate entry 4 in set X")),
    c("parseSets(list(X = 1, X = c(3, 3)), rt)", sets_error("found duplicate entry 2 in set X")),
    c("parseSets(list(W = 1), rt)", sets_error("set W was not specified in rule table")),
    c("parseSets(list(1), rt)", sets_error("set NA was not specified in rule table")),
    c("parseSets(list(X = 1, 2), rt)", sets_error("set  was not specified in rule table")),
    c('parseSets(list(X = 1), "EDGES ---", TRUE)',
      sets_error("set X was not specified in rule table")),
    # Elements in list order, all read before any name is resolved.
    c("parseSets(list(X = c(1, 0), W = 1), rt)", not_positive),
    c("parseSets(list(W = 1, X = 0), rt)", not_positive),
    c('parseSets(list(X = "a", Z = 0), rt)', neither),
    c('parseSets(list(Z = 0, X = "a"), rt)', not_positive),
    c("parseSets(list(), s)", "Error: expected a string as ruletable argument.")
  )
  expect_panics("parseSets", cases, setup = c(
    define("rt", start_x),
    "rt <- parseRuletable(rt, TRUE)",
    "s <- parseSets(list(X = 1), rt)"))
})
