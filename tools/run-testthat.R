# Runs the testthat suite against the installed package and ends with a
# "N passed, N failed" line; exits non-zero on any failure or error.
library(testthat)
results <- test_dir("tests/testthat", package = "plenkor", load_package = "installed",
                    reporter = ProgressReporter$new(show_praise = FALSE),
                    stop_on_failure = FALSE)
df <- as.data.frame(results)
failed <- sum(df$failed) + sum(df$error)
passed <- sum(df$nb) - sum(df$failed) - sum(df$skipped)
cat(sprintf("testthat: %d passed, %d failed, %d skipped\n", passed, failed, sum(df$skipped)))
quit(status = if (failed > 0) 1 else 0)
