# Converted graphs in worker processes: each worker parses a graph once, on
# its first query, and answers as this process does.

# Questions on a random DAG of 400 named nodes: d-separation of node pairs
# given a few others, and ancestors.
# Scrambled by arithmetic, not by the random number generator.
workload <- function() {
  n <- 400
  nodes <- sprintf("v%d", seq_len(n))
  a <- (seq_len(800) * 7919) %% n + 1
  b <- (seq_len(800) * 104729 + 17) %% n + 1
  keep <- a != b
  g <- edgeList(data.frame(from = nodes[pmin(a, b)[keep]], to = nodes[pmax(a, b)[keep]]), nodes = nodes)
  questions <- lapply(1:40, function(i) {
    s <- nodes[unique((i * c(13, 101, 211, 307, 389)) %% n + 1)]
    list(x = s[[1]], y = s[[2]], z = s[-(1:2)])
  })
  list(g = g, questions = questions)
}

# The answers to the questions, and whether the graph was parsed once for all
# of them: the handle after the last query is the one of the first.
answer <- function(g, questions) {
  first <- NULL
  answers <- lapply(questions, function(q) {
    out <- list(plenkor::dseparated(g, q$x, q$y, q$z), plenkor::ancestors(g, q$x))
    if (is.null(first)) first <<- plenkor:::graphHandle(g)
    out
  })
  list(answers = answers, once = identical(plenkor:::graphHandle(g), first))
}
# Sent to the workers: its environment goes with it, and the global one is
# not serialized.
environment(answer) <- globalenv()

# Workers find the package where this process does.
libs <- function() c(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))

test_that("PSOCK workers parse a graph once each and answer as this process does", {
  w <- workload()
  expected <- answer(w$g, w$questions)
  cl <- parallel::makePSOCKcluster(2, rscript_envs = libs())
  on.exit(parallel::stopCluster(cl))
  halves <- split(w$questions, rep(1:2, length.out = length(w$questions)))
  got <- parallel::clusterApply(cl, halves, answer, g = w$g)
  expect_identical(vapply(got, `[[`, NA, "once"), c(TRUE, TRUE))
  expect_identical(c(got[[1]]$answers, got[[2]]$answers), c(expected$answers[c(TRUE, FALSE)], expected$answers[c(FALSE, TRUE)]))
})

test_that("forked workers use the parse of this process", {
  skip_on_os("windows")
  w <- workload()
  expected <- answer(w$g, w$questions)
  handle <- plenkor:::graphHandle(w$g)
  got <- parallel::mclapply(1:2, function(i) {
    list(same = identical(plenkor:::graphHandle(w$g), handle), answers = answer(w$g, w$questions)$answers)
  }, mc.cores = 2)
  for (worker in got) {
    expect_true(worker$same)
    expect_identical(worker$answers, expected$answers)
  }
})

test_that("future multisession workers answer as this process does", {
  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  w <- workload()
  expected <- answer(w$g, w$questions)
  oplan <- future::plan(future::multisession, workers = 2, rscript_envs = libs())
  on.exit(future::plan(oplan))
  got <- future.apply::future_lapply(w$questions, function(q, g) answer(g, list(q))$answers[[1]],
                                     g = w$g, future.seed = NULL)
  expect_identical(got, expected$answers)
})
