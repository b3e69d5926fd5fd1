# Square matrices. "adjacency": m[i, j] != 0 is i --> j, and a pair set both
# ways is i --- j. "amat.cpdag" is pcalg's coding, which is transposed:
# m[i, j] = 1 with m[j, i] = 0 is j --> i, both 1 is i --- j, both 2 is
# pcalg's bidirected edge for conflicting orientations, i <-> j. "amat.pag" is
# pcalg's coding of edge marks: m[i, j] is the mark at j of the edge between i
# and j, 1 a circle, 2 an arrowhead, 3 a tail (see pagEdges() below).

#' @describeIn edgeList A square numeric or logical matrix; `type` says how it
#'   codes the edges: `"adjacency"` (`m[i, j] != 0` is `i --> j`, a pair set
#'   both ways is `i --- j`), `"amat.cpdag"` (pcalg's transposed coding:
#'   `m[i, j] = 1` with `m[j, i] = 0` is `j --> i`, both 1 is `i --- j`, and
#'   both 2 is pcalg's bidirected edge `i <-> j`, which `pc()` uses to mark
#'   conflicting orientations) or `"amat.pag"` (pcalg's coding of MAGs and
#'   PAGs: `m[i, j]` is the mark at `j`, 1 a circle, 2 an arrowhead, 3 a tail;
#'   so `m[i, j] = 2, m[j, i] = 3` is `i --> j`, 2 and 2 is `i <-> j`, 2 and 1
#'   is `i o-> j`, 1 and 1 is `i o-o j`, 3 and 3 is `i --- j`; edges with a
#'   tail and a circle are refused). Row or column names give the node names;
#'   without them the nodes are numbered.
#' @param type For a matrix, how it codes the edges: `"adjacency"`,
#'   `"amat.cpdag"` or `"amat.pag"`.
#' @export
edgeList.matrix <- function(x, type = c("adjacency", "amat.cpdag", "amat.pag"), ...) {
  if (!is.character(type) || length(type) < 1 || !type[[1]] %in% c("adjacency", "amat.cpdag", "amat.pag")) {
    plenkorError("argument 'type' must be \"adjacency\", \"amat.cpdag\" or \"amat.pag\", found %s",
                 if (is.character(type) && length(type) >= 1) sprintf("\"%s\"", type[[1]]) else describe(type))
  }
  type <- type[[1]]
  if (nrow(x) != ncol(x)) {
    plenkorError("argument 'x' must be a square matrix, found %d rows and %d columns", nrow(x), ncol(x))
  }
  if (!(is.numeric(x) || is.logical(x))) {
    plenkorError("argument 'x' must be a numeric or logical matrix, found %s", describe(x))
  }
  if (anyNA(x)) plenkorError("argument 'x' must have no NA entries, found %d", sum(is.na(x)))
  nodes <- rownames(x)
  if (is.null(nodes)) nodes <- colnames(x)
  if (!is.null(rownames(x)) && !is.null(colnames(x)) && !identical(rownames(x), colnames(x))) {
    plenkorError("argument 'x' must have the same row and column names, found different ones")
  }
  set <- x != 0
  if (any(diag(set))) {
    i <- which(diag(set))[1]
    plenkorError("argument 'x' has a self-loop at node '%s', expected edges between two different nodes",
                 if (is.null(nodes)) i else nodes[[i]])
  }
  if (type == "amat.pag") return(pagEdges(x, nodes))
  kept <- attr(x, "graphType", exact = TRUE)
  bidirected <- NULL
  if (type == "amat.cpdag") {
    if (any(x != 0 & x != 1 & x != 2)) {
      plenkorError("argument 'x' of type \"amat.cpdag\" must hold only 0, 1 and 2, found %s",
                   format(x[x != 0 & x != 1 & x != 2][[1]]))
    }
    two <- x == 2
    if (any(two != t(two))) {
      at <- which(two & !t(two), arr.ind = TRUE)[1, ]
      plenkorError(paste("argument 'x' of type \"amat.cpdag\" has code 2 at [%s, %s] but not at [%s, %s];",
                         "pcalg uses 2 only in pairs, for a bidirected edge that marks conflicting orientations"),
                   nodeLabel(nodes, at[[1]]), nodeLabel(nodes, at[[2]]),
                   nodeLabel(nodes, at[[2]]), nodeLabel(nodes, at[[1]]))
    }
    bidirected <- which(two & upper.tri(two), arr.ind = TRUE)
    bidirected <- bidirected[order(bidirected[, 1], bidirected[, 2]), , drop = FALSE]
    set <- t(set & !two)
  }
  pairs <- which(set, arr.ind = TRUE)
  both <- set[pairs[, c(2, 1), drop = FALSE]]
  directed <- pairs[!both, , drop = FALSE]
  undirected <- pairs[both & pairs[, 1] < pairs[, 2], , drop = FALSE]
  # which() walks column by column; edges are kept in row order.
  directed <- directed[order(directed[, 1], directed[, 2]), , drop = FALSE]
  undirected <- undirected[order(undirected[, 1], undirected[, 2]), , drop = FALSE]
  withKeptType(makeGraph(list("-->" = directed, "<->" = bidirected, "---" = undirected), nodes, nrow(x)), kept)
}

