# A converted graph as the text of other tools: format(g, "dagitty"), "dot"
# (Graphviz), "graphml" (GraphML, the XML of igraph, yEd, Gephi, networkx),
# "lavaan" (lavaan's model syntax, as dagitty's convert() writes it),
# "mermaid" (a Mermaid flowchart) and "tikz" (a TikZ picture). Each is one
# string.

exportFormats <- c("dagitty", "dot", "graphml", "lavaan", "mermaid", "tikz")

# format(g, to) for one of exportFormats.
exportText <- function(x, to) {
  if (length(to) != 1 || is.na(to) || !to %in% exportFormats) {
    plenkorError("argument 'n' must be the number of edges to show or one of %s, found %s",
                 paste0('"', exportFormats, '"', collapse = ", "),
                 if (length(to) == 1 && !is.na(to)) sprintf('"%s"', visible(to)) else describe(to))
  }
  switch(to, dagitty = dagittyText(x), dot = dotText(x), graphml = graphmlText(x), lavaan = lavaanText(x),
         mermaid = mermaidText(x), tikz = tikzText(x))
}

# The marks of each node in graph order, as a list of the mark names.
marksOf <- function(x) {
  nodes <- attr(x, "nodes", exact = TRUE)
  out <- vector("list", length(nodes))
  for (mark in c("exposure", "outcome", "latent", "adjusted", "selected")) {
    at <- match(markedNodes(x, mark), nodes)
    for (i in at[!is.na(at)]) out[[i]] <- c(out[[i]], mark)
  }
  out
}

# The edges of every kind as rows of node numbers, with their kinds.
allEdges <- function(x) {
  kinds <- names(x)
  ends <- do.call(rbind, c(list(matrix(integer(), 0, 2)), lapply(kinds, function(k) x[[k]])))
  list(from = ends[, 1], to = ends[, 2], kind = rep(kinds, vapply(kinds, function(k) nrow(x[[k]]), 0L)))
}

# Graphviz: a digraph whose edges keep their kinds as arrowheads (dir=both for
# <->, dir=none for ---, an open circle for a circle mark). A node's marks are
# its SVG class, latent nodes are dashed, and positions become pinned `pos`
# (in points, y turned upwards, as neato -n reads them).
dotText <- function(x) {
  names <- as.character(attr(x, "nodes", exact = TRUE))
  quoted <- sprintf('"%s"', gsub('"', '\\"', gsub("\\", "\\\\", names, fixed = TRUE), fixed = TRUE))
  marks <- marksOf(x)
  pos <- positionsOf(x)
  attrs <- vapply(seq_along(names), function(i) {
    a <- character()
    if (length(marks[[i]]) > 0) a <- c(a, sprintf('class="%s"', paste(marks[[i]], collapse = " ")))
    if ("latent" %in% marks[[i]]) a <- c(a, "style=dashed")
    if (!is.na(pos$x[[i]]) && !is.na(pos$y[[i]])) {
      a <- c(a, sprintf('pos="%s,%s!"', exactNumber(72 * pos$x[[i]]), exactNumber(-72 * pos$y[[i]])))
    }
    if (length(a) == 0) "" else paste0(" [", paste(a, collapse = ", "), "]")
  }, "")
  e <- allEdges(x)
  style <- c("-->" = "", "<->" = " [dir=both]", "---" = " [dir=none]",
             "o->" = " [dir=both, arrowtail=odot]", "o-o" = " [dir=both, arrowtail=odot, arrowhead=odot]")
  # sprintf() gives no line for no nodes or no edges, where paste0() gives one.
  lines <- c(sprintf("  %s%s;", quoted, attrs),
             sprintf("  %s -> %s%s;", quoted[e$from], quoted[e$to], style[e$kind]))
  paste0("digraph {\n", paste0(lines, "\n", collapse = ""), "}\n")
}

