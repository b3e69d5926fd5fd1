# Graph classes beyond DAGs: CPDAGs, MPDAGs, ADMGs, MAGs and PAGs.
#
# The possibly causal paths of an MPDAG (a CPDAG with background knowledge,
# closed under Meek's rules) are the b-possibly causal paths of Perkovic,
# Kalisch and Maathuis (2017): besides pointing the right way, a path has no
# edge from a later node back to an earlier one. A ruletable sees only the
# node it leaves and the node it enters, so it cannot check that. The searches
# here rest on one lemma instead (see possibleDescendants()): a shortest
# possibly directed path of an MPDAG that breaks the rule passes a parent of
# its first node. So the possible descendants of x are what the plain search
# reaches from x in the graph without the parents of x, and a graph without a
# "triangle" p --> a --- b --- p (every CPDAG) never needs more than the plain
# search.

# TRUE for a graph of directed and undirected edges only, with both: the
# graphs whose possibly causal paths are b-possibly causal paths.
isPartiallyDirected <- function(g) {
  all(names(g) %in% c("-->", "---")) && all(c("-->", "---") %in% names(g))
}

# The edges of kind `kind` of `g`, an empty matrix when there are none.
edgesOf <- function(g, kind) {
  m <- g[[kind]]
  if (is.null(m)) matrix(integer(), 0, 2) else m
}

# The directed edges of `g` into the nodes `ids`, as rows (parent, child).
parentEdges <- function(g, ids) {
  d <- edgesOf(g, "-->")
  d[d[, 2] %in% ids, , drop = FALSE]
}

# Every undirected edge in both directions, sorted by its first node, with the
# offsets of each node's run: the undirected neighbours of v are
# to[start[v] + seq_len(count[v])].
undirectedIndex <- function(g, n) {
  u <- g[["---"]]
  if (is.null(u)) u <- matrix(integer(), 0, 2)
  from <- c(u[, 1], u[, 2])
  to <- c(u[, 2], u[, 1])
  o <- order(from, to, method = "radix")
  count <- tabulate(from, n)
  list(from = from[o], to = to[o], count = count, start = cumsum(c(0L, count))[seq_len(n)])
}

# Numbers pairs of nodes (a, b) for set operations.
pairKey <- function(a, b, n) {
  if (n < 2^26) (as.numeric(a) - 1) * n + b else paste(a, b)
}

# The apexes of the triangles p --> a, a --- b, b --- p among the nodes
# `within`: the nodes p with such a triangle. Walks each directed edge's
# undirected neighbours at its head.
triangleApexes <- function(g, within) {
  n <- length(attr(g, "nodes", exact = TRUE))
  idx <- undirectedIndex(g, n)
  keep <- rep(FALSE, n)
  keep[within] <- TRUE
  d <- edgesOf(g, "-->")
  d <- d[keep[d[, 1]] & keep[d[, 2]] & idx$count[d[, 1]] > 0 & idx$count[d[, 2]] > 0, , drop = FALSE]
  if (nrow(d) == 0) return(integer())
  len <- idx$count[d[, 2]]
  rows <- rep(seq_len(nrow(d)), len)
  b <- idx$to[sequence(len, idx$start[d[, 2]] + 1L)]
  p <- d[rows, 1]
  hit <- pairKey(p, b, n) %in% pairKey(idx$from, idx$to, n) & keep[b]
  unique(p[hit])
}

# Possible descendants of `iv` in a graph of directed and undirected edges:
# the union over x in `iv` of the nodes reached from x without entering a
# parent of x. `plain` is the plain search from all of `iv`; a start none of
# whose parents it reached needs no search of its own (its own search would
# reach a subset of `plain`, so no parent either).
pdagPossibleDescendants <- function(g, handle, iv, plain) {
  pa <- parentEdges(g, iv)
  pa <- pa[pa[, 1] %in% plain, , drop = FALSE]
  if (nrow(pa) == 0) return(plain)
  alone <- unique(pa[, 2])
  rest <- setdiff(iv, alone)
  out <- if (length(rest)) reachIds(handle, list(V = rest), libraryTable("possible-descendants")) else numeric()
  for (x in alone) {
    out <- c(out, reachIds(handle, list(V = x, W = pa[pa[, 2] == x, 1]),
                        libraryTable("possible-descendants-avoiding")))
  }
  unique(out)
}

