# Query functions: node names in, node names out, the library's ruletables
# inside. Each checks its arguments in R first, so that a mistake gets an error
# naming the argument rather than the routines' generic failure, then runs one
# or a few reach() calls on the graph's cached handle.

# The graph argument converted, with edgeList()'s messages about its argument
# 'x' told as messages about 'graph'.
asGraph <- function(graph) {
  if (inherits(graph, "plenkor_graph")) return(graph)
  tryCatch(edgeList(graph), plenkor_error = function(e) {
    plenkorError(gsub("argument 'x'", "argument 'graph'", conditionMessage(e), fixed = TRUE))
  })
}

# Node numbers of the nodes named by the arguments in `args` (a named list,
# e.g. list(x = x, z = z)), one vector per argument, without repeats. Arguments
# whose names are in `empty` may be empty; the sets must not share nodes. The
# names of all arguments are looked up at once: queries on large graphs are
# asked many times, and this is most of their cost in R.
nodeIdSets <- function(g, args, empty = character()) {
  nodes <- attr(g, "nodes", exact = TRUE)
  named <- is.character(nodes)
  for (arg in names(args)) {
    v <- args[[arg]]
    if (named && is.character(v) && length(v) > 0 && !anyNA(v)) next
    if (is.list(v) && !is.object(v)) v <- unlist(v, use.names = FALSE)
    if (is.factor(v)) v <- as.character(v)
    if (length(v) == 0) {
      if (!arg %in% empty) plenkorError("argument '%s' must name at least one node, found none", arg)
      v <- if (named) character() else integer()
    } else if (named) {
      if (!is.character(v)) {
        plenkorError("argument '%s' must be node names (a character vector), found %s", arg, describe(v))
      }
      if (anyNA(v)) plenkorError("argument '%s' must be node names, found NA", arg)
    } else if (!is.numeric(v) || anyNA(v) || any(v != round(v))) {
      plenkorError("argument '%s' must be node numbers (the graph has no node names), found %s",
                   arg, if (is.numeric(v)) "a number that is not whole or NA" else describe(v))
    }
    args[[arg]] <- v
  }
  all <- unlist(args, use.names = FALSE)
  if (named) {
    ids <- lookupNodes(g, all)
  } else {
    ids <- as.integer(all)
    ids[ids < 1 | ids > length(nodes)] <- NA_integer_
  }
  if (anyNA(ids)) plenkorError("node '%s' is not in the graph", all[is.na(ids)][[1]])
  sets <- args
  end <- 0L
  for (k in seq_along(args)) {
    len <- length(args[[k]])
    sets[[k]] <- ids[seq.int(end + 1L, length.out = len)]
    end <- end + len
  }
  if (anyDuplicated(ids)) {
    sets <- lapply(sets, unique)
    for (i in seq_along(sets)) {
      for (j in seq_len(i - 1)) disjoint(g, sets[[j]], sets[[i]], names(sets)[[j]], names(sets)[[i]])
    }
  }
  sets
}

# Node numbers of the nodes named by `v` (argument `arg`), without repeats.
nodeIds <- function(g, v, arg, empty = FALSE) {
  args <- list(v)
  names(args) <- arg
  nodeIdSets(g, args, if (empty) arg)[[1]]
}

disjoint <- function(g, a, b, argA, argB) {
  both <- a[a %in% b]
  if (length(both) > 0) {
    plenkorError("arguments '%s' and '%s' must not share nodes, found '%s' in both", argA, argB,
                 attr(g, "nodes", exact = TRUE)[[both[[1]]]])
  }
}

# The names of nodes by number, in graph order.
nodesInOrder <- function(g, ids) {
  attr(g, "nodes", exact = TRUE)[sort.int(as.integer(ids), method = "radix")]
}

needKinds <- function(g, refused, what) {
  has <- refused[refused %in% names(g)]
  if (length(has) > 0) {
    plenkorError("argument 'graph' has %s edges ('%s'), expected %s", edgeWords[[has[[1]]]], has[[1]], what)
  }
}
edgeWords <- c("<->" = "bidirected", "---" = "undirected")

