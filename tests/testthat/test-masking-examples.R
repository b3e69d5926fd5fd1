# dagitty's own help-page examples of the functions plenkor shares with it, run
# once with dagitty's functions alone and once with plenkor's attached after
# them (plenkor's exports in front of dagitty's on the search path): every
# top-level call must give the same answer, compared as sets where the two
# packages order their answers differently.

# Attach-order environments: dagitty's exports, and plenkor's in front.
exampleScopes <- function() {
  dag <- new.env(parent = globalenv())
  for (f in getNamespaceExports("dagitty")) assign(f, getExportedValue("dagitty", f), envir = dag)
  both <- new.env(parent = dag)
  for (f in getNamespaceExports("plenkor")) assign(f, getExportedValue("plenkor", f), envir = both)
  list(dagitty = dag, plenkor = both)
}

# An answer in a form both packages' answers reach: edge sets of graphs,
# sorted node sets, statement keys, data frames keyed by statement.
canonical <- function(v) {
  if (inherits(v, c("dagitty", "plenkor_graph"))) {
    g <- edgeList(v)
    nodes <- attr(g, "nodes")
    edges <- unlist(lapply(names(g), function(kind) {
      m <- g[[kind]]
      a <- nodes[m[, 1]]
      b <- nodes[m[, 2]]
      if (kind %in% c("<->", "---", "o-o")) {
        swap <- a > b
        tmp <- a[swap]; a[swap] <- b[swap]; b[swap] <- tmp
      }
      paste(a, kind, b)
    }))
    return(list(nodes = sort(as.character(nodes)), edges = sort(edges)))
  }
  if (inherits(v, c("dagitty.cis", "plenkor_cis"))) return(sort(ciKeys(v)))
  if (inherits(v, c("dagitty.sets", "plenkor_sets"))) {
    return(sort(vapply(v, function(s) paste(sort(unlist(s)), collapse = ","), "")))
  }
  if (inherits(v, c("dagitty.ivs", "plenkor_ivs"))) {
    return(sort(vapply(v, function(s) paste(s$I, "|", paste(sort(unlist(s$Z)), collapse = ",")), "")))
  }
  if (is.data.frame(v)) {
    key <- ciKeys(lapply(strsplit(rownames(v), " | ", fixed = TRUE), function(p) {
      sides <- strsplit(p[[1]], " _||_ ", fixed = TRUE)[[1]]
      list(X = strsplit(sides[[1]], ", ")[[1]], Y = strsplit(sides[[2]], ", ")[[1]],
           Z = if (length(p) > 1) strsplit(p[[2]], ", ")[[1]] else character())
    }))
    m <- as.matrix(v)[order(key), , drop = FALSE]
    rownames(m) <- sort(key)
    return(m)
  }
  if (is.character(v) && is.null(dim(v))) return(sort(v))
  if (is.list(v) && !is.object(v)) return(lapply(v, canonical))
  v
}

ciKeys <- function(cis) {
  vapply(cis, function(s) {
    sides <- sort(c(paste(sort(s$X), collapse = ","), paste(sort(s$Y), collapse = ",")))
    paste(sides[[1]], "_||_", sides[[2]], "|", paste(sort(unlist(s$Z)), collapse = ","))
  }, character(1), USE.NAMES = FALSE)
}

# The example code of dagitty's help pages that document a shared function.
sharedExamples <- function() {
  shared <- intersect(getNamespaceExports("dagitty"), getNamespaceExports("plenkor"))
  db <- tools::Rd_db("dagitty")
  pages <- list()
  for (name in names(db)) {
    rd <- db[[name]]
    tags <- vapply(rd, attr, "", "Rd_tag")
    aliases <- unlist(lapply(rd[tags == "\\alias"], as.character))
    if (!any(aliases %in% shared)) next
    out <- tempfile(fileext = ".R")
    tools::Rd2ex(rd, out = out)
    if (file.exists(out)) pages[[name]] <- parse(out, keep.source = FALSE)
  }
  pages
}

test_that("dagitty's examples of the shared functions give the same answers with plenkor attached last", {
  skip_if_not_installed("dagitty")
  scopes <- exampleScopes()
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  pages <- sharedExamples()
  expect_gt(length(pages), 8)
  calls <- 0
  for (page in names(pages)) {
    envs <- lapply(scopes, function(scope) new.env(parent = scope))
    for (expr in pages[[page]]) {
      run <- function(env) {
        set.seed(1)
        tryCatch(suppressWarnings(withVisible(eval(expr, env))), error = function(e) structure(conditionMessage(e), class = "failed"))
      }
      theirs <- run(envs$dagitty)
      ours <- run(envs$plenkor)
      info <- paste(page, ":", deparse1(expr))
      # Pictures are no answers: plenkor's plot() gives its layout, dagitty's nothing.
      if (inherits(theirs, "failed") || grepl("\\bplot\\b", deparse1(expr), perl = TRUE)) next
      expect_false(inherits(ours, "failed"), info = paste(info, "|", unclass(ours)))
      if (inherits(ours, "failed") || !theirs$visible) next
      calls <- calls + 1
      a <- canonical(theirs$value)
      b <- canonical(ours$value)
      if (is.matrix(a) && is.numeric(a)) {
        # The RMSEA intervals of "cis.chisq": plenkor's invert the noncentral
        # chi-square exactly, dagitty's approximate it (see ?localTests).
        a <- a[, !startsWith(colnames(a), "rmsea "), drop = FALSE]
        b <- b[, !startsWith(colnames(b), "rmsea "), drop = FALSE]
        expect_equal(b, a, tolerance = 1e-8, info = info)
      } else {
        expect_equal(b, a, info = info, ignore_attr = TRUE)
      }
    }
  }
  expect_gt(calls, 15)
})
