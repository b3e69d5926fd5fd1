# Expects a call to fail with an error of class "plenkor_error" and exactly
# this message.
expect_plenkor_error <- function(object, message, info = NULL) {
  err <- tryCatch({
    object
    NULL
  }, error = function(e) e)
  expect_true(inherits(err, "plenkor_error"), info = paste(info, "gave no plenkor_error"))
  if (inherits(err, "error")) expect_identical(conditionMessage(err), message, info = info)
}
