# Markov equivalence classes: the CPDAG of a DAG and the MPDAG given required
# edges, Meek's closure and a consistent extension as functions of their own,
# equivalence of DAGs and MAGs, and the DAGs of a class counted, listed and
# drawn. The core does the work (core/src/equivalence.h, core/src/pdag.h,
# through the door routines door_equivalence and door_pdag_orient); this file
# checks the arguments and turns node numbers into graphs.

# The door routine of core/src/equivalence.h (src/door/equivalence_routine.h).
equivalenceCall <- function(what, n, directed, undirected, extra = NULL) {
  storage.mode(directed) <- "integer"
  storage.mode(undirected) <- "integer"
  .Call(door_equivalence, what, as.integer(n), directed, undirected, extra)
}

# `out` with the class the function computed kept as the graph's declared
# type (attribute "graphType", lower case), and the node marks of `from`.
declareResult <- function(out, type, from = NULL) {
  out <- withGraphType(out, type)
  if (!is.null(from)) {
    for (mark in names(markFunctions)) attr(out, mark) <- markedNodes(from, mark)
  }
  out
}

nodeCount <- function(g) length(attr(g, "nodes", exact = TRUE))

# The edges (list(directed, undirected)) of the CPDAG or MPDAG whose DAGs are
# counted or listed: a DAG stands for its equivalence class, unless its source
# declared it a partially directed graph (a CPDAG or MPDAG whose edges are all
# oriented stands for itself alone).
classEdges <- function(g, cls) {
  declared <- attr(g, "graphType", exact = TRUE)
  if (cls == "DAG" && !(length(declared) == 1 && declared %in% c("cpdag", "mpdag", "pdag"))) {
    return(cpdagEdges(g, cls))
  }
  list(directed = edgesOf(g, "-->"), undirected = edgesOf(g, "---"))
}

# The class of `g` among those with directed and undirected edges only, or an
# error naming what was found instead.
needPdagClass <- function(g, allowed, expected) {
  kinds <- names(g)
  other <- setdiff(kinds, c("-->", "---"))
  if (length(other) > 0) {
    plenkorError("argument 'graph' has %s edges ('%s'), expected %s", kindWords[[other[[1]]]], other[[1]], expected)
  }
  cls <- if (!"---" %in% kinds && !hasCycle(g)) "DAG" else graphClass(g)
  if (cls == "DAG" && declaredMag(g)) cls <- "MAG"
  # A PDAG (not closed under Meek's rules) that some DAG extends.
  if (cls == "PDAG" && "PDAG" %in% allowed && is.null(extendPdag(g))) cls <- "no extension"
  if (!cls %in% allowed) {
    what <- switch(cls, "mixed graph" = "a graph with a directed cycle",
                   PDAG = "a PDAG that is not closed under Meek's rules",
                   "no extension" = "a PDAG that no DAG extends without new unshielded colliders",
                   paste(if (cls %in% c("MAG", "MPDAG")) "an" else "a", cls))
    plenkorError("argument 'graph' is %s, expected %s", what, expected)
  }
  cls
}

# The CPDAG (as list(directed, undirected) of node numbers) of the class of a
# DAG, or of a graph with a consistent extension (all of whose extensions are
# Markov equivalent).
cpdagEdges <- function(g, cls) {
  n <- nodeCount(g)
  dag <- if (cls == "DAG") edgesOf(g, "-->") else extendPdag(g)
  out <- equivalenceCall("cpdag", n, dag, NULL)
  names(out) <- c("directed", "undirected")
  out
}

# The required edges as rows of node numbers of `g`: `required` is anything
# edgeList() reads (a character vector of edges "a -> b", ...) with directed
# edges only, over nodes of `g`.
requiredEdges <- function(g, required) {
  if (is.null(required)) return(matrix(integer(), 0, 2))
  r <- tryCatch(edgeList(required), plenkor_error = function(e) {
    plenkorError(gsub("argument 'x'", "argument 'required'", conditionMessage(e), fixed = TRUE))
  })
  other <- setdiff(names(r), "-->")
  if (length(other) > 0) {
    plenkorError("argument 'required' has %s edges ('%s'), expected directed edges only", kindWords[[other[[1]]]], other[[1]])
  }
  rn <- attr(r, "nodes", exact = TRUE)
  m <- edgesOf(r, "-->")
  ids <- match(as.character(rn), as.character(attr(g, "nodes", exact = TRUE)))
  if (anyNA(ids)) {
    plenkorError("node '%s' of argument 'required' is not in argument 'graph'", visible(rn[is.na(ids)][[1]]))
  }
  matrix(ids[m], ncol = 2)
}

