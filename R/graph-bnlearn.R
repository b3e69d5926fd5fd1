# bnlearn networks: an arc listed in one direction is "-->", an arc listed in
# both directions (bnlearn's undirected arc) is "---". Read from the object's
# own fields, so bnlearn need not be loaded.

#' @describeIn edgeList A bnlearn network of class `bn`.
#' @export
edgeList.bn <- function(x, ...) {
  nodes <- names(x$nodes)
  arcs <- x$arcs
  if (!is.character(nodes) || !is.matrix(arcs) || ncol(arcs) != 2) {
    plenkorError("argument 'x' must be a bnlearn network with node names and a two-column arc matrix, found %s",
                 describe(x))
  }
  from <- match(arcs[, 1], nodes)
  to <- match(arcs[, 2], nodes)
  key <- paste(from, to)
  both <- paste(to, from) %in% key
  makeGraph(list("-->" = cbind(from, to)[!both, , drop = FALSE],
                 "---" = cbind(from, to)[both, , drop = FALSE]), nodes)
}
