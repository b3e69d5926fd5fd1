# The testable implications of a DAG: conditional independencies among its
# observed nodes, listed by the separator listings of find-separators.R, one
# pair of nodes at a time, or read off parents and descendants (the basis set).

#' Conditional independencies implied by a DAG
#'
#' `impliedConditionalIndependencies()` lists the statements "x is
#' independent of y given z" that hold in every distribution that factorizes
#' by the DAG (by d-separation), over its observed nodes; they are what a
#' data set can be tested against.
#'
#' \describe{
#'   \item{`"missing.edge"`}{for each pair of observed nodes that no edge
#'     joins, every separating set of observed nodes of which no proper
#'     subset separates them (ListMinSep of van der Zander, Liśkiewicz and
#'     Textor 2019 for each pair; O(n(n + m)) delay, and at least two
#'     searches per pair). Pairs without such a set (joined through latent
#'     nodes) are left out.}
#'   \item{`"basis.set"`}{for each node v, v independent of its
#'     non-descendants other than its parents, given its parents (the local
#'     Markov property; these statements imply all others). One search per
#'     node. With latent nodes, the statements of latent nodes and of nodes
#'     with a latent parent are left out, and latent nodes are left out of
#'     the others' independent sets; when none remains, an error says so.}
#'   \item{`"all.pairs"`}{for each pair of observed nodes, every separating
#'     set of observed nodes (ListSep for each pair, O(n(n + m)) delay).}
#' }
#' Statements are ordered by x, then y in graph order (x before y), then by
#' the size of z.
#'
#' In an ADMG or a MAG (`<->` edges) the statements are those of
#' m-separation, listed as above: `"missing.edge"` and `"all.pairs"` skip the
#' pairs joined by an edge of either kind, and a pair that no set separates
#' (joined by an inducing path, in an ADMG) has no statement. The basis set
#' of the local Markov property of DAGs does not hold there, and
#' `"basis.set"` is refused (dagitty lists it as if the `<->` edges were
#' absent).
#'
#' @inheritParams dconnected
#' @param type `"missing.edge"`, `"basis.set"` or `"all.pairs"`, see Details.
#' @param max.results At most this many statements are listed.
#' @param latent Unobserved nodes, which no statement mentions; `NULL` takes
#'   the nodes the graph marks as latent.
#' @return A list of statements, each a list of the character vectors `X`,
#'   `Y` and `Z` (node numbers for a graph without names; `Y` has several
#'   nodes in the basis set), as dagitty's statements have them (so that
#'   dagitty's `localTests()` reads them too; `s$x` reads `s$X`), of class
#'   `plenkor_cis`. It prints one statement a line, as `a _||_ b | c, d` (an
#'   empty list as `<no implied conditional independencies>`);
#'   `as.data.frame()` gives the columns `x`,
#'   `y` and `z` as strings of comma-separated nodes, or as list columns
#'   with `collapse = NULL`.
#' @references van der Zander B, Liśkiewicz M, Textor J (2019). Separators and
#'   adjustment sets in causal graphs: complete criteria and an algorithmic
#'   framework. *Artificial Intelligence* 270, 1-40.
#' @seealso [findSeparator()], [dseparated()].
#' @examples
#' g <- edgeList("dag { a -> b -> c -> d ; a -> e -> d }")
#' impliedConditionalIndependencies(g)
#' impliedConditionalIndependencies(c("a -> b", "b <-> c", "c -> d", "b -> d"))
#' impliedConditionalIndependencies(g, "basis.set")
#' impliedConditionalIndependencies(g, latent = "e")
#' as.data.frame(impliedConditionalIndependencies(g))
#' @export
impliedConditionalIndependencies <- function(graph, type = c("missing.edge", "basis.set", "all.pairs"),
                                             max.results = Inf, latent = NULL) {
  needArguments("graph")
  g <- asGraph(graph)
  cls <- needClass(g, c("DAG", "ADMG", "MAG"), "a DAG, an ADMG or a MAG")
  type <- oneOf(type, c("missing.edge", "basis.set", "all.pairs"), "type")
  if (type == "basis.set" && cls != "DAG") {
    plenkorError("argument 'graph' is %s %s, expected a DAG for type = \"basis.set\"", classArticle(cls), cls)
  }
  max <- needCount(max.results, "max.results")
  if (is.null(latent)) latent <- markedNodes(g, "latent")
  hidden <- if (length(latent)) nodeIds(g, latent, "latent", empty = TRUE) else integer()
  nodes <- attr(g, "nodes", exact = TRUE)
  observed <- rep(TRUE, length(nodes))
  observed[hidden] <- FALSE
  found <- if (type == "basis.set") {
    lapply(basisSet(g, observed, max), function(s) {
      statement(nodesInOrder(g, s$x), nodesInOrder(g, s$y), nodesInOrder(g, s$z))
    })
  } else {
    # The core makes the statements as statement() does.
    pairStatements(g, observed, type, max)
  }
  structure(found, class = "plenkor_cis")
}

