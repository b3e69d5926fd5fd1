# localTests(): partial correlation and stratified chi-square tests of the
# statements a graph implies, against base R's tests and dagitty's table.

statementKey <- function(rows) {
  vapply(strsplit(rows, " | ", fixed = TRUE), function(p) {
    sides <- sort(vapply(strsplit(p[[1]], " _||_ ", fixed = TRUE)[[1]],
                         function(s) paste(sort(strsplit(s, ", ")[[1]]), collapse = ","), ""))
    z <- if (length(p) > 1) paste(sort(strsplit(p[[2]], ", ")[[1]]), collapse = ",") else ""
    paste(sides[[1]], "_||_", sides[[2]], "|", z)
  }, "")
}

byStatement <- function(r) {
  m <- as.matrix(r)
  key <- statementKey(rownames(r))
  m <- m[order(key), , drop = FALSE]
  rownames(m) <- sort(key)
  m
}

test_that("the partial correlation test is the residuals' correlation with Fisher's z", {
  withr::local_seed(5)
  n <- 300
  a <- rnorm(n); c <- rnorm(n); m <- a + c + rnorm(n); y <- m + 0.3 * a + rnorm(n)
  df <- data.frame(a = a, c = c, m = m, y = y)
  r <- localTests(data = df, tests = list(list(X = "a", Y = "y", Z = "m"), list(X = "a", Y = "c", Z = character())),
                  interval = "fisher", abbreviate.names = FALSE)
  expect_identical(rownames(r), c("a _||_ y | m", "a _||_ c"))
  expect_identical(names(r), c("estimate", "p.value", "2.5%", "97.5%"))
  rho <- cor(resid(lm(a ~ m)), resid(lm(y ~ m)))
  expect_equal(r$estimate[[1]], rho, tolerance = 1e-12)
  expect_equal(r$p.value[[1]], 2 * pnorm(-abs(atanh(rho)) * sqrt(n - 4)), tolerance = 1e-12)
  # Without Z, Fisher's interval is cor.test()'s.
  expect_equal(unlist(r[2, 3:4]), cor.test(a, c)$conf.int[1:2], tolerance = 1e-12, ignore_attr = TRUE)
  # dagitty's back-transform by default; the same from the covariance matrix.
  s <- localTests(sample.cov = cov(df), sample.nobs = n, tests = list(list(X = "a", Y = "y", Z = "m")),
                  conf.level = 0.9)
  q <- qnorm(0.95) / sqrt(n - 4)
  expect_equal(unlist(s[1, ]), c(rho, r$p.value[[1]], atan(atanh(rho) - q), atan(atanh(rho) + q)),
               tolerance = 1e-12, ignore_attr = TRUE)
  expect_identical(names(s)[3:4], c("5%", "95%"))
  # The statements of a graph, and a bound on their conditioning sets.
  all <- localTests("dag { a -> m <- c ; m -> y ; a -> y }", df)
  expect_setequal(rownames(all), c("a _||_ c", "c _||_ y | a, m"))
  expect_identical(rownames(localTests("dag { a -> m <- c ; m -> y ; a -> y }", df, max.conditioning.variables = 1)),
                   "a _||_ c")
})

test_that("the chi-square test sums Pearson's statistic over the strata of Z", {
  withr::local_seed(6)
  n <- 400
  z <- sample(c("p", "q", "r"), n, TRUE)
  x <- ifelse(runif(n) < ifelse(z == "p", 0.7, 0.3), "u", "v")
  y <- ifelse(runif(n) < ifelse(x == "u", 0.6, 0.4), "s", sample(c("t", "w"), n, TRUE))
  y[z == "r"] <- "s"
  df <- data.frame(x = x, y = y, z = z)
  r <- localTests(data = df, tests = list(list(X = "x", Y = "y", Z = "z")), type = "cis.chisq")
  expect_identical(names(r), c("rmsea", "x2", "df", "p.value", "rmsea 2.5%", "rmsea 97.5%"))
  strata <- lapply(c("p", "q"), function(s) suppressWarnings(chisq.test(table(x[z == s], y[z == s]), correct = FALSE)))
  x2 <- sum(vapply(strata, `[[`, 0, "statistic"))
  # The stratum r has one level of y: no degrees of freedom, left out.
  expect_equal(unlist(r[1, 2:4]), c(x2, 4, pchisq(x2, 4, lower.tail = FALSE)), tolerance = 1e-12, ignore_attr = TRUE)
  rm <- mean(vapply(seq_along(strata), function(k) {
    sqrt(max(strata[[k]]$statistic / 2 - 1, 0) / (sum(z == c("p", "q")[[k]]) - 1))
  }, 0))
  expect_equal(r$rmsea, rm, tolerance = 1e-12)
  expect_true(r[[5]] <= r$rmsea && r$rmsea <= r[[6]])
  none <- localTests(data = df[df$z == "r", ], tests = list(list(X = "x", Y = "y", Z = character())), type = "cis.chisq")
  expect_equal(unlist(none[1, ]), c(0, 0, 0, 1, 0, 0), ignore_attr = TRUE)
})

