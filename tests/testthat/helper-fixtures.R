# Fixtures shared by several test files.

# The d-separation table of the package's documentation, as text.
dsep <- "EDGES --> <--
SETS X, Z
START <-- AT X
OUTPUT ...
--> | <-- | current in Z
... | ... | current not in Z"

# Messages of the routines about graphs and sets.
too_large <- function(x) sprintf("Error: node id %s is too large (the limit is 268435456)", x)
not_positive <- "Error: expected positive integer as node id"
edge_list <- "Error: each edge list should be given as x times 2 matrix of integers"

# A directory of ruletable files, most of which cannot be read as they are: a
# directory, a byte-order mark, latin1 text, a file over the size limit, a FIFO.
# Skips the test where there is no mkfifo.
fixture_dir <- function() {
  dir <- tempfile("ruletables")
  dir.create(dir)
  dir.create(file.path(dir, "a directory"))
  writeBin(c(as.raw(c(0xef, 0xbb, 0xbf)), charToRaw("EDGES --> <--\n")), file.path(dir, "bom.txt"))
  writeBin(c(charToRaw("SETS caf"), as.raw(0xe9), charToRaw("\n")), file.path(dir, "latin1.txt"))
  writeBin(charToRaw("EDGES --> <--\r\nSETS X\r\n"), file.path(dir, "NA"))
  writeBin(charToRaw("EDGES --> <--\nSETS X\n"), file.path(dir, "a.txt"))
  # Longer than one read of the file, invalid only in its last byte.
  long <- paste0(strrep("# a comment line that pads the file\n", 4000), "SETS X")
  writeBin(charToRaw(long), file.path(dir, "long.txt"))
  writeBin(c(charToRaw(long), as.raw(0xff)), file.path(dir, "long-invalid.txt"))
  # One byte over the size limit for ruletable files, sparse: nothing is written.
  huge <- file(file.path(dir, "huge.txt"), "wb")
  seek(huge, 64 * 2^20, rw = "write")
  writeBin(as.raw(0x23), huge)
  close(huge)
  # A FIFO that nobody writes to: opening it for reading would wait forever.
  made <- suppressWarnings(system2("mkfifo", shQuote(file.path(dir, "fifo")), stdout = FALSE, stderr = FALSE))
  skip_if(made != 0, "mkfifo is not available")
  dir
}
