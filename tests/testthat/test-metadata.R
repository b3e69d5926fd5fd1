# The hidden routines have no R function of their own: they are reached
# through their registered symbols.
metadata <- function() .Call(plenkor:::wrap__get_plenkor_metadata)
make_wrappers <- function(use_symbols, package_name) {
  .Call(plenkor:::wrap__make_plenkor_wrappers, use_symbols, package_name)
}

expect_error_message <- function(expr, message) {
  err <- expect_error(expr)
  expect_identical(conditionMessage(err), message)
}

lines_of <- function(text) strsplit(text, "\n", fixed = TRUE)[[1]]

example_table <- c(
  ' dsepTable <- "',
  "     EDGES --> <--",
  "     SETS X, Z",
  "     START <-- AT X",
  "     OUTPUT ...",
  "     --> | <-- | current in Z",
  "     ... | ... | current not in Z",
  ' "')

test_that("the metadata lists six functions, the last two hidden, and three types", {
  m <- metadata()
  expect_identical(names(m), c("name", "functions", "impls"))
  expect_identical(m$name, "plenkor")

  fns <- m$functions
  expect_null(names(fns))
  for (f in fns) {
    expect_identical(names(f), c("doc", "native_name", "mod_name", "r_name", "args",
                                 "return.type", "hidden"))
    expect_identical(f$native_name, f$r_name)
    expect_identical(f$mod_name, f$r_name)
    for (a in f$args) expect_identical(names(a), c("name", "arg_type"))
  }
  field <- function(name) vapply(fns, function(f) f[[name]], FUN.VALUE = fns[[1]][[name]])
  expect_identical(field("r_name"), c("reach", "parseRuletable", "parseGraph", "parseSets",
                                      "get_plenkor_metadata", "make_plenkor_wrappers"))
  expect_identical(field("hidden"), c(FALSE, FALSE, FALSE, FALSE, TRUE, TRUE))
  expect_identical(field("return.type"), c(rep("SEXP or error", 4), "Metadata", "String"))
  expect_identical(fns[[5]]$doc, "Metadata access function.")
  expect_identical(fns[[6]]$doc, "Wrapper generator.")

  args <- lapply(fns, function(f) {
    vapply(f$args, function(a) paste(a$name, a$arg_type, sep = ": "), "")
  })
  expect_identical(args, list(
    c("graph: SEXP", "sets: SEXP", "ruletable: SEXP", "tableAsString: bool", "verbose: bool"),
    c("ruletable: SEXP", "tableAsString: bool"),
    c("graph: SEXP", "ruletable: SEXP", "tableAsString: bool"),
    c("sets: SEXP", "ruletable: SEXP", "tableAsString: bool"),
    character(0),
    c("use_symbols: bool", "package_name: string")))
  expect_identical(fns[[5]]$args, list())

  expect_identical(m$impls, list(
    list(doc = "", name = "Ruletable", methods = list()),
    list(doc = "", name = "Graph", methods = list()),
    list(doc = "", name = "Sets", methods = list())))
})

test_that("the routine table registers the metadata's functions with their argument counts", {
  m <- metadata()
  # Exactly the six: the R layer's own routines are in the door's library.
  routines <- getDLLRegisteredRoutines("plenkor")$.Call
  expect_identical(names(routines), c("wrap__reach", "wrap__parseRuletable", "wrap__parseGraph",
                                      "wrap__parseSets", "wrap__get_plenkor_metadata",
                                      "wrap__make_plenkor_wrappers"))
  expect_identical(unname(vapply(routines, function(r) r$name, "")),
                   paste0("wrap__", vapply(m$functions, function(f) f$r_name, "")))
  expect_identical(unname(vapply(routines, function(r) r$numParameters, 0L)),
                   vapply(m$functions, function(f) length(f$args), 0L))
})

