# "See also" for the help pages of the four functions. Their documentation
# comes from R/wrappers.R, which is generated; roxygen merges these blocks into
# the same topics.

#' @rdname reach
#' @seealso \link{ruletable-language} for the ruletable language, the search
#'   and where failures are reported; \code{\link{parseRuletable}},
#'   \code{\link{parseGraph}}, \code{\link{parseSets}};
#'   \code{vignette("ruletables", package = "plenkor")}.
#' @name reach
NULL

#' @rdname parseRuletable
#' @seealso \link{ruletable-language} for the ruletable language and how long
#'   handles live; \code{\link{reach}}, \code{\link{parseGraph}},
#'   \code{\link{parseSets}}.
#' @name parseRuletable
NULL

#' @rdname parseGraph
#' @seealso \link{ruletable-language} for edge declarations and how long
#'   handles live; \code{\link{reach}}, \code{\link{parseRuletable}},
#'   \code{\link{parseSets}}.
#' @name parseGraph
NULL

#' @rdname parseSets
#' @seealso \link{ruletable-language} for set declarations and how long
#'   handles live; \code{\link{reach}}, \code{\link{parseRuletable}},
#'   \code{\link{parseGraph}}.
#' @name parseSets
NULL
