# Ctrl-C: a SIGINT during long work stops it, R's interrupt condition reaches
# the caller's handler, and the session goes on. Each call below runs for
# seconds when left alone (the conversion about half of one); the signal
# comes 0.3 s after it starts (0.05 s for the conversion), and the
# call must not return.

test_that("an interrupt stops long work, reaches the handler, and the session goes on", {
  res <- run_in_child(c(
    "interrupt_after <- function(expr, delay = 0.3) {",
    "  system(sprintf('(sleep %g; kill -INT %d)', delay, Sys.getpid()), wait = FALSE)",
    "  tryCatch({ expr; 'returned' }, interrupt = function(e) 'interrupted')",
    "}",
    # The search: a path of two million nodes in sixteen colors.
    "n <- 2e6",
    'colored <- paste0("EDGES --> <--\\nCOLORS ", paste0("c", 1:16, collapse = ", "),',
    '                  "\\nSETS X\\nSTART <--[...] AT X\\nOUTPUT ...\\n... | ...[...] | true")',
    "rt <- parseRuletable(colored, TRUE)",
    'g <- parseGraph(list("-->" = cbind(1:(n - 1), 2:n)), rt)',
    "s <- parseSets(list(X = 1), rt)",
    "cat(interrupt_after(reach(g, s, rt)), '\\n')",
    # Converting twenty million edges between random nodes, which takes some
    # 0.6 s (in node order they take 0.2 s, too little for a signal sent from
    # a loaded machine): the signal comes sooner.
    "set.seed(1)",
    'edges <- list("-->" = matrix(sample.int(1e7, 4e7, TRUE), ncol = 2))',
    "cat(interrupt_after(parseGraph(edges, rt), 0.05), '\\n')",
    "rm(edges)",
    # A ruletable file of 80000 rules over 90 edge strings.
    "file <- tempfile()",
    'writeLines(c(paste0("EDGES ", paste0("e", 1:90, collapse = ", ")),',
    '             sprintf("e%d | e%d | true", 1:80000 %% 90 + 1, 1:80000 %% 89 + 1)), file)',
    "cat(interrupt_after(parseRuletable(file)), '\\n')",
    # A calling handler that resumes gets the routine's error: the work is gone.
    "system(sprintf('(sleep 0.3; kill -INT %d)', Sys.getpid()), wait = FALSE)",
    "cat(withCallingHandlers(tryCatch(reach(g, s, rt), error = conditionMessage),",
    "                        interrupt = function(e) invokeRestart('resume')), '\\n')",
    "cat(reach(list('-->' = rbind(c(1, 2))), list(X = 1), rt), '\\n')"))
  expect_identical(res$status, 0L)
  expect_identical(res$stdout, c(rep("interrupted ", 3), "User function panicked: reach ",
                                 "1 2 "))
  # R starts a new line for each Ctrl-C that it takes while the work looks.
  expect_identical(res$stderr, c("", "", "", "", "interrupted"))
})