# A data frame of the counts of x by y in each stratum z (one matrix a stratum).
countsData <- function(...) {
  tables <- list(...)
  do.call(rbind, lapply(seq_along(tables), function(k) {
    idx <- which(tables[[k]] > 0, arr.ind = TRUE)
    data.frame(x = rep(idx[, 1], tables[[k]][idx]), y = rep(idx[, 2], tables[[k]][idx]), z = k)
  }))
}

# Boundary cases of the RMSEA interval: a statistic above df with a lower bound
# of 0, a statistic of 0, one below df, two strata at 99%, a tiny table at 50%.
rmseaCases <- list(
  list(list(matrix(c(12, 5, 7, 14), 2)), 0.95, c(0.3375462440595, 5.2156862745098, 1, 0.0223840106922, 0, 0.6780223306998)),
  list(list(matrix(10, 2, 2)), 0.95, c(0, 0, 1, 1, 0, 0.321211097108)),
  list(list(matrix(c(3, 4, 5, 2, 6, 3), 2)), 0.9, c(0, 1.408163265306, 2, 0.494562555866, 0, 0.414947863578)),
  list(list(matrix(c(30, 2, 4, 25, 3, 5, 2, 1, 28), 3), matrix(c(8, 9, 10, 7), 2)), 0.99,
       c(0.180922327742, 56.3211178844, 5, 6.97865327444e-11, 0.118947994840, 0.522417850897)),
  list(list(matrix(c(1, 2, 2, 1), 2)), 0.5, c(0, 0.666666666667, 1, 0.414216178243, 0, 0.512999998524))
)
chisqRow <- function(case, ...) {
  unlist(localTests(data = do.call(countsData, case[[1]]), tests = list(list(X = "x", Y = "y", Z = "z")),
                    type = "cis.chisq", conf.level = case[[2]], ...)[1, ])
}

test_that("the RMSEA interval of the chi-square test is dagitty's, with the exact inversion on demand", {
  for (case in rmseaCases) {
    expect_equal(chisqRow(case), case[[3]], tolerance = 1e-10, ignore_attr = TRUE, info = deparse1(case[[1]]))
    # The exact interval: the noncentrality whose distribution puts x2 at each bound's level.
    exact <- chisqRow(case, interval = "exact")
    expect_equal(exact[1:4], case[[3]][1:4], tolerance = 1e-10, ignore_attr = TRUE)
    expect_true(exact[[5]] <= exact[[1]] && exact[[1]] <= exact[[6]])
  }
  exact <- chisqRow(rmseaCases[[1]], interval = "exact")
  lambda <- exact[5:6]^2 * 1 * (38 - 1)
  expect_equal(pchisq(exact[[2]], 1, ncp = lambda, lower.tail = FALSE), c(0.025, 0.975), tolerance = 1e-8,
               ignore_attr = TRUE)
  expect_plenkor_error(localTests("dag { a ; b }", data.frame(a = 1:3, b = 1:3), interval = "exact"),
                       "argument 'interval': \"exact\" applies to type = \"cis.chisq\" only")
  expect_plenkor_error(localTests("dag { a ; b }", data.frame(a = 1:3, b = 1:3), type = "cis.chisq", interval = "fisher"),
                       "argument 'interval': \"fisher\" applies to type = \"cis\" only")
})