#' d-separation and m-separation
#'
#' `dconnected()` tells whether the node sets `x` and `y` are d-connected given
#' `z`, and `dseparated()` whether they are d-separated; `dconnectedNodes()`
#' gives every node outside `x` and `z` that is d-connected to `x` given `z`.
#' In a graph with bidirected edges (`"<->"`, an ADMG) they answer for
#' m-connection and m-separation. Graphs with undirected edges are refused.
#'
#' The argument order is dagitty's, so that either package masking the other
#' changes no answer. They run the library tables `"dconnected"` (DAGs) and
#' `"mconnected"` (ADMGs), see [ruletables()].
#'
#' @param graph A graph that [edgeList()] accepts; convert it once with
#'   `edgeList()` when asking it many questions.
#' @param x,y Node names (numbers for a graph without names), at least one
#'   each; `x`, `y` and `z` must not share nodes.
#' @param z The conditioning nodes; `NULL` for none.
#' @return `dconnected()`, `dseparated()`: `TRUE` or `FALSE`.
#'   `dconnectedNodes()`: the node names in graph order.
#' @examples
#' g <- edgeList("dag { a -> m -> y ; a -> c <- y ; c -> d }")
#' dseparated(g, "a", "y", "m")
#' dseparated(g, "a", "y", c("m", "d"))
#' dconnectedNodes(g, "a", "m")
#' @export
dconnected <- function(graph, x, y, z = NULL) {
  g <- asGraph(graph)
  needKinds(g, "---", "a DAG or an ADMG")
  ids <- nodeIdSets(g, list(x = x, y = y, z = z), "z")
  table <- if ("<->" %in% names(g)) "mconnected" else "dconnected"
  reached <- reach(graphHandle(g), list(X = ids$x, Z = ids$z), libraryTable(table))
  any(match(ids$y, reached, 0L) > 0L)
}

#' @rdname dconnected
#' @export
dseparated <- function(graph, x, y, z = NULL) !dconnected(graph, x, y, z)

#' @rdname dconnected
#' @export
dconnectedNodes <- function(graph, x, z = NULL) {
  g <- asGraph(graph)
  needKinds(g, "---", "a DAG or an ADMG")
  ids <- nodeIdSets(g, list(x = x, z = z), "z")
  ix <- ids$x
  iz <- ids$z
  table <- if ("<->" %in% names(g)) "mconnected" else "dconnected"
  reached <- reach(graphHandle(g), list(X = ix, Z = iz), libraryTable(table))
  nodesInOrder(g, reached[!reached %in% c(ix, iz)])
}

#' Ancestors and descendants
#'
#' The nodes with a directed path into (`ancestors()`) or from
#' (`descendants()`) a node of `v`, and in a CPDAG or other graph with
#' undirected edges those with a possibly directed path, made of undirected
#' edges and edges pointing the right way (`possibleAncestors()`,
#' `possibleDescendants()`). Bidirected edges are never followed.
#'
#' @inheritParams dconnected
#' @param v Node names (numbers for a graph without names), at least one.
#' @param proper `FALSE` to include the nodes of `v` themselves, `TRUE` to
#'   leave them out.
#' @return The node names in graph order.
#' @examples
#' g <- edgeList("pdag { a -> b -- c ; c -> d ; e -> a }")
#' ancestors(g, "b")
#' descendants(g, "a", proper = TRUE)
#' possibleDescendants(g, "b")
#' possibleAncestors(g, "c")
#' @export
ancestors <- function(graph, v, proper = FALSE) relatives(graph, v, proper, "ancestors")

#' @rdname ancestors
#' @export
descendants <- function(graph, v, proper = FALSE) relatives(graph, v, proper, "descendants")

#' @rdname ancestors
#' @export
possibleAncestors <- function(graph, v, proper = FALSE) relatives(graph, v, proper, "possible-ancestors")

#' @rdname ancestors
#' @export
possibleDescendants <- function(graph, v, proper = FALSE) relatives(graph, v, proper, "possible-descendants")

relatives <- function(graph, v, proper, table) {
  g <- asGraph(graph)
  iv <- nodeIds(g, v, "v")
  if (!is.logical(proper) || length(proper) != 1 || is.na(proper)) {
    plenkorError("argument 'proper' must be TRUE or FALSE, found %s", describe(proper))
  }
  reached <- reach(graphHandle(g), list(V = iv), libraryTable(table))
  if (proper) reached <- reached[!reached %in% iv]
  nodesInOrder(g, reached)
}