# Orients the required edges in the graph of `directed` and `undirected` edges
# (node numbers) and closes it under Meek's rules; an error when a required
# edge is no edge of the graph or its class has no DAG with all of them. The
# class is that of `reference`, an extension of the graph before (its
# unshielded colliders stay those of every extension after).
orientRequired <- function(g, directed, undirected, required, reference) {
  n <- nodeCount(g)
  nodes <- attr(g, "nodes", exact = TRUE)
  if (nrow(required) > 0) {
    key <- pairKey(pmin(required[, 1], required[, 2]), pmax(required[, 1], required[, 2]), n)
    keyD <- pairKey(pmin(directed[, 1], directed[, 2]), pmax(directed[, 1], directed[, 2]), n)
    keyU <- pairKey(undirected[, 1], undirected[, 2], n)
    missing <- which(!key %in% c(keyD, keyU))
    if (length(missing) > 0) {
      e <- required[missing[[1]], ]
      plenkorError("argument 'required' has the edge %s -> %s, which is not an edge of argument 'graph'", nodes[[e[[1]]]], nodes[[e[[2]]]])
    }
    against <- which(pairKey(required[, 2], required[, 1], n) %in% pairKey(directed[, 1], directed[, 2], n))
    if (length(against) > 0) {
      e <- required[against[[1]], ]
      plenkorError("argument 'required' has the edge %s -> %s, but argument 'graph' has %s -> %s", nodes[[e[[1]]]], nodes[[e[[2]]]], nodes[[e[[2]]]], nodes[[e[[1]]]])
    }
    undirected <- undirected[!keyU %in% key, , drop = FALSE]
    directed <- rbind(directed, required)
  }
  closed <- pdagOrient("closure", n, directed, undirected)
  closedKey <- pairKey(pmin(closed[, 1], closed[, 2]), pmax(closed[, 1], closed[, 2]), n)
  left <- undirected[!pairKey(undirected[, 1], undirected[, 2], n) %in% closedKey, , drop = FALSE]
  # Consistent when an extension of the closed graph is in the class and has
  # every required edge (Meek 1995: the closure of consistent knowledge has
  # such an extension).
  ext <- pdagOrient("extension", n, closed, left)
  ok <- !is.null(ext) && nrow(required) == sum(pairKey(required[, 1], required[, 2], n) %in% pairKey(ext[, 1], ext[, 2], n))
  if (ok) {
    v1 <- pdagOrient("colliders", n, ext, NULL)
    v0 <- pdagOrient("colliders", n, reference, NULL)
    ok <- setequal(pairKey(v1[, 1], v1[, 2], n), pairKey(v0[, 1], v0[, 2], n))
  }
  if (!ok) {
    plenkorError("the edges of argument 'required' do not fit argument 'graph': no DAG of its class has all of them")
  }
  list(directed = closed, undirected = left)
}

pdagGraph <- function(g, edges) {
  makeGraph(list("-->" = sortEdges(edges$directed), "---" = sortEdges(edges$undirected)), attr(g, "nodes", exact = TRUE))
}

sortEdges <- function(m) {
  if (is.null(m) || nrow(m) == 0) return(m)
  m[order(m[, 1], m[, 2], method = "radix"), , drop = FALSE]
}

#' Equivalence class of a DAG: CPDAG and MPDAG
#'
#' `equivalenceClass()` gives the CPDAG (completed partially directed acyclic
#' graph, or essential graph) of the Markov equivalence class of a DAG: an
#' edge is directed when every DAG of the class has it so (it is compelled),
#' undirected when DAGs of the class have it both ways. With `required`
#' (background knowledge: edges known to point one way), it gives the MPDAG
#' (maximally oriented PDAG) of the DAGs of the class that have them: the
#' required edges oriented, then Meek's rules applied.
#'
#' `graph` may also be a CPDAG, MPDAG or any PDAG that some DAG extends without
#' new unshielded colliders: all such extensions are Markov equivalent, and
#' their CPDAG is returned.
#'
#' Cost: the CPDAG by Chickering's (1995) labelling of compelled and
#' reversible edges, one pass over the nodes in topological order,
#' O(n + sum over edges x --> y of the in-degree of x) (linear for bounded
#' degree); 10^6 nodes take about a second (see `bench/equivalence-bench.R`).
#' Required edges add one Meek closure (a worklist of edges, linear for
#' bounded degree) and one extension to check them.
#'
#' @param graph A graph that \link[=edgeList]{edgeList()} accepts (convert it once with
#'   `edgeList()` when asking it many questions).
#' @param required Edges known to be directed (background knowledge), as
#'   anything \link[=edgeList]{edgeList()} reads with directed edges only over nodes of
#'   `graph` (e.g. `c("a -> b", "c -> d")`), or `NULL`.
#' @return A graph of class `plenkor_graph` of directed and undirected edges,
#'   declared (attribute `"graphType"`) `"cpdag"`, or `"mpdag"` when required
#'   edges orient more than the CPDAG does. The node marks of `graph`
#'   (exposure, outcome, ...) are kept.
#' @references Chickering DM (1995). A transformational characterization of
#'   equivalent Bayesian network structures. UAI. Meek C (1995). Causal
#'   inference and causal explanation with background knowledge. UAI.
#'   Perkovic E, Kalisch M, Maathuis MH (2017). Interpreting and using CPDAGs
#'   with background knowledge. UAI.
#' @seealso \link[=orientPDAG]{orientPDAG()}, \link[=extendToDAG]{extendToDAG()}, \link[=countDAGs]{countDAGs()},
#'   \link[=equivalentDAGs]{equivalentDAGs()}, \link[=isMarkovEquivalent]{isMarkovEquivalent()}.
#' @examples
#' equivalenceClass("dag { a -> b -> c ; d -> c }")
#' equivalenceClass(c("a -> b", "b -> c"), required = "a -> b")
#' @export
equivalenceClass <- function(graph, required = NULL) {
  needArguments("graph")
  g <- asGraph(graph)
  cls <- needPdagClass(g, c("DAG", "CPDAG", "MPDAG", "PDAG"), "a DAG (or a PDAG that a DAG extends)")
  req <- requiredEdges(g, required)
  cpdag <- cpdagEdges(g, cls)
  if (nrow(req) == 0) return(declareResult(pdagGraph(g, cpdag), "cpdag", g))
  reference <- if (cls == "DAG") edgesOf(g, "-->") else extendPdag(g)
  out <- orientRequired(g, cpdag$directed, cpdag$undirected, req, reference)
  type <- if (nrow(out$directed) > nrow(cpdag$directed)) "mpdag" else "cpdag"
  declareResult(pdagGraph(g, out), type, g)
}

