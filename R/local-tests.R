# Testing a graph against data: each implied conditional independence, or a
# given list of them, tested on a data set. The continuous test reads every
# statement off one covariance matrix (one pass over the rows, then one small
# inversion per statement); the discrete test counts each statement's cells in
# one tabulate() over the rows.

#' Test the independencies a graph implies against data
#'
#' `localTests()` tests each conditional independence "X _||_ Y | Z" that the
#' graph `x` implies (those of [impliedConditionalIndependencies()], or the
#' statements given as `tests`) against the data, and gives one row per
#' statement. Its arguments and its results are those of dagitty's function
#' of this name, so a script gives the same table whichever package is
#' attached last; `ciTest()` tests one statement.
#'
#' \describe{
#'   \item{`"cis"`}{linear (partial correlation) tests, for continuous data:
#'     the estimate is the correlation of X and Y given Z (the correlation of
#'     their residuals after linear regression on Z), the p-value that of
#'     Fisher's z, \eqn{2\Phi(-|atanh(r)|\sqrt{n - 3 - |Z|})}, and the
#'     interval `h(atanh(r) -+ q / sqrt(n - 3 - |Z|))` with `q` the normal
#'     quantile of `conf.level`. With `interval = "dagitty"` (the default)
#'     `h` is `atan`, as dagitty computes it, so that the two packages give
#'     the same table; `interval = "fisher"` uses `tanh`, Fisher's interval,
#'     which stays inside (-1, 1). With `tol`, the test is of |rho| = tol
#'     against |rho| > tol, as dagitty's: the p-value is the chance, when
#'     Fisher's z of rho is `atanh(tol)`, of an estimate at least as far
#'     from 0 on either side. The columns are
#'     `estimate`, `p.value` and the two bounds, named by their levels
#'     (`"2.5%"`, `"97.5%"`). The covariance matrix of the columns used is
#'     computed once (or `sample.cov` is taken as it), and each statement
#'     costs one inversion of a `(|Z| + 2)`-square matrix.}
#'   \item{`"cis.chisq"`}{for categorical data: within each stratum of Z
#'     (each combination of its values that occurs), Pearson's chi-square
#'     statistic of the table of X by Y over the levels that occur in the
#'     stratum, with `(rows - 1)(columns - 1)` degrees of freedom; `x2` and
#'     `df` are their sums and `p.value` the upper tail of the chi-square
#'     distribution (1 when `df` is 0). `rmsea` is the mean over the strata
#'     with degrees of freedom of `sqrt(max(x2 / df - 1, 0) / (N - 1))`
#'     (N the stratum's rows), and its interval the mean of the strata's
#'     intervals. With `interval = "dagitty"` (the default) a stratum's
#'     bound at level `p` is dagitty's: the same formula with the statistic
#'     replaced by the `p` quantile of the noncentral chi-square distribution
#'     whose noncentrality is the statistic,
#'     `sqrt(max(qchisq(p, df, ncp = x2) / df - 1, 0) / (N - 1))`.
#'     `interval = "exact"` inverts the noncentral chi-square instead: the
#'     bound is `sqrt(lambda / (df (N - 1)))` with `lambda` the
#'     noncentrality whose distribution puts `x2` at upper-tail probability
#'     `p` (0 when the central one puts it lower), the usual RMSEA interval,
#'     which dagitty's is not.
#'     All columns are dagitty's with the default. Several nodes in X or Y are taken as one variable, the
#'     combination of their values.}
#' }
#' Other types (`"cis.loess"`, `"cis.pillai"`, the tetrad types) and
#' bootstrap intervals (`R`) are dagitty's own: they are handed to dagitty's
#' `localTests()` when dagitty is installed. In `"cis"`, a statement with
#' several nodes in X or Y goes to dagitty likewise.
#'
#' @param x The graph (anything [edgeList()] reads, a dagitty graph too), or
#'   `NULL` when `tests` is given.
#' @param data A data frame or matrix with a column per node tested.
#' @param type `"cis"` or `"cis.chisq"` (see Details), or one of dagitty's
#'   other types.
#' @param tests The statements to test: a list from
#'   [impliedConditionalIndependencies()] (plenkor's or dagitty's), or any
#'   list of lists with elements `X`, `Y` and `Z` (or `x`, `y`, `z`);
#'   `NULL` tests those the graph implies.
#' @param sample.cov,sample.nobs For `"cis"` without `data`: a covariance
#'   matrix with the node names as row and column names, and the number of
#'   rows it was computed from.
#' @param conf.level The level of the intervals.
#' @param R Bootstrap replicates (dagitty's; `NULL` for the intervals above).
#' @param max.conditioning.variables Test only the statements with at most
#'   this many nodes in Z; `NULL` for all.
#' @param abbreviate.names `TRUE` to abbreviate the node names in the row
#'   names, as [abbreviate()] does.
#' @param tol `NULL`, or the bound on |rho| of the one-sided test (`"cis"`).
#' @param loess.pars Passed on to dagitty (`"cis.loess"`).
#' @param interval `"dagitty"` (dagitty's intervals), `"fisher"` (the
#'   `"cis"` intervals back-transformed with `tanh`) or `"exact"` (the
#'   `"cis.chisq"` RMSEA intervals by inverting the noncentral chi-square);
#'   see Details.
#' @return A data frame with a row per statement, named by it
#'   (`"a _||_ b | c"`), of class `c("plenkor_local_tests", "data.frame")`;
#'   `plot()` draws each statement's estimate and interval on a line.
#' @seealso [impliedConditionalIndependencies()] for the statements.
#' @examples
#' set.seed(1)
#' n <- 500
#' a <- rnorm(n); m <- a + rnorm(n); y <- m + rnorm(n)
#' df <- data.frame(a = a, m = m, y = y)
#' localTests("dag { a -> m -> y }", df)
#' localTests("dag { a -> y -> m }", df)
#' ciTest("a", "y", "m", df)
#' r <- localTests("dag { a -> m -> y ; a -> y }", df, tests = list(list(X = "a", Y = "y", Z = "m")))
#' plot(r)
#' @export
localTests <- function(x = NULL, data = NULL,
                       type = c("cis", "cis.loess", "cis.chisq", "cis.pillai", "tetrads", "tetrads.within",
                                "tetrads.between", "tetrads.epistemic"),
                       tests = NULL, sample.cov = NULL, sample.nobs = NULL, conf.level = 0.95, R = NULL,
                       max.conditioning.variables = NULL, abbreviate.names = TRUE, tol = NULL,
                       loess.pars = NULL, interval = c("dagitty", "fisher", "exact")) {
  type <- oneOf(type, c("cis", "cis.loess", "cis.chisq", "cis.pillai", "tetrads", "tetrads.within",
                        "tetrads.between", "tetrads.epistemic"), "type")
  interval <- oneOf(interval, c("dagitty", "fisher", "exact"), "interval")
  intervalType <- c(dagitty = type, fisher = "cis", exact = "cis.chisq")[[interval]]
  if (type != intervalType) {
    plenkorError("argument 'interval': \"%s\" applies to type = \"%s\" only", interval, intervalType)
  }
  if (!is.numeric(conf.level) || length(conf.level) != 1 || is.na(conf.level) || conf.level <= 0 ||
      conf.level >= 1) {
    plenkorError("argument 'conf.level' must be a number between 0 and 1, found %s", describe(conf.level))
  }
  peer <- function(why) {
    if (!requireNamespace("dagitty", quietly = TRUE)) {
      plenkorError("localTests(): %s needs dagitty, which is not installed", why)
    }
    if (!is.null(x) && !inherits(x, "dagitty")) x <- dagitty::as.dagitty(asGraph(x))
    if (!is.null(tests)) tests <- dagittyStatements(statementList(tests))
    dagitty::localTests(x, data, type, tests, sample.cov, sample.nobs, conf.level, R,
                        max.conditioning.variables, abbreviate.names, tol, loess.pars)
  }
  if (!type %in% c("cis", "cis.chisq")) return(peer(sprintf("type = \"%s\"", type)))
  if (!is.null(R)) return(peer("argument 'R' (bootstrap intervals)"))
  if (is.null(data) && (type == "cis.chisq" || is.null(sample.cov))) {
    plenkorError(if (type == "cis") "argument 'data' is missing, expected a data frame (or 'sample.cov' and 'sample.nobs')"
                 else "argument 'data' is missing, expected a data frame")
  }
  if (is.null(tests)) {
    if (is.null(x)) plenkorError("localTests(): give the graph 'x' or the statements 'tests'")
    tests <- impliedConditionalIndependencies(x)
  }
  st <- statementList(tests)
  if (!is.null(max.conditioning.variables)) {
    keep <- lengths(lapply(st, `[[`, "Z")) <= needCount(max.conditioning.variables, "max.conditioning.variables")
    st <- st[keep]
  }
  if (type == "cis" && any(lengths(lapply(st, `[[`, "X")) > 1 | lengths(lapply(st, `[[`, "Y")) > 1)) {
    return(peer("a statement with several nodes in X or Y"))
  }
  used <- unique(unlist(lapply(st, unlist, use.names = FALSE), use.names = FALSE))
  columns <- if (!is.null(data)) colnames(data) else colnames(sample.cov)
  if (is.null(data) && is.null(sample.nobs)) plenkorError("argument 'sample.nobs' is missing, expected the number of rows")
  missingColumn <- setdiff(used, columns)
  if (length(missingColumn)) {
    plenkorError("node '%s' of the statements is not a column of %s", missingColumn[[1]],
                 if (is.null(data)) "'sample.cov'" else "'data'")
  }
  rows <- if (type == "cis") {
    cisTable(st, data, sample.cov, sample.nobs, used, conf.level, tol, interval)
  } else {
    chisqTable(st, data, conf.level, exact = interval == "exact")
  }
  # A statement given twice is tested twice, its second row name marked ".1".
  rownames(rows) <- make.unique(statementNames(st, abbreviate.names))
  structure(rows, class = c("plenkor_local_tests", "data.frame"))
}