#' Covariate adjustment
#'
#' Whether the nodes `z` are a valid adjustment set for the effect of
#' `exposure` on `outcome` in a DAG, by the generalized adjustment criterion:
#' no node of `z` is a descendant of a node other than the exposures on a
#' proper causal path (a directed path from an exposure to an outcome that
#' meets no other exposure), and `z` blocks every proper non-causal path. It
#' takes at most three [reach()] calls, with the library tables
#' `"ancestors-avoiding"`, `"forbidden"` and `"backdoor-dconnected"`.
#'
#' @inheritParams dconnected
#' @param z The adjustment nodes; `NULL` for the empty set.
#' @param exposure,outcome Node names (numbers for a graph without names), at
#'   least one each; `z`, `exposure` and `outcome` must not share nodes.
#' @return `TRUE` or `FALSE`.
#' @examples
#' g <- edgeList("dag { x -> y ; x <- c -> y ; x -> m -> y ; y -> d }")
#' isAdjustmentSet(g, "c", "x", "y")
#' isAdjustmentSet(g, NULL, "x", "y")
#' isAdjustmentSet(g, c("c", "m"), "x", "y")
#' @export
isAdjustmentSet <- function(graph, z, exposure, outcome) {
  g <- asGraph(graph)
  needKinds(g, c("<->", "---"), "a DAG")
  ids <- nodeIdSets(g, list(z = z, exposure = exposure, outcome = outcome), "z")
  iz <- ids$z
  ix <- ids$exposure
  iy <- ids$outcome
  handle <- graphHandle(g)
  # Nodes that reach an outcome without passing an exposure; those an exposure
  # reaches the same way lie on proper causal paths.
  toOutcome <- reach(handle, list(V = iy, W = ix), libraryTable("ancestors-avoiding"))
  forbidden <- reach(handle, list(X = ix, C = toOutcome), libraryTable("forbidden"))
  if (any(iz %in% forbidden)) return(FALSE)
  connected <- reach(handle, list(X = ix, Z = iz, C = toOutcome), libraryTable("backdoor-dconnected"))
  !any(iy %in% connected)
}