test_that("the chi-square test's table is dagitty's across statistics, degrees of freedom and sizes", {
  skip_if_not_installed("dagitty")
  withr::local_seed(12)
  cases <- rmseaCases
  for (k in 1:30) {
    strata <- lapply(seq_len(sample(1:3, 1)), function(s) {
      matrix(sample(0:sample(c(3, 12, 60), 1), 6 * 5, TRUE)[seq_len(prod(dims <- sample(2:6, 2)))], dims[[1]])
    })
    cases[[length(cases) + 1]] <- list(strata, sample(c(0.5, 0.9, 0.95, 0.99), 1))
  }
  for (case in cases) {
    data <- do.call(countsData, case[[1]])
    tests <- list(list(X = "x", Y = "y", Z = "z"))
    theirs <- dagitty::localTests(data = data, tests = tests, type = "cis.chisq", conf.level = case[[2]])
    expect_equal(chisqRow(case), unlist(theirs[1, ]), tolerance = 1e-8, info = deparse1(case))
  }
})

test_that("statements carry dagitty's fields and plot as estimates with intervals", {
  cis <- impliedConditionalIndependencies("dag { a -> m -> y }")
  expect_identical(cis[[1]]$X, "a")
  expect_identical(cis[[1]]$x, "a")
  expect_identical(cis[[1]][["Z"]], "m")
  expect_identical(format(cis[[1]]), "a _||_ y | m")
  withr::local_seed(7)
  df <- data.frame(a = rnorm(50), m = rnorm(50), y = rnorm(50))
  r <- localTests(data = df, tests = cis)
  expect_s3_class(r, "data.frame")
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_identical(plot(r), r)
})

test_that("localTests() refuses what it cannot test, naming the argument", {
  df <- data.frame(a = c(1, 2, 3, 4, 6), b = c(2, 1, 4, 3, 5))
  cases <- list(
    list(quote(localTests("dag { a -> b ; c }", df)), "node 'c' of the statements is not a column of 'data'"),
    list(quote(localTests("dag { a ; b }")), "argument 'data' is missing, expected a data frame (or 'sample.cov' and 'sample.nobs')"),
    list(quote(localTests(data = df)), "localTests(): give the graph 'x' or the statements 'tests'"),
    list(quote(localTests("dag { a ; b }", df, conf.level = 2)), "argument 'conf.level' must be a number between 0 and 1, found a numeric vector"),
    list(quote(localTests(data = df, tests = "a")), "argument 'tests' must be a list of statements, found a character vector"),
    list(quote(localTests(data = df, tests = list(list(X = "a")))), "argument 'tests': a statement must name nodes X and Y"),
    list(quote(localTests(data = transform(df, b = c(1, NA, 2, 3, 4)), tests = list(list(X = "a", Y = "b")))),
         "argument 'data' has missing values in the columns tested")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})

test_that("localTests() gives dagitty's tables on random graphs and simulated data", {
  skip_if_not_installed("dagitty")
  withr::local_seed(41)
  rows <- c(cis = 0, chisq = 0)
  for (k in 1:25) {
    n <- sample(4:9, 1)
    dag <- dagitty::randomDAG(n, runif(1, 0.2, 0.6))
    data <- dagitty::simulateSEM(dag, b.lower = -0.3, b.upper = 0.3, N = sample(c(60, 500), 1))
    theirs <- dagitty::localTests(dag, data, "cis")
    if (nrow(theirs) == 0) next
    ours <- localTests(dag, data, "cis")
    expect_equal(byStatement(ours), byStatement(theirs), tolerance = 1e-8, info = dagitty:::toString.dagitty(dag))
    # Each package's statements read by the other's function.
    tests <- dagitty::impliedConditionalIndependencies(dag)
    expect_equal(byStatement(localTests(data = data, tests = tests, conf.level = 0.8)),
                 byStatement(dagitty::localTests(data = data, tests = tests, conf.level = 0.8)), tolerance = 1e-8)
    expect_equal(byStatement(dagitty::localTests(data = data, tests = impliedConditionalIndependencies(dag))),
                 byStatement(theirs), tolerance = 1e-8)
    expect_equal(byStatement(localTests(dag, data, tol = 0.05)), byStatement(dagitty::localTests(dag, data, tol = 0.05)),
                 tolerance = 1e-8)
    rows[["cis"]] <- rows[["cis"]] + nrow(ours)
    if (k %% 3 == 0) {
      discrete <- dagitty::simulateLogistic(dag, N = 300)
      a <- byStatement(dagitty::localTests(dag, discrete, "cis.chisq"))
      b <- byStatement(localTests(dag, discrete, "cis.chisq"))
      expect_equal(b, a, tolerance = 1e-8)
      rows[["chisq"]] <- rows[["chisq"]] + nrow(b)
    }
  }
  expect_true(all(rows > 15), info = deparse1(rows))
})