#' @rdname localTests
#' @param X,Y,Z The nodes of one statement, X independent of Y given Z.
#' @param ... Further arguments of `localTests()`.
#' @export
ciTest <- function(X, Y, Z = NULL, data, ...) {
  needArguments("X", "Y", c(data = "a data frame"))
  localTests(data = data, tests = list(list(X = X, Y = Y, Z = if (is.null(Z)) character() else Z)), ...)
}

# The statements as a list of list(X, Y, Z) of character vectors, from either
# package's lists or from lists with fields x, y, z.
statementList <- function(tests) {
  if (!is.list(tests)) plenkorError("argument 'tests' must be a list of statements, found %s", describe(tests))
  lapply(tests, function(s) {
    if (!is.list(s)) plenkorError("argument 'tests' must be a list of statements (X, Y, Z), found %s", describe(s))
    field <- function(a, b) {
      v <- if (!is.null(s[[a]])) s[[a]] else s[[b]]
      as.character(unlist(v, use.names = FALSE))
    }
    out <- list(X = field("X", "x"), Y = field("Y", "y"), Z = field("Z", "z"))
    if (!length(out$X) || !length(out$Y)) plenkorError("argument 'tests': a statement must name nodes X and Y")
    out
  })
}

dagittyStatements <- function(st) {
  structure(lapply(st, function(s) structure(s, class = "dagitty.ci")), class = "dagitty.cis")
}

