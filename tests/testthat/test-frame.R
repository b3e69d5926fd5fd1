# The call frame: flag conversion, the panic error and its diagnostic.

conversion_error <- function(expr) {
  msg <- tryCatch({
    expr
    NULL
  }, error = conditionMessage)
  if (is.null(msg)) stop("expected a conversion error, but the call succeeded")
  msg
}

test_that("every bad tableAsString raises its conversion message", {
  cases <- list(
    list(NA, "Must not be NA."),
    list(NA_character_, "Must not be NA."),
    list(NA_real_, "Must not be NA."),
    list(NA_integer_, "Must not be NA."),
    list(NA_complex_, "Must not be NA."),
    list(logical(0), "Expected non zero length"),
    list(c(TRUE, FALSE), "Expected Scalar, got Logicals"),
    list(c(NA, NA), "Expected Scalar, got Logicals"),
    # NA only counts for a single element, and NaN is not NA
    list(c(NA_real_, NA_real_), "Expected Logicals got Doubles"),
    list(NaN, "Expected Logicals got Doubles"),
    list("TRUE", "Expected Logicals got Strings"),
    list(character(0), "Expected Logicals got Strings"),
    list(1, "Expected Logicals got Doubles"),
    list(1L, "Expected Logicals got Integers"),
    list(1i, "Expected Logicals got Complexes"),
    list(NULL, "Expected Logicals got Null"),
    list(list(TRUE), "Expected Logicals got List"),
    list(as.raw(1), "Expected Logicals got Raw"),
    list(quote(x), "Expected Logicals got Symbol"),
    list(quote(f(x)), "Expected Logicals got Language"),
    list(pairlist(a = TRUE), "Expected Logicals got Pairlist"),
    list(function() TRUE, "Expected Logicals got Function"),
    list(sum, "Expected Logicals got Builtin"),
    list(`if`, "Expected Logicals got Special"),
    list(new.env(), "Expected Logicals got Environment"),
    list(expression(TRUE), "Expected Logicals got Expressions"),
    list(compiler::compile(quote(TRUE)), "Expected Logicals got Bytecode"),
    list(new("externalptr"), "Expected Logicals got ExternalPtr"),
    list(methods::getClass("numeric"), "Expected Logicals got S4")
  )
  for (case in cases) {
    # The path is never looked at: conversion comes first.
    expect_identical(conversion_error(parseRuletable("no such file", case[[1]])), case[[2]])
  }
})

test_that("flags are converted in argument order and the first bad one is reported", {
  expect_identical(
    conversion_error(reach(NULL, NULL, "no such file", tableAsString = 1, verbose = NA)),
    "Expected Logicals got Doubles")
  expect_identical(
    conversion_error(reach(NULL, NULL, "no such file", tableAsString = FALSE, verbose = "yes")),
    "Expected Logicals got Strings")
  expect_identical(
    conversion_error(parseGraph(NULL, "no such file", tableAsString = c(TRUE, TRUE))),
    "Expected Scalar, got Logicals")
  expect_identical(
    conversion_error(parseSets(NULL, "no such file", tableAsString = logical(0))),
    "Expected non zero length")
})

test_that("a flag error is raised before the ruletable file is opened", {
  res <- run_in_child(c(
    'r <- tryCatch(parseRuletable("no such file", NA), error = conditionMessage)',
    'cat(r, "\\n", sep = "")'))
  expect_identical(res$stdout, "Must not be NA.")
  expect_identical(res$stderr, character(0))
})

test_that("a failing body raises the panic error and writes only its message to stderr", {
  res <- run_in_child(c(
    'r <- tryCatch(parseRuletable("no such file", FALSE), error = conditionMessage)',
    'cat(r, "\\n", sep = "")'))
  expect_identical(res$stdout, "User function panicked: parseRuletable")
  expect_identical(res$stderr,
    "Error: could not read ruletable no such file: I/O Error: No such file or directory (os error 2)")
})

test_that("the panic error names the R function that failed", {
  res <- run_in_child(c(
    'panic <- function(expr) cat(tryCatch({ expr; "no error" }, error = conditionMessage), "\\n", sep = "")',
    'panic(parseRuletable(NULL))',
    'panic(parseGraph(NULL, NULL))',
    'panic(parseSets(NULL, NULL))',
    'panic(reach(NULL, NULL, NULL))',
    # a failed call leaves nothing behind for the next one
    'print(class(parseRuletable("", TRUE)))'))
  expect_identical(res$stdout, c(
    "User function panicked: parseRuletable",
    "User function panicked: parseGraph",
    "User function panicked: parseSets",
    "User function panicked: reach",
    '[1] "Ruletable"'))
  expect_identical(res$stderr[[1]], "Error: expected a string as ruletable argument.")
})

test_that("a % in a message is shown as it is", {
  res <- run_in_child(c(
    'r <- tryCatch(parseRuletable("a%sb%d%n"), error = conditionMessage)',
    'cat(r, "\\n", sep = "")'))
  expect_identical(res$stdout, "User function panicked: parseRuletable")
  expect_identical(res$stderr,
    "Error: could not read ruletable a%sb%d%n: I/O Error: No such file or directory (os error 2)")
})

test_that("each library exports its R_init_ function and nothing else", {
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm), "nm is not installed")
  for (name in c("plenkor", "plenkor_door")) {
    lib <- getLoadedDLLs()[[name]][["path"]]
    symbols <- system2(nm, c("-D", "--defined-only", shQuote(lib)), stdout = TRUE)
    expect_identical(sub("^.* ", "", symbols), paste0("R_init_", name))
  }
})

test_that("the door registers the R layer's routines, each by symbol only", {
  routines <- getDLLRegisteredRoutines("plenkor_door")$.Call
  expect_true(length(routines) > 0)
  expect_true(all(startsWith(names(routines), "door_")))
  # Registered by .Call() name in the door, never in the package's library.
  for (r in routines) {
    expect_identical(getNativeSymbolInfo(r$name, "plenkor_door")$numParameters, r$numParameters)
    expect_error(getNativeSymbolInfo(r$name, "plenkor"))
  }
  expect_true(all(c("door_search", "door_parse_ruletable", "door_parse_graph") %in% names(routines)))
  expect_true(is.loaded("door_search", PACKAGE = "plenkor_door"))
  # Dynamic lookup is off: a symbol of the library that is not in its table
  # cannot be called.
  expect_false(is.loaded("R_init_plenkor_door", PACKAGE = "plenkor_door"))
})

test_that("routines are reached by symbol and by name, and only registered ones", {
  table <- "EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\n... | ... | true"
  edges <- list("-->" = rbind(c(1, 2)))
  expect_identical(.Call(plenkor:::wrap__reach, edges, list(X = 1), table, TRUE, FALSE), c(1, 2))
  expect_identical(.Call("wrap__reach", edges, list(X = 1), table, TRUE, FALSE, PACKAGE = "plenkor"),
                   c(1, 2))
  expect_error(.Call("reach", edges, list(X = 1), table, TRUE, FALSE, PACKAGE = "plenkor"))
})
