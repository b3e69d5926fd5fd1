# The cache of a converted graph: its parsed Graph handle and its name index,
# kept between queries in this process only.
#
# Attribute "cache" of a converted graph is a token: an environment that holds
# nothing but a key, shared by every copy of the graph. The handle and the
# index live in the package-level registry `caches` under that key, never in
# the graph, so they do not travel: serialize(), saveRDS() and the transfer to
# a worker process write the token alone, at the same size before and after
# any number of queries, and a graph restored in another process is parsed
# there once, on its first query (a forked worker inherits the registry and
# parses nothing). A token's finalizer drops its entry when the last copy of
# the graph is collected.
#
# An entry remembers the edge matrices and the node names it was made from:
# the very R objects, so that checking them costs a pointer comparison. A copy
# of the graph whose edges or nodes were changed no longer matches, and its
# next query makes a new entry under the same key.

caches <- new.env(parent = emptyenv())
cacheState <- new.env(parent = emptyenv())
cacheState$count <- 0

# The edge strings every converted graph is parsed against; each table of the
# library declares this EDGES line, so one handle serves all of them.
graphEdges <- "EDGES --> <--, <->, ---, o-> <-o, o-o"

# Graphs with this many nodes look names up through a name index; below it,
# match() over the node names costs less than the call into the index.
indexFrom <- 256L

# A new token. The key is unique across processes too (their ids and clocks
# differ), since graphs move between them.
cacheToken <- function() {
  count <- cacheState$count + 1
  cacheState$count <- count
  if (is.null(cacheState$stamp)) cacheState$stamp <- format(unclass(Sys.time()), digits = 16)
  token <- new.env(parent = emptyenv())
  token$key <- sprintf("%d-%s-%.0f", Sys.getpid(), cacheState$stamp, count)
  token
}

dropCache <- function(token) {
  key <- token$key
  if (is.character(key) && length(key) == 1 && !is.na(key) && exists(key, envir = caches, inherits = FALSE)) {
    rm(list = key, envir = caches)
  }
}

# The cache entry of graph `g` for its current edges and nodes, made (empty)
# when there is none; NULL for a graph without a token, which then parses on
# every query.
cacheEntry <- function(g) {
  # The graph asked last, when small: simulation studies ask a small graph
  # many questions in a row, and identical() on the very same object returns
  # at once. Large graphs are not held here, so that removing one frees it.
  if (identical(g, cacheState$graph)) return(cacheState$entry)
  token <- attr(g, "cache", exact = TRUE)
  if (!is.environment(token)) return(NULL)
  key <- token$key
  if (!is.character(key) || length(key) != 1 || is.na(key)) return(NULL)
  entry <- caches[[key]]
  nodes <- attr(g, "nodes", exact = TRUE)
  if (!is.null(entry) && identical(entry$nodes, nodes) && identical(entry$kinds, names(g))) {
    same <- TRUE
    for (k in seq_along(g)) same <- same && identical(.subset2(g, k), .subset2(entry$edges, k))
    if (same) return(remember(g, entry))
  }
  entry <- new.env(parent = emptyenv())
  entry$nodes <- nodes
  entry$kinds <- names(g)
  entry$edges <- lapply(seq_along(g), function(k) .subset2(g, k))
  assign(key, entry, envir = caches)
  # The entry must not refer to the token, or the token would never be
  # collected.
  reg.finalizer(token, dropCache)
  remember(g, entry)
}

remember <- function(g, entry) {
  if (length(attr(g, "nodes", exact = TRUE)) < indexFrom) {
    cacheState$graph <- g
    cacheState$entry <- entry
  }
  entry
}

# The parsed Graph handle of a converted graph, a handle of the door (R/door.R).
graphHandle <- function(g) {
  entry <- cacheEntry(g)
  handle <- entry$handle
  if (is.null(handle)) {
    # A kind added by hand (g[["=>"]] <- m) would fail in parseGraph() with
    # only the routine's generic error.
    unknown <- setdiff(names(g), edgeKinds)
    if (length(unknown) > 0) {
      plenkorError("argument 'graph' has edges of kind '%s', expected only %s", visible(unknown[[1]]),
                   paste0("'", edgeKinds, "'", collapse = ", "))
    }
    handle <- doorGraph(edgeData(g), graphTable())
    if (!is.null(entry)) entry$handle <- handle
  }
  handle
}

# A ruletable that declares graphEdges and nothing of note: what graphs are
# parsed against.
graphTable <- function() {
  table <- cacheState$table
  if (is.null(table)) {
    text <- paste(graphEdges, "SETS X", "START --> AT X", "OUTPUT ...", "... | ... | true", sep = "\n")
    table <- doorRuletable(text, tableAsString = TRUE)
    cacheState$table <- table
  }
  table
}

# Node numbers of the names in `v`, NA for names not in the graph. Large
# graphs look them up in the name index of their cache.
lookupNodes <- function(g, v) {
  nodes <- attr(g, "nodes", exact = TRUE)
  if (length(nodes) < indexFrom) return(match(v, nodes))
  entry <- cacheEntry(g)
  if (is.null(entry)) return(match(v, nodes))
  index <- entry$index
  if (is.null(index)) {
    numbered <- numberNames(nodes)
    # Names given twice (a graph edited by hand) are numbered once in an index.
    if (length(numbered$nodes) != length(nodes)) return(match(v, nodes))
    index <- numbered$index
    entry$index <- index
  }
  lookupNames(index, v)
}

# Fills the cache of a large graph as it is converted: the parse costs about
# what the conversion does, and the first query then costs what every later
# one does. `index` is the name index made while numbering the names, if any.
warmCache <- function(g, index = NULL) {
  entry <- cacheEntry(g)
  if (is.null(entry)) return(g)
  if (!is.null(index)) entry$index <- index
  graphHandle(g)
  if (is.character(attr(g, "nodes", exact = TRUE))) lookupNodes(g, character())
  g
}

# Numbers the names of the character vectors x and y in the order x[1], y[1],
# x[2], y[2], ...: list(nodes = the distinct names, x = the numbers of x,
# y = those of y, index = a name index over nodes, for lookupNames()). The
# index compares bytes, so names are given in UTF-8.
numberNames <- function(x, y = character()) {
  if (!isTRUE(l10n_info()[["UTF-8"]])) {
    x <- enc2utf8(x)
    y <- enc2utf8(y)
  }
  out <- .Call(door_name_index, x, y, NULL)
  if (is.null(out)) out <- .Call(door_name_index, enc2utf8(x), enc2utf8(y), NULL)
  out
}

# The numbers of the names `v` in the index, NA for names it does not hold.
lookupNames <- function(index, v) {
  ids <- .Call(door_name_index, v, NULL, index)
  if (is.null(ids)) ids <- .Call(door_name_index, enc2utf8(v), NULL, index)
  ids
}

# The same handle without its pointer, as readRDS() gives it back: a handle
# identical() to it has lost its object (identical() compares the addresses of
# external pointers).
emptyCopy <- function(handle) unserialize(serialize(handle, NULL))

isEmptyHandle <- function(handle) identical(handle, emptyCopy(handle))

# The graph's edge lists alone, as reach() reads them.
edgeData <- function(g) {
  edges <- unclass(g)
  attributes(edges) <- list(names = names(g))
  edges
}
