# Handles: what they look like to R, which values are recognised as a
# Ruletable handle, and their lifetime.

test_that("a Ruletable handle is an external pointer with its class and tag", {
  h <- parseRuletable("EDGES --> <--", TRUE)
  expect_identical(typeof(h), "externalptr")
  expect_identical(attributes(h), list(class = "Ruletable"))
  # R cannot read a pointer's tag, but it writes it when serializing.
  saved <- serialize(h, NULL)
  expect_length(grepRaw("plenkor::Ruletable", saved, fixed = TRUE, all = TRUE), 1)
  # Restored, it looks the same and holds nothing (see below).
  expect_identical(attributes(unserialize(saved)), list(class = "Ruletable"))
})

test_that("a Ruletable handle is recognised by what it holds, not by how it looks", {
  res <- run_in_child(c(
    "outcome <- function(expr) cat(tryCatch(class(expr), error = conditionMessage), '\\n', sep = '')",
    'table <- "EDGES --> <--\\nSETS X"',
    "h <- parseRuletable(table, TRUE)",
    'outcome(parseGraph(list("-->" = rbind(c(1, 2))), h))',
    # the handle is used as it is, whatever tableAsString says
    'outcome(parseGraph(list("-->" = NULL), h, tableAsString = TRUE))',
    "outcome(parseSets(list(X = 1), h))",
    "relabelled <- parseRuletable(table, TRUE)",
    'class(relabelled) <- "Graph"',
    'outcome(parseGraph(list("-->" = NULL), relabelled))',
    "outcome(parseSets(list(X = 1), relabelled))",
    # none of these is a Ruletable handle, and none has text
    'outcome(parseGraph(list(), structure(list(), class = "Ruletable")))',
    "outcome(parseGraph(list(), unserialize(serialize(h, NULL))))",
    "outcome(parseGraph(list(), parseGraph(list(), h)))",
    "outcome(parseSets(list(), parseSets(list(), h)))",
    'outcome(parseGraph(list(), getNativeSymbolInfo("wrap__reach", "plenkor")$address))'))
  expect_identical(res$stdout, c(
    "Graph", "Graph", "Sets", "Graph", "Sets",
    "User function panicked: parseGraph",
    "User function panicked: parseGraph",
    "User function panicked: parseGraph",
    "User function panicked: parseSets",
    "User function panicked: parseGraph"))
  expect_identical(res$stderr, rep("Error: expected a string as ruletable argument.", 5))
})

# A shared library whose copy_pointee() gives a new external pointer to a
# byte-for-byte copy of the object behind a pointer: memory that looks exactly
# like a live handle's object without being one. Skips where it cannot be built.
copy_pointee_library <- function() {
  skip_on_os(c("windows", "mac", "solaris"))  # malloc_usable_size() is glibc's
  dir <- withr::local_tempdir(.local_envir = parent.frame())
  writeLines(c(
    "#include <malloc.h>",
    "#include <string.h>",
    "#include <Rinternals.h>",
    "SEXP copy_pointee(SEXP pointer) {",
    "  void* address = R_ExternalPtrAddr(pointer);",
    "  size_t size = malloc_usable_size(address);",
    "  void* copy = malloc(size);  /* never freed: the copy must not be destroyed */",
    "  memcpy(copy, address, size);",
    "  return R_MakeExternalPtr(copy, R_NilValue, R_NilValue);",
    "}"), file.path(dir, "copy.c"))
  built <- withr::with_dir(dir, system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "copy.c"),
                                        stdout = FALSE, stderr = FALSE))
  lib <- file.path(dir, paste0("copy", .Platform$dynlib.ext))
  skip_if(built != 0 || !file.exists(lib), "cannot build a shared library here")
  lib
}

test_that("a pointer that is not a live handle is refused before its memory is read", {
  setup <- c(
    sprintf("dyn.load(%s)", deparse(copy_pointee_library())),
    'table <- "EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\n... | ... | true"',
    "h <- parseRuletable(table, TRUE)",
    'graph <- parseGraph(list("-->" = rbind(c(1, 2))), h)',
    'fake_table <- structure(.Call("copy_pointee", h), class = "Ruletable")',
    'fake_graph <- structure(.Call("copy_pointee", graph), class = "Graph")')
  # The originals stay alive, so reading a copy would even succeed.
  calls <- c("reach(list(), list(X = 1), fake_table)", "parseSets(list(X = 1), fake_table)",
             "reach(fake_graph, list(X = 1), h)", "reach(graph, list(X = 1), h)")
  got <- calls_in_child(calls, setup)
  expect_identical(got$error, c("User function panicked: reach", "User function panicked: parseSets",
                                "User function panicked: reach", NA))
  expect_identical(got$stderr, list("Error: expected a string as ruletable argument.",
                                    "Error: expected a string as ruletable argument.",
                                    "Error: edges should be given as list", character()))
})

test_that("reach borrows a Ruletable handle and leaves it usable", {
  table <- "EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\n... | ... | true"
  h <- parseRuletable(table, TRUE)
  graph <- list("-->" = rbind(c(1, 2), c(2, 3)))
  sets <- list(X = 2)
  from_text <- reach(graph, sets, table, TRUE)
  expect_identical(reach(graph, sets, h), from_text)
  expect_identical(reach(graph, sets, h, tableAsString = TRUE), from_text)
})

test_that("dropped handles are collected, and live ones are released at exit", {
  res <- run_in_child(c(
    'for (i in 1:2000) h <- parseRuletable("EDGES --> <--", TRUE)',
    "rm(h)",
    "invisible(gc())",
    'kept <- lapply(1:50, function(i) parseRuletable("EDGES --> <--", TRUE))',
    "restored <- unserialize(serialize(kept[[1]], NULL))",
    "rm(restored)",
    "invisible(gc())",
    'cat("done\\n")'))
  expect_identical(res$status, 0L)
  expect_identical(res$stdout, "done")
  expect_identical(res$stderr, character(0))
})
