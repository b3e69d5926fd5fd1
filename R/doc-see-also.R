# "See also" for the help pages of the four functions. Their documentation
# comes from R/wrappers.R, which is generated; roxygen merges these blocks into
# the same topics.

#' @rdname reach
#' @seealso \link{ruletable-language} for the ruletable language, the search
#'   and where failures are reported; \code{\link{parseRuletable}},
#'   \code{\link{parseGraph}}, \code{\link{parseSets}};
#'   \code{vignette("ruletables", package = "plenkor")}.
#' @noMd
#' @name reach
NULL

#' @rdname parseRuletable
#' @seealso \link{ruletable-language} for the ruletable language and how long
#'   handles live; \code{\link{reach}}, \code{\link{parseGraph}},
#'   \code{\link{parseSets}}.
#' @noMd
#' @name parseRuletable
NULL

#' @rdname parseGraph
#' @seealso \link{ruletable-language} for edge declarations and how long
#'   handles live; \code{\link{reach}}, \code{\link{parseRuletable}},
#'   \code{\link{parseSets}}.
#' @noMd
#' @name parseGraph
NULL

#' @rdname parseSets
#' @seealso \link{ruletable-language} for set declarations and how long
#'   handles live; \code{\link{reach}}, \code{\link{parseRuletable}},
#'   \code{\link{parseGraph}}.
#' @noMd
#' @name parseSets
NULL

# "See also" for the functions on graphs with named nodes.

#' @rdname edgeList
#' @seealso \link{ruletable-language} for the language of the tables;
#'   \code{vignette("ruletables", package = "plenkor")}.
#' @noMd
#' @name edgeList
NULL

#' @rdname dconnected
#' @seealso \code{\link{isAdjustmentSet}}, \code{\link{reachNodes}};
#'   \code{\link{ruletables}} for the tables they run; \link{ruletable-language}
#'   for the language of the tables;
#'   \code{vignette("ruletables", package = "plenkor")}.
#' @noMd
#' @name dconnected
NULL

#' @rdname ancestors
#' @seealso \code{\link{dconnected}}, \code{\link{reachNodes}};
#'   \code{\link{ruletables}} for the tables they run; \link{ruletable-language}
#'   for the language of the tables;
#'   \code{vignette("ruletables", package = "plenkor")}.
#' @noMd
#' @name ancestors
NULL

#' @rdname isAdjustmentSet
#' @seealso \code{\link{dconnected}}; \code{\link{ruletables}} for the tables
#'   it runs; \link{ruletable-language} for the language of the tables;
#'   \code{vignette("ruletables", package = "plenkor")}.
#' @noMd
#' @name isAdjustmentSet
NULL

#' @rdname reachNodes
#' @seealso \link{ruletable-language} for writing a ruletable and where
#'   failures of the table text are reported; \code{\link{reach}},
#'   \code{\link{edgeList}}, \code{\link{ruletables}};
#'   \code{vignette("ruletables", package = "plenkor")}.
#' @noMd
#' @name reachNodes
NULL

#' @rdname ruletableFile
#' @seealso \link{ruletable-language} for the language the tables are written
#'   in; \code{\link{reachNodes}}, \code{\link{reach}};
#'   \code{vignette("ruletables", package = "plenkor")}.
#' @noMd
#' @name ruletableFile
NULL

#' @rdname plenkor-print
#' @seealso \link{ruletable-language} for what handles are and how long they
#'   live.
#' @noMd
#' @name plenkor-print
NULL