test_that("the doc texts are roxygen blocks with a leading space on every line", {
  docs <- lapply(metadata()$functions[1:4], function(f) f$doc)
  expect_identical(docs[[1]], paste(c(
    " Perform the Plenko algorithm specified in the passed ruletable.",
    "",
    paste(" For the given graph and sets, a Plenko reachability algorithm is run according to",
          "the ruletable specified in the ruletable argument. The algorithm returns all",
          "reachable nodes. It is guaranteed to run in linear-time."),
    "",
    " @param graph A list mapping edge types to edge lists stored in matrix format.",
    " @param sets A list mapping set names to a list of elements.",
    " @param ruletable Path to a ruletable file.",
    paste(" @param tableAsString Optional argument to enable passing the ruletable as",
          "multi-line string. Default value is FALSE."),
    " @param verbose Optional argument to enable logging. Default value is FALSE.",
    " @return A vector of all reachable nodes.",
    " @examples",
    example_table,
    "",
    ' edgelist <- list("-->" = rbind(c(1, 2), c(3, 2), c(2, 4)))',
    ' sets <- list("X" = c(1), "Z" = c(4))',
    " reach(edgelist, sets, dsepTable, tableAsString=TRUE)",
    " @export"), collapse = "\n"))

  # The other three: each example starts with the table, and their own lines
  # follow it in their own order.
  tails <- list(
    c("", " rt <- parseRuletable(dsepTable, tableAsString=TRUE)",
      ' edgelist <- list("-->" = rbind(c(1, 2), c(3, 2), c(2, 4)))',
      ' sets <- list("X" = c(1), "Z" = c(4))', " reach(edgelist, sets, rt)", " @export"),
    c(' edgelist <- list("-->" = rbind(c(1, 2), c(3, 2), c(2, 4)))', "",
      " g <- parseGraph(edgelist, dsepTable, tableAsString=TRUE)",
      ' sets <- list("X" = c(1), "Z" = c(4))',
      " reach(edgelist, sets, dsepTable, tableAsString=TRUE)", " @export"),
    c(' sets <- list("X" = c(1), "Z" = c(4))', "",
      " s <- parseSets(sets, dsepTable, tableAsString=TRUE)",
      ' edgelist <- list("-->" = rbind(c(1, 2), c(3, 2), c(2, 4)))',
      " reach(edgelist, s, dsepTable, tableAsString=TRUE)", " @export"))
  firsts <- c(" Obtain an internal representation of a Plenko ruletable.",
              " Obtain an internal representation of a Plenko graph.",
              " Obtain an internal representation of Plenko sets.")
  for (i in 1:3) {
    doc <- docs[[i + 1]]
    lines <- lines_of(doc)
    expect_false(endsWith(doc, "\n"))
    expect_identical(lines[[1]], firsts[[i]])
    expect_identical(lines[[2]], "")
    at <- match(" @examples", lines)
    expect_identical(lines[-seq_len(at)], c(example_table, tails[[i]]))
    expect_true(all(startsWith(lines[lines != ""], " ")))
  }
})

test_that("with symbols, the wrappers name their routines and load the library", {
  lines <- lines_of(make_wrappers(TRUE, "plenkor"))
  expect_identical(lines[1:9], c(
    "# Generated by plenkor's wrapper generator: do not edit by hand.",
    "#",
    "# This file was created with the following call:",
    '#   .Call("wrap__make_plenkor_wrappers", use_symbols = TRUE, package_name = "plenkor")',
    "",
    "#' @usage NULL",
    "#' @useDynLib plenkor, .registration = TRUE",
    "NULL",
    ""))
  expect_identical(lines[[10]], "#' Perform the Plenko algorithm specified in the passed ruletable.")
  expect_identical(lines[[11]], "#'")
  expect_false("#' " %in% lines)
  expect_identical(grep(" <- function", lines, fixed = TRUE, value = TRUE), c(
    paste("reach <- function(graph, sets, ruletable, tableAsString = FALSE, verbose = FALSE)",
          ".Call(wrap__reach, graph, sets, ruletable, tableAsString, verbose)"),
    paste("parseRuletable <- function(ruletable, tableAsString = FALSE)",
          ".Call(wrap__parseRuletable, ruletable, tableAsString)"),
    paste("parseGraph <- function(graph, ruletable, tableAsString = FALSE)",
          ".Call(wrap__parseGraph, graph, ruletable, tableAsString)"),
    paste("parseSets <- function(sets, ruletable, tableAsString = FALSE)",
          ".Call(wrap__parseSets, sets, ruletable, tableAsString)"),
    paste("`$.Ruletable` <- function (self, name) { func <- Ruletable[[name]];",
          "environment(func) <- environment(); func }"),
    paste("`$.Graph` <- function (self, name) { func <- Graph[[name]];",
          "environment(func) <- environment(); func }"),
    paste("`$.Sets` <- function (self, name) { func <- Sets[[name]];",
          "environment(func) <- environment(); func }")))
})

