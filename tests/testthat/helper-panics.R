# Checks a table of failing calls in one child R process (the diagnostics go to
# the process's own stderr, which only a child lets us read back).
#
# `cases` is a two-column character matrix: the R code of one call, and the
# exact text its failure writes to stderr (lines joined by "\n"). Every case must
# raise "User function panicked: {fun}"; a case that returns normally fails the
# test. `setup` is R code run first in the child.
expect_panics <- function(fun, cases, setup = character()) {
  markers <- sprintf("@case %d", seq_len(nrow(cases)))
  calls <- sprintf(
    'cat("%s\\n", file = stderr()); cat("%s ", tryCatch({%s; "no error"}, error = conditionMessage), "\\n", sep = "")',
    markers, markers, cases[, 1])
  res <- run_in_child(c(setup, calls, 'cat("@end\\n", file = stderr())'))
  expect_identical(res$status, 0L, info = paste(res$stderr, collapse = "\n"))

  # stderr lines between one marker and the next belong to that case.
  written <- setNames(rep(list(character()), length(markers)), markers)
  current <- NULL
  for (line in res$stderr) {
    if (line %in% markers) current <- line
    else if (line == "@end") current <- NULL
    else if (!is.null(current)) written[[current]] <- c(written[[current]], line)
  }
  for (i in seq_along(markers)) {
    raised <- res$stdout[startsWith(res$stdout, paste0(markers[i], " "))]
    expect_identical(raised, paste0(markers[i], " User function panicked: ", fun),
                     info = cases[i, 1])
    expect_identical(paste(written[[i]], collapse = "\n"), cases[i, 2], info = cases[i, 1])
  }
}

# R code that defines `name` as the given text, for a child's setup.
define <- function(name, value) paste(name, "<-", deparse1(value))