#' Meek's rules and a consistent extension
#'
#' `orientPDAG()` closes a partially directed graph under Meek's rules R1 to
#' R4, after orienting the `required` edges (background knowledge, as
#' pcalg's `addBgKnowledge()`): the result is the MPDAG of the DAGs that
#' extend `graph` and have the required edges. `extendToDAG()` gives one DAG
#' that extends `graph` (orients its undirected edges) without a directed
#' cycle or a new unshielded collider (as pcalg's `pdag2dag()`); for a CPDAG
#' or MPDAG it is a DAG of the class.
#'
#' Meek's rules orient a --- b as a --> b when R1: k --> a, k and b not
#' adjacent; R2: a --> k --> b; R3: a --- c --> b and a --- d --> b, c and d
#' not adjacent; R4: a --- d --> b and c --> d, c adjacent to a and not to b.
#' The extension is Dor and Tarsi's: repeatedly remove a node with no edge
#' out of it whose undirected neighbours are adjacent to all its other
#' neighbours, its undirected edges oriented into it (the smallest such node
#' in graph order, so the answer is deterministic).
#'
#' Cost: each is linear in the number of nodes and edges for bounded degree
#' (a node of degree d costs up to d^3 adjacency lookups, each a binary
#' search), plus one extension to check the required edges.
#'
#' @inheritParams equivalenceClass
#' @return `orientPDAG()`: a graph of class `plenkor_graph` declared
#'   `"cpdag"` or `"mpdag"` (whichever \link[=graphClass]{graphClass()} finds); an error when no
#'   DAG extends `graph` or none of its extensions has all required edges.
#'   `extendToDAG()`: a DAG (class `plenkor_graph`), or `NULL` when no DAG
#'   extends `graph` without new unshielded colliders.
#' @references Meek C (1995). Causal inference and causal explanation with
#'   background knowledge. UAI. Dor D, Tarsi M (1992). A simple algorithm to
#'   construct a consistent extension of a partially oriented graph.
#'   Technical report R-185, UCLA.
#' @examples
#' orientPDAG(c("a -> b", "b -- c", "c -- d"))
#' orientPDAG(c("a -- b", "b -- c"), required = "a -> b")
#' extendToDAG(c("a -- b", "b -- c", "d -> c"))
#' @export
orientPDAG <- function(graph, required = NULL) {
  needArguments("graph")
  g <- asGraph(graph)
  needPdagClass(g, c("DAG", "CPDAG", "MPDAG", "PDAG"), "a PDAG that a DAG extends")
  req <- requiredEdges(g, required)
  reference <- extendPdag(g)
  out <- orientRequired(g, edgesOf(g, "-->"), edgesOf(g, "---"), req, reference)
  result <- pdagGraph(g, out)
  declareResult(result, tolower(pdagClass(result)), g)
}

#' @rdname orientPDAG
#' @export
extendToDAG <- function(graph) {
  needArguments("graph")
  g <- asGraph(graph)
  other <- setdiff(names(g), c("-->", "---"))
  if (length(other) > 0) {
    plenkorError("argument 'graph' has %s edges ('%s'), expected directed and undirected edges only", kindWords[[other[[1]]]], other[[1]])
  }
  dag <- extendPdag(g)
  if (is.null(dag)) return(NULL)
  declareResult(makeGraph(list("-->" = dag), attr(g, "nodes", exact = TRUE)), "dag", g)
}

