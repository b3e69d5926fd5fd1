# dagitty graphs and dagitty-syntax text, read by our own reader (no JavaScript
# engine needed). A dagitty object is its own text, so both go the same way.
#
# The text is a sequence of statements, optionally wrapped as `dag { ... }`: a
# graph type (dag, pdag, mag, pag, graph or digraph, in any case) and an
# optional graph name. A statement is an item, or items joined by edges: `a ->
# b`, `b <- c`, `a <-> c`, `c -- d`, and the circle marks `a @-> b`, `b <-@ a`
# (both a o-> b) and `a @-@ b`; chains `a -> b -> c` and groups `a -> {b c}`.
# An item is a node name (letters, digits, '_' and '.', or "quoted", where only
# \" is an escape) or a group `{ ... }` holding statements of its own, which
# stands for every node named inside it. A node alone may carry attributes in
# `[...]`, whose keys exposure/e, outcome/o, latent/l/unobserved/u and
# adjusted/a mark the node; attributes after the last item of an edge belong to
# the edge and are skipped, as are graph attributes `name = value`. Semicolons,
# commas and line breaks only separate.
#
# The reader keeps its state in an environment `p`: the tokens, the position
# `i`, and what it has read, collected in chunks and joined at the end so that
# a long text costs linear time.

#' @describeIn edgeList A dagitty graph, read from its text (dagitty need not
#'   be installed), with its `[exposure]`, `[outcome]`, `[latent]` and
#'   `[adjusted]` marks (see [exposures()]). Circle marks of `pag` graphs
#'   (`@->`, `<-@`, `@-@`) become edges `"o->"` and `"o-o"`.
#' @export
edgeList.dagitty <- function(x, ...) {
  readDagitty(paste(unclass(x), collapse = "\n"), nodes = NULL, whole = TRUE, arg = "x")
}

#' @describeIn edgeList A character vector: one dagitty-syntax text such as
#'   `"dag { a -> b ; b <- c ; a <-> c ; c -- d }"`, or statements such as
#'   `c("a -> b", "b <-> c", "c -- d")`, one or more per element (chains
#'   `a -> b -> c` and groups `a -> {b c}` allowed). `"-->"`, `"<--"` and
#'   `"---"` may be written for `"->"`, `"<-"` and `"--"`. Marks such as
#'   `x [exposure]` are kept as for a dagitty graph.
#' @export
edgeList.character <- function(x, nodes = NULL, ...) {
  if (anyNA(x)) plenkorError("argument 'x' must have no NA elements, found NA at position %d", which(is.na(x))[1])
  readDagitty(paste(x, collapse = "\n"), nodes = nodes, whole = NA, arg = "x")
}

# How deep groups may nest, as in `a -> { b -> { c } }`.
maxGroupDepth <- 100L

# Graph types, as the text may name them in any case.
graphTypes <- c("dag", "pdag", "mag", "pag", "graph", "digraph")

# Circle-mark edges, and the kind each one stands for ("<-o" is "o->" read
# from the other end).
circleKinds <- c("@->" = "o->", "<-@" = "<-o", "@-@" = "o-o")

# Attribute keys that mark a node, by the mark they set.
markKeys <- list(exposure = c("exposure", "e"), outcome = c("outcome", "o"),
                 latent = c("latent", "l", "unobserved", "u"), adjusted = c("adjusted", "a"))

# Token pattern: quoted names (\" escapes a quote, any other backslash is
# kept), edges (circle marks first, then longest first), punctuation, names;
# any other single character is caught by the last alternative and refused.
# The possessive repeat keeps a quote that is escaped from closing a name on a
# second try.
tokenPattern <- paste0('"(?:\\\\"|[^"])*+"|@[-<>@]*|[-<>]+@|<->|<--|-->|---|->|<-|--|',
                       '[{}\\[\\];,=]|[\\p{L}\\p{N}_.]+|\\S')
# The same for ASCII text, where the letters and digits are ASCII ones: PCRE
# matches it in a third of the time, Unicode classes left out.
asciiTokenPattern <- sub("\\p{L}\\p{N}", "A-Za-z0-9", tokenPattern, fixed = TRUE)

