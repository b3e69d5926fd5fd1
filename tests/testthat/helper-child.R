# Runs R code in a child R process with this session's library paths, so that
# what the package writes to the process's own stdout and stderr (the trace and
# the failure diagnostics, which bypass R's console) can be read back exactly.
# Returns list(status, stdout, stderr), the streams as character vectors of lines.
# A child still running after `timeout` seconds (0: no limit) is stopped, with
# status 124: a call that must not hang fails its test instead of stopping the
# suite.
run_in_child <- function(code, timeout = 0) {
  script <- tempfile(fileext = ".R")
  out <- tempfile()
  err <- tempfile()
  on.exit(unlink(c(script, out, err)))
  writeLines(c("suppressPackageStartupMessages(library(plenkor))", code), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  status <- withr_libs(system2(rscript, c("--vanilla", shQuote(script)), stdout = out, stderr = err,
                               timeout = timeout))
  list(status = status, stdout = readLines(out, warn = FALSE), stderr = readLines(err, warn = FALSE))
}

withr_libs <- function(expr) {
  old <- Sys.getenv("R_LIBS", unset = NA)
  Sys.setenv(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  on.exit(if (is.na(old)) Sys.unsetenv("R_LIBS") else Sys.setenv(R_LIBS = old))
  force(expr)
}

# Runs `setup` and then each call (R source text) in one child R process.
# Gives a list of three, each with one element per call: `error`, the message of
# the error it raised (NA when it returned), `class`, the error's first class,
# and `stderr`, the lines it wrote to the process's stderr.
calls_in_child <- function(calls, setup = character(), timeout = 0) {
  results <- tempfile(fileext = ".rds")
  on.exit(unlink(results))
  markers <- sprintf("@case %d", seq_along(calls))
  run <- sprintf(paste('cat("%s\\n", file = stderr());',
                       'outcomes[[%d]] <- tryCatch({%s; c(NA_character_, NA_character_)}, error = function(e) c(conditionMessage(e), class(e)[[1]]))'),
                 markers, seq_along(calls), calls)
  res <- run_in_child(c(setup, "outcomes <- list()", run, 'cat("@end\\n", file = stderr())',
                        sprintf("saveRDS(outcomes, %s)", deparse(results))), timeout)
  if (res$status != 0) stop("the child R process failed (status ", res$status, "):\n",
                            paste(res$stderr, collapse = "\n"))
  # stderr lines between one marker and the next belong to that call.
  written <- setNames(rep(list(character()), length(markers)), markers)
  current <- NULL
  for (line in res$stderr) {
    if (line %in% markers) current <- line
    else if (line == "@end") current <- NULL
    else if (!is.null(current)) written[[current]] <- c(written[[current]], line)
  }
  outcomes <- readRDS(results)
  list(error = vapply(outcomes, `[[`, "", 1), class = vapply(outcomes, `[[`, "", 2),
       stderr = unname(written))
}