statementNames <- function(st, abbreviated) {
  short <- function(v) v
  if (isTRUE(abbreviated)) {
    all <- unique(unlist(st, use.names = FALSE))
    map <- abbreviate(all)
    short <- function(v) unname(map[v])
  }
  vapply(st, function(s) {
    line <- paste(paste(short(s$X), collapse = ", "), "_||_", paste(short(s$Y), collapse = ", "))
    if (length(s$Z)) paste(line, "|", paste(short(s$Z), collapse = ", ")) else line
  }, character(1))
}

levelNames <- function(p) paste0(format(100 * p, trim = TRUE, digits = max(2L, getOption("digits"))), "%")

# Partial correlations of every statement off one covariance matrix.
cisTable <- function(st, data, sample.cov, sample.nobs, used, conf.level, tol, interval) {
  if (!is.null(data)) {
    m <- data.matrix(as.data.frame(data)[used])
    n <- nrow(m)
    s <- stats::cov(m)
  } else {
    n <- sample.nobs
    s <- as.matrix(sample.cov)[used, used, drop = FALSE]
  }
  if (anyNA(s)) plenkorError("argument 'data' has missing values in the columns tested")
  k <- lengths(lapply(st, `[[`, "Z"))
  est <- vapply(st, function(t) {
    idx <- c(t$X, t$Y, t$Z)
    p <- solve(s[idx, idx, drop = FALSE])
    -p[1, 2] / sqrt(p[1, 1] * p[2, 2])
  }, numeric(1))
  root <- sqrt(n - 3 - k)
  z <- atanh(est)
  p <- if (is.null(tol)) {
    2 * stats::pnorm(-abs(z) * root)
  } else {
    # The chance of an estimate as far from 0 as this one when |rho| = tol.
    stats::pnorm(-(abs(z) - atanh(tol)) * root) + stats::pnorm(-(abs(z) + atanh(tol)) * root)
  }
  q <- stats::qnorm(1 - (1 - conf.level) / 2)
  back <- if (interval == "dagitty") atan else tanh
  out <- data.frame(estimate = est, p.value = p, back(z - q / root), back(z + q / root))
  names(out)[3:4] <- levelNames(c((1 - conf.level) / 2, 1 - (1 - conf.level) / 2))
  out
}

