# The classifier: the class of a converted graph (DAG, CPDAG, MPDAG, PDAG,
# ADMG, MAG, PAG), told from its edges and the type its source declared, and
# the checks it rests on: ancestral and maximal graphs of directed and
# bidirected edges, and the PDAG orientations of pdag.R.

#' The class of a graph
#'
#' `graphClass()` names the kind of causal graph `graph` is: `"DAG"`,
#' `"CPDAG"`, `"MPDAG"`, `"PDAG"`, `"ADMG"`, `"MAG"`, `"PAG"` or
#' `"mixed graph"` when it is none of them. `isAncestral()` tells whether a
#' graph of directed, bidirected and undirected edges is ancestral. Functions
#' that answer only for some classes refuse the others with an error naming
#' the class they found.
#'
#' The classes are told apart as follows, the first that fits:
#' \describe{
#'   \item{mixed graph}{a directed cycle; or undirected edges together with
#'     bidirected edges or circle marks.}
#'   \item{PAG}{a graph with circle marks (`o->`, `o-o`). Whether it is the
#'     PAG of some MAG is not checked (that needs the FCI orientation rules).}
#'   \item{DAG}{directed edges only (a MAG when declared one, see below).}
#'   \item{MAG, ADMG}{directed and bidirected edges: a MAG when the graph is
#'     ancestral (no bidirected edge between a node and its ancestor) and
#'     maximal (no inducing path between two non-adjacent nodes, tested as
#'     m-separation given their other ancestors), else an ADMG.}
#'   \item{CPDAG, MPDAG, PDAG}{undirected edges (and directed ones): a PDAG
#'     that some DAG extends without new unshielded colliders (the
#'     extension of Dor and Tarsi, 1992) and that is closed under Meek's rules
#'     R1 to R4 is an MPDAG, the maximally oriented graph of its class; it is
#'     a CPDAG when Meek's rules orient the same edges starting from its
#'     unshielded colliders alone, that is when no edge is oriented by
#'     background knowledge. Any other PDAG is `"PDAG"`. A graph of
#'     undirected edges only is a CPDAG when it is chordal.}
#' }
#' A DAG is called a DAG although it is also a CPDAG, an MPDAG and a MAG;
#' functions for those classes accept it.
#'
#' The class is what the graph's source declares, checked against the edges
#' and never guessed from them where the declaration says otherwise:
#' \itemize{
#'   \item only a graph declared a MAG or a PAG is a MAG: dagitty's
#'     `mag { ... }` and `pag { ... }` (a PAG without circle marks is the one
#'     MAG of its class), pcalg's `"amat.pag"` matrices and `fciAlgo`
#'     objects, and the output of [toMAG()]. It must be ancestral and maximal,
#'     or it is refused with an error that says which. Its directed edges
#'     need not be visible: in a MAG an edge `x --> y` may hide a confounder.
#'   \item every other graph with bidirected edges is an ADMG, also when it
#'     happens to be ancestral and maximal (`isAncestral()` tells): dagitty's
#'     `dag { ... }`, edge lists, igraph graphs, data frames, and the output
#'     of [latentProject()]. Its directed edges are direct effects with no
#'     hidden confounding beyond the drawn `<->`.
#' }
#' The declared type is attribute `"graphType"` of a converted graph (see
#' [edgeList()]); it is kept through the ways back to igraph, dagitty text,
#' matrices and data frames (see [plenkor-convert]). `print()` names the
#' class this function gives.
#'
#' Cost: linear for a DAG; one search per node with bidirected edges for
#' `isAncestral()`, and two searches per non-adjacent pair of nodes that meet
#' a common district for maximality. For graphs with undirected edges the
#' extension, Meek's rules (applied from a worklist of edges) and the
#' unshielded colliders take time linear in the number of nodes when the
#' degree is bounded (a node of degree d costs up to d^3 lookups).
#'
#' @inheritParams dconnected
#' @return `graphClass()`: one of the strings above. `isAncestral()`: `TRUE`
#'   or `FALSE`.
#' @references Meek C (1995). Causal inference and causal explanation with
#'   background knowledge. UAI. Dor D, Tarsi M (1992). A simple algorithm to
#'   construct a consistent extension of a partially oriented graph. Technical
#'   report R-185, UCLA. Richardson T, Spirtes P (2002). Ancestral graph Markov
#'   models. Annals of Statistics 30(4).
#' @examples
#' graphClass("a -> b <- c")
#' graphClass(c("x -- y", "y -- z"))
#' graphClass(c("y -> x", "x -- a", "a -- y"))
#' graphClass(c("a -> b", "b <-> c"))
#' isAncestral(c("a -> b", "a <-> b"))
#' @export
graphClass <- function(graph) {
  needArguments("graph")
  classOf(asGraph(graph))
}

