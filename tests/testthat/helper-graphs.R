# What a converted graph holds, in a form a test can compare: the node names
# and the edges as "a -> b", "a <-> b", "a -- b" lines.
shown <- function(g) {
  nodes <- attr(g, "nodes")
  words <- c("-->" = "->", "<->" = "<->", "---" = "--", "o->" = "o->", "o-o" = "o-o")
  edges <- unlist(lapply(names(g), function(k) paste(nodes[g[[k]][, 1]], words[[k]], nodes[g[[k]][, 2]])))
  list(nodes = nodes, edges = if (is.null(edges)) character() else edges)
}

# The DAGs of the class of the MPDAG `amat` (amat.cpdag coding), converted.
classDags <- function(amat) {
  nodes <- rownames(amat)
  dags <- pcalg::pdag2allDags(amat)$dags
  lapply(seq_len(nrow(dags)), function(i) {
    edgeList(matrix(dags[i, ], length(nodes), length(nodes), byrow = TRUE, dimnames = list(nodes, nodes)),
             type = "amat.cpdag")
  })
}

# A random MPDAG in amat.cpdag coding: the CPDAG of a random DAG with some of
# its undirected edges oriented as in the DAG, closed by pcalg. pcalg's DAGs
# point from lower to higher numbers; the rows and columns are shuffled, so
# that graph order is no topological order, and `order` keeps pcalg's.
randomMpdag <- function(n, p) {
  perm <- sample(n)
  shuffled <- function(r) c(lapply(r, function(m) m[perm, perm]), list(order = paste0("v", seq_len(n))))
  shuffled(pcalgMpdag(n, p))
}

pcalgMpdag <- function(n, p) {
  dag <- pcalg::randomDAG(n, p, V = paste0("v", seq_len(n)))
  dagAmat <- t(methods::as(dag, "matrix") != 0) * 1
  cpdag <- t(methods::as(pcalg::dag2cpdag(dag), "matrix") != 0) * 1
  und <- which(cpdag == 1 & t(cpdag) == 1 & upper.tri(cpdag), arr.ind = TRUE)
  if (nrow(und) == 0) return(list(dag = dagAmat, cpdag = cpdag, mpdag = cpdag))
  pick <- und[sample(nrow(und), sample(0:min(3, nrow(und)), 1)), , drop = FALSE]
  # The DAG's orientation of each picked edge: dagAmat[j, i] = 1 is i --> j.
  from <- ifelse(dagAmat[pick[, c(2, 1), drop = FALSE]] == 1, pick[, 1], pick[, 2])
  to <- ifelse(from == pick[, 1], pick[, 2], pick[, 1])
  nodes <- rownames(cpdag)
  mpdag <- if (length(from)) pcalg::addBgKnowledge(cpdag, x = nodes[from], y = nodes[to]) else cpdag
  list(dag = dagAmat, cpdag = cpdag, mpdag = mpdag)
}

# pcalg's amat.pag coding of a converted graph of directed and bidirected
# edges.
pagAmat <- function(g) {
  nodes <- attr(g, "nodes")
  m <- matrix(0, length(nodes), length(nodes), dimnames = list(nodes, nodes))
  d <- g[["-->"]]
  b <- g[["<->"]]
  if (!is.null(d)) {
    m[d] <- 2
    m[d[, c(2, 1), drop = FALSE]] <- 3
  }
  if (!is.null(b)) {
    m[b] <- 2
    m[b[, c(2, 1), drop = FALSE]] <- 2
  }
  m
}

# A list of sets as sorted keys, to compare lists as sets of sets.
setKeys <- function(sets) vapply(sets, function(z) paste(sort(as.character(unlist(z))), collapse = ","), character(1), USE.NAMES = FALSE)

# pcalg's optAdjSet() on the amat.cpdag-coded matrix `amat` with row names:
# the names of its set, "nil" when it finds no outcome below an exposure, and
# "none" when it finds no valid set.
pcalgOptimal <- function(amat, x, y) {
  tryCatch({
    utils::capture.output(o <- pcalg::optAdjSet(amat, x, y))
    rownames(amat)[o]
  }, error = function(e) if (grepl("No node in Y", conditionMessage(e))) "nil" else "none")
}

# A random DAG on `n` nodes v1, ..., vn: each pair is joined with probability
# `p`, the edge pointing from the earlier to the later node of a random causal
# order `order`. The graph lists its nodes as v1, ..., vn (see dagText()), so
# graph order is no topological order: directed edges run from a higher to a
# lower number as often as the other way. `edges` are "a -> b" strings, `ends`
# the rows of node numbers.
randomDag <- function(n = sample(4:10, 1), p = stats::runif(1, 0.15, 0.6)) {
  nodes <- paste0("v", seq_len(n))
  order <- sample(nodes)
  e <- which(upper.tri(diag(n)) & matrix(stats::runif(n * n) < p, n), arr.ind = TRUE)
  from <- order[e[, 1]]
  to <- order[e[, 2]]
  list(nodes = nodes, order = order, from = from, to = to, edges = paste(from, "->", to)[seq_along(from)],
       ends = cbind(match(from, nodes), match(to, nodes)))
}

# The dagitty text of a random graph (randomDag()) with the nodes in graph
# order first, `latent` marked, and `more` statements (such as bidirected
# edges) after the edges.
dagText <- function(d, latent = character(), type = "dag", more = character()) {
  paste0(type, " { ", paste(c(d$nodes, if (length(latent)) paste(latent, "[latent]"), d$edges, more),
                            collapse = " ; "), " }")
}

# A random mixed graph: the edges of randomDag(n, p), each of a kind drawn
# from `kinds` ("->", "<->", "--"; a kind given twice is drawn twice as
# often), as list(nodes, text) with `text` its dagitty text.
randomMixed <- function(n, p, kinds) {
  d <- randomDag(n, p)
  d$edges <- paste(d$from, sample(kinds, length(d$from), TRUE), d$to)[seq_along(d$from)]
  list(nodes = d$nodes, text = dagText(d))
}

# Statements of conditional independence (ours or dagitty's) as sorted keys
# "a _||_ b | c", the sides in alphabetical order.
statementKeys <- function(cis) {
  vapply(cis, function(s) {
    sides <- sort(c(paste(sort(unlist(s$X %||% s$x)), collapse = ","), paste(sort(unlist(s$Y %||% s$y)), collapse = ",")))
    paste(sides[[1]], "_||_", sides[[2]], "|", paste(sort(unlist(s$Z %||% s$z)), collapse = ","))
  }, character(1), USE.NAMES = FALSE)
}
`%||%` <- function(a, b) if (is.null(a)) b else a

# Some of the parents of a random DAG (randomDag()), at most `most`, for
# latent nodes that leave bidirected edges behind; its first node when no
# node has a child.
latentParents <- function(d, most) {
  parents <- unique(d$from)
  if (length(parents)) sample(parents, min(length(parents), sample(seq_len(most), 1))) else d$nodes[1]
}

