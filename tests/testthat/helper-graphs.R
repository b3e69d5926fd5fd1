# What a converted graph holds, in a form a test can compare: the node names
# and the edges as "a -> b", "a <-> b", "a -- b" lines.
shown <- function(g) {
  nodes <- attr(g, "nodes")
  words <- c("-->" = "->", "<->" = "<->", "---" = "--", "o->" = "o->", "o-o" = "o-o")
  edges <- unlist(lapply(names(g), function(k) paste(nodes[g[[k]][, 1]], words[[k]], nodes[g[[k]][, 2]])))
  list(nodes = nodes, edges = if (is.null(edges)) character() else edges)
}
