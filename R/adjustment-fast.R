# isAdjustmentSet() on a DAG, the question simulation studies ask most often:
# the three searches of adjustmentReason() for a DAG (adjustment-classes.R) in
# one call of the search routine, with the reasons worded as it words them.
# A graph takes this path once isAdjustmentSet() has found it to be a DAG,
# which its cache entry remembers (the entry belongs to these very edges and
# nodes, see cache.R).

# The reason why `ids$z` is not an adjustment set for the effect of
# `ids$exposure` on `ids$outcome` in the DAG `g` with Graph handle `handle`,
# or NULL when it is one. Step 1 finds the nodes on proper causal paths (table
# "ancestors-avoiding"), step 2 their descendants outside the exposures
# ("forbidden"), step 3 the nodes d-connected to the exposures in the proper
# back-door graph ("backdoor-dconnected"); steps 2 and 3 read step 1 as C.
dagAdjustmentReason <- function(g, handle, ids) {
  x <- ids$exposure
  y <- ids$outcome
  z <- ids$z
  # Each step returns only the nodes asked of it: none of step 1's, the
  # forbidden nodes in z, the outcomes d-connected to the exposures.
  found <- .Call(door_search, handle, dagAdjustmentTables(),
                 list(list(V = y, W = x), list(X = x, C = list(1L)), list(X = x, Z = z, C = list(1L))),
                 list(integer(), as.integer(z), as.integer(y)))
  bad <- found[[2]]
  if (length(bad) > 0) {
    return(sprintf("'%s' is a descendant of a node on a proper causal path from the exposures to the outcomes",
                   attr(g, "nodes", exact = TRUE)[[bad[[1]]]]))
  }
  hit <- found[[3]]
  if (length(hit) > 0) {
    return(sprintf("the set does not block every proper non-causal path from the exposures to '%s'",
                   attr(g, "nodes", exact = TRUE)[[hit[[1]]]]))
  }
  NULL
}

# The handles of the three tables, in the order of the steps.
dagAdjustmentTables <- function() {
  tables <- libraryHandles$dagAdjustment
  if (is.null(tables)) {
    tables <- lapply(c("ancestors-avoiding", "forbidden", "backdoor-dconnected"), libraryTable)
    libraryHandles$dagAdjustment <- tables
  }
  tables
}