nodeLabel <- function(nodes, i) if (is.null(nodes)) as.character(i) else nodes[[i]]

#' @describeIn edgeList pcalg's adjacency matrix of class `amat` (from
#'   `as(fit, "amat")`) of type `"cpdag"` or `"pag"`.
#' @export
edgeList.amat <- function(x, ...) {
  kind <- attr(x, "type")
  if (!(identical(kind, "cpdag") || identical(kind, "pag"))) {
    plenkorError("argument 'x' must be an amat of type \"cpdag\" or \"pag\", found type %s",
                 if (is.character(kind)) sprintf("\"%s\"", kind[[1]]) else describe(kind))
  }
  edgeList(matrix(unclass(x), nrow(x), dimnames = dimnames(x)), type = paste0("amat.", kind))
}

# The edges of a matrix in pcalg's "amat.pag" coding: x[i, j] is the mark at j
# (0 none, 1 circle, 2 arrowhead, 3 tail). Each pair i < j is read once, by
# its marks at i and at j.
pagEdges <- function(x, nodes) {
  if (any(!x %in% 0:3)) {
    plenkorError("argument 'x' of type \"amat.pag\" must hold only 0, 1, 2 and 3, found %s",
                 format(x[!x %in% 0:3][[1]]))
  }
  pairs <- which((x != 0 | t(x) != 0) & upper.tri(x), arr.ind = TRUE)
  pairs <- pairs[order(pairs[, 1], pairs[, 2]), , drop = FALSE]
  i <- pairs[, 1]
  j <- pairs[, 2]
  atI <- x[cbind(j, i)]
  atJ <- x[cbind(i, j)]
  code <- paste0(atI, atJ)
  bad <- !code %in% c("32", "23", "22", "12", "21", "11", "33")
  if (any(bad)) {
    k <- which(bad)[1]
    label <- function(v) nodeLabel(nodes, v)
    if (atI[k] == 0 || atJ[k] == 0) {
      plenkorError(paste("argument 'x' of type \"amat.pag\" has a mark at one end only of the edge",
                         "between '%s' and '%s', expected marks at both ends or none"),
                   label(i[k]), label(j[k]))
    }
    marks <- c("o", "<", "-")
    plenkorError(paste("argument 'x' of type \"amat.pag\" has the edge %s %s-%s %s (a tail and a circle),",
                       "expected edges -->, <->, o->, o-o or ---"),
                 label(i[k]), if (atI[k] == 2) "<" else marks[atI[k]],
                 if (atJ[k] == 2) ">" else marks[atJ[k]], label(j[k]))
  }
  pick <- function(codes, flip = FALSE) {
    hit <- code %in% codes
    if (flip) cbind(j[hit], i[hit]) else cbind(i[hit], j[hit])
  }
  directed <- rbind(pick("32"), pick("23", flip = TRUE))
  circle <- rbind(pick("12"), pick("21", flip = TRUE))
  g <- makeGraph(list("-->" = directed[order(directed[, 1], directed[, 2]), , drop = FALSE],
                      "<->" = pick("22"), "---" = pick("33"),
                      "o->" = circle[order(circle[, 1], circle[, 2]), , drop = FALSE],
                      "o-o" = pick("11")), nodes, nrow(x))
  # Declared a PAG, so that one without circle marks is not taken for a DAG.
  withGraphType(g, "pag")
}