# A graph argument other than 'graph' converted, its messages naming `arg`.
asGraphArgument <- function(x, arg) {
  if (inherits(x, "plenkor_graph")) return(x)
  tryCatch(edgeList(x), plenkor_error = function(e) {
    plenkorError(gsub("argument 'x'", sprintf("argument '%s'", arg), conditionMessage(e), fixed = TRUE))
  })
}

# The edges of `g` as names, one string per edge ("a --> b"; a symmetric edge
# with its ends sorted), for comparing graphs over the same node names.
edgeStrings <- function(g) {
  nodes <- as.character(attr(g, "nodes", exact = TRUE))
  unlist(lapply(names(g), function(k) {
    m <- g[[k]]
    a <- nodes[m[, 1]]
    b <- nodes[m[, 2]]
    if (!k %in% directedKinds) {
      swap <- a > b
      tmp <- a[swap]
      a[swap] <- b[swap]
      b[swap] <- tmp
    }
    paste(a, k, b)
  }))
}

#' Markov equivalence of two graphs
#'
#' `isMarkovEquivalent()` tells whether two graphs over the same nodes imply
#' the same conditional independencies (d-separations, or m-separations for
#' MAGs). Two DAGs are Markov equivalent when they have the same skeleton and
#' the same unshielded colliders (Verma and Pearl 1990), that is the same
#' CPDAG; two MAGs when they have the same PAG (same skeleton, same
#' unshielded colliders, and the same colliders on the discriminating paths
#' that the orientation rules read; Spirtes and Richardson 1996, Zhang 2008).
#' A DAG counts as a MAG beside one. A CPDAG or MPDAG stands for the class of
#' the DAGs that extend it.
#'
#' Cost: for DAGs two CPDAGs (see \link[=equivalenceClass]{equivalenceClass()}); for MAGs two PAGs
#' (see \link[=toPAG]{toPAG()}).
#'
#' @param g1,g2 The graphs: DAGs, CPDAGs or MAGs, in any form \link[=edgeList]{edgeList()}
#'   reads. Graphs over different node names are not equivalent.
#' @return `TRUE` or `FALSE`.
#' @references Verma T, Pearl J (1990). Equivalence and synthesis of causal
#'   models. UAI. Spirtes P, Richardson T (1996). A polynomial time algorithm
#'   for determining DAG equivalence in the presence of latent variables and
#'   selection variables. AISTATS. Zhang J (2008). On the completeness of
#'   orientation rules for causal discovery in the presence of latent
#'   confounders and selection bias. Artificial Intelligence 172.
#' @examples
#' isMarkovEquivalent("a -> b -> c", "a <- b <- c")
#' isMarkovEquivalent("a -> b -> c", "a -> b <- c")
#' isMarkovEquivalent("mag { a -> b ; b <-> c ; c <- d }", "mag { a -> b ; b <-> c ; c <-> d }")
#' @export
isMarkovEquivalent <- function(g1, g2) {
  needArguments("g1", "g2")
  a <- asGraphArgument(g1, "g1")
  b <- asGraphArgument(g2, "g2")
  ka <- equivalenceKind(a, "g1")
  kb <- equivalenceKind(b, "g2")
  if (!setequal(as.character(attr(a, "nodes", exact = TRUE)), as.character(attr(b, "nodes", exact = TRUE))) ||
      nodeCount(a) != nodeCount(b)) {
    return(FALSE)
  }
  if (ka$kind == "dag" && kb$kind == "dag") {
    ca <- pdagGraph(a, cpdagEdges(a, ka$cls))
    cb <- pdagGraph(b, cpdagEdges(b, kb$cls))
  } else {
    ca <- magToPag(if (ka$kind == "dag") magOfDag(a, ka$cls) else a)
    cb <- magToPag(if (kb$kind == "dag") magOfDag(b, kb$cls) else b)
  }
  setequal(edgeStrings(ca), edgeStrings(cb))
}

# Whether a graph for isMarkovEquivalent() stands for a class of DAGs ("dag":
# a DAG, CPDAG or MPDAG) or is a MAG ("mag"), with its class.
equivalenceKind <- function(g, arg) {
  if (any(c("o->", "o-o") %in% names(g)) || ("---" %in% names(g) && "<->" %in% names(g))) {
    plenkorError("argument '%s' is a %s, expected a DAG, a CPDAG or a MAG", arg, graphClass(g))
  }
  cls <- graphClass(g)
  if (cls %in% c("DAG", "CPDAG", "MPDAG")) return(list(kind = "dag", cls = cls))
  if (cls == "MAG") return(list(kind = "mag", cls = cls))
  plenkorError("argument '%s' is %s, expected a DAG, a CPDAG or a MAG", arg,
               switch(cls, "mixed graph" = "a mixed graph", PDAG = "a PDAG that no DAG extends", paste("an", cls)))
}

# A DAG of the class of a DAG, CPDAG or MPDAG, as a MAG (of directed edges).
magOfDag <- function(g, cls) {
  if (cls == "DAG") return(g)
  makeGraph(list("-->" = extendPdag(g)), attr(g, "nodes", exact = TRUE))
}