# Statements for pairs of observed nodes, in graph order: for "missing.edge"
# the minimal separators of pairs no edge joins (ListMinSep), for "all.pairs"
# all separators of every pair (ListSep; joined pairs have none, so they are
# skipped too), each pair's ordered by size, a pair listed up to what is left
# of `max`. The loop over the pairs runs in the core (pairListing()).
#
# Pairs are independent: with a future plan of several workers, the workers
# take the pairs in turn, pair by pair in their order (pairShares()).
# Neighbouring pairs cost about the same, while a few pairs cost a hundred
# times the others and lie close together, so this deal gives every worker
# as much work as its share whatever the graph (shares by first nodes, or by
# a hash of the pairs, differed by 5 %). A future costs some 45 ms before
# its worker starts, so each worker gets one. The shares come back as compact
# blocks (list(x, y, count, data): a few vectors, the sets packed in bytes);
# each is made into statements as soon as it arrives, while the others
# still list, and then all are put in pair order. With a finite `max`, each
# worker lists at most `max`, and the first node whose pairs hold the max-th
# statement is listed again here with what is left of it, so the statements
# are those one process lists, in the same order.
pairStatements <- function(g, observed, type, max) {
  kind <- if (type == "missing.edge") "minimal" else "all"
  n <- length(observed)
  workers <- pairWorkers(observed)
  if (workers < 2) return(pairListing(g, observed, kind, 1, n, max))
  shares <- pairShares(workers)
  futures <- lapply(seq_len(workers), function(w) {
    future::future(pairListing(g, observed, kind, 1, n, max, compact = TRUE, share = share),
                   globals = list(pairListing = pairListing, g = g, observed = observed, kind = kind,
                                  n = n, max = max, share = shares[[w]]),
                   packages = "plenkor", seed = NULL)
  })
  # Each share is made into statements as soon as it arrives, while the
  # other workers still list; then all are put in pair order.
  parts <- vector("list", workers)
  statements <- vector("list", workers)
  left <- seq_len(workers)
  while (length(left)) {
    ready <- left[vapply(futures[left], future::resolved, NA)]
    if (!length(ready)) {
      Sys.sleep(0.001)
      next
    }
    for (w in ready) {
      parts[[w]] <- future::value(futures[[w]])
      statements[[w]] <- compactStatements(g, parts[w], rep(1L, length(parts[[w]]$x)), seq_along(parts[[w]]$x))
    }
    left <- setdiff(left, ready)
  }
  keys <- unlist(lapply(parts, function(p) rep((p$x - 1) * n + p$y, p$count)), use.names = FALSE)
  order <- order(keys, method = "radix")
  found <- do.call(c, statements)[order]
  if (length(found) >= max) {
    # The first node of the max-th statement, listed again from its first pair.
    u <- (keys[[order[[max]]]] - 1) %/% n + 1
    before <- sum(keys <= (u - 1) * n)
    found <- c(found[seq_len(before)], pairListing(g, observed, kind, u, u, max - before))
  }
  found
}

