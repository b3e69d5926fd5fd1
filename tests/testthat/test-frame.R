test_that("flag arguments are converted before the body runs", {
  expect_error(parseRuletable("x", NA), "Must not be NA.", fixed = TRUE)
})