test_that("the wrapper source ends with the Sets methods, each followed by an empty line", {
  text <- make_wrappers(TRUE, "plenkor")
  expect_true(endsWith(text, paste0(
    "Sets <- new.env(parent = emptyenv())\n\n",
    "#' @export\n",
    "`$.Sets` <- function (self, name) { func <- Sets[[name]]; ",
    "environment(func) <- environment(); func }\n\n",
    "#' @export\n",
    "`[[.Sets` <- `$.Sets`\n\n")))
})

test_that("without symbols, calls name their routine as a string in the given package", {
  text <- make_wrappers(FALSE, "plenkor")
  lines <- lines_of(text)
  expect_identical(lines[[4]], paste0('#   .Call("wrap__make_plenkor_wrappers", ',
                                      'use_symbols = FALSE, package_name = "plenkor")'))
  expect_identical(lines[[5]], "")
  expect_match(lines[[6]], "^#' Perform the Plenko algorithm")
  expect_false(grepl("useDynLib", text, fixed = TRUE))
  expect_true(paste0("parseSets <- function(sets, ruletable, tableAsString = FALSE) ",
                     '.Call("wrap__parseSets", sets, ruletable, tableAsString, ',
                     'PACKAGE = "plenkor")') %in% lines)

  # The text is R that defines working functions: a flag error can only come
  # back from the routine itself.
  env <- new.env()
  eval(parse(text = text), env)
  expect_identical(names(formals(env$reach)),
                   c("graph", "sets", "ruletable", "tableAsString", "verbose"))
  expect_error_message(env$parseRuletable("x", NA), "Must not be NA.")

  # The package name is written as given.
  other <- make_wrappers(FALSE, "other pkg")
  expect_match(other, 'package_name = "other pkg")\n', fixed = TRUE)
  expect_match(other, '.Call("wrap__reach", graph, sets, ruletable, tableAsString, verbose, PACKAGE = "other pkg")\n',
               fixed = TRUE)
})

test_that("make_plenkor_wrappers rejects arguments that are not a flag and one string", {
  cases <- list(
    list(NA, "plenkor", "Must not be NA."),
    list("TRUE", "plenkor", "Expected Logicals got Strings"),
    list(logical(0), "plenkor", "Expected non zero length"),
    list(c(TRUE, TRUE), "plenkor", "Expected Scalar, got Logicals"),
    list(NA, 1, "Must not be NA."),
    list(TRUE, 1, "Expected Strings got Doubles"),
    list(TRUE, NULL, "Expected Strings got Null"),
    list(TRUE, NA_character_, "Must not be NA."),
    list(TRUE, NA, "Must not be NA."),
    list(TRUE, character(0), "Expected non zero length"),
    list(TRUE, c("a", "b"), "Expected Scalar, got Strings"),
    list(TRUE, list("plenkor"), "Expected Strings got List"))
  for (case in cases) {
    expect_error_message(make_wrappers(case[[1]], case[[2]]), case[[3]])
  }
})

test_that("the committed R/wrappers.R is what the package writes", {
  path <- test_path("..", "..", "R", "wrappers.R")
  # A check of the built tarball runs the tests without the R sources.
  skip_if_not(file.exists(path), "the package's R sources are not beside the tests")
  committed <- readChar(path, file.size(path), useBytes = TRUE)
  expect_identical(committed, make_wrappers(TRUE, "plenkor"),
                   info = "R/wrappers.R is out of date: run make wrappers")
})