# Stratified Pearson chi-square tests, counted without a table per stratum:
# the statistic of a stratum is N * sum(O^2 / (R C)) - N over its occupied
# cells, so only the occupied cells are ever counted.
chisqTable <- function(st, data, conf.level, exact = FALSE) {
  data <- as.data.frame(data)
  code <- function(v) {
    if (!length(v)) return(rep(1L, nrow(data)))
    as.integer(factor(do.call(paste, c(lapply(v, function(col) as.integer(factor(data[[col]]))), sep = "\r"))))
  }
  lo <- (1 - conf.level) / 2
  rows <- lapply(st, function(t) {
    x <- code(t$X); y <- code(t$Y); z <- code(t$Z)
    ok <- !(is.na(x) | is.na(y) | is.na(z))
    x <- x[ok]; y <- y[ok]; z <- z[ok]
    nx <- max(x, 0L); ny <- max(y, 0L)
    cell <- tabulate(((z - 1) * ny + (y - 1)) * nx + x, nbins = max(z, 0L) * nx * ny)
    filled <- which(cell > 0)
    cz <- (filled - 1) %/% (nx * ny) + 1
    cy <- ((filled - 1) %/% nx) %% ny + 1
    cx <- (filled - 1) %% nx + 1
    o <- cell[filled]
    rx <- tabulate((z - 1) * nx + x, max(z, 0L) * nx)
    ry <- tabulate((z - 1) * ny + y, max(z, 0L) * ny)
    nz <- tabulate(z, max(z, 0L))
    part <- o^2 / (rx[(cz - 1) * nx + cx] * ry[(cz - 1) * ny + cy])
    stat <- nz * vapply(split(part, factor(cz, levels = seq_along(nz))), sum, numeric(1)) - nz
    stat[stat < 0] <- 0
    levx <- tabulate(ceiling(which(rx > 0) / nx), length(nz))
    levy <- tabulate(ceiling(which(ry > 0) / ny), length(nz))
    df <- (levx - 1) * (levy - 1)
    df[nz == 0] <- 0
    free <- df > 0
    x2 <- sum(stat[free]); dft <- sum(df[free])
    if (any(free)) {
      rm <- ifelse(stat[free] == 0, 0, sqrt(pmax(stat[free] / df[free] - 1, 0) / (nz[free] - 1)))
      bound <- if (exact) rmseaExact else rmseaQuantile
      lower <- bound(stat[free], df[free], nz[free], lo)
      upper <- bound(stat[free], df[free], nz[free], 1 - lo)
      c(mean(rm), x2, dft, stats::pchisq(x2, dft, lower.tail = FALSE), mean(lower), mean(upper))
    } else {
      c(0, 0, 0, 1, 0, 0)
    }
  })
  m <- do.call(rbind, rows)
  out <- data.frame(rmsea = m[, 1], x2 = m[, 2], df = m[, 3], p.value = m[, 4], m[, 5], m[, 6])
  names(out)[5:6] <- paste("rmsea", levelNames(c(lo, 1 - lo)))
  out
}

