# Square matrices. "adjacency": m[i, j] != 0 is i --> j, and a pair set both
# ways is i --- j. "amat.cpdag" is pcalg's coding, which is transposed:
# m[i, j] = 1 with m[j, i] = 0 is j --> i, both 1 is i --- j.

#' @describeIn edgeList A square numeric or logical matrix; `type` says how it
#'   codes the edges: `"adjacency"` (`m[i, j] != 0` is `i --> j`, a pair set
#'   both ways is `i --- j`) or `"amat.cpdag"` (pcalg's transposed coding:
#'   `m[i, j] = 1` with `m[j, i] = 0` is `j --> i`, both 1 is `i --- j`). Row or
#'   column names give the node names; without them the nodes are numbered.
#' @param type For a matrix, how it codes the edges: `"adjacency"` or
#'   `"amat.cpdag"`.
#' @export
edgeList.matrix <- function(x, type = c("adjacency", "amat.cpdag"), ...) {
  if (!is.character(type) || length(type) < 1 || !type[[1]] %in% c("adjacency", "amat.cpdag")) {
    plenkorError("argument 'type' must be \"adjacency\" or \"amat.cpdag\", found %s",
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
  if (type == "amat.cpdag") {
    if (any(x != 0 & x != 1)) {
      plenkorError("argument 'x' of type \"amat.cpdag\" must hold only 0 and 1, found %s",
                   format(x[x != 0 & x != 1][[1]]))
    }
    set <- t(set)
  }
  pairs <- which(set, arr.ind = TRUE)
  both <- set[pairs[, c(2, 1), drop = FALSE]]
  directed <- pairs[!both, , drop = FALSE]
  undirected <- pairs[both & pairs[, 1] < pairs[, 2], , drop = FALSE]
  # which() walks column by column; edges are kept in row order.
  directed <- directed[order(directed[, 1], directed[, 2]), , drop = FALSE]
  undirected <- undirected[order(undirected[, 1], undirected[, 2]), , drop = FALSE]
  makeGraph(list("-->" = directed, "---" = undirected), nodes, nrow(x))
}

#' @describeIn edgeList pcalg's adjacency matrix of class `amat` (from
#'   `as(fit, "amat")`) of type `"cpdag"`.
#' @export
edgeList.amat <- function(x, ...) {
  kind <- attr(x, "type")
  if (!identical(kind, "cpdag")) {
    plenkorError("argument 'x' must be an amat of type \"cpdag\", found type %s",
                 if (is.character(kind)) sprintf("\"%s\"", kind[[1]]) else describe(kind))
  }
  edgeList(matrix(unclass(x), nrow(x), dimnames = dimnames(x)), type = "amat.cpdag")
}
