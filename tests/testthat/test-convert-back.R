# The way back: a converted graph as igraph, dagitty, bnlearn, matrix and data
# frame objects, each read back by edgeList() into the same graph.

# Nodes in graph order (dagitty orders them by name), edges as a set (a matrix
# or a peer orders them its own way; a symmetric edge is named from either
# end), and the marks.
sameGraph <- function(back, g, info, ordered = TRUE) {
  edges <- function(x) {
    nodes <- attr(x, "nodes")
    sort(unlist(lapply(names(x), function(k) {
      m <- matrix(nodes[x[[k]]], ncol = 2)
      if (k != "-->") m <- t(apply(m, 1, sort))
      paste(m[, 1], k, m[, 2])
    })))
  }
  if (ordered) expect_identical(attr(back, "nodes"), attr(g, "nodes"), info = info)
  else expect_identical(sort(attr(back, "nodes")), sort(attr(g, "nodes")), info = info)
  expect_identical(edges(back), edges(g), info = info)
  for (mark in c("exposure", "outcome", "latent", "adjusted")) {
    expect_identical(sort(as.character(attr(back, mark, exact = TRUE))),
                     sort(as.character(attr(g, mark, exact = TRUE))), info = paste(info, mark))
  }
}

fixtures <- list(
  dag = edgeList(c("c -> x -> m -> y", "c -> y", "lone")),
  admg = edgeList(c("z -> x -> y", "x <-> y", "w <-> z")),
  pdag = edgeList(c("a -> b -- c", "c -- d", "e -> d")),
  mixed = edgeList(c("a -> b <-> c -- d", "b -- e")),
  odd = edgeList(c("\"my var\" -> y", "y -> \"say \\\"hi\\\"\"", "\"a.b\" -- \"my var\"")),
  empty = edgeList(c("p", "q"))
)

# Whether edgeList() reads the kind of each edge from igraph's edge attribute
# "type", which as.igraph() writes for graphs of more than one kind.
igraphTypes <- function() {
  requireNamespace("igraph", quietly = TRUE) &&
    !is.null(edgeList(igraph::set_edge_attr(igraph::make_graph(c(1, 2)), "type", value = "<->"))[["<->"]])
}

test_that("every way back reads back into the same graph", {
  ways <- list(
    list(name = "dagitty text", kinds = NULL, there = function(g) format(g, "dagitty"),
         back = function(x, g) edgeList(x)),
    list(name = "data frame", kinds = NULL, there = as.data.frame,
         back = function(x, g) edgeList(x, nodes = attr(g, "nodes"))),
    list(name = "adjacency matrix", kinds = c("-->", "---"), there = as.matrix,
         back = function(x, g) edgeList(x)),
    list(name = "amat.cpdag matrix", kinds = c("-->", "---"), there = function(g) as.matrix(g, type = "amat.cpdag"),
         back = function(x, g) edgeList(x, type = "amat.cpdag")),
    list(name = "dagitty object", kinds = NULL, peer = "dagitty", ordered = FALSE,
         there = function(g) dagitty::as.dagitty(g), back = function(x, g) edgeList(x)),
    list(name = "igraph", kinds = if (!igraphTypes()) c("-->", "---"), peer = "igraph",
         there = function(g) igraph::as.igraph(g), back = function(x, g) edgeList(x)),
    list(name = "bnlearn", kinds = c("-->", "---"), peer = "bnlearn",
         there = function(g) bnlearn::as.bn(g), back = function(x, g) edgeList(x))
  )
  for (way in ways) {
    if (!is.null(way$peer) && !requireNamespace(way$peer, quietly = TRUE)) next
    for (f in names(fixtures)) {
      g <- fixtures[[f]]
      if (!is.null(way$kinds) && !all(names(g) %in% way$kinds)) next
      # Without the edge attribute "type", igraph holds DAGs and undirected graphs.
      if (way$name == "igraph" && !igraphTypes() && length(names(g)) > 1) next
      sameGraph(way$back(way$there(g), g), g, info = paste(way$name, f), ordered = !isFALSE(way$ordered))
    }
  }
  # A graph without node names keeps its numbers through a matrix.
  u <- edgeList(matrix(c(0, 0, 1, 0), 2))
  expect_identical(shown(edgeList(as.matrix(u))), shown(u))
  expect_null(dimnames(as.matrix(u)))
})

