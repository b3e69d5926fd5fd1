# pcalg's objects and its coding of MAGs and PAGs. An fciAlgo (from fci(),
# rfci(), fciPlus() or dag2pag()) holds a PAG in its slot "amat", coded as
# "amat.pag"; a pcAlgo (from pc()) holds a CPDAG, which as(fit, "amat") gives
# coded as "amat.cpdag".

#' @describeIn edgeList pcalg's result of `fci()`, `rfci()`, `fciPlus()` or
#'   `dag2pag()` (class `fciAlgo`): its PAG, read as `type = "amat.pag"`.
#' @export
edgeList.fciAlgo <- function(x, ...) {
  needPcalg("an fciAlgo object")
  edgeList(methods::slot(x, "amat"), type = "amat.pag")
}

#' @describeIn edgeList pcalg's result of `pc()` (class `pcAlgo`): its CPDAG,
#'   read as `type = "amat.cpdag"`.
#' @export
edgeList.pcAlgo <- function(x, ...) {
  needPcalg("a pcAlgo object")
  edgeList(methods::as(x, "amat"))
}

needPcalg <- function(what) {
  if (!requireNamespace("pcalg", quietly = TRUE)) {
    plenkorError("converting %s needs the package 'pcalg', which is not installed", what)
  }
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
