# The ruletable argument of parseRuletable: a path, or with tableAsString the
# table text; what each failure writes to stderr.

# Runs `setup` and then each call (R source text) in one child R process, in
# the directory `dir`. Gives, per call, the lines it wrote to stderr; every
# call must fail with the panic error of parseRuletable.
failure_diagnostics <- function(calls, dir = tempdir(), setup = character(0)) {
  got <- calls_in_child(calls, c(sprintf("setwd(%s)", deparse(dir)), setup))
  expect_identical(got$error, rep("User function panicked: parseRuletable", length(calls)))
  got$stderr
}

bytes <- function(...) rawToChar(c(...))

field_count_error <- paste0(
  "trying to parse a rule declaration line: expected two occurences of '|' delimiting ",
  "previous state, next state and expression, found 0 occurences ")

test_that("files and table texts that cannot be read report what failed", {
  dir <- fixture_dir()
  on.exit(unlink(dir, recursive = TRUE))
  cases <- list(
    list('parseRuletable("missing.txt")',
         "Error: could not read ruletable missing.txt: I/O Error: No such file or directory (os error 2)"),
    list('parseRuletable("a directory")',
         "Error: could not read ruletable a directory: I/O Error: Is a directory (os error 21)"),
    # Only regular files are read, and only up to 64 MiB.
    list('parseRuletable("/dev/zero")',
         "Error: could not read ruletable /dev/zero: I/O Error: not a regular file (character device)"),
    list('parseRuletable("fifo")',
         "Error: could not read ruletable fifo: I/O Error: not a regular file (FIFO)"),
    list('parseRuletable("huge.txt")', paste0(
      "Error: could not read ruletable huge.txt: I/O Error: file larger than 67108864 bytes ",
      "(64 MiB), the limit for ruletable files")),
    list('parseRuletable("latin1.txt")',
         "Error: could not read ruletable latin1.txt: I/O Error: stream did not contain valid UTF-8"),
    list('parseRuletable("long-invalid.txt")',
         "Error: could not read ruletable long-invalid.txt: I/O Error: stream did not contain valid UTF-8"),
    # The byte-order mark is not stripped: it makes the first line a rule.
    list('parseRuletable("bom.txt")',
         c(paste0("Error: could not read ruletable bom.txt: Parse Error: Parse Ruletable Error: line 1: ",
                  field_count_error),
           "  \ufeffEDGES --> <--")),
    # The whole table text stands where a path would, line breaks included.
    list('parseRuletable("EDGES --> <--\\nSETS X, X", TRUE)',
         c("Error: could not read ruletable EDGES --> <--",
           paste0("SETS X, X: Parse Error: Parse Ruletable Error: line 2: ",
                  "trying to parse a set declaration line: found 'X' twice "),
           "  SETS X, X")),
    list('parseRuletable("EDGES --> <--\\nSETS X, X", FALSE)',
         c("Error: could not read ruletable EDGES --> <--",
           "SETS X, X: I/O Error: No such file or directory (os error 2)")),
    list('parseRuletable(NA_character_, TRUE)',
         c(paste0("Error: could not read ruletable NA: Parse Error: Parse Ruletable Error: line 1: ",
                  field_count_error),
           "  NA")),
    list('parseRuletable(as.name("missing.txt"))',
         "Error: could not read ruletable missing.txt: I/O Error: No such file or directory (os error 2)")
  )
  got <- failure_diagnostics(vapply(cases, `[[`, "", 1), dir)
  for (i in seq_along(cases)) expect_identical(got[[i]], cases[[i]][[2]])
})

test_that("a table text that is not UTF-8 fails like a file that is not", {
  calls <- c(
    'x <- "SETS caf\\xe9"; Encoding(x) <- "latin1"; parseRuletable(x, TRUE)',
    'parseRuletable(rawToChar(as.raw(c(0x45, 0xff))), TRUE)',
    # a surrogate code point and an overlong form are not UTF-8 either
    'parseRuletable(rawToChar(as.raw(c(0x45, 0xed, 0xa0, 0x80))), TRUE)',
    'parseRuletable(rawToChar(as.raw(c(0x45, 0xc0, 0xaf))), TRUE)',
    # four bytes can say more than Unicode has: U+110000
    'parseRuletable(rawToChar(as.raw(c(0x45, 0xf4, 0x90, 0x80, 0x80))), TRUE)')
  tail <- charToRaw(": I/O Error: stream did not contain valid UTF-8")
  head <- charToRaw("Error: could not read ruletable ")
  expected <- list(
    c(head, charToRaw("SETS caf"), as.raw(0xe9), tail),
    c(head, as.raw(c(0x45, 0xff)), tail),
    c(head, as.raw(c(0x45, 0xed, 0xa0, 0x80)), tail),
    c(head, as.raw(c(0x45, 0xc0, 0xaf)), tail),
    c(head, as.raw(c(0x45, 0xf4, 0x90, 0x80, 0x80)), tail))
  got <- failure_diagnostics(calls)
  # Compared as bytes: the lines hold bytes that are no text in any encoding.
  expect_identical(lapply(got, function(lines) charToRaw(paste(lines, collapse = "\n"))), expected)
})

test_that("anything but a single string or a symbol is not a ruletable argument", {
  calls <- c('parseRuletable(c("a.txt", "b.txt"))', "parseRuletable(character(0))",
             "parseRuletable(NULL)", "parseRuletable(1)", "parseRuletable(TRUE)",
             'parseRuletable(list("a.txt"))', 'parseRuletable(new("externalptr"))',
             # a handle has no text, and parseRuletable takes no handle
             'parseRuletable(parseRuletable("", TRUE), TRUE)',
             # an external pointer of someone else's, with an address
             'parseRuletable(getNativeSymbolInfo("wrap__reach", "plenkor")$address)')
  got <- failure_diagnostics(calls)
  for (lines in got) expect_identical(lines, "Error: expected a string as ruletable argument.")
})

test_that("a file, a symbol, NA and a table text all give a Ruletable handle", {
  dir <- fixture_dir()
  old <- setwd(dir)
  on.exit({
    setwd(old)
    unlink(dir, recursive = TRUE)
  })
  handles <- list(
    parseRuletable(file.path(dir, "a.txt")),
    parseRuletable("long.txt"),
    parseRuletable(as.name("a.txt")),
    parseRuletable(NA_character_),           # the file named NA
    parseRuletable("EDGES --> <--\nSETS caf\u00e9", TRUE),
    parseRuletable("", TRUE))
  for (h in handles) {
    expect_identical(typeof(h), "externalptr")
    expect_identical(attributes(h), list(class = "Ruletable"))
  }
})

test_that("the file is closed on every path", {
  skip_if_not(dir.exists("/proc/self/fd"), "no /proc/self/fd to count open files")
  dir <- fixture_dir()
  on.exit(unlink(dir, recursive = TRUE))
  res <- run_in_child(c(
    sprintf("setwd(%s)", deparse(dir)),
    "open_files <- function() length(list.files('/proc/self/fd'))",
    "before <- open_files()",
    "for (i in 1:50) for (path in c('a.txt', 'a directory', 'latin1.txt', 'bom.txt', 'fifo', 'huge.txt'))",
    "  try(parseRuletable(path), silent = TRUE)",
    "cat(open_files() - before, '\\n')"))
  expect_identical(res$stdout, "0 ")
})