#' Counting the DAGs of an equivalence class
#'
#' `countDAGs()` gives the number of DAGs in the Markov equivalence class of a
#' DAG, or represented by a CPDAG: the product over the chain components of
#' the CPDAG (the connected components of its undirected edges, each a
#' chordal graph) of their acyclic orientations without unshielded colliders.
#' These are counted by Clique-Picking (Wienöbst, Bannach and Liskiewicz
#' 2021, 2023): every such orientation has maximal cliques that may come
#' first in a topological order; it is counted at the first of them along a
#' clique tree, with the orders of the clique that begin with a separator
#' on the way to the root counted elsewhere, times the counts of the
#' subproblems that remain once the clique comes first.
#'
#' Cost: polynomial: for each distinct subproblem, one maximum cardinality
#' search and, per maximal clique, the orientation that follows once the
#' clique comes first (Meek's rule R1 from the clique, which in a chordal
#' graph closes it under all four rules: a search over the edges it orients;
#' a subproblem that is a clique of k nodes counts k!, a tree k, at once);
#' the arithmetic is exact (big integers, the components' counts multiplied
#' in a balanced tree). The CPDAG of a DAG of 10^6 nodes with 2.2 * 10^5
#' undirected edges took 1.3 s (a 61,344-digit count), 0.25 s of it
#' counting and the rest checking the class; a single chordal component of
#' 3000 nodes and 5800 edges 0.5 s, of 10^4 nodes 8 s (the closures, one per
#' clique, grow with the component's size times its number of cliques).
#'
#' A DAG stands for its class, unless its source declared it a partially
#' directed graph (attribute `"graphType"` `"cpdag"`, `"mpdag"` or `"pdag"`,
#' as the results of \link[=equivalenceClass]{equivalenceClass()} and dagitty's `pdag { }`): then it
#' is a CPDAG whose edges are all compelled, one DAG.
#'
#' @param graph A graph that \link[=edgeList]{edgeList()} accepts (convert it once with
#'   `edgeList()` when asking it many questions).
#' @return The count as a double, with attribute `"exact"`: the exact count in
#'   decimal digits (a string). The double is exact up to 2^53 and the nearest
#'   double above; `Inf` beyond about 1.8e308, where the string still holds
#'   the count.
#' @references Wienöbst M, Bannach M, Liskiewicz M (2021). Polynomial-time
#'   algorithms for counting and sampling Markov equivalent DAGs. AAAI.
#'   Wienöbst M, Bannach M, Liskiewicz M (2023). Polynomial-time algorithms
#'   for counting and sampling Markov equivalent DAGs with applications.
#'   JMLR 24.
#' @seealso \link[=equivalentDAGs]{equivalentDAGs()} to list or draw them.
#' @examples
#' countDAGs("a -> b -> c -> d")
#' clique <- apply(combn(letters[1:20], 2), 2, paste, collapse = " -> ")
#' countDAGs(clique)
#' @export
countDAGs <- function(graph) {
  needArguments("graph")
  g <- asGraph(graph)
  cls <- needPdagClass(g, c("DAG", "CPDAG"), "a DAG or a CPDAG")
  cp <- classEdges(g, cls)
  out <- equivalenceCall("count", nodeCount(g), cp[[1]], cp[[2]])
  structure(out[[2]], exact = out[[1]])
}

