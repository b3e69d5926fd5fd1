# The EDGES and SETS declarations of a ruletable's text, checked against the
# graph and sets reachNodes() is given.


# Checks a ruletable's text against the graph and sets it is given: every edge
# string of the graph declared, "-->" declared with a direction (a lone "-->"
# would make it symmetric), and every set declared. The last EDGES and SETS
# lines are the ones in force.
checkDeclarations <- function(g, sets, lines) {
  lines <- trimws(lines)
  edgesLine <- rev(lines[startsWith(lines, "EDGES")])[1]
  declared <- character()
  symmetric <- character()
  if (!is.na(edgesLine)) {
    for (piece in trimws(strsplit(sub("^EDGES", "", edgesLine), ",", fixed = TRUE)[[1]])) {
      words <- strsplit(piece, "[[:space:]]+")[[1]]
      words <- words[words != ""]
      declared <- c(declared, words)
      if (length(words) == 1) symmetric <- c(symmetric, words)
    }
  }
  for (kind in names(g)) {
    if (!kind %in% declared) {
      plenkorError("argument 'ruletable' does not declare the edge '%s' of argument 'graph', found EDGES %s",
                   kind, if (is.na(edgesLine)) "nowhere" else sprintf("'%s'", trimws(sub("^EDGES", "", edgesLine))))
    }
  }
  if ("-->" %in% symmetric) {
    plenkorError(paste("argument 'ruletable' declares '-->' alone, which makes it a symmetric edge;",
                       "expected '--> <--' so that directed edges keep their direction"))
  }
  setsLine <- rev(lines[startsWith(lines, "SETS")])[1]
  sets_declared <- if (is.na(setsLine)) character() else trimws(strsplit(sub("^SETS", "", setsLine), ",", fixed = TRUE)[[1]])
  extra <- setdiff(names(sets), sets_declared)
  if (length(extra) > 0) {
    plenkorError("argument 'sets' has the set '%s', which the ruletable does not declare (its sets: %s)",
                 extra[[1]], if (length(sets_declared)) paste(sets_declared, collapse = ", ") else "none")
  }
}
