# The lists the finding functions return: adjustment sets (class
# plenkor_sets), conditional independencies (plenkor_cis) and instruments
# (plenkor_ivs). Each class formats its items one a line; printing (which
# names an empty list) and subsetting are the same for all three, and a
# subset keeps the class.

#' @export
format.plenkor_sets <- function(x, ...) {
  vapply(x, function(z) if (length(z)) paste0("{ ", paste(z, collapse = ", "), " }") else "{}",
         character(1))
}

#' @export
format.plenkor_cis <- function(x, ...) {
  vapply(x, function(s) {
    line <- paste(paste(s$x, collapse = ", "), "_||_", paste(s$y, collapse = ", "))
    if (length(s$z)) paste(line, "|", paste(s$z, collapse = ", ")) else line
  }, character(1))
}

#' @export
format.plenkor_ivs <- function(x, ...) {
  vapply(x, function(iv) {
    if (length(iv$Z)) paste(iv$I, "|", paste(iv$Z, collapse = ", ")) else as.character(iv$I)
  }, character(1))
}

# One line per item, as the class formats it; an empty list says that it is
# empty, so that no answer is not mistaken for no output.
printResults <- function(x, ...) {
  cat(if (length(x)) format(x) else emptyResults[[class(x)[[1]]]], sep = "\n")
  invisible(x)
}
emptyResults <- c(plenkor_sets = "<no valid adjustment set>", plenkor_cis = "<no implied conditional independencies>",
                  plenkor_ivs = "<no instruments>")

#' @export
print.plenkor_sets <- printResults

#' @export
print.plenkor_cis <- printResults

#' @export
print.plenkor_ivs <- printResults

subsetResults <- function(x, i) structure(unclass(x)[i], class = class(x))

#' @export
`[.plenkor_sets` <- subsetResults

#' @export
`[.plenkor_cis` <- subsetResults

#' @export
`[.plenkor_ivs` <- subsetResults
