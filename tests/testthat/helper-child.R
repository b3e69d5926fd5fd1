# Runs R code in a child R process with this session's library paths, so that
# what the package writes to the process's own stdout and stderr (the trace and
# the failure diagnostics, which bypass R's console) can be read back exactly.
# Returns list(status, stdout, stderr), the streams as character vectors of lines.
run_in_child <- function(code) {
  script <- tempfile(fileext = ".R")
  out <- tempfile()
  err <- tempfile()
  on.exit(unlink(c(script, out, err)))
  writeLines(c("suppressPackageStartupMessages(library(plenkor))", code), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  status <- withr_libs(system2(rscript, c("--vanilla", shQuote(script)), stdout = out, stderr = err))
  list(status = status, stdout = readLines(out, warn = FALSE), stderr = readLines(err, warn = FALSE))
}

withr_libs <- function(expr) {
  old <- Sys.getenv("R_LIBS", unset = NA)
  Sys.setenv(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  on.exit(if (is.na(old)) Sys.unsetenv("R_LIBS") else Sys.setenv(R_LIBS = old))
  force(expr)
}