# The class of the converted graph `g`, as graphClass() gives it. Kept in the
# graph's cache entry (cache.R) for each declared type, since the entry
# belongs to the edges and nodes and a copy of the graph may declare another
# type.
classOf <- function(g) {
  # Primitives only on the way to a known class: the adjustment check of a
  # DAG asked many times runs this first.
  type <- attr(g, "graphType", exact = TRUE)
  # No list element is found by the name "": an undeclared graph gets a key
  # that no declared type has.
  key <- if (is.null(type) || !is.character(type) || length(type) != 1 || !nzchar(type)) "(undeclared)" else type
  entry <- cacheEntry(g)
  known <- .subset2(entry$class, key)
  if (!is.null(known)) return(known)
  cls <- classify(g)
  if (!is.null(entry)) {
    classes <- entry$class
    classes[[key]] <- cls
    entry$class <- classes
  }
  cls
}

classify <- function(g) {
  kinds <- names(g)
  if (hasCycle(g)) return("mixed graph")
  mag <- declaredMag(g)
  if (any(c("o->", "o-o") %in% kinds)) return(if ("---" %in% kinds) "mixed graph" else "PAG")
  if ("---" %in% kinds) return(if ("<->" %in% kinds || mag) "mixed graph" else pdagClass(g))
  # Directed edges alone are ancestral and maximal: a MAG if declared one.
  if (!"<->" %in% kinds) return(if (mag) "MAG" else "DAG")
  if (!mag) return("ADMG")
  if (!ancestralAdmg(g)) {
    plenkorError("argument 'graph' is declared a %s but is not ancestral: a bidirected edge joins a node to its ancestor",
                 if (identical(attr(g, "graphType", exact = TRUE), "pag")) "PAG" else "MAG")
  }
  if (!maximalAdmg(g)) {
    pair <- attr(g, "nodes", exact = TRUE)[inducingPairs(g, first = TRUE)[1, ]]
    plenkorError("argument 'graph' is declared a %s but is not maximal: an inducing path joins '%s' and '%s', which no edge joins",
                 if (identical(attr(g, "graphType", exact = TRUE), "pag")) "PAG" else "MAG", pair[[1]], pair[[2]])
  }
  "MAG"
}

# Refuses a graph whose class is not among `accepted`, naming its class and
# `what` the caller expected; returns the class.
needClass <- function(g, accepted, what) {
  cls <- classOf(g)
  if (!any(accepted == cls)) {
    if (cls == "mixed graph" && hasCycle(g)) needAcyclic(g)
    plenkorError("argument 'graph' is %s %s, expected %s", classArticle(cls), cls, what)
  }
  cls
}
classArticle <- function(cls) if (cls %in% c("ADMG", "MPDAG")) "an" else "a"

#' @rdname graphClass
#' @export
isAncestral <- function(graph) {
  needArguments("graph")
  g <- asGraph(graph)
  if (any(c("o->", "o-o") %in% names(g))) {
    plenkorError("argument 'graph' is a PAG, expected a graph of directed, bidirected and undirected edges")
  }
  if (hasCycle(g)) return(FALSE)
  if ("---" %in% names(g)) {
    # A node with an undirected edge has neither parents nor spouses.
    u <- unique(as.vector(g[["---"]]))
    if (any(u %in% edgesOf(g, "-->")[, 2]) || any(u %in% edgesOf(g, "<->"))) return(FALSE)
  }
  ancestralAdmg(g)
}

# Whether no bidirected edge joins a node to one of its descendants (the
# directed part being acyclic): one descendants search per node with a
# bidirected edge.
ancestralAdmg <- function(g) {
  b <- g[["<->"]]
  if (is.null(b)) return(TRUE)
  handle <- graphHandle(g)
  both <- rbind(b, b[, c(2, 1)])
  for (a in unique(both[, 1])) {
    de <- reachIds(handle, list(V = a), libraryTable("descendants"))
    if (any(both[both[, 1] == a, 2] %in% de)) return(FALSE)
  }
  TRUE
}

# Whether an ancestral graph of directed and bidirected edges is maximal.
maximalAdmg <- function(g) nrow(inducingPairs(g, first = TRUE)) == 0

