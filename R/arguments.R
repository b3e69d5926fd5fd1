# The argument gate of the query functions: the graph converted, node names
# checked and numbered, flags, choices and counts checked, missing arguments
# named, so that a mistake gets an error naming the argument rather than the
# routines' generic failure or an error from an inner function.

# The graph argument converted, with edgeList()'s messages about its argument
# 'x' told as messages about 'graph'. A graph argument the caller was not
# given is named here, for every caller.
asGraph <- function(graph) {
  if (missing(graph)) plenkorError("argument 'graph' is missing, expected a graph")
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
  # Names of a small graph as queries usually give them, each once and ASCII:
  # numbered in one call, which answers NULL for anything else.
  if (length(nodes) < indexFrom) {
    sets <- .Call(door_node_ids, nodes, args, empty)
    if (!is.null(sets)) return(sets)
  }
  named <- is.character(nodes)
  for (k in seq_along(args)) {
    v <- args[[k]]
    # Names as the queries are usually given pass without a copy.
    if (!(named && is.character(v) && length(v) > 0 && !anyNA(v))) {
      args[k] <- list(nodeArgument(v, names(args)[[k]], empty, named))
    }
  }
  all <- unlist(args, use.names = FALSE)
  if (named) {
    ids <- if (length(nodes) < indexFrom) match(all, nodes) else lookupNodes(g, all)
  } else {
    # Numbers beyond the integers are no nodes either (as.integer() would warn).
    ids <- rep(NA_integer_, length(all))
    inside <- all >= 1 & all <= length(nodes)
    ids[inside] <- as.integer(all[inside])
  }
  if (anyNA(ids)) plenkorError("node '%s' is not in the graph", visible(all[is.na(ids)][[1]]))
  lens <- lengths(args, use.names = FALSE)
  if (all(lens == 1L)) {
    # One node each, the usual question: no splitting.
    sets <- as.vector(ids, "list")
    names(sets) <- names(args)
  } else {
    sets <- args
    end <- 0L
    for (k in seq_along(lens)) {
      sets[k] <- list(ids[seq.int(end + 1L, length.out = lens[[k]])])
      end <- end + lens[[k]]
    }
  }
  # The default method, called directly: dispatch costs more than the test.
  if (anyDuplicated.default(ids)) {
    sets <- lapply(sets, unique)
    for (i in seq_along(sets)) {
      for (j in seq_len(i - 1)) disjoint(g, sets[[j]], sets[[i]], names(sets)[[j]], names(sets)[[i]])
    }
  }
  sets
}

# Argument `v` of a query (named `arg`) as node names or numbers, checked.
nodeArgument <- function(v, arg, empty, named) {
  if (is.list(v) && !is.object(v)) v <- unlist(v, use.names = FALSE)
  if (is.factor(v)) v <- as.character(v)
  if (length(v) == 0) {
    if (!arg %in% empty) plenkorError("argument '%s' must name at least one node, found none", arg)
    return(if (named) character() else integer())
  }
  if (named) {
    if (!is.character(v)) {
      plenkorError("argument '%s' must be node names (a character vector), found %s", arg, describe(v))
    }
    if (anyNA(v)) plenkorError("argument '%s' must be node names, found NA", arg)
  } else if (!is.numeric(v) || anyNA(v) || any(v != round(v))) {
    plenkorError("argument '%s' must be node numbers (the graph has no node names), found %s",
                 arg, if (is.numeric(v)) "a number that is not whole or NA" else describe(v))
  }
  v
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

# Refuses a graph with edges of the kinds `refused`, naming the kind and what
# the function expected.
needKinds <- function(g, refused, what) {
  # Primitives only: this runs before every query, on graphs of one to three kinds.
  kinds <- names(g)
  for (kind in refused) {
    if (any(kinds == kind)) {
      plenkorError("argument 'graph' has %s edges ('%s'), expected %s", kindWords[[kind]], kind, what)
    }
  }
}

# Raises a plenkor_error naming the first of the caller's arguments `...` (their
# names) that the user did not give. Left to R, a missing argument fails where
# it is first used, in an inner function, with a message about that function.
# An argument given as name = text expects that text; the others expect what
# argumentWanted says, or node names.
needArguments <- function(...) {
  frame <- parent.frame()
  args <- c(...)
  named <- if (is.null(names(args))) rep(FALSE, length(args)) else nzchar(names(args))
  for (i in seq_along(args)) {
    arg <- if (named[[i]]) names(args)[[i]] else args[[i]]
    if (eval(call("missing", as.name(arg)), frame)) {
      wanted <- if (named[[i]]) args[[i]] else argumentWanted[arg]
      plenkorError("argument '%s' is missing, expected %s", arg,
                   if (is.na(wanted)) "node names" else wanted)
    }
  }
}
argumentWanted <- c(graph = "a graph", z = "node names or NULL", sets = "a list of node names named by set",
                    ruletable = "a ruletable file, text or handle")

# The argument `arg` as one of `choices`; the whole default vector stands for
# its first element, as with match.arg().
oneOf <- function(value, choices, arg) {
  if (identical(value, choices)) return(choices[[1]])
  if (!is.character(value) || length(value) != 1 || !value %in% choices) {
    plenkorError("argument '%s' must be one of %s, found %s", arg,
                 paste0("\"", choices, "\"", collapse = ", "),
                 if (is.character(value) && length(value) == 1) sprintf("\"%s\"", value) else describe(value))
  }
  value
}

# A limit on the number of results: a whole number of at least 1, or Inf.
needCount <- function(value, arg) {
  if (!is.numeric(value) || length(value) != 1 || is.na(value) || value < 1 ||
      (is.finite(value) && value != round(value))) {
    plenkorError("argument '%s' must be a whole number of at least 1 or Inf, found %s", arg,
                 if (is.numeric(value) && length(value) == 1) format(value) else describe(value))
  }
  value
}

# The exposure, outcome and latent arguments as node numbers, each taken from
# the graph's marks when NULL.
effectIds <- function(g, exposure, outcome, latent) {
  if (is.null(exposure)) exposure <- markedNodes(g, "exposure")
  if (is.null(outcome)) outcome <- markedNodes(g, "outcome")
  if (is.null(latent)) latent <- markedNodes(g, "latent")
  nodeIdSets(g, list(exposure = exposure, outcome = outcome, latent = latent), "latent")
}

# A flag: TRUE or FALSE.
needFlag <- function(value, arg) {
  if (!is.logical(value) || length(value) != 1 || is.na(value)) {
    plenkorError("argument '%s' must be TRUE or FALSE, found %s", arg, describe(value))
  }
}

# Refuses a graph with circle marks, naming it a PAG.
needNoCircles <- function(g, what) {
  if (any(c("o->", "o-o") %in% names(g))) plenkorError("argument 'graph' is a PAG, expected %s", what)
}

# The nodes marked `mark`, for a query argument left NULL; none marked is the
# argument missing.
markedOrMissing <- function(g, mark) {
  marked <- markedNodes(g, mark)
  if (is.null(marked)) plenkorError("argument '%s' is missing, expected node names", mark)
  marked
}
