# The graph model: what a converted graph is made of, in one place. Its edges
# come in five kinds, each with the word that names it in messages, the arrow
# dagitty text writes for it and the arrow print() shows; the graph type its
# source declared travels with it as an attribute; small accessors read its
# edges. The converters (graph-*.R) build graphs of these kinds, the classifier
# (graph-class.R) names their class, and the ways back (convert-back.R) write
# them out again.

# The edge strings of a converted graph, in the order the graph keeps them.
# "-->" and "o->" are asymmetric (the library's tables see them from the other
# end as "<--" and "<-o"); the others are symmetric.
edgeKinds <- c("-->", "<->", "---", "o->", "o-o")

# The kinds whose first node is their tail: a matrix row (a, b) is a --> b or
# a o-> b, never the same edge as (b, a).
directedKinds <- c("-->", "o->")

# Edge strings users may write, and the kind each one stands for ("<-" and
# "<--" are "-->" read from the other end, "<-o" is "o->" so read).
arrowKinds <- c("->" = "-->", "-->" = "-->", "<-" = "<--", "<--" = "<--",
                "<->" = "<->", "--" = "---", "---" = "---",
                "o->" = "o->", "<-o" = "<-o", "o-o" = "o-o")

# The word for each kind in messages and legends.
kindWords <- c("-->" = "directed", "<->" = "bidirected", "---" = "undirected",
               "o->" = "partially directed", "o-o" = "nondirected")

# The arrow of each kind in dagitty text (circle marks written '@'), and the
# one print() shows.
dagittyArrows <- c("-->" = "->", "<->" = "<->", "---" = "--", "o->" = "@->", "o-o" = "@-@")
shownArrows <- c("-->" = "->", "<->" = "<->", "---" = "--", "o->" = "o->", "o-o" = "o-o")

# `g` with the graph type its source declared (dagitty's `mag { }` and the
# like: "dag", "pdag", "mag", "pag", "graph" or "digraph"), kept as attribute
# "graphType"; unchanged when `type` is NULL.
withGraphType <- function(g, type) {
  if (!is.null(type)) attr(g, "graphType") <- type
  g
}

# `g` with the MAG or PAG type that a way back (convert-back.R) kept on an
# object as attribute "graphType", read back from `x`: a matrix, a data frame
# or an igraph graph's attribute of that name. Any other value is ignored.
withKeptType <- function(g, type) {
  if (is.character(type) && length(type) == 1 && type %in% c("mag", "pag")) attr(g, "graphType") <- type
  g
}

# Whether the source of `g` declared it a MAG or a PAG: then a graph of
# directed edges only is a MAG, whose edges need not be visible, not a DAG. (A
# PAG without circle marks has every mark in common with each MAG of its
# class, so it is the one MAG of the class.)
declaredMag <- function(g) {
  type <- attr(g, "graphType", exact = TRUE)
  identical(type, "mag") || identical(type, "pag")
}

# The edges of kind `kind` of `g`, an empty matrix when there are none.
edgesOf <- function(g, kind) {
  m <- g[[kind]]
  if (is.null(m)) matrix(integer(), 0, 2) else m
}

# Numbers pairs of nodes (a, b) for set operations.
pairKey <- function(a, b, n) {
  if (n < 2^26) (as.numeric(a) - 1) * n + b else paste(a, b)
}

# The node names (numbers for a graph without names) marked `mark` ("exposure",
# "outcome", "latent" or "adjusted"), or NULL when none are.
markedNodes <- function(g, mark) attr(g, mark, exact = TRUE)