test_that("the peers' objects come back as the peers built them", {
  skip_if_not_installed("igraph")
  parts <- function(ig) {
    list(igraph::is_directed(ig), igraph::vertex_attr(ig), igraph::as_edgelist(ig), igraph::edge_attr_names(ig))
  }
  ig <- igraph::graph_from_literal(a -+ b, c -+ b, b -+ d, e)
  expect_identical(parts(igraph::as.igraph(edgeList(ig))), parts(ig))
  un <- igraph::graph_from_literal(a - b, b - c)
  expect_identical(parts(igraph::as.igraph(edgeList(un))), parts(un))

  skip_if_not_installed("dagitty")
  d <- dagitty::dagitty("pdag { a -> b -- c ; c -> d ; e }")
  expect_identical(unclass(dagitty::as.dagitty(edgeList(d))), unclass(d))

  skip_if_not_installed("bnlearn")
  bn <- bnlearn::model2network("[a][b|a][c|a:b][d]")
  expect_true(isTRUE(all.equal(bnlearn::as.bn(edgeList(bn)), bn)))
  cp <- bnlearn::cpdag(bnlearn::model2network("[a][b|a][c|b]"))
  expect_true(isTRUE(all.equal(bnlearn::as.bn(edgeList(cp)), cp)))

  skip_if_not_installed("pcalg")
  # pcalg's CPDAG coding: amat[a, b] = 0 and amat[b, a] = 1 is a --> b.
  set.seed(3)
  for (k in 1:10) {
    dag <- pcalg::randomDAG(6, 0.5, V = letters[1:6])
    cpdag <- t(methods::as(pcalg::dag2cpdag(dag), "matrix") != 0) * 1
    expect_identical(as.matrix(edgeList(cpdag, type = "amat.cpdag"), type = "amat.cpdag"), cpdag)
  }
  expect_identical(as.matrix(edgeList("a -> b"), type = "amat.cpdag"),
                   matrix(c(0, 1, 0, 0), 2, dimnames = list(c("a", "b"), c("a", "b"))))
})

test_that("the dagitty text holds the graph type, the marks and quoted names", {
  g <- edgeList(c("x -> m -> y", "x <-> y", "\"my \\\"var\\\"\" -> y"))
  attr(g, "exposure") <- "x"
  attr(g, "outcome") <- "y"
  attr(g, "latent") <- c("m", "x")
  expect_identical(format(g, "dagitty"), paste0(
    "dag {\nx [exposure,latent]\nm [latent]\ny [outcome]\n\"my \\\"var\\\"\"\n",
    "x -> m\nm -> y\n\"my \\\"var\\\"\" -> y\nx <-> y\n}\n"))
  expect_identical(as.character(g), format(g, "dagitty"))
  types <- c("a -> b" = "dag", "a <-> b" = "dag", "a -- b" = "pdag", "a -> b -- c <-> a" = "mag")
  for (text in names(types)) {
    expect_identical(sub(" .*", "", format(edgeList(text), "dagitty")), types[[text]], info = text)
  }
  # Circle kinds, as other converters may produce them, are written as dagitty writes them.
  pag <- structure(list("o->" = matrix(1:2, 1), "o-o" = matrix(2:3, 1)), nodes = c("a", "b", "c"),
                   class = c("plenkor_graph", "list"))
  expect_identical(format(pag, "dagitty"), "pag {\na\nb\nc\na @-> b\nb @-@ c\n}\n")

  skip_if_not_installed("dagitty")
  d <- dagitty::as.dagitty(g)
  expect_identical(dagitty::exposures(d), "x")
  expect_identical(dagitty::outcomes(d), "y")
  expect_setequal(dagitty::latents(d), c("m", "x"))
  expect_setequal(names(d), c("x", "m", "y", "my \"var\""))
})

test_that("igraph keeps the kind of every edge of a mixed graph", {
  skip_if_not_installed("igraph")
  g <- fixtures$mixed
  ig <- igraph::as.igraph(g)
  expect_true(igraph::is_directed(ig))
  ends <- igraph::as_edgelist(ig)
  expect_setequal(paste(ends[, 1], igraph::E(ig)$type, ends[, 2]), c("a --> b", "b <-> c", "c --- d", "b --- e"))
  expect_null(igraph::edge_attr(igraph::as.igraph(fixtures$dag), "type"))
  # bnlearn's as.igraph(), which masks igraph's, gives the same graph.
  skip_if_not_installed("bnlearn")
  expect_identical(igraph::as_edgelist(bnlearn::as.igraph(g)), ends)
  expect_identical(igraph::E(bnlearn::as.igraph(g))$type, igraph::E(ig)$type)
})