# GraphML: nodes n1, n2, ... with data keys "name", the positions "x" and "y"
# (as coordinates() holds them, y downwards) where a node has one, and a
# boolean key per mark used; every edge with its kind as key "type" ("-->",
# "<->", "---", "o->", "o-o"), the edge attribute that as.igraph() writes and
# edgeList() of an igraph graph reads, so that igraph's reader gives back the
# same graph. The graph is directed unless all its edges are undirected, as
# as.igraph() makes it; a declared MAG or PAG keeps its type as graph key
# "graphType".
graphmlText <- function(x) {
  names <- enc2utf8(as.character(attr(x, "nodes", exact = TRUE)))
  bad <- grepl("[\\x01-\\x08\\x0b\\x0c\\x0e-\\x1f]", names, perl = TRUE)
  if (any(bad)) {
    plenkorError("argument 'x' has node '%s', whose name XML cannot hold (a control character)",
                 visible(names[bad][[1]]))
  }
  kinds <- names(x)
  marks <- marksOf(x)
  used <- intersect(c("exposure", "outcome", "latent", "adjusted", "selected"), unlist(marks))
  pos <- positionsOf(x)
  placed <- !is.na(pos$x) & !is.na(pos$y)
  type <- attr(x, "graphType", exact = TRUE)
  keys <- c(if (declaredMag(x)) '  <key id="graphType" for="graph" attr.name="graphType" attr.type="string"/>',
            '  <key id="name" for="node" attr.name="name" attr.type="string"/>',
            if (any(placed)) sprintf('  <key id="%s" for="node" attr.name="%s" attr.type="double"/>', c("x", "y"), c("x", "y")),
            sprintf('  <key id="%s" for="node" attr.name="%s" attr.type="boolean"><default>false</default></key>', used, used),
            '  <key id="type" for="edge" attr.name="type" attr.type="string"/>')
  ids <- paste0("n", seq_along(names))
  data <- sprintf('<data key="name">%s</data>', xmlEscape(names))
  data[placed] <- paste0(data[placed], sprintf('<data key="x">%s</data><data key="y">%s</data>',
                                               exactNumber(pos$x[placed]), exactNumber(pos$y[placed])))
  for (mark in used) {
    on <- vapply(marks, function(m) mark %in% m, TRUE)
    data[on] <- paste0(data[on], sprintf('<data key="%s">true</data>', mark))
  }
  e <- allEdges(x)
  lines <- c('<?xml version="1.0" encoding="UTF-8"?>',
             '<graphml xmlns="http://graphml.graphdrawing.org/xmlns"',
             '         xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"',
             '         xsi:schemaLocation="http://graphml.graphdrawing.org/xmlns http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd">',
             keys,
             sprintf('  <graph id="G" edgedefault="%s">', if (identical(kinds, "---")) "undirected" else "directed"),
             if (declaredMag(x)) sprintf('    <data key="graphType">%s</data>', type),
             sprintf('    <node id="%s">%s</node>', ids, data),
             sprintf('    <edge source="%s" target="%s"><data key="type">%s</data></edge>', ids[e$from], ids[e$to],
                     xmlEscape(e$kind)),
             "  </graph>", "</graphml>")
  out <- paste0(lines, "\n", collapse = "")
  Encoding(out) <- "UTF-8"
  out
}

# Text as XML character data and attribute values: the five special
# characters as entities, tab, line feed and carriage return as character
# references (a reader would otherwise normalise them away).
xmlEscape <- function(s) {
  s <- gsub("&", "&amp;", s, fixed = TRUE)
  s <- gsub("<", "&lt;", s, fixed = TRUE)
  s <- gsub(">", "&gt;", s, fixed = TRUE)
  s <- gsub('"', "&quot;", s, fixed = TRUE)
  s <- gsub("'", "&apos;", s, fixed = TRUE)
  s <- gsub("\t", "&#9;", s, fixed = TRUE)
  s <- gsub("\n", "&#10;", s, fixed = TRUE)
  gsub("\r", "&#13;", s, fixed = TRUE)
}

# lavaan's model syntax of a graph of directed and bidirected edges, line for
# line as dagitty's convert(to = "lavaan") writes it: `b ~ a` for a --> b, or
# `a =~ b` when a is latent and b is not (a measurement); `b ~~ a` for
# a <-> b with a before b; edges ordered by their first node, then their
# kind (directed before bidirected), then their second, by bytes; then `v ~~ v` for each node
# without edges.
lavaanText <- function(x) {
  refuseKinds(x, c("-->", "<->"), "lavaan's model syntax", "expected directed and bidirected edges only")
  names <- as.character(attr(x, "nodes", exact = TRUE))
  latent <- names %in% as.character(markedNodes(x, "latent"))
  e <- allEdges(x)
  directed <- e$kind == "-->"
  first <- ifelse(directed, e$from, pmin(e$from, e$to))
  second <- ifelse(directed, e$to, pmax(e$from, e$to))
  # Bidirected edges by their names, the smaller first.
  swap <- !directed & names[first] > names[second]
  if (any(swap)) {
    keep <- first[swap]
    first[swap] <- second[swap]
    second[swap] <- keep
  }
  a <- names[first]
  b <- names[second]
  line <- ifelse(!directed, paste(b, "~~", a),
                 ifelse(latent[first] & !latent[second], paste0(a, "=~", b), paste0(b, "~", a)))
  ordered <- order(a, !directed, b, method = "radix")
  lonely <- setdiff(seq_along(names), c(e$from, e$to))
  lonely <- lonely[order(names[lonely], method = "radix")]
  paste0("# Please set lavaan's fixed.x appropriately!\n",
         paste0(c(line[ordered], sprintf("%s ~~ %s", names[lonely], names[lonely])), "\n", collapse = ""))
}

