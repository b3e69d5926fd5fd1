# dagitty graphs and dagitty-syntax text, read by our own reader (no JavaScript
# engine needed). A dagitty object is its own text, so both go the same way.
#
# The text is a sequence of statements, optionally wrapped as `dag { ... }`
# (also `pdag`, `mag` or no keyword). A statement is an item, or items joined
# by edges: `a -> b`, `b <- c`, `a <-> c`, `c -- d`, chains `a -> b -> c` and
# groups `a -> {b c}`. An item is a node name (letters, digits and the like, or
# "quoted") or a group `{a b}`, and may carry attributes in `[...]`, which are
# skipped, as are graph attributes `name = value`. Semicolons, commas and line
# breaks only separate.

#' @describeIn edgeList A dagitty graph, read from its text (dagitty need not
#'   be installed); types `dag`, `pdag` and `mag`.
#' @export
edgeList.dagitty <- function(x, ...) {
  readDagitty(paste(unclass(x), collapse = "\n"), nodes = NULL, whole = TRUE, arg = "x")
}

#' @describeIn edgeList A character vector: one dagitty-syntax text such as
#'   `"dag { a -> b ; b <- c ; a <-> c ; c -- d }"`, or statements such as
#'   `c("a -> b", "b <-> c", "c -- d")`, one or more per element (chains
#'   `a -> b -> c` and groups `a -> {b c}` allowed). `"-->"`, `"<--"` and
#'   `"---"` may be written for `"->"`, `"<-"` and `"--"`.
#' @export
edgeList.character <- function(x, nodes = NULL, ...) {
  if (anyNA(x)) plenkorError("argument 'x' must have no NA elements, found NA at position %d", which(is.na(x))[1])
  readDagitty(paste(x, collapse = "\n"), nodes = nodes, whole = NA, arg = "x")
}

# Token pattern: quoted names, edges (longest first), punctuation, names; any
# other single character is caught by the last alternative and refused.
tokenPattern <- paste0('"(?:[^"\\\\]|\\\\.)*"|<->|<--|-->|---|->|<-|--|',
                       '@[-<>@]*|[-<>]+@|[{}\\[\\];,=]|[\\p{L}\\p{N}_.]+|\\S')

tokenize <- function(text) {
  regmatches(text, gregexpr(tokenPattern, text, perl = TRUE))[[1]]
}

# Reads dagitty text into a converted graph. `whole` TRUE requires the
# `keyword { ... }` form, NA accepts either form.
readDagitty <- function(text, nodes, whole, arg) {
  tok <- tokenize(text)
  n <- length(tok)
  found <- function(i) if (i > n) "the end of the text" else sprintf("'%s'", tok[[i]])
  fail <- function(fmt, ...) plenkorError(paste0("argument '%s': ", fmt), arg, ...)
  isName <- function(i) i <= n && !tok[[i]] %in% c("{", "}", "[", "]", ";", ",", "=") &&
    !tok[[i]] %in% names(arrowKinds) && grepl('^("|[\\p{L}\\p{N}_.])', tok[[i]], perl = TRUE)
  nameOf <- function(i) {
    t <- tok[[i]]
    if (startsWith(t, '"')) gsub('\\\\(.)', "\\1", substr(t, 2, nchar(t) - 1)) else t
  }

  i <- 1
  last <- n
  keyword <- n >= 2 && isName(1) && tok[[2]] == "{"
  first <- if (keyword) 2 else 1
  # The text is one wrapped graph when its first brace closes at its end: a
  # text that begins with a group, as in "{a b} -> c", is not.
  wrapped <- keyword || (n >= 1 && tok[[1]] == "{" && closingBrace(tok, 1) == n)
  if (isTRUE(whole) && !wrapped) {
    fail("expected a graph like 'dag { a -> b }', found %s", found(1))
  }
  if (wrapped) {
    if (keyword && !tok[[1]] %in% c("dag", "pdag", "mag")) {
      fail("graph type '%s' is not supported, expected 'dag', 'pdag' or 'mag'", tok[[1]])
    }
    close <- closingBrace(tok, first)
    if (is.na(close)) fail("expected '}' to close the graph, found the end of the text")
    if (close < n) fail("expected the end of the text after the graph, found %s", found(close + 1))
    i <- first + 1
    last <- n - 1
  }

  # Edges and names are collected in chunks and joined at the end, so that a
  # long text costs linear time.
  edges <- list()
  declared <- list()

  skipAttributes <- function(i) {
    if (i <= last && tok[[i]] == "[") {
      while (i <= last && tok[[i]] != "]") i <- i + 1
      if (i > last) fail("expected ']' to close attributes, found %s", found(i))
      i <- i + 1
    }
    i
  }
  # Reads an item at i: returns the node names and the next position.
  readItem <- function(i, after) {
    if (i <= last && tok[[i]] == "{") {
      names <- character()
      i <- i + 1
      while (i <= last && isName(i)) {
        names <- c(names, nameOf(i))
        i <- i + 1
        while (i <= last && tok[[i]] %in% c(",", ";")) i <- i + 1
      }
      if (i > last || tok[[i]] != "}") fail("expected a node name or '}' in a group, found %s", found(i))
      return(list(names = names, next_ = skipAttributes(i + 1)))
    }
    if (!(i <= last && isName(i))) {
      fail("expected a node name or '{' %s, found %s", after, found(if (i > last) n + 1 else i))
    }
    list(names = nameOf(i), next_ = skipAttributes(i + 1))
  }

  while (i <= last) {
    t <- tok[[i]]
    if (t %in% c(";", ",")) {
      i <- i + 1
      next
    }
    if (isName(i) && i + 1 <= last && tok[[i + 1]] == "=") {
      # A graph attribute such as bb="0,0,1,1".
      if (i + 2 > last) fail("expected a value after '=', found %s", found(n + 1))
      i <- i + 3
      next
    }
    item <- readItem(i, "to begin a statement")
    declared[[length(declared) + 1]] <- item$names
    i <- item$next_
    while (i <= last && (tok[[i]] %in% names(arrowKinds) || grepl("@", tok[[i]], fixed = TRUE))) {
      arrow <- tok[[i]]
      if (!arrow %in% names(arrowKinds)) {
        fail("edge '%s' is not supported, expected '->', '<-', '<->' or '--'", arrow)
      }
      nextItem <- readItem(i + 1, sprintf("after '%s'", arrow))
      edges[[length(edges) + 1]] <- list(from = rep(item$names, each = length(nextItem$names)),
                                         to = rep(nextItem$names, times = length(item$names)),
                                         kind = arrowKinds[[arrow]])
      declared[[length(declared) + 1]] <- nextItem$names
      item <- nextItem
      i <- nextItem$next_
    }
  }
  declared <- unlist(declared)
  if (any(declared == "")) fail("expected a node name, found an empty name \"\"")
  from <- unlist(lapply(edges, `[[`, "from"))
  to <- unlist(lapply(edges, `[[`, "to"))
  kind <- unlist(lapply(edges, function(e) rep(e$kind, length(e$from))))
  if (is.null(from)) from <- to <- kind <- character()
  edgesByName(from, to, kind, if (is.null(nodes)) unique(declared) else nodes, arg)
}

# The position of the brace that closes the one at `open`, NA when none does.
closingBrace <- function(tok, open) {
  depth <- cumsum((tok == "{") - (tok == "}"))
  depth[seq_len(open - 1)] <- NA
  closed <- which(depth == depth[open] - 1L)
  if (length(closed) == 0) NA_integer_ else closed[[1]]
}