test_that("what a target cannot hold is refused", {
  cases <- list(
    list(quote(as.matrix(fixtures$admg)),
         "argument 'x' has bidirected edges ('<->'), which a matrix cannot hold, expected directed and undirected edges only"),
    list(quote(as.matrix(edgeList(c("a -> b", "b -> a")))),
         "argument 'x' has two edges between 'b' and 'a', which a matrix cannot hold, expected one edge per pair of nodes"),
    list(quote(as.matrix(edgeList(c("a -> b", "a -- b")))),
         "argument 'x' has two edges between 'a' and 'b', which a matrix cannot hold, expected one edge per pair of nodes"),
    list(quote(as.matrix(fixtures$dag, type = "amat.pag")), paste(
      "argument 'x' is not declared a MAG or a PAG, which type \"amat.pag\" holds,",
      "expected a graph declared 'mag' or 'pag' or with circle marks")),
    list(quote(as.matrix(edgeList("pag { a @-> b ; b -> a }"), type = "amat.pag")),
         "argument 'x' has two edges between 'a' and 'b', which a matrix cannot hold, expected one edge per pair of nodes"),
    list(quote(as.matrix(fixtures$dag, type = "amat")),
         "argument 'type' must be \"adjacency\", \"amat.cpdag\" or \"amat.pag\", found \"amat\""),
    list(quote(as.matrix(fixtures$dag, type = 1)),
         "argument 'type' must be \"adjacency\", \"amat.cpdag\" or \"amat.pag\", found a numeric vector")
  )
  if (requireNamespace("bnlearn", quietly = TRUE)) {
    cases <- c(cases, list(
      list(quote(bnlearn::as.bn(fixtures$mixed)),
           "argument 'x' has bidirected edges ('<->'), which a bnlearn network cannot hold, expected directed and undirected edges only"),
      list(quote(bnlearn::as.bn(edgeList("a -> b -> c -> a"))),
           "argument 'x' has a directed cycle, which a bnlearn network cannot hold, expected a DAG"),
      # bnlearn would read a --> b beside b --> a as one undirected arc.
      list(quote(bnlearn::as.bn(edgeList("a -> b -> a ; b -> c"))),
           "argument 'x' has the directed cycle a -> b -> a, which a bnlearn network cannot hold, expected a DAG"),
      list(quote(bnlearn::as.bn(edgeList("mag { a -> b }"))),
           "argument 'x' is declared a MAG, which a bnlearn network cannot hold, expected a DAG or a CPDAG")))
  }
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], info = deparse1(case[[1]]))
})

test_that("a declared MAG or PAG stays one through every way back", {
  # Directed edges only: the declaration alone tells a MAG from a DAG, and
  # {} is no adjustment set here only in a MAG (x --> y is not visible).
  for (text in c("mag { x -> y ; c -> y }", "pag { x -> y }", "mag { c -> x -> y ; x <-> a ; a -> y }")) {
    g <- edgeList(text)
    ways <- list(frame = as.data.frame(g), text = format(g, "dagitty"), pag = as.matrix(g, "amat.pag"))
    if (is.null(g[["<->"]])) ways$matrix <- as.matrix(g)
    if (requireNamespace("igraph", quietly = TRUE)) ways$igraph <- igraph::as.igraph(g)
    for (way in names(ways)) {
      back <- if (way == "pag") edgeList(ways[[way]], type = "amat.pag") else edgeList(ways[[way]])
      info <- paste(text, way)
      expect_identical(graphClass(back), "MAG", info = info)
      expect_identical(isAdjustmentSet(back, NULL, "x", "y"), isAdjustmentSet(g, NULL, "x", "y"), info = info)
    }
    expect_false(isAdjustmentSet(g, NULL, "x", "y"))
  }
  # pcalg's coding of a PAG, read back with its circle marks.
  g <- edgeList("pag { a @-> b ; b <-> c ; c -> d ; a @-@ d }")
  m <- as.matrix(g, "amat.pag")
  expect_identical(m[c("a", "b", "c", "d"), "b"], c(a = 2, b = 0, c = 2, d = 0))
  expect_identical(shown(edgeList(m, type = "amat.pag"))$edges, shown(g)$edges)
  # Undeclared graphs carry no type.
  expect_null(attributes(as.matrix(fixtures$dag))$graphType)
})

