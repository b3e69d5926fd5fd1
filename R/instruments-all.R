# Every conditioning set of a conditional instrument: for a candidate i, the
# sets Z that d-separate (m-separate) i from the outcome in the proper
# back-door graph and leave i d-connected to the exposure, each minimal among
# those. The nearest separator of find-instruments.R is one of them when it
# makes i an instrument; a set that opens a collider between i and the
# exposure can be one that no separator without it gives (i -> c <- u -> x).
#
# A backtracking over the allowed nodes, each put out of Z, then into it; a
# branch is followed only when a separator within it holds what it put in
# (FindSep, two searches) and the exposure is reached from i by a walk whose
# colliders may be any node the branch may still hold and whose other nodes are
# none it holds ("mconnected-choice", one search), and when the node it put in
# last is reached from i so (one more search). Smaller sets come first
# (out before in), so a branch holding a set already found is cut: each set
# listed is minimal. The number of branches is not bounded by a polynomial
# (telling whether any such set exists is a harder question than separation).

# The minimal sets Z making candidate i an instrument, at most `max`: `p` the
# separator problem of y and i in the proper back-door graph, `handle` the
# graph's own handle, x the exposure.
instrumentSets <- function(p, handle, i, x, max) {
  found <- list()
  stack <- list(list(include = integer(), allowed = p$allowed))
  while (length(stack) > 0 && length(found) < max) {
    node <- stack[[length(stack)]]
    stack[[length(stack)]] <- NULL
    if (any(vapply(found, function(z) all(z %in% node$include), logical(1)))) next
    if (is.null(findSep(p, node$include, node$allowed))) next
    may <- which(node$allowed)
    if (!x %in% reachIds(handle, list(X = i, Z = node$include, C = may), libraryTable("mconnected-choice"))) next
    # A node of a minimal set blocks a path from i or opens a collider on
    # one, so i reaches it given the rest of the set: the node just put in
    # must be reached given some set between the others put in and those
    # the branch may still hold.
    if (!is.null(node$last)) {
      rest <- node$include[node$include != node$last]
      if (!node$last %in% reachIds(handle, list(X = i, Z = rest, C = may[may != node$last]),
                                   libraryTable("mconnected-choice"))) next
    }
    open <- may[!may %in% node$include]
    if (length(open) == 0) {
      found[[length(found) + 1]] <- sort.int(node$include)
      next
    }
    v <- open[[1]]
    without <- node$allowed
    without[v] <- FALSE
    stack[[length(stack) + 1]] <- list(include = c(node$include, v), allowed = node$allowed, last = v)
    stack[[length(stack) + 1]] <- list(include = node$include, allowed = without)
  }
  found
}

# Every instrument with every minimal set, at most `max` pairs, the
# candidates in graph order.
allInstruments <- function(g, handle, x, y, candidates, toOutcome, allowed, max) {
  found <- list()
  for (i in candidates) {
    if (length(found) >= max) break
    # The outcome first, as in the nearest listing; the sets do not depend on it.
    p <- separatorProblem(g, y, i, allowed, bx = x, bc = toOutcome)
    for (z in orderSets(instrumentSets(p, handle, i, x, max - length(found)))) {
      found[[length(found) + 1]] <- list(I = nodesInOrder(g, i), Z = nodesInOrder(g, z))
    }
  }
  structure(found, class = "plenkor_ivs")
}