# The reader's state for `text`: its tokens and their positions. The
# statement reader adds its collections of edges, declared nodes and marks.
dagittyReader <- function(text, arg) {
  # Text in the native encoding is converted only from a Latin-1 locale:
  # elsewhere enc2utf8() would hide bytes that are not UTF-8 as "<ff>".
  if (Encoding(text) != "unknown" || l10n_info()[["Latin-1"]]) text <- enc2utf8(text)
  if (!validUTF8(text)) plenkorError("argument '%s' must be UTF-8 text, found bytes that are not", arg)
  # A byte-order mark (left by editors that write one) and leading space.
  ascii <- all(charToRaw(text) < as.raw(0x80))
  if (ascii) {
    if (substr(text, 1L, 1L) %in% c(" ", "\t", "\n", "\v", "\f", "\r")) text <- sub("^\\s+", "", text, perl = TRUE)
    m <- gregexpr(asciiTokenPattern, text, perl = TRUE)[[1]]
  } else {
    text <- sub("^[\\s\ufeff]+", "", text, perl = TRUE)
    m <- gregexpr(tokenPattern, text, perl = TRUE)[[1]]
  }
  tok <- if (m[[1]] == -1) character() else substring(text, m, m + attr(m, "match.length") - 1L)
  p <- new.env(parent = emptyenv())
  p$text <- text
  p$tok <- tok
  p$pos <- as.integer(m)
  p$n <- length(tok)
  # Token classes and the names that tokens stand for, found once for all.
  arrow <- tok %in% names(arrowKinds)
  if (ascii && length(tok) > 0) {
    # A name begins with a quote, an ASCII letter or digit, '_' or '.'.
    first <- utf8ToInt(paste(substr(tok, 1L, 1L), collapse = ""))
    p$isName <- !arrow & (first == 34L | (first >= 48L & first <= 57L) | (first >= 65L & first <= 90L) |
                            (first >= 97L & first <= 122L) | first == 95L | first == 46L)
  } else {
    p$isName <- !arrow & grepl('^("|[\\p{L}\\p{N}_.])', tok, perl = TRUE)
  }
  p$isEdge <- arrow | grepl("@", tok, fixed = TRUE)
  p$name <- tok
  quoted <- which(startsWith(tok, '"'))
  if (length(quoted) > 0) {
    quoted <- quoted[nchar(tok[quoted]) >= 2]
    p$name[quoted] <- gsub('\\"', '"', substr(tok[quoted], 2, nchar(tok[quoted]) - 1), fixed = TRUE)
  }
  p$i <- 1L
  p$depth <- 0L
  p$arg <- arg
  checkQuotes(p)
  p
}

# Refuses a quote that no quote closes, and quoted names holding control
# characters (a line break inside a name is most likely a missing quote).
checkQuotes <- function(p) {
  open <- which(p$tok == '"')
  if (length(open) > 0) {
    rest <- substr(p$text, p$pos[[open[[1]]]] + 1L, nchar(p$text))
    shownRest <- if (nchar(rest) > 20) paste0(substr(rest, 1, 20), "...") else rest
    failReading(p, "expected '\"' to close the quoted name that begins \"%s, found the end of the text",
                visible(shownRest))
  }
  quoted <- p$tok[startsWith(p$tok, '"')]
  if (length(quoted) == 0) return(invisible())
  bad <- grepl("[\\x{00}-\\x{1f}\\x{7f}]", quoted, perl = TRUE)
  if (any(bad)) {
    failReading(p, "expected a quoted name without line breaks or control characters, found %s",
                visible(quoted[bad][[1]]))
  }
}