#' Run any ruletable on a graph with node names
#'
#' [reach()] for a graph from [edgeList()], with the sets given by node names
#' and the reached nodes given back as names, in the order the search reached
#' them. The ruletable must declare the graph's edge strings, with `"-->"` as
#' the first of an asymmetric pair (`EDGES --> <--`); the library's tables
#' ([ruletableFile()]) all do.
#'
#' @inheritParams dconnected
#' @param sets A named list: for each set of the ruletable, node names (numbers
#'   for a graph without names); sets left out are empty.
#' @param ruletable A ruletable file (such as `ruletableFile("dconnected")`),
#'   the table text with `tableAsString = TRUE`, or a handle from
#'   [parseRuletable()].
#' @param tableAsString `TRUE` when `ruletable` is the table text.
#' @return The reached node names (numbers for a graph without names).
#' @examples
#' g <- edgeList(c("a -> b", "c -> b", "b -> d"))
#' reachNodes(g, list(X = "a", Z = "d"), ruletableFile("dconnected"))
#' table <- "
#'   EDGES --> <--, <->, ---
#'   SETS V
#'   START <-- AT V
#'   OUTPUT <--
#'   <-- | <-- | true
#' "
#' reachNodes(g, list(V = "d"), table, tableAsString = TRUE)
#' @export
reachNodes <- function(graph, sets, ruletable, tableAsString = FALSE) {
  g <- asGraph(graph)
  if (!is.logical(tableAsString) || length(tableAsString) != 1 || is.na(tableAsString)) {
    plenkorError("argument 'tableAsString' must be TRUE or FALSE, found %s", describe(tableAsString))
  }
  if (is.null(sets)) sets <- list()
  if (!is.list(sets) || is.data.frame(sets) || (length(sets) > 0 && (is.null(names(sets)) ||
      anyNA(names(sets)) || any(names(sets) == "")))) {
    plenkorError("argument 'sets' must be a list of node names named by set, found %s",
                 if (is.list(sets) && !is.data.frame(sets)) "a list without a name for every element" else describe(sets))
  }
  dup <- anyDuplicated(names(sets))
  if (dup > 0) plenkorError("argument 'sets' must name each set once, found '%s' twice", names(sets)[[dup]])
  ids <- lapply(names(sets), function(s) nodeIds(g, sets[[s]], sprintf("sets$%s", s), empty = TRUE))
  names(ids) <- names(sets)

  library <- is.character(ruletable) && length(ruletable) == 1 && !isTRUE(tableAsString) &&
    !is.na(ruletable) && dirname(normalizePath(ruletable, mustWork = FALSE)) ==
      normalizePath(system.file("ruletables", package = "plenkor"), mustWork = FALSE)
  if (library && file.exists(ruletable)) {
    table <- libraryTable(sub("\\.txt$", "", basename(ruletable)))
    checkDeclarations(g, ids, readLines(ruletable, warn = FALSE))
    reached <- reach(graphHandle(g), ids, table)
  } else if (inherits(ruletable, "Ruletable")) {
    reached <- reach(edgeData(g), ids, ruletable)
  } else {
    if (!is.character(ruletable) || length(ruletable) != 1 || is.na(ruletable)) {
      plenkorError(paste("argument 'ruletable' must be a ruletable file, the table text with",
                         "tableAsString = TRUE, or a Ruletable handle, found %s"), describe(ruletable))
    }
    if (!tableAsString && !file.exists(ruletable)) {
      plenkorError("argument 'ruletable' must be a ruletable file, found no file '%s'", ruletable)
    }
    text <- if (tableAsString) strsplit(ruletable, "\n", fixed = TRUE)[[1]] else readLines(ruletable, warn = FALSE)
    checkDeclarations(g, ids, text)
    reached <- reach(edgeData(g), ids, ruletable, tableAsString = tableAsString)
  }
  attr(g, "nodes", exact = TRUE)[reached]
}

# The graph's edge lists alone, as reach() reads them.
edgeData <- function(g) {
  edges <- unclass(g)
  attributes(edges) <- list(names = names(g))
  edges
}

# Checks a ruletable's text against the graph and sets it is given: every edge
# string of the graph declared, "-->" declared with a direction (a lone "-->"
# would make it symmetric), and every set declared. The last EDGES and SETS
# lines are the ones in force.
checkDeclarations <- function(g, sets, lines) {
  lines <- trimws(lines)
  edgesLine <- rev(lines[startsWith(lines, "EDGES")])[1]
  declared <- character()
  symmetric <- character()
  if (!is.na(edgesLine)) {
    for (piece in trimws(strsplit(sub("^EDGES", "", edgesLine), ",", fixed = TRUE)[[1]])) {
      words <- strsplit(piece, "[[:space:]]+")[[1]]
      words <- words[words != ""]
      declared <- c(declared, words)
      if (length(words) == 1) symmetric <- c(symmetric, words)
    }
  }
  for (kind in names(g)) {
    if (!kind %in% declared) {
      plenkorError("argument 'ruletable' does not declare the edge '%s' of argument 'graph', found EDGES %s",
                   kind, if (is.na(edgesLine)) "nowhere" else sprintf("'%s'", trimws(sub("^EDGES", "", edgesLine))))
    }
  }
  if ("-->" %in% symmetric) {
    plenkorError(paste("argument 'ruletable' declares '-->' alone, which makes it a symmetric edge;",
                       "expected '--> <--' so that directed edges keep their direction"))
  }
  setsLine <- rev(lines[startsWith(lines, "SETS")])[1]
  sets_declared <- if (is.na(setsLine)) character() else trimws(strsplit(sub("^SETS", "", setsLine), ",", fixed = TRUE)[[1]])
  extra <- setdiff(names(sets), sets_declared)
  if (length(extra) > 0) {
    plenkorError("argument 'sets' has the set '%s', which the ruletable does not declare (its sets: %s)",
                 extra[[1]], if (length(sets_declared)) paste(sets_declared, collapse = ", ") else "none")
  }
}
