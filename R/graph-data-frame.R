# Data frames of edges: columns `from` and `to`, and optionally `type` with the
# edge kind of each row ("-->" when there is no such column).

#' @describeIn edgeList A data frame with columns `from`, `to` and optionally
#'   `type` (`"->"`, `"<->"`, `"--"`, or `"-->"`, `"---"`; `"-->"` without the
#'   column).
#' @param nodes For a data frame or character vector, all node names in graph
#'   order, isolated nodes included; by default the names in order of first
#'   appearance.
#' @export
edgeList.data.frame <- function(x, nodes = NULL, ...) {
  if (!all(c("from", "to") %in% names(x))) {
    plenkorError("argument 'x' must have columns 'from' and 'to', found %s",
                 if (ncol(x) == 0) "no columns" else paste0("'", names(x), "'", collapse = ", "))
  }
  from <- nodeNames(x$from)
  to <- nodeNames(x$to)
  type <- if ("type" %in% names(x)) as.character(x$type)
  if (anyNA(from) || anyNA(to) || anyNA(type)) {
    plenkorError("argument 'x' must have no NA in columns 'from', 'to' and 'type', found NA in row %d",
                 which(is.na(from) | is.na(to) | (if (is.null(type)) FALSE else is.na(type)))[1])
  }
  kept <- attr(x, "graphType", exact = TRUE)
  if (is.null(type)) return(withKeptType(edgesByName(from, to, "-->", nodes, "x"), kept))
  kind <- unname(arrowKinds[match(type, names(arrowKinds))])
  if (anyNA(kind)) {
    plenkorError("argument 'x' has edge type '%s' in row %d, expected one of %s",
                 type[is.na(kind)][1], which(is.na(kind))[1],
                 paste0("'", names(arrowKinds), "'", collapse = ", "))
  }
  withKeptType(edgesByName(from, to, kind, nodes, "x"), kept)
}

# Node names from a column of the data frame. Numbers keep all their digits:
# node 100000 is "100000", not "1e+05" as as.character() would write it.
nodeNames <- function(v) {
  if (!is.double(v) || is.object(v)) return(as.character(v))
  whole <- is.finite(v) & v == trunc(v)
  if (all(whole) && all(abs(v) <= .Machine$integer.max)) return(as.character(as.integer(v)))
  out <- as.character(v)
  out[whole] <- formatC(v[whole], format = "f", digits = 0)
  out
}
