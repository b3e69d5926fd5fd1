# pcalg's objects: an fciAlgo (from fci(), rfci(), fciPlus() or dag2pag())
# holds a PAG in its slot "amat", coded as "amat.pag" (see graph-matrix.R); a
# pcAlgo (from pc()) holds a CPDAG, which as(fit, "amat") gives coded as
# "amat.cpdag".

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
