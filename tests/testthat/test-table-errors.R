# A ruletable that fails in reachNodes(): the R error carries the reason that
# the routine writes to the process's standard error, so that consoles which
# do not show that stream (R Markdown, RStudio, Shiny) show it.

test_that("reachNodes() errors carry the reason a ruletable failed to parse", {
  g <- edgeList("a -> b")
  head <- "EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\n"
  cases <- list(
    list(paste0(head, "... | ... | current in Y"), paste(
      "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 5: trying to parse",
      "a rule declaration line: Error parsing expression: Parse Expression Error: could not find set 'Y',",
      "are you sure you defined it?\n  ... | ... | current in Y")),
    list(paste0(head, "... | ...  current in X"), paste(
      "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 5: trying to parse",
      "a rule declaration line: expected two occurences of '|' delimiting previous state, next state and",
      "expression, found 1 occurences\n  ... | ...  current in X")),
    # Indented, with trailing spaces and blank lines, as tables in R code are written.
    list(gsub("\n", "  \n    ", paste0("\n", head, "... | ... | current in Y\n")), paste(
      "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 6: trying to parse",
      "a rule declaration line: Error parsing expression: Parse Expression Error: could not find set 'Y',",
      "are you sure you defined it?\n  ... | ... | current in Y")),
    list("EDGES --> <--\nSETS X\nSTART <-- AT X\nOUTPUT ...\nOUTPUT ...[red]\n... | ... | true", paste(
      "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 5: trying to parse",
      "a output declaration line: could not find color 'red', are you sure you defined it?\n  OUTPUT ...[red]"))
  )
  for (case in cases) {
    expect_plenkor_error(reachNodes(g, list(X = "a"), case[[1]], tableAsString = TRUE), case[[2]], info = case[[1]])
  }
  # A file is read again from the same path; its diagnostic names the file.
  file <- tempfile(fileext = ".txt")
  on.exit(unlink(file))
  writeLines(c("EDGES --> <--", "SETS X", "START <-- AT Y", "OUTPUT ..."), file)
  expect_plenkor_error(reachNodes(g, list(X = "a"), file), paste(
    "argument 'ruletable' could not be parsed: Parse Error: Parse Ruletable Error: line 3: trying to parse",
    "a start declaration line: could not find set 'Y', are you sure you defined it?\n  START <-- AT Y"))
  # The session goes on, and a good table still runs.
  expect_identical(reachNodes(g, list(X = "a"), paste0(head, "... | ... | true"), tableAsString = TRUE), c("a", "b"))
})

test_that("an R Markdown document shows the reason", {
  skip_if_not_installed("rmarkdown")
  skip_if_not(rmarkdown::pandoc_available())
  dir <- tempfile("rmd")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  rmd <- file.path(dir, "typo.Rmd")
  writeLines(c(
    "---", "title: typo", "---", "",
    "```{r, error = TRUE}",
    "library(plenkor)",
    "g <- edgeList(\"a -> b\")",
    "reachNodes(g, list(X = \"a\"), \"EDGES --> <--\\nSETS X\\nSTART <-- AT X\\nOUTPUT ...\\n... | ... | current in Z\", tableAsString = TRUE)",
    "```"), rmd)
  out <- withr_libs(rmarkdown::render(rmd, output_format = rmarkdown::md_document(), quiet = TRUE,
                                      envir = new.env()))
  shown <- paste(readLines(out), collapse = "\n")
  expect_match(shown, "line 5: trying to parse a rule declaration line", fixed = TRUE)
  expect_match(shown, "could not find set 'Z', are you sure you defined it?", fixed = TRUE)
  expect_match(shown, "  ... | ... | current in Z", fixed = TRUE)
})
