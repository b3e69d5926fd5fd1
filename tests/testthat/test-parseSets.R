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
  # The largest node number is itself accepted, as a double and as an integer.
  for (largest in list(268435456, 268435456L)) {
    expect_identical(class(parseSets(list(X = largest), start_x, tableAsString = TRUE)), "Sets")
    invisible(gc())
  }
})

test_that("parseSets gives a Sets handle", {
  s <- parseSets(list(X = 1), start_x, tableAsString = TRUE)
  expect_identical(typeof(s), "externalptr")
  expect_identical(attributes(s), list(class = "Sets"))
})

test_that("malformed sets fail with their message", {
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

# The lines a child R process writes to stderr, run under `ulimit -v` (KiB).
stderr_under_address_limit <- function(kib, code) {
  script <- tempfile(fileext = ".R")
  err <- tempfile()
  on.exit(unlink(c(script, err)))
  writeLines(c("suppressPackageStartupMessages(library(plenkor))", code), script)
  rscript <- shQuote(file.path(R.home("bin"), "Rscript"))
  withr_libs(system(sprintf("ulimit -v %.0f && %s --vanilla %s >/dev/null 2>%s", kib, rscript,
                            shQuote(script), shQuote(err))))
  readLines(err)
}

test_that("sets larger than what the address-space limit leaves are refused, naming the limit", {
  # This session's size and 1 GiB more; thirty sets reaching the largest node
  # need 7.5 GiB.
  size <- grep("^VmSize:", readLines("/proc/self/status"), value = TRUE)
  kib <- as.numeric(gsub("[^0-9]", "", size)) + 2^20
  got <- stderr_under_address_limit(kib, c(
    sprintf('table <- "SETS %s"', paste0("s", 1:30, collapse = ", ")),
    'sets <- setNames(rep(list(268435456), 30), paste0("s", 1:30))',
    "message(tryCatch(parseSets(sets, table, TRUE), error = conditionMessage))",
    "message(class(parseSets(sets[1], table, TRUE)))"))
  expect_length(got, 3)
  # What is left depends on the moment; the rest of the message is exact.
  head <- paste0("Error: could not read sets: Error when parsing sets: not enough memory: ",
                 "the sets need 8053063680 bytes, more than the ")
  tail <- " bytes left under this process's address-space limit (RLIMIT_AS)"
  expect_true(startsWith(got[1], head), info = got[1])
  expect_true(endsWith(got[1], tail), info = got[1])
  expect_match(substr(got[1], nchar(head) + 1, nchar(got[1]) - nchar(tail)), "^[0-9]+$")
  expect_identical(got[2:3], c("User function panicked: parseSets", "Sets"))
})

test_that("an R error while set or edge names are read leaves nothing behind", {
  # Ten million names converted from numbers on first access: the conversion
  # allocates 80 MB, more than R may take once its vector heap is capped.
  res <- run_in_child(c(
    'rt <- parseRuletable("EDGES ---\nSETS X", TRUE)',
    "x <- vector('list', 1e7)",
    "names(x) <- as.character(seq_len(1e7))",
    "size <- function() as.numeric(gsub('[^0-9]', '', grep('^VmSize:', readLines('/proc/self/status'), value = TRUE)))",
    "before <- size()",
    "invisible(mem.maxVSize(gc()[2, 4] + 1))",
    "for (i in 1:4) {",
    "  cat(tryCatch(parseSets(x, rt), error = conditionMessage), '\\n')",
    "  cat(tryCatch(parseGraph(x, rt), error = conditionMessage), '\\n')",
    "}",
    "invisible(mem.maxVSize(Inf))",
    # Each call that leaked would keep 320 MB of name slots.
    "cat(size() - before < 2^20, '\\n')"))
  expect_identical(res$stdout, c(rep("vector memory exhausted (limit reached?) ", 8), "TRUE "))
  expect_identical(res$stderr, character(0))
})