# Possible ancestors of `iv` in a graph of directed and undirected edges: the
# nodes s of the plain backwards search `plain` from whose possible
# descendants (see above) `iv` is reached. A node s is lost only when every
# shortest path from s passes a parent of s, and that parent is then the apex
# of a triangle on the path; so only the nodes with such a parent are searched
# again, one search each. Every node of a possibly causal path into `iv` is
# itself in `plain`, so these searches run in the graph induced by `plain`:
# each costs the size of the answer, not of the whole graph.
pdagPossibleAncestors <- function(g, handle, iv, plain) {
  apexes <- triangleApexes(g, plain)
  if (length(apexes) == 0) return(plain)
  d <- g[["-->"]]
  suspects <- unique(d[d[, 1] %in% apexes & d[, 2] %in% plain, 2])
  suspects <- setdiff(suspects, iv)
  if (length(suspects) == 0) return(plain)
  n <- length(attr(g, "nodes", exact = TRUE))
  pos <- integer(n)
  pos[plain] <- seq_along(plain)
  inside <- lapply(g, function(m) {
    m <- m[pos[m[, 1]] > 0 & pos[m[, 2]] > 0, , drop = FALSE]
    matrix(pos[m], ncol = 2)
  })
  sub <- graphHandle(makeGraph(inside, NULL, n = length(plain)))
  inner <- inside[["-->"]]
  lost <- integer()
  for (s in suspects) {
    found <- reachIds(sub, list(V = pos[[s]], W = inner[inner[, 2] == pos[[s]], 1]),
                   libraryTable("possible-descendants-avoiding"))
    if (!any(pos[iv] %in% found)) lost <- c(lost, s)
  }
  plain[!plain %in% lost]
}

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
#' functions for those classes accept it. A graph whose source declared it a
#' MAG or a PAG (dagitty's `mag { ... }` and `pag { ... }`, pcalg's
#' `"amat.pag"` matrices and `fciAlgo` objects, kept by [edgeList()] as
#' attribute `"graphType"`) stays a MAG when it has directed edges only (a PAG
#' without circle marks is the one MAG of its class): then an edge
#' `x --> y` without an edge into `x` is not visible, and adjustment answers
#' as for a MAG.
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
  g <- asGraph(graph)
  kinds <- names(g)
  if (hasCycle(g)) return("mixed graph")
  if (any(c("o->", "o-o") %in% kinds)) return(if ("---" %in% kinds) "mixed graph" else "PAG")
  if ("---" %in% kinds) return(if ("<->" %in% kinds) "mixed graph" else pdagClass(g))
  # Directed edges alone are ancestral and maximal: a MAG if declared one.
  if (!"<->" %in% kinds) return(if (declaredMag(g)) "MAG" else "DAG")
  if (ancestralAdmg(g) && maximalAdmg(g)) "MAG" else "ADMG"
}

# `g` with the graph type its source declared (dagitty's `mag { }` and the
# like: "dag", "pdag", "mag", "pag", "graph" or "digraph"), kept as attribute
# "graphType"; unchanged when `type` is NULL.
withGraphType <- function(g, type) {
  if (!is.null(type)) attr(g, "graphType") <- type
  g
}

# Whether the source of `g` declared it a MAG or a PAG: then a graph of
# directed edges only is a MAG, whose edges need not be visible, not a DAG. (A
# PAG without circle marks has every mark in common with each MAG of its
# class, so it is the one MAG of the class.)
declaredMag <- function(g) {
  type <- attr(g, "graphType", exact = TRUE)
  identical(type, "mag") || identical(type, "pag")
}