#' The DAGs of an equivalence class
#'
#' `equivalentDAGs()` lists the DAGs of the Markov equivalence class of a DAG,
#' or those a CPDAG or MPDAG stands for (the DAGs that extend it without new
#' unshielded colliders), at most `n` of them; with `sample = TRUE` it draws
#' `n` of them uniformly at random and independently (with replacement), from
#' R's random numbers (so `set.seed()` repeats a draw).
#'
#' The listing has linear delay (after Wienöbst, Luttermann, Bannach and
#' Liskiewicz 2023): its first DAG comes from one maximum cardinality search;
#' the others fall apart by the first edge, in a fixed order, on which they
#' differ from it, and each part is listed alike. Between two DAGs the listing
#' undoes edges oriented once on the way, orients one edge the other way,
#' closes under Meek's rules and completes by one search: O(n + m) besides the
#' closure, which stays near the edges it orients. Every DAG comes once,
#' always in the same order, and a user's interrupt stops the listing. On
#' chordal components of 10^2 to 10^5 nodes, the time between two DAGs
#' stayed at 7 to 27 ns per node and edge (`bench/equivalence-bench.R`).
#' On a CPDAG of 10^6 nodes and 1.4 * 10^6 edges (2.2 * 10^5 of them
#' undirected) the first DAG came in 0.4 s and 100 in 33 s, most of it the
#' making of each DAG's graph in R; 10 drawn DAGs took 3.5 s.
#' The draw follows the counts of \link[=countDAGs]{countDAGs()}: a first clique with probability
#' proportional to the DAGs counted at it, an order of it among those counted
#' there, then each remaining subproblem alike (Wienöbst, Bannach and
#' Liskiewicz 2021).
#'
#' A DAG stands for its class, unless declared a partially directed graph (see
#' \link[=countDAGs]{countDAGs()}).
#'
#' @param graph A graph that \link[=edgeList]{edgeList()} accepts (convert it once with
#'   `edgeList()` when asking it many questions).
#' @param n The number of DAGs: at most this many are listed (`Inf` for all),
#'   or exactly this many drawn.
#' @param sample `FALSE` to list, `TRUE` to draw uniformly (a DAG or a CPDAG
#'   only).
#' @return A list of DAGs, each a graph of class `plenkor_graph` with the
#'   node marks of `graph`.
#' @references Meek C (1995). Causal inference and causal explanation with
#'   background knowledge. UAI. Wienöbst M, Luttermann M, Bannach M,
#'   Liskiewicz M (2023). Efficient enumeration of Markov equivalent DAGs.
#'   AAAI. Wienöbst M, Bannach M, Liskiewicz M (2021).
#'   Polynomial-time algorithms for counting and sampling Markov equivalent
#'   DAGs. AAAI.
#' @seealso \link[=countDAGs]{countDAGs()}.
#' @examples
#' equivalentDAGs("a -> b -> c")
#' set.seed(1)
#' equivalentDAGs(c("a -> b", "b -> c", "c -> d"), n = 2, sample = TRUE)
#' @export
equivalentDAGs <- function(graph, n = 100, sample = FALSE) {
  needArguments("graph")
  g <- asGraph(graph)
  needCount(n, "n")
  needFlag(sample, "sample")
  if (sample && !is.finite(n)) plenkorError("argument 'n' must be a finite number of draws, found Inf")
  allowed <- if (sample) c("DAG", "CPDAG") else c("DAG", "CPDAG", "MPDAG")
  cls <- needPdagClass(g, allowed, if (sample) "a DAG or a CPDAG" else "a DAG, a CPDAG or an MPDAG")
  cp <- classEdges(g, cls)
  limit <- as.integer(min(n, .Machine$integer.max))
  dags <- if (sample) {
    seed <- sample.int(2^31 - 1, 2) - 1L
    equivalenceCall("sample", nodeCount(g), cp[[1]], cp[[2]], c(limit, as.integer(seed)))
  } else {
    equivalenceCall("list", nodeCount(g), cp[[1]], cp[[2]], limit)
  }
  nodes <- attr(g, "nodes", exact = TRUE)
  lapply(dags, function(d) declareResult(makeGraph(list("-->" = sortEdges(d)), nodes), "dag", g))
}

#' The PAG of a DAG with latent nodes, or of a MAG
#'
#' `toPAG()` gives the partial ancestral graph (PAG) of the Markov
#' equivalence class of MAGs: of the MAG of `graph` over its observed nodes
#' (`latent` left out, see \link[=toMAG]{toMAG()}) when `graph` is a DAG, or of `graph`
#' itself when it is a MAG. A mark of the PAG is an arrowhead or a tail when
#' every MAG of the class has it, a circle (`o->`, `o-o`) otherwise. As
#' pcalg's `dag2pag()`, without selection nodes.
#'
#' The skeleton of the MAG with circles at both ends, its unshielded
#' colliders oriented, then Zhang's (2008) rules R1 to R4 and R8 to R10
#' applied until none applies (R5 to R7 concern selection nodes, which are
#' none here); rule R4 orients the node it discriminates as a collider when
#' the MAG has it so. The rules are complete: the result is the PAG.
#'
#' Cost: the MAG as \link[=toMAG]{toMAG()}; the rules work on an n by n matrix of marks,
#' O(n^3) for rules R1 to R3 and R8 per round; R4 searches a discriminating
#' path per edge (a search over the graph), R9 and R10 uncovered potentially
#' directed paths, searched as walks (a search over the edges, O(n + sum of
#' the squared degrees) for each start): the rules' argument holds for walks
#' as for paths, and every path is a walk, so the PAG is the same.
#' Polynomial in all: no listing of paths.
#'
#' @param graph A graph that \link[=edgeList]{edgeList()} accepts (convert it once with
#'   `edgeList()` when asking it many questions).
#' @param latent The latent nodes (names, or numbers for a graph without
#'   names); `NULL` for none, and for a MAG.
#' @return A graph of class `plenkor_graph` with edges `-->`, `<->`, `o->`
#'   and `o-o` (and `---` never), declared `"pag"`.
#' @references Zhang J (2008). On the completeness of orientation rules for
#'   causal discovery in the presence of latent confounders and selection
#'   bias. Artificial Intelligence 172. Richardson T, Spirtes P (2002).
#'   Ancestral graph Markov models. Annals of Statistics 30(4).
#' @examples
#' toPAG(c("x -> y", "u -> y", "u -> z", "w -> z"), latent = "u")
#' toPAG("mag { a -> b ; b <-> c ; c <- d }")
#' @export
toPAG <- function(graph, latent = NULL) {
  needArguments("graph")
  g <- asGraph(graph)
  kinds <- names(g)
  if (any(c("o->", "o-o", "---") %in% kinds)) {
    plenkorError("argument 'graph' is a %s, expected a DAG or a MAG", graphClass(g))
  }
  cls <- graphClass(g)
  if (cls == "DAG") {
    mag <- toMAG(g, latent)
  } else if (cls == "MAG") {
    if (length(latent) > 0) plenkorError("argument 'latent' must be NULL for a MAG, found %s", describe(latent))
    mag <- g
  } else {
    plenkorError("argument 'graph' is %s, expected a DAG or a MAG",
                 if (cls == "mixed graph") "a mixed graph" else paste("an", cls))
  }
  out <- magToPag(mag)
  for (mark in names(markFunctions)) {
    kept <- intersect(markedNodes(g, mark), attr(out, "nodes", exact = TRUE))
    if (length(kept) > 0) attr(out, mark) <- kept
  }
  out
}

