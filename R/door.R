# The door: the R layer's own native library, plenkor_door (src/door/). Its
# routines are called as .Call(door_<name>, ...) by the package's R code only;
# they give values or plain R errors, never the user routines' diagnostic.
#
# The door keeps its own handles: the Graph and Ruletable handles of the R
# layer's caches (graphHandle(), libraryTable()) are made here, and every
# search the R layer runs on them goes through reachIds(). Handles a user made
# with parseRuletable() or parseGraph() belong to the package's library and are
# given to its routines (reach()) only.

#' @useDynLib plenkor_door, .registration = TRUE
NULL

# useDynLib() binds each door routine's name to its NativeSymbolInfo, which
# names the library it belongs to: R CMD check then reads every .Call() of a
# door routine as a call into another package than plenkor. Bound instead to
# the address of the registered routine, as here when the namespace loads,
# a call goes to the same routine, and the check knows it for the package's
# own.
.onLoad <- function(libname, pkgname) {
  ns <- asNamespace(pkgname)
  for (routine in getDLLRegisteredRoutines(getNamespaceInfo(ns, "DLLs")[["plenkor_door"]])$.Call) {
    assign(routine$name, routine$address, envir = ns)
  }
}

# The nodes a table reaches: `graph` a Graph handle of the door, `sets` a
# named list of node-number vectors, `table` a Ruletable handle of the door.
# The reached node numbers (integers) in order of discovery, as reach() lists
# them.
reachIds <- function(graph, sets, table) .Call(door_search, graph, table, sets, NULL)

# A Ruletable handle of the door, parsed as parseRuletable() parses it.
doorRuletable <- function(ruletable, tableAsString = FALSE) {
  .Call(door_parse_ruletable, ruletable, tableAsString)
}

# A Graph handle of the door for `graph` (the edge lists of edgeData()),
# parsed against the door's Ruletable handle `table`.
doorGraph <- function(graph, table) .Call(door_parse_graph, graph, table, FALSE)