# Reads dagitty text into a converted graph. `whole` TRUE requires the
# `type { ... }` form, NA accepts either form.
readDagitty <- function(text, nodes, whole, arg) {
  # A short ASCII text of plain statements is read in one call, to what
  # plainStatements() gives; any other text answers NULL and is read here.
  plain <- .Call(door_plain_dagitty, text, whole)
  if (!is.null(plain)) {
    return(withGraphType(buildDagitty(plain$declared, plain$from, plain$to, plain$kind, list(), nodes, arg),
                         plain$type))
  }
  p <- dagittyReader(text, arg)
  wrapped <- readHeader(p, whole)
  type <- if (wrapped) tolower(p$tok[[1]])
  plain <- plainStatements(p, wrapped)
  if (!is.null(plain)) {
    return(withGraphType(buildDagitty(plain$declared, plain$from, plain$to, plain$kind, list(), nodes, arg), type))
  }
  p$edges <- new.env(parent = emptyenv())
  p$declared <- new.env(parent = emptyenv())
  p$marks <- new.env(parent = emptyenv())
  p$count <- c(edges = 0L, declared = 0L, marks = 0L)
  readStatements(p)
  if (wrapped) {
    if (p$i > p$n) failReading(p, "expected '}' to close the graph, found the end of the text")
    p$i <- p$i + 1L
    while (p$i <= p$n && p$tok[[p$i]] %in% c(";", ",")) p$i <- p$i + 1L
    if (p$i <= p$n) failReading(p, "expected the end of the text after the graph, found %s", foundToken(p))
  } else if (p$i <= p$n) {
    failReading(p, "expected a node name or '{' to begin a statement, found %s", foundToken(p))
  }
  withGraphType(dagittyGraph(p, nodes), type)
}

# The common text of plain statements, `a -> b -> c ; d`, with no groups,
# attributes or graph attributes, read at once: its declared nodes and edges,
# or NULL for any other text, which the statement reader then reads (and
# refuses with its messages).
plainStatements <- function(p, wrapped) {
  tok <- p$tok
  sep <- tok == ";" | tok == ","
  last <- p$n
  if (wrapped) {
    body <- which(!sep)
    last <- if (length(body)) body[[length(body)]] else 0L
    if (last < p$i || tok[[last]] != "}") return(NULL)
    last <- last - 1L
  }
  body <- seq.int(p$i, length.out = max(last - p$i + 1L, 0L))
  keep <- body[!sep[body]]
  nm <- p$isName[keep]
  ed <- p$isEdge[keep]
  if (!all(xor(nm, ed))) return(NULL)
  k <- length(keep)
  if (k == 0) return(list(declared = character(), from = character(), to = character(), kind = character()))
  # Position of each token in its statement, from 0: names at even ones,
  # edges at odd ones, and a name last.
  st <- cumsum(sep)[keep]
  start <- c(TRUE, st[-1] != st[-k])
  idx <- seq_len(k)
  odd <- (idx - cummax(idx * start)) %% 2 == 1
  if (any(ed != odd) || !all(nm[c(start[-1], TRUE)])) return(NULL)
  name <- p$name[keep]
  if (any(name[nm] == "")) return(NULL)
  e <- which(ed)
  kind <- c(arrowKinds, circleKinds)[tok[keep[e]]]
  if (anyNA(kind)) return(NULL)
  from <- name[e - 1L]
  to <- name[e + 1L]
  back <- kind == "<-o"
  if (any(back)) {
    swap <- from[back]
    from[back] <- to[back]
    to[back] <- swap
    kind[back] <- "o->"
  }
  list(declared = unique(name[nm]), from = from, to = to, kind = unname(kind))
}

