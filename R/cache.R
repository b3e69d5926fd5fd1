# The cache of a converted graph: its parsed Graph handle and its name index,
# kept between queries and checked against the edges and nodes they are given.

# The parsed Graph handle of a converted graph, from its cache when the cache
# still belongs to these edges and nodes and its pointer is live (a handle
# restored by readRDS() has an empty pointer and is parsed again).
graphHandle <- function(g) {
  cache <- attr(g, "cache", exact = TRUE)
  edges <- edgeData(g)
  if (is.environment(cache) && cacheValid(cache, edges, attr(g, "nodes", exact = TRUE))) {
    return(cache$handle)
  }
  handle <- parseGraph(edges, libraryTable("dconnected"))
  if (is.environment(cache)) {
    cache$handle <- handle
    cache$empty <- emptyCopy(handle)
    cache$edges <- edges
    cache$nodes <- attr(g, "nodes", exact = TRUE)
    cache$index <- NULL
  }
  handle
}

cacheValid <- function(cache, edges, nodes) {
  !is.null(cache$handle) && !identical(cache$handle, cache$empty) &&
    identical(cache$edges, edges) && identical(cache$nodes, nodes)
}

# Node numbers of the names in `v`, NA for names not in the graph. Large graphs
# keep a hashed environment of their names in the cache, so a query does not
# hash every node name again.
lookupNodes <- function(g, v) {
  nodes <- attr(g, "nodes", exact = TRUE)
  cache <- attr(g, "cache", exact = TRUE)
  if (length(nodes) < 1000 || !is.environment(cache)) return(match(v, nodes))
  if (!identical(cache$nodes, nodes)) graphHandle(g)  # makes the cache current for these nodes
  index <- cache$index
  if (is.null(index)) {
    numbers <- as.list(seq_along(nodes))
    names(numbers) <- nodes
    index <- list2env(numbers, hash = TRUE,
                      size = length(nodes), parent = emptyenv())
    cache$index <- index
  }
  unlist(mget(v, envir = index, ifnotfound = list(NA_integer_)), use.names = FALSE)
}

# The same handle without its pointer, as readRDS() gives it back: a handle
# identical() to it has lost its object (identical() compares the addresses of
# external pointers).
emptyCopy <- function(handle) unserialize(serialize(handle, NULL))

isEmptyHandle <- function(handle) identical(handle, emptyCopy(handle))


# The graph's edge lists alone, as reach() reads them.
edgeData <- function(g) {
  edges <- unclass(g)
  attributes(edges) <- list(names = names(g))
  edges
}
