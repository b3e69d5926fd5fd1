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
  unknown <- which(is.na(from) | is.na(to))
  if (length(unknown) > 0) {
    k <- unknown[[1]]
    plenkorError("argument 'x' has an arc from '%s' to '%s', expected arcs between the network's nodes, found no node '%s'",
                 visible(arcs[k, 1]), visible(arcs[k, 2]), visible(if (is.na(from[[k]])) arcs[k, 1] else arcs[k, 2]))
  }
  key <- paste(from, to)
  both <- paste(to, from) %in% key
  makeGraph(list("-->" = cbind(from, to)[!both, , drop = FALSE],
                 "---" = cbind(from, to)[both, , drop = FALSE]), nodes)
}