# Reads `type name {` at the start, if the text begins so: returns TRUE with
# the position after the brace, else FALSE at the first token. A graph name
# has no dots (`dag a.b { }` is three statements, as dagitty reads it). A word
# that is no graph type, followed on its line by a brace that closes at the end
# of the text, is taken for a mistyped type; on separate lines, as in `x` then
# `{a b} -> c`, it is a node before a group.
readHeader <- function(p, whole) {
  tok <- p$tok
  brace <- if (isNameToken(p, 1) && !isQuoted(tok[[1]])) {
    if (p$n >= 2 && tok[[2]] == "{") 2L
    else if (p$n >= 3 && grepl("^[\\p{L}\\p{N}_]+$", tok[[2]], perl = TRUE) && tok[[3]] == "{") 3L
  }
  known <- !is.null(brace) && tolower(tok[[1]]) %in% graphTypes
  if (!known && !is.null(brace) && brace == 2L) {
    close <- closingBrace(tok, 2L)
    sameLine <- !grepl("\n", substr(p$text, p$pos[[1]], p$pos[[2]]), fixed = TRUE)
    if ((isTRUE(whole) || sameLine) && !is.na(close) && all(tok[-seq_len(close)] %in% c(";", ","))) {
      failReading(p, "graph type '%s' is not supported, expected %s", visible(tok[[1]]),
                  paste0(paste0("'", graphTypes[-length(graphTypes)], "'", collapse = ", "), " or 'digraph'"))
    }
  }
  if (known) {
    p$i <- brace + 1L
    return(TRUE)
  }
  if (isTRUE(whole)) failReading(p, "expected a graph like 'dag { a -> b }', found %s", foundToken(p))
  FALSE
}

# Reads statements up to a '}' or the end of the text.
readStatements <- function(p) {
  while (p$i <= p$n) {
    t <- p$tok[[p$i]]
    if (t == "}") return(invisible())
    if (t %in% c(";", ",")) {
      p$i <- p$i + 1L
    } else if (isNameToken(p, p$i) && p$i < p$n && p$tok[[p$i + 1L]] == "=") {
      # A graph attribute such as bb="0,0,1,1".
      if (p$i + 2L > p$n) failReading(p, "expected a value after '=', found the end of the text")
      p$i <- p$i + if (p$tok[[p$i + 2L]] == "-" && p$i + 3L <= p$n) 4L else 3L
    } else {
      readStatement(p)
    }
  }
}

# Reads one statement: a node with its attributes, or items joined by edges.
readStatement <- function(p) {
  item <- readItem(p, "to begin a statement")
  if (atToken(p, "[")) {
    if (item$group) failReading(p, "expected attributes after a node or an edge, found '[' after a group")
    keys <- readAttributes(p)
    for (mark in names(markKeys)) {
      if (any(keys %in% markKeys[[mark]])) pushRead(p, "marks", list(mark = mark, name = item$names))
    }
    if (atEdge(p)) {
      failReading(p, "expected the end of the statement after the attributes of node '%s', found %s",
           visible(item$names), foundToken(p))
    }
    return(invisible())
  }
  while (atEdge(p)) {
    arrow <- p$tok[[p$i]]
    kind <- c(arrowKinds, circleKinds)[arrow]
    if (is.na(kind)) {
      failReading(p, "edge '%s' is not supported, expected '->', '<-', '<->', '--', '@->', '<-@' or '@-@'",
                  arrow)
    }
    p$i <- p$i + 1L
    target <- readItem(p, sprintf("after '%s'", arrow))
    from <- rep(item$names, each = length(target$names))
    to <- rep(target$names, times = length(item$names))
    if (kind == "<-o") pushRead(p, "edges", list(from = to, to = from, kind = "o->"))
    else pushRead(p, "edges", list(from = from, to = to, kind = kind[[1]]))
    item <- target
    if (atToken(p, "[")) {
      readAttributes(p)  # the edge's own, such as its position in a drawing
      if (atEdge(p)) {
        failReading(p, "expected the end of the statement after the attributes of an edge, found %s",
                    foundToken(p))
      }
    }
  }
}

# Reads an item at the current position: returns its node names and whether it
# is a group.
readItem <- function(p, after) {
  if (atToken(p, "{")) {
    # Each level of groups is three nested calls: a bound keeps a hostile text
    # from running out of stack.
    if (p$depth >= maxGroupDepth) {
      failReading(p, "expected groups nested at most %d deep, found deeper ones", maxGroupDepth)
    }
    p$depth <- p$depth + 1L
    p$i <- p$i + 1L
    start <- p$count[["declared"]]
    readStatements(p)
    if (!atToken(p, "}")) failReading(p, "expected '}' to close a group, found the end of the text")
    p$i <- p$i + 1L
    p$depth <- p$depth - 1L
    inner <- unique(unlist(collected(p, "declared", start)))
    return(list(names = if (is.null(inner)) character() else inner, group = TRUE))
  }
  if (!isNameToken(p, p$i)) failReading(p, "expected a node name or '{' %s, found %s", after, foundToken(p))
  name <- p$name[[p$i]]
  if (name == "") failReading(p, "expected a node name, found an empty name \"\"")
  p$i <- p$i + 1L
  pushRead(p, "declared", name)
  list(names = name, group = FALSE)
}