# The non-adjacent pairs (rows, smaller node first) of an ancestral graph of
# directed and bidirected edges joined by an inducing path; with `first`, at
# most one. Such a pair is m-connected given every set, in particular given
# the pair's other ancestors, which separate them when no inducing path exists
# (Richardson and Spirtes 2002). An inducing path is a path of colliders, so
# both ends send an arrowhead into one district (set of nodes joined by
# bidirected edges); only such pairs are tested, two searches each.
inducingPairs <- function(g, first = FALSE) {
  n <- length(attr(g, "nodes", exact = TRUE))
  b <- edgesOf(g, "<->")
  d <- edgesOf(g, "-->")
  found <- matrix(integer(), 0, 2)
  if (nrow(b) == 0) return(found)
  district <- districtLabels(b, n)
  into <- rbind(cbind(d[, 1], district[d[, 2]]), cbind(b[, 1], district[b[, 2]]), cbind(b[, 2], district[b[, 1]]))
  into <- unique(into[!is.na(into[, 2]), , drop = FALSE])
  adjacent <- pairKey(c(d[, 1], d[, 2], b[, 1], b[, 2]), c(d[, 2], d[, 1], b[, 2], b[, 1]), n)
  handle <- graphHandle(g)
  # The edges a *-> c with an arrowhead at c, as rows (a, c).
  heads <- rbind(d, b, b[, c(2, 1), drop = FALSE])
  for (k in unique(into[, 2])) {
    ends <- sort(unique(into[into[, 2] == k, 1]))
    if (length(ends) < 2) next
    # The path's first inner node c (a *-> c, c in the district) is an
    # ancestor of a or of b: b or a is a descendant of a node a points into
    # the district, and likewise from b's end. Only such pairs are tested (in
    # an ancestral graph c is no ancestor of a, so a pair needs each end to
    # reach the other), found by one descendants search per end instead of a
    # look at every pair of ends.
    into_k <- heads[!is.na(district[heads[, 2]]) & district[heads[, 2]] == k, , drop = FALSE]
    partners <- lapply(ends, function(a) {
      below <- reachIds(handle, list(V = into_k[into_k[, 1] == a, 2]), libraryTable("descendants"))
      if (a %in% below) ends else intersect(below, ends)
    })
    seen <- cbind(rep(ends, lengths(partners)), as.integer(unlist(partners)))
    seen <- seen[seen[, 1] != seen[, 2], , drop = FALSE]
    seen <- cbind(pmin(seen[, 1], seen[, 2]), pmax(seen[, 1], seen[, 2]))
    keys <- pairKey(seen[, 1], seen[, 2], n)
    pairs <- seen[keys %in% keys[duplicated(keys)] & !duplicated(keys), , drop = FALSE]
    pairs <- pairs[order(pairs[, 1], pairs[, 2]), , drop = FALSE]
    pairs <- pairs[!pairKey(pairs[, 1], pairs[, 2], n) %in% adjacent, , drop = FALSE]
    pairs <- pairs[!pairKey(pairs[, 1], pairs[, 2], n) %in% pairKey(found[, 1], found[, 2], n), , drop = FALSE]
    for (i in seq_len(nrow(pairs))) {
      ab <- pairs[i, ]
      z <- setdiff(reachIds(handle, list(V = ab), libraryTable("ancestors")), ab)
      if (ab[[2]] %in% reachIds(handle, list(X = ab[[1]], Z = z), libraryTable("mconnected"))) {
        found <- rbind(found, ab)
        if (first) return(found)
      }
    }
  }
  unname(found)
}

# The district of every node: the connected components of the bidirected
# edges, numbered by their smallest node; NA for a node without bidirected
# edges. Labels are spread to neighbours and shortcut (label of the label)
# until nothing changes.
districtLabels <- function(b, n) {
  label <- rep(NA_integer_, n)
  if (is.null(b) || nrow(b) == 0) return(label)
  nodes <- unique(as.vector(b))
  label[nodes] <- nodes
  repeat {
    low <- pmin(label[b[, 1]], label[b[, 2]])
    new <- label
    o <- order(c(b[, 1], b[, 2]), c(low, low))
    who <- c(b[, 1], b[, 2])[o]
    val <- c(low, low)[o]
    first <- !duplicated(who)
    new[who[first]] <- pmin(new[who[first]], val[first])
    new[nodes] <- new[new[nodes]]
    if (identical(new, label)) return(label)
    label <- new
  }
}

pdagClass <- function(g) {
  n <- length(attr(g, "nodes", exact = TRUE))
  none <- matrix(integer(), 0, 2)
  d <- edgesOf(g, "-->")
  u <- edgesOf(g, "---")
  if (is.null(pdagOrient("extension", n, d, u))) return("PDAG")
  # Closed under Meek's rules when they orient nothing. The routine counts a
  # pair once, so the directed edges are counted by the routine too.
  given <- pdagOrient("closure", n, d, none)
  if (nrow(pdagOrient("closure", n, d, u)) != nrow(given)) return("PDAG")
  # The orientations that the unshielded colliders force on their own.
  inV <- pdagOrient("colliders", n, d, u)
  rest <- rbind(u, d[!pairKey(d[, 1], d[, 2], n) %in% pairKey(inV[, 1], inV[, 2], n), , drop = FALSE])
  cpdag <- pdagOrient("closure", n, inV, rest)
  same <- nrow(cpdag) == nrow(given) && all(pairKey(cpdag[, 1], cpdag[, 2], n) %in% pairKey(given[, 1], given[, 2], n))
  if (same) "CPDAG" else "MPDAG"
}

# The class print() shows: graphClass()'s, which print() must not make slow
# on a large graph. Above a million nodes a class not yet known is told from
# the edge kinds alone and called unchecked.
graphKind <- function(g) {
  nodes <- attr(g, "nodes", exact = TRUE)
  if (length(nodes) <= 1e6) return(tryCatch(classOf(g), plenkor_error = function(e) "mixed graph"))
  kinds <- names(g)
  cls <- if (any(c("o->", "o-o") %in% kinds)) "PAG" else if ("---" %in% kinds) "PDAG"
    else if (declaredMag(g)) "MAG" else if ("<->" %in% kinds) "ADMG" else "DAG"
  paste(cls, "(class not checked)")
}