# Each worker's share of the pairs as pairListing() takes it: its places
# among every 20 * workers pairs in a row, dealt in turn so that each
# worker's places are spread evenly. The first workers' shares are 10 %
# smaller than the last one's, so that their statements are made here while
# the last one still lists (making a statement costs about a tenth of
# listing it, the first share made costs more: R's heap grows).
pairShares <- function(workers) {
  period <- 20 * workers
  weights <- c(rep(0.9, workers - 1), 1)
  target <- weights / sum(weights)
  dealt <- numeric(workers)
  owner <- integer(period)
  for (place in seq_len(period)) {
    w <- which.max(target * place - dealt)
    owner[[place]] <- w
    dealt[[w]] <- dealt[[w]] + 1
  }
  lapply(seq_len(workers), function(w) owner == w)
}

# The workers of the future plan the user has set, when it has several and
# there are pairs to share; 1 otherwise. A plan set by the user has loaded
# future, which is not loaded here.
pairWorkers <- function(observed) {
  if (!isNamespaceLoaded("future") || sum(observed) < 3) return(1)
  workers <- future::nbrOfWorkers()
  if (!is.numeric(workers) || is.na(workers) || workers < 2) return(1)
  min(workers, 64)
}

# The basis set: for each observed node v whose parents are observed, v is
# independent of its observed non-descendants other than its parents, given
# its parents. One search per node, for its descendants.
basisSet <- function(g, observed, max) {
  n <- length(observed)
  edges <- g[["-->"]]
  if (is.null(edges)) edges <- matrix(integer(), 0, 2)
  handle <- graphHandle(g)
  found <- list()
  unfiltered <- FALSE
  for (v in seq_len(n)) {
    parents <- edges[edges[, 2] == v, 1]
    rest <- rep(TRUE, n)
    rest[reachIds(handle, list(V = v), libraryTable("descendants"))] <- FALSE
    rest[parents] <- FALSE
    if (!any(rest)) next
    unfiltered <- TRUE
    if (!observed[v] || !all(observed[parents])) next
    rest <- rest & observed
    if (!any(rest)) next
    found[[length(found) + 1]] <- list(x = v, y = which(rest), z = parents)
    if (length(found) >= max) break
  }
  if (length(found) == 0 && unfiltered) {
    plenkorError(paste("argument 'latent': every statement of the basis set mentions a latent node,",
                       "so it has none over the observed nodes; type = \"missing.edge\" lists",
                       "the independencies among them"))
  }
  found
}

# One statement "x _||_ y | z", with dagitty's field names and the class of
# dagitty's statements after plenkor's own, so that dagitty's functions given
# it (localTests() names its rows by it) read it as one of theirs.
statement <- function(x, y, z) structure(list(X = x, Y = y, Z = z), class = c("plenkor_ci", "dagitty.ci"))

#' @export
`$.plenkor_ci` <- function(x, name) {
  if (name %in% c("x", "y", "z")) name <- toupper(name)
  .subset2(x, name)
}

#' @export
format.plenkor_ci <- function(x, ...) format.plenkor_cis(list(x))

#' @export
print.plenkor_ci <- function(x, ...) {
  cat(format(x), sep = "\n")
  invisible(x)
}

#' @rdname impliedConditionalIndependencies
#' @param x A list of statements from `impliedConditionalIndependencies()`.
#' @param row.names,optional Ignored.
#' @param collapse The separator that joins the nodes of `x`, `y` and `z`
#'   into one string each; `NULL` for list columns of character vectors.
#' @param ... Ignored.
#' @export
as.data.frame.plenkor_cis <- function(x, row.names = NULL, optional = FALSE, ..., collapse = ", ") {
  column <- function(name) {
    values <- lapply(x, function(s) as.character(s[[toupper(name)]]))
    if (is.null(collapse)) I(values) else vapply(values, paste, character(1), collapse = collapse)
  }
  data.frame(x = column("x"), y = column("y"), z = column("z"), stringsAsFactors = FALSE)
}
