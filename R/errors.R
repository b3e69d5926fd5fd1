# Errors of the R layer: raised before any routine runs, so that the user reads
# which argument is wrong and why instead of the routines' generic failure.

# Raises an error of class "plenkor_error" with the given text (pasted as by
# sprintf when there are further arguments) and no call.
plenkorError <- function(fmt, ...) {
  msg <- if (...length() > 0) sprintf(fmt, ...) else fmt
  stop(errorCondition(msg, class = "plenkor_error", call = NULL))
}

# A short description of what a value is, for "found ..." in messages.
describe <- function(x) {
  if (is.null(x)) return("NULL")
  if (is.factor(x)) return("a factor")
  if (is.data.frame(x)) return("a data frame")
  if (is.object(x) && !is.matrix(x)) return(sprintf("an object of class '%s'", class(x)[[1]]))
  if (is.function(x)) return("a function")
  if (is.environment(x)) return("an environment")
  if (is.list(x) && !is.matrix(x)) return("a list")
  kind <- if (is.double(x)) "numeric" else typeof(x)
  article <- if (substr(kind, 1, 1) %in% c("a", "e", "i", "o", "u")) "an" else "a"
  sprintf("%s %s %s", article, kind, if (is.matrix(x)) "matrix" else "vector")
}

# `s` with the characters a reader cannot see (controls, format characters
# such as a byte-order mark or a zero-width space, and spaces other than ' ')
# written as escapes, for quoting user text in messages.
visible <- function(s) {
  s <- as.character(s)
  m <- gregexpr("(?! )[\\p{C}\\p{Z}]", s, perl = TRUE)
  regmatches(s, m) <- lapply(regmatches(s, m), function(chars) {
    vapply(chars, function(ch) {
      code <- utf8ToInt(ch)
      switch(ch, "\n" = "\\n", "\t" = "\\t", "\r" = "\\r",
             if (code > 0xffff) sprintf("\\U%08x", code) else sprintf("\\u%04x", code))
    }, "", USE.NAMES = FALSE)
  })
  s
}