# Reads attributes `[key, key = value, ...]` and returns their keys.
readAttributes <- function(p) {
  open <- p$i
  close <- open + 1L
  while (close <= p$n && !p$tok[[close]] %in% c("]", "{", "}")) close <- close + 1L
  if (close > p$n || p$tok[[close]] != "]") {
    p$i <- close
    failReading(p, "expected ']' to close attributes, found %s", foundToken(p))
  }
  p$i <- close + 1L
  inside <- seq.int(open + 1L, length.out = close - open - 1L)
  keys <- inside[vapply(inside, function(j) isNameToken(p, j) && p$tok[[j - 1L]] != "=", TRUE)]
  p$name[keys]
}

# The converted graph of what the reader has read, with its marks. `nodes`,
# when given, lists every node in graph order.
dagittyGraph <- function(p, nodes) {
  declared <- unique(unlist(collected(p, "declared")))
  if (is.null(declared)) declared <- character()
  edges <- collected(p, "edges")
  from <- unlist(lapply(edges, `[[`, "from"))
  to <- unlist(lapply(edges, `[[`, "to"))
  kind <- unlist(lapply(edges, function(e) rep(e$kind, length(e$from))))
  if (is.null(from)) from <- to <- kind <- character()
  buildDagitty(declared, from, to, kind, collected(p, "marks"), nodes, p$arg)
}

# The converted graph of declared nodes, edges by name and kind, and marks
# (a list of `mark`, `name` pairs).
buildDagitty <- function(declared, from, to, kind, marks, nodes, arg) {
  if (!is.null(nodes) && is.character(nodes)) {
    missing <- setdiff(declared, nodes)
    if (length(missing) > 0) {
      plenkorError("node '%s' of argument '%s' is not in argument 'nodes'", visible(missing[[1]]), arg)
    }
  }
  g <- edgesByName(from, to, kind, if (is.null(nodes)) declared else nodes, arg)
  if (length(marks) == 0) return(g)
  for (mark in names(markKeys)) {
    marked <- unlist(lapply(marks, function(m) if (m$mark == mark) m$name))
    if (length(marked) > 0) g <- setMarked(g, mark, marked)
  }
  g
}

# Helpers of the reader.
failReading <- function(p, fmt, ...) plenkorError(paste0("argument '%s': ", fmt), p$arg, ...)
# What the reader collects is kept in environments, one binding per item
# numbered in order: a list held by the reader's environment would be copied
# whole at every item added.
pushRead <- function(p, field, value) {
  k <- p$count[[field]] + 1L
  p$count[[field]] <- k
  assign(as.character(k), value, envir = p[[field]])
}
# The items of `field` after the first `after`, in order.
collected <- function(p, field, after = 0L) {
  k <- p$count[[field]]
  if (k <= after) return(list())
  mget(as.character(seq.int(after + 1L, k)), envir = p[[field]])
}
atToken <- function(p, t) p$i <= p$n && p$tok[[p$i]] == t
atEdge <- function(p) p$i <= p$n && p$isEdge[[p$i]]
foundToken <- function(p) if (p$i > p$n) "the end of the text" else sprintf("'%s'", visible(p$tok[[p$i]]))
isQuoted <- function(t) startsWith(t, '"')
isNameToken <- function(p, j) j <= p$n && p$isName[[j]]

# The position of the brace that closes the one at `open`, NA when none does.
closingBrace <- function(tok, open) {
  depth <- cumsum((tok == "{") - (tok == "}"))
  depth[seq_len(open - 1)] <- NA
  closed <- which(depth == depth[open] - 1L)
  if (length(closed) == 0) NA_integer_ else closed[[1]]
}
