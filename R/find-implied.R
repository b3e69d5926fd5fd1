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
# its worker starts, so each worker gets one.
#
# Making the statements (R lists) here costs about a fifth of listing them,
# so they are made while the workers still list: each worker sends its
# statements in compact blocks as it goes (pairShareWorker()), as
# conditions of class "immediateCondition", which future relays to this
# session while the future runs (plans that cannot relay them at once hand
# them over with the value). The value is the number of blocks sent; a
# worker whose blocks did not all arrive has its share listed again here.
# With a finite `max`, each worker lists at most `max`, and the first node
# whose pairs hold the max-th statement is listed again here with what is
# left of it, so the statements are those one process lists, in the same
# order.
pairStatements <- function(g, observed, type, max) {
  kind <- if (type == "missing.edge") "minimal" else "all"
  n <- length(observed)
  workers <- pairWorkers(observed)
  if (workers < 2) return(pairListing(g, observed, kind, 1, n, max))
  shares <- pairShares(workers)
  futures <- lapply(seq_len(workers), function(worker) {
    share <- shares[[worker]]
    future::future(pairShareWorker(g, observed, kind, max, share, worker),
                   globals = list(pairShareWorker = pairShareWorker, g = g, observed = observed,
                                  kind = kind, max = max, share = share, worker = worker),
                   packages = "plenkor", seed = NULL)
  })
  blocks <- lapply(seq_len(workers), function(w) list())
  # A compact block as its statements with the keys of their pairs.
  made <- function(part) {
    list(keys = rep((part$x - 1) * n + part$y, part$count),
         statements = compactStatements(g, list(part), rep(1L, length(part$x)), seq_along(part$x)))
  }
  # A block is kept once, by its worker and number (a plan may relay a
  # condition again with the value, and relays them while any future is
  # asked about).
  receive <- function(cond) {
    w <- cond$worker
    i <- cond$index
    if (is.numeric(w) && length(w) == 1 && w %in% seq_len(workers) && is.numeric(i) &&
        length(i) == 1 && i >= 1 && i <= 1e9 && (length(blocks[[w]]) < i || is.null(blocks[[w]][[i]]))) {
      blocks[[w]][[i]] <<- made(cond$part)
    }
    # Relayed as a message: it goes no further (no handler of the caller's
    # sees it, nothing is printed).
    if (!is.null(findRestart("muffleMessage"))) invokeRestart("muffleMessage")
  }
  sent <- numeric(workers)
  withCallingHandlers({
    left <- seq_len(workers)
    while (length(left)) {
      for (w in left) {
        if (future::resolved(futures[[w]])) {
          sent[[w]] <- future::value(futures[[w]])
          left <- setdiff(left, w)
        }
      }
      if (length(left)) Sys.sleep(0.001)
    }
  }, plenkor_pairs = receive)
  for (w in seq_len(workers)) {
    got <- blocks[[w]]
    if (length(got) != sent[[w]] || any(vapply(got, is.null, NA))) {
      blocks[[w]] <- list(made(pairListing(g, observed, kind, 1, n, max, compact = TRUE, share = shares[[w]])))
    }
  }
  blocks <- unlist(blocks, recursive = FALSE)
  keys <- unlist(lapply(blocks, `[[`, "keys"), use.names = FALSE)
  order <- order(keys, method = "radix")
  found <- do.call(c, lapply(blocks, `[[`, "statements"))[order]
  if (length(found) >= max) {
    # The first node of the max-th statement, listed again from its first pair.
    u <- (keys[[order[[max]]]] - 1) %/% n + 1
    before <- sum(keys <= (u - 1) * n)
    found <- c(found[seq_len(before)], pairListing(g, observed, kind, u, u, max - before))
  }
  found
}

# Worker `worker`'s share of the pairs (run in the worker): the compact
# blocks of its statements, each signalled as it is listed (an
# "immediateCondition" of class "plenkor_pairs" with `worker`, the block's
# number `index` and the block `part`); the number of blocks.
pairShareWorker <- function(g, observed, kind, max, share, worker) {
  listing <- .Call(door_pair_listing, graphHandle(g), listingTables(), kind, observed, 1,
                   length(observed), max, FALSE, share)
  count <- 0
  index <- 0
  repeat {
    if (count >= max) break
    block <- .Call(door_listing_next, listing, min(8192, max - count))
    count <- count + sum(block$answers$count)
    index <- index + 1
    message(structure(class = c("plenkor_pairs", "immediateCondition", "message", "condition"),
                      list(message = "statements listed by a worker\n", call = NULL,
                           worker = worker, index = index, part = block$answers)))
    if (block$done) break
  }
  index
}

# Each worker's share of the pairs as pairListing() takes it: its places
# among every 20 * workers pairs in a row, dealt in turn so that each
# worker's places are spread evenly.
pairShares <- function(workers) {
  period <- 20 * workers
  lapply(seq_len(workers), function(w) seq_len(period) %% workers == w %% workers)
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