# dagitty's RMSEA bounds: the statistic is taken as the noncentrality of a
# noncentral chi-square distribution, whose quantile at `p` goes through the
# RMSEA formula in place of the statistic. Vectorised over the strata.
rmseaQuantile <- function(x2, df, n, p) {
  sqrt(pmax(stats::qchisq(p, df, ncp = x2) / df - 1, 0) / (n - 1))
}

# The exact bounds: the noncentrality at which the noncentral chi-square
# distribution with `df` degrees of freedom puts `x2` at upper-tail
# probability `p` (0 when even the central distribution puts it lower), as
# RMSEA.
rmseaExact <- function(x2, df, n, p) {
  one <- function(x2, df, n) {
    f <- function(ncp) stats::pchisq(x2, df, ncp = ncp, lower.tail = FALSE) - p
    if (f(0) >= 0) return(0)
    hi <- max(1, x2)
    while (f(hi) < 0) hi <- 2 * hi
    ncp <- stats::uniroot(f, c(0, hi), tol = 1e-12)$root
    sqrt(ncp / (df * (n - 1)))
  }
  mapply(one, x2, df, n)
}

#' @rdname localTests
#' @param xlab,xlim,sort.by.statistic,n For `plot()`: the axis label and
#'   range, whether to sort the statements by estimate, and how many to draw
#'   (those with the largest |estimate|).
#' @export
plot.plenkor_local_tests <- function(x, xlab = "test statistic (95% CI)", xlim = NULL, sort.by.statistic = TRUE,
                                     n = Inf, ...) {
  est <- x[[1]]
  lo <- x[[ncol(x) - 1]]
  hi <- x[[ncol(x)]]
  keep <- order(-abs(est))[seq_len(min(n, length(est)))]
  ord <- if (sort.by.statistic) keep[order(est[keep])] else sort(keep)
  if (is.null(xlim)) xlim <- range(c(lo[ord], hi[ord], 0), finite = TRUE)
  labels <- rownames(x)[ord]
  old <- graphics::par(mar = c(4, max(4, max(nchar(labels)) * 0.55), 1, 1))
  on.exit(graphics::par(old))
  k <- length(ord)
  graphics::plot(est[ord], seq_len(k), xlim = xlim, ylim = c(0.5, k + 0.5), yaxt = "n", ylab = "", xlab = xlab,
                 pch = 19, ...)
  graphics::segments(lo[ord], seq_len(k), hi[ord], seq_len(k))
  graphics::abline(v = 0, lty = 2, col = "grey50")
  graphics::axis(2, at = seq_len(k), labels = labels, las = 1)
  invisible(x)
}
