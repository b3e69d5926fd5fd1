# Checks a table of failing calls in one child R process (the diagnostics go to
# the process's own stderr, which only a child lets us read back).
#
# `cases` is a two-column character matrix: the R code of one call, and the
# exact text its failure writes to stderr (lines joined by "\n"). Every case must
# raise "User function panicked: {fun}"; a case that returns normally fails the
# test. `setup` is R code run first in the child.
expect_panics <- function(fun, cases, setup = character()) {
  got <- calls_in_child(cases[, 1], setup)
  for (i in seq_len(nrow(cases))) {
    expect_identical(got$error[[i]], paste0("User function panicked: ", fun), info = cases[i, 1])
    expect_identical(paste(got$stderr[[i]], collapse = "\n"), cases[i, 2], info = cases[i, 1])
  }
}

# R code that defines `name` as the given text, for a child's setup.
define <- function(name, value) paste(name, "<-", deparse1(value))