#' @rdname graphClass
#' @export
isAncestral <- function(graph) {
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
  district <- districts(b, n)
  into <- rbind(cbind(d[, 1], district[d[, 2]]), cbind(b[, 1], district[b[, 2]]), cbind(b[, 2], district[b[, 1]]))
  into <- unique(into[!is.na(into[, 2]), , drop = FALSE])
  adjacent <- pairKey(c(d[, 1], d[, 2], b[, 1], b[, 2]), c(d[, 2], d[, 1], b[, 2], b[, 1]), n)
  handle <- graphHandle(g)
  for (k in unique(into[, 2])) {
    ends <- sort(unique(into[into[, 2] == k, 1]))
    if (length(ends) < 2) next
    pairs <- t(utils::combn(ends, 2))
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
districts <- function(b, n) {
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

# The routine behind the three steps below (src/door/pdag_routine.h), on node
# numbers: "extension" gives the edges of a consistent extension of the graph
# of `directed` and `undirected` edges (NULL when there is none), "closure"
# its directed edges after Meek's rules R1 to R4, "colliders" the directed
# edges that are part of an unshielded collider. Each is linear for bounded
# degree; the rules are spelt out in core/src/pdag.h.
pdagOrient <- function(what, n, directed, undirected) {
  storage.mode(directed) <- "integer"
  storage.mode(undirected) <- "integer"
  .Call(door_pdag_orient, what, as.integer(n), directed, undirected)
}

# A DAG that extends the graph of directed and undirected edges `g` without
# new unshielded colliders, as an edge matrix sorted by parent, then child; or
# NULL when there is none (Dor and Tarsi 1992: repeatedly remove the smallest
# node with no edge out of it whose undirected neighbours are adjacent to all
# its other neighbours, its undirected edges oriented into it).
extendPdag <- function(g) {
  n <- length(attr(g, "nodes", exact = TRUE))
  dag <- pdagOrient("extension", n, edgesOf(g, "-->"), edgesOf(g, "---"))
  if (is.null(dag)) return(NULL)
  dag[order(dag[, 1], dag[, 2], method = "radix"), , drop = FALSE]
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

#' Latent projection and MAG of a DAG with latent nodes
#'
#' `latentProject()` gives the latent projection of a DAG onto its observed
#' nodes (the nodes not in `latent`), an ADMG: `a --> b` when a directed path
#' leads from `a` to `b` through latent nodes only, and `a <-> b` when a latent
#' node has such paths to both. m-separation among observed nodes in the
#' projection is d-separation in the DAG. `toMAG()` gives the maximal
#' ancestral graph (MAG) of the DAG over the observed nodes: two observed
#' nodes are adjacent when no set of observed nodes separates them, and the
#' edge is `a --> b` when `a` is an ancestor of `b` in the DAG, `a <-> b` when
#' neither is an ancestor of the other.
#'
#' Cost: one search per node for the projection; `toMAG()` adds two searches
#' per non-adjacent pair of observed nodes that send arrowheads into one
#' district of the projection, and one per observed node for the ancestry.
#'
#' @inheritParams dconnected
#' @param latent The latent nodes (names, or numbers for a graph without
#'   names); `NULL` for none.
#' @return A graph of class `plenkor_graph` over the observed nodes (a
#'   graph without names keeps its node numbers, as names).
#' @references Richardson T, Spirtes P (2002). Ancestral graph Markov models.
#'   Annals of Statistics 30(4).
#' @examples
#' g <- c("x -> m -> y", "x <- u -> y")
#' latentProject(g, "u")
#' toMAG(c("a -> b", "b <- u -> c", "c <- d"), "u")
#' @export
latentProject <- function(graph, latent) {
  g <- asGraph(graph)
  projection(g, latent)$graph
}

#' @rdname latentProject
#' @export
toMAG <- function(graph, latent) {
  g <- asGraph(graph)
  p <- projection(g, latent)
  adm <- p$graph
  n <- length(p$observed)
  # Adjacent in the MAG: adjacent in the projection, or joined by an inducing
  # path (see inducingPairs()); each pair then oriented by ancestry.
  pairs <- rbind(edgesOf(adm, "-->"), edgesOf(adm, "<->"), inducingPairs(adm))
  pairs <- unique(cbind(pmin(pairs[, 1], pairs[, 2]), pmax(pairs[, 1], pairs[, 2])))
  handle <- graphHandle(g)
  obs <- p$ids
  anc <- lapply(seq_len(n), function(i) reachIds(handle, list(V = obs[[i]]), libraryTable("ancestors")))
  iBeforeJ <- vapply(seq_len(nrow(pairs)), function(k) obs[[pairs[k, 1]]] %in% anc[[pairs[k, 2]]], logical(1))
  jBeforeI <- vapply(seq_len(nrow(pairs)), function(k) obs[[pairs[k, 2]]] %in% anc[[pairs[k, 1]]], logical(1))
  d <- rbind(pairs[iBeforeJ, , drop = FALSE], pairs[jBeforeI, c(2, 1), drop = FALSE])
  makeGraph(list("-->" = d, "<->" = pairs[!iBeforeJ & !jBeforeI, , drop = FALSE]), p$observed)
}

# The latent projection of the DAG `g`: list(graph, observed names, ids of the
# observed nodes in `g`).
projection <- function(g, latent) {
  cls <- if (all(names(g) == "-->")) "DAG" else graphClass(g)
  if (cls != "DAG") plenkorError("argument 'graph' is a %s, expected a DAG", cls)
  il <- nodeIds(g, latent, "latent", empty = TRUE)
  nodes <- attr(g, "nodes", exact = TRUE)
  ids <- setdiff(seq_along(nodes), il)
  pos <- match(seq_along(nodes), ids)
  handle <- graphHandle(g)
  table <- libraryTable("descendants-through")
  through <- function(v) reachIds(handle, list(V = v, L = il), table)
  d <- do.call(rbind, c(list(matrix(integer(), 0, 2)), lapply(ids, function(a) {
    hit <- setdiff(through(a), c(il, a))
    if (length(hit)) cbind(pos[a], pos[hit]) else NULL
  })))
  b <- do.call(rbind, c(list(matrix(integer(), 0, 2)), lapply(il, function(l) {
    hit <- sort(pos[setdiff(through(l), il)])
    if (length(hit) >= 2) t(utils::combn(hit, 2)) else NULL
  })))
  # A graph without names keeps its node numbers, as names.
  observed <- as.character(nodes[ids])
  list(graph = makeGraph(list("-->" = d, "<->" = b), observed), observed = observed, ids = ids)
}