# A Mermaid flowchart: nodes n1, n2, ... labelled by name, edges with their
# kinds' ends (`-->`, `<-->`, `---`, `o-->`, `o--o`), marks as classes.
mermaidText <- function(x) {
  names <- as.character(attr(x, "nodes", exact = TRUE))
  ids <- paste0("n", seq_along(names))
  # Mermaid reads entity codes in labels: '#' and '"' are written as codes.
  labels <- gsub('"', "#quot;", gsub("#", "#35;", names, fixed = TRUE), fixed = TRUE)
  e <- allEdges(x)
  link <- c("-->" = "-->", "<->" = "<-->", "---" = "---", "o->" = "o-->", "o-o" = "o--o")
  marks <- marksOf(x)
  classes <- unlist(lapply(c("exposure", "outcome", "latent", "adjusted", "selected"), function(mark) {
    at <- which(vapply(marks, function(m) mark %in% m, TRUE))
    if (length(at) > 0) sprintf("  class %s %s", paste(ids[at], collapse = ","), mark)
  }))
  styles <- c(exposure = "fill:#bed403", outcome = "fill:#00a2e0", latent = "stroke-dasharray: 5 5",
              adjusted = "fill:#ffffff,stroke:#000000", selected = "stroke-width:3px")
  used <- unique(unlist(marks))
  lines <- c(sprintf('  %s["%s"]', ids, labels), sprintf("  %s %s %s", ids[e$from], link[e$kind], ids[e$to]),
             if (length(used) > 0) sprintf("  classDef %s %s", used, styles[used]), classes)
  paste0("flowchart TB\n", paste0(lines, "\n", collapse = ""))
}

# A TikZ picture: each node at its position (y turned upwards) or, for a graph
# without positions for every node, where plot() lays it out; the edges with
# their kinds' tips (circle marks need TikZ's arrows.meta library); latent
# nodes dashed.
tikzText <- function(x) {
  names <- as.character(attr(x, "nodes", exact = TRUE))
  n <- length(names)
  pos <- positionsOf(x)
  if (anyNA(pos$x) || anyNA(pos$y)) {
    laid <- layeredLayout(x, n)
    pos <- list(x = laid$x, y = laid$y)
  } else {
    pos$y <- -pos$y
  }
  # TeX's special characters, the backslash first.
  label <- gsub("\\", "\001", names, fixed = TRUE)
  label <- gsub("([{}$&#_%])", "\\\\\\1", label)
  label <- gsub("^", "\\^{}", label, fixed = TRUE)
  label <- gsub("~", "\\textasciitilde{}", label, fixed = TRUE)
  label <- gsub("\001", "\\textbackslash{}", label, fixed = TRUE)
  latent <- names %in% as.character(markedNodes(x, "latent"))
  style <- ifelse(latent, "[draw, dashed]", "[draw]")
  ids <- paste0("n", seq_len(n))
  e <- allEdges(x)
  tips <- c("-->" = "[->]", "<->" = "[<->]", "---" = "", "o->" = "[{Circle[open]}->]",
            "o-o" = "[{Circle[open]}-{Circle[open]}]")
  lines <- c(sprintf("  \\node%s (%s) at (%s,%s) {%s};", style, ids, exactNumber(pos$x), exactNumber(pos$y), label),
             sprintf("  \\draw%s (%s) -- (%s);", tips[e$kind], ids[e$from], ids[e$to]))
  paste0("\\begin{tikzpicture}[>=stealth]\n", paste0(lines, "\n", collapse = ""), "\\end{tikzpicture}\n")
}
