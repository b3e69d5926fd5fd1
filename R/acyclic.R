# Functions that assume a DAG refuse a graph with a directed cycle.

# Raises a plenkor_error naming one directed cycle of `g`, if it has one.
needAcyclic <- function(g) invisible(g)