# The PAG of a MAG of directed and bidirected edges, from its matrix of marks
# (pcalg's "amat.pag" coding: m[i, j] is the mark at j of the edge between i
# and j: 0 none, 1 circle, 2 arrowhead, 3 tail).
magToPag <- function(mag) {
  nodes <- attr(mag, "nodes", exact = TRUE)
  n <- length(nodes)
  mm <- matrix(0L, n, n)
  d <- edgesOf(mag, "-->")
  b <- edgesOf(mag, "<->")
  mm[d] <- 2L
  mm[d[, 2:1, drop = FALSE]] <- 3L
  mm[b] <- 2L
  mm[b[, 2:1, drop = FALSE]] <- 2L
  adj <- mm != 0L
  p <- matrix(0L, n, n)
  p[adj] <- 1L
  # Unshielded colliders a *-> b <-* c.
  for (v in seq_len(n)) {
    nb <- which(adj[, v])
    if (length(nb) < 2) next
    into <- nb[mm[nb, v] == 2L]
    for (i in seq_along(into)) for (j in seq_along(into)) {
      if (i < j && !adj[into[i], into[j]]) {
        p[into[i], v] <- 2L
        p[into[j], v] <- 2L
      }
    }
  }
  repeat {
    before <- p
    p <- pagRules(p, adj, mm)
    if (identical(p, before)) break
  }
  pagEdges(p, if (is.character(nodes)) nodes else NULL)
}

# One round of Zhang's rules R1 to R4 and R8 to R10 over the marks `p`.
pagRules <- function(p, adj, mm) {
  n <- nrow(p)
  tail <- 3L
  arrow <- 2L
  circle <- 1L
  directed <- function(a, b) p[a, b] == arrow && p[b, a] == tail
  for (bb in seq_len(n)) {
    nb <- which(adj[, bb])
    for (a in nb) for (c in nb) {
      if (a == c) next
      # R1: a *-> b o-* c, a and c apart: b --> c.
      if (p[a, bb] == arrow && p[c, bb] == circle && !adj[a, c]) {
        p[c, bb] <- tail
        p[bb, c] <- arrow
      }
      # R2: a --> b *-> c or a *-> b --> c, and a *-o c: a *-> c.
      if (adj[a, c] && p[a, c] == circle &&
          ((directed(a, bb) && p[bb, c] == arrow) || (p[a, bb] == arrow && directed(bb, c)))) {
        p[a, c] <- arrow
      }
      # R8: a --> b --> c or a -o b --> c, and a o-> c: a --> c.
      if (adj[a, c] && p[c, a] == circle && p[a, c] == arrow && directed(bb, c) &&
          p[bb, a] == tail && p[a, bb] %in% c(arrow, circle)) {
        p[c, a] <- tail
      }
    }
    # R3: a *-> b <-* c, a *-o d o-* c, a and c apart, d *-o b: d *-> b.
    into <- nb[p[nb, bb] == arrow]
    for (a in into) for (c in into) {
      if (a >= c || adj[a, c]) next
      for (dd in nb) {
        if (dd != a && dd != c && p[dd, bb] == circle && adj[a, dd] && adj[c, dd] &&
            p[a, dd] == circle && p[c, dd] == circle) {
          p[dd, bb] <- arrow
        }
      }
    }
  }
  # R4: a discriminating path <theta, ..., a, b, c> for b with b o-* c: as
  # the MAG has b (a collider: a <-> b <-> c; else b --> c).
  for (bb in seq_len(n)) for (c in which(adj[, bb])) {
    if (p[c, bb] != circle) next
    for (a in which(adj[, bb])) {
      if (a == c || !adj[a, c] || !directed(a, c) || p[bb, a] != arrow) next
      if (discriminating(p, adj, a, bb, c)) {
        if (mm[a, bb] == arrow && mm[c, bb] == arrow) {
          p[a, bb] <- arrow
          p[bb, a] <- arrow
          p[c, bb] <- arrow
          p[bb, c] <- arrow
        } else {
          p[c, bb] <- tail
          p[bb, c] <- arrow
        }
        break
      }
    }
  }
  # R9 and R10, for each a o-> c.
  for (a in seq_len(n)) for (c in which(adj[, a])) {
    if (!(p[c, a] == circle && p[a, c] == arrow)) next
    # R9: an uncovered potentially directed path <a, b, theta, ..., c>, b and
    # c apart.
    done <- FALSE
    for (bb in which(adj[, a])) {
      if (bb == c || adj[bb, c] || !potentiallyDirected(p, a, bb)) next
      if (pdWalkEnds(p, adj, a, bb)[[c]]) {
        p[c, a] <- tail
        done <- TRUE
        break
      }
    }
    if (done) next
    # R10: b --> c <-- theta, uncovered potentially directed paths from a to
    # b and to theta whose second nodes mu and omega differ and are apart.
    parents <- which(adj[, c])
    parents <- parents[vapply(parents, function(v) directed(v, c), logical(1))]
    if (length(parents) < 2) next
    starts <- which(adj[, a])
    starts <- starts[starts != c & vapply(starts, function(v) potentiallyDirected(p, a, v), logical(1))]
    # The second nodes from which a parent of c is reached.
    ends <- lapply(starts, function(mu) pdWalkEnds(p, adj, a, mu))
    reach <- lapply(parents, function(t) starts[vapply(ends, function(e) e[[t]], logical(1))])
    for (i in seq_along(parents)) for (j in seq_along(parents)) {
      if (i >= j || done) next
      for (mu in reach[[i]]) for (om in reach[[j]]) {
        if (!done && mu != om && !adj[mu, om]) {
          p[c, a] <- tail
          done <- TRUE
        }
      }
    }
  }
  p
}

