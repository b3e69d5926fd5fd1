test_that("flag arguments are converted before the body runs", {
  expect_error(parseRuletable("x", NA), "Must not be NA.", fixed = TRUE)
})

test_that("a failing body writes its diagnostic to stderr and raises the panic error", {
  res <- run_in_child(c(
    'r <- tryCatch(parseRuletable("no such file", FALSE), error = conditionMessage)',
    'cat(r, "\\n", sep = "")'))
  expect_equal(res$stdout, "User function panicked: parseRuletable")
  expect_true(length(res$stderr) >= 1)
})