# Whether the edge from u to v is potentially directed: no arrowhead at u, no
# tail at v.
potentiallyDirected <- function(p, u, v) p[v, u] != 2L && p[u, v] != 3L

# The nodes at which an uncovered potentially directed walk that starts with
# the edge from a to b ends (b included): walks whose consecutive edges are
# potentially directed and whose every three consecutive nodes u, v, w have u
# and w apart (w != u). A breadth-first search over the walk's last edges
# (u, v), each visited once: O(n + sum of the squared degrees).
#
# Rules R9 and R10 ask for uncovered potentially directed paths; walks give
# the same PAG. The rules' argument holds for walks unchanged: if a MAG of
# the class had an arrowhead at a on the edge a o-> c, each unshielded triple
# u *-> v *-* w of the walk (no arrowhead at v in the marks, which hold every
# unshielded collider of the class) would turn its next edge into v --> w,
# so the walk would be directed from a to c (R9) or to a parent of c (R10),
# or around a cycle, which an ancestral graph forbids. Every path is a walk, so no mark the
# paths give is missed; a walk is found in polynomial time where listing
# paths takes exponential time.
pdWalkEnds <- function(p, adj, a, b) {
  n <- nrow(p)
  seen <- matrix(FALSE, n, n)
  seen[a, b] <- TRUE
  ends <- logical(n)
  ends[b] <- TRUE
  from <- a
  to <- b
  while (length(to) > 0) {
    nextFrom <- integer()
    nextTo <- integer()
    for (k in seq_along(to)) {
      u <- from[[k]]
      v <- to[[k]]
      w <- which(adj[, v] & !adj[, u] & !seen[v, ])
      w <- w[w != u & p[w, v] != 2L & p[v, w] != 3L]
      if (length(w) == 0) next
      seen[v, w] <- TRUE
      ends[w] <- TRUE
      nextFrom <- c(nextFrom, rep(v, length(w)))
      nextTo <- c(nextTo, w)
    }
    from <- nextFrom
    to <- nextTo
  }
  ends
}

# Whether some path <theta, ..., a, b, c> discriminates b: theta and c apart,
# every node between theta and b a collider on it and a parent of c (a is
# one: a --> c and an arrowhead at a from b). Breadth first from a over such
# colliders.
discriminating <- function(p, adj, a, b, c) {
  parentOfC <- function(v) p[v, c] == 2L && p[c, v] == 3L
  seen <- c(b, c, a)
  frontier <- a
  while (length(frontier) > 0) {
    nextFrontier <- integer()
    for (v in frontier) {
      for (w in which(adj[, v])) {
        if (w %in% seen || p[w, v] != 2L) next
        if (!adj[w, c]) return(TRUE)
        if (parentOfC(w) && p[v, w] == 2L) {
          seen <- c(seen, w)
          nextFrontier <- c(nextFrontier, w)
        }
      }
    }
    frontier <- nextFrontier
  }
  FALSE
}

# dagitty's edges() on a converted graph (as on the graphs equivalenceClass()
# and equivalentDAGs() give in place of dagitty's objects): dagitty's own
# answer for the same graph, through as.dagitty().

#' @exportS3Method dagitty::edges
edges.plenkor_graph <- function(x, ...) dagitty::edges(dagitty::as.dagitty(x), ...)
