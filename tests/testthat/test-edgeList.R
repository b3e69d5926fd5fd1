test_that("converted graphs are reach() lists with node names and a cache", {
  g <- edgeList(c("b -> a", "a <-> c", "c -- d"))
  expect_s3_class(g, c("plenkor_graph", "list"), exact = TRUE)
  expect_identical(names(g), c("-->", "<->", "---"))
  expect_identical(g[["-->"]], matrix(c(1L, 2L), 1))
  expect_identical(g[["<->"]], matrix(c(2L, 3L), 1))
  expect_identical(attr(g, "nodes"), c("b", "a", "c", "d"))
  expect_true(is.environment(attr(g, "cache")))
  expect_identical(edgeList(g), g)
})

test_that("dagitty-syntax text and edge vectors are read", {
  cases <- list(
    list("dag { a -> b ; b <- c ; a <-> c ; c -- d }",
         c("a", "b", "c", "d"), c("a -> b", "c -> b", "a <-> c", "c -- d")),
    list("a -> b -> c", c("a", "b", "c"), c("a -> b", "b -> c")),
    list("a -> {b c} <- d", c("a", "b", "c", "d"), c("a -> b", "a -> c", "d -> b", "d -> c")),
    list("{a b} -- c", c("a", "b", "c"), c("a -- c", "b -- c")),
    list("pdag {\n x [exposure,pos=\"0,1\"]\n y [outcome]\n x -> y\n}", c("x", "y"), "x -> y"),
    list("mag { bb=\"0,0,1,1\" a <-> b }", c("a", "b"), "a <-> b"),
    list("dag { \"my node\" -> y ; lonely }", c("my node", "y", "lonely"), "my node -> y"),
    list("{ a --> b ; b <-- c ; c --- a }", c("a", "b", "c"), c("a -> b", "c -> b", "a -- c")),
    list(c("a -> b", "b <-> c", "c -- d"), c("a", "b", "c", "d"), c("a -> b", "b <-> c", "c -- d")),
    list(c("a -> b", "a -> b", "b <-> a", "a <-> b"), c("a", "b"), c("a -> b", "a <-> b")),
    list(character(), character(), character())
  )
  for (case in cases) {
    expect_identical(shown(edgeList(case[[1]])), list(nodes = case[[2]], edges = case[[3]]),
                     info = paste(case[[1]], collapse = " | "))
  }
  expect_identical(shown(edgeList("a -> b", nodes = c("c", "b", "a"))),
                   list(nodes = c("c", "b", "a"), edges = "a -> b"))
})

test_that("dagitty objects are read from their text, without dagitty attached", {
  d <- structure("dag {\nbb=\"-1,-1,1,1\"\nx [exposure,pos=\"0.000,1.000\"]\ny [outcome]\nw\nw -- x\nx -> y\nx <-> w\n}\n",
                 class = "dagitty")
  expect_identical(shown(edgeList(d)), list(nodes = c("x", "y", "w"), edges = c("x -> y", "x <-> w", "x -- w")))
  skip_if_not_installed("dagitty")
  d <- dagitty::dagitty("dag { x -> y <- z ; z <-> x }")
  expect_setequal(shown(edgeList(d))$edges, c("x -> y", "z -> y", "x <-> z"))
})

test_that("data frames of edges are read", {
  df <- data.frame(from = c("a", "b", "d"), to = c("b", "c", "c"), type = c("->", "<->", "--"))
  expect_identical(shown(edgeList(df)),
                   list(nodes = c("a", "b", "c", "d"), edges = c("a -> b", "b <-> c", "c -- d")))
  df <- data.frame(from = factor(c("a", "c")), to = c("b", "b"))
  expect_identical(shown(edgeList(df, nodes = c("c", "b", "a", "z"))),
                   list(nodes = c("c", "b", "a", "z"), edges = c("a -> b", "c -> b")))
  expect_identical(shown(edgeList(data.frame(from = "b", to = "a", type = "<-"))),
                   list(nodes = c("b", "a"), edges = "a -> b"))
})

test_that("matrices are read as adjacency or in pcalg's transposed coding", {
  m <- matrix(0, 3, 3, dimnames = list(c("a", "b", "c"), NULL))
  m[1, 2] <- 1
  m[2, 3] <- m[3, 2] <- 2
  expect_identical(shown(edgeList(m)), list(nodes = c("a", "b", "c"), edges = c("a -> b", "b -- c")))
  # pcalg: m[i, j] = 1 and m[j, i] = 0 is j --> i.
  p <- matrix(0, 3, 3, dimnames = list(NULL, c("a", "b", "c")))
  p[1, 2] <- 1
  p[2, 3] <- p[3, 2] <- 1
  expect_identical(shown(edgeList(p, type = "amat.cpdag")),
                   list(nodes = c("a", "b", "c"), edges = c("b -> a", "b -- c")))
  expect_identical(shown(edgeList(structure(p, class = "amat", type = "cpdag"))), shown(edgeList(p, type = "amat.cpdag")))
  # Without names the nodes are numbered, and stay numbers.
  u <- edgeList(matrix(c(0, 0, 1, 0), 2) == 1)
  expect_identical(shown(u), list(nodes = 1:2, edges = "1 -> 2"))
})

test_that("igraph graphs are read", {
  skip_if_not_installed("igraph")
  ig <- igraph::graph_from_literal(a -+ b, c -+ b, b -+ d)
  expect_identical(shown(edgeList(ig)), list(nodes = c("a", "b", "c", "d"), edges = c("a -> b", "b -> d", "c -> b")))
  un <- igraph::make_graph(c(1, 2, 2, 3), directed = FALSE)
  expect_identical(shown(edgeList(un)), list(nodes = c("1", "2", "3"), edges = c("1 -- 2", "2 -- 3")))
  # An edge attribute "type" gives each edge its kind.
  ig <- igraph::make_graph(c("a", "b", "b", "c", "c", "d", "d", "a", "a", "c"), directed = TRUE)
  igraph::E(ig)$type <- c("-->", "<->", "---", "<-", "->")
  expect_identical(shown(edgeList(ig)),
                   list(nodes = c("a", "b", "c", "d"), edges = c("a -> b", "a -> d", "a -> c", "b <-> c", "c -- d")))
  igraph::E(un)$type <- c("<->", "---")
  expect_identical(shown(edgeList(un)), list(nodes = c("1", "2", "3"), edges = c("1 <-> 2", "2 -- 3")))
  igraph::E(ig)$type[[4]] <- "=>"
  expect_plenkor_error(edgeList(ig), paste("argument 'x' has edge type '=>' (edge attribute 'type') at edge 4,",
                                           "expected one of '->', '-->', '<-', '<--', '<->', '--', '---', 'o->', '<-o', 'o-o'"))
  igraph::E(un)$type <- c("<->", "-->")
  expect_plenkor_error(edgeList(un), paste("argument 'x' has edge type '-->' (edge attribute 'type') at edge 2,",
                                           "expected one of '<->', '--', '---', 'o-o' in an undirected graph"))
})

test_that("graphNEL graphs are read, pairs listed both ways as undirected", {
  skip_if_not_installed("graph")
  directed <- graph::graphNEL(c("a", "b", "c", "d"), list(a = "b", b = c("a", "c"), c = character(), d = "c"),
                              edgemode = "directed")
  expect_identical(shown(edgeList(directed)), list(nodes = c("a", "b", "c", "d"), edges = c("b -> c", "d -> c", "a -- b")))
  undirected <- graph::graphNEL(c("a", "b", "c"), list(a = "b", b = c("a", "c"), c = "b"), edgemode = "undirected")
  expect_identical(shown(edgeList(undirected)), list(nodes = c("a", "b", "c"), edges = c("a -- b", "b -- c")))
  expect_identical(shown(edgeList(graph::graphNEL(c("a", "b")))), list(nodes = c("a", "b"), edges = character()))
})

test_that("bnlearn networks are read, arcs listed both ways as undirected", {
  skip_if_not_installed("bnlearn")
  bn <- bnlearn::model2network("[a][c][b|a:c][d|b]")
  expect_setequal(shown(edgeList(bn))$edges, c("a -> b", "c -> b", "b -> d"))
  bn <- bnlearn::set.edge(bn, "b", "d")
  expect_setequal(shown(edgeList(bn))$edges, c("a -> b", "c -> b", "b -- d"))
  # A network edited by hand may name a node it does not have.
  bn$arcs[1, 2] <- "zz"
  expect_plenkor_error(edgeList(bn), paste("argument 'x' has an arc from 'a' to 'zz',",
                                           "expected arcs between the network's nodes, found no node 'zz'"))
})

test_that("wrong or ambiguous graphs are refused naming the argument", {
  sq <- matrix(0, 2, 2)
  cases <- list(
    list(quote(edgeList(42)),
         "argument 'x' must be a graph (igraph, dagitty, bn, matrix, character vector of edges or data frame of edges), found a numeric vector"),
    list(quote(edgeList(list(a = 1))),
         "argument 'x' must be a graph (igraph, dagitty, bn, matrix, character vector of edges or data frame of edges), found a list"),
    list(quote(edgeList("dag { a -> }")), "argument 'x': expected a node name or '{' after '->', found '}'"),
    list(quote(edgeList("dag { a -> b")), "argument 'x': expected '}' to close the graph, found the end of the text"),
    list(quote(edgeList("a -> b % c")), "argument 'x': expected a node name or '{' to begin a statement, found '%'"),
    list(quote(edgeList("a [pos=1 -> b")), "argument 'x': expected ']' to close attributes, found the end of the text"),
    list(quote(edgeList("a -> a")), "argument 'x' has a self-loop at node 'a', expected edges between two different nodes"),
    list(quote(edgeList(c("a -> b", NA))), "argument 'x' must have no NA elements, found NA at position 2"),
    list(quote(edgeList("a -> b", nodes = c("a", "a", "b"))), "argument 'nodes' names node 'a' twice, expected distinct node names"),
    list(quote(edgeList("a -> b", nodes = "a")), "node 'b' of argument 'x' is not in argument 'nodes'"),
    list(quote(edgeList(structure("a -> b", class = "dagitty"))), "argument 'x': expected a graph like 'dag { a -> b }', found 'a'"),
    list(quote(edgeList(data.frame(a = 1, b = 2))), "argument 'x' must have columns 'from' and 'to', found 'a', 'b'"),
    list(quote(edgeList(data.frame(from = "a", to = "b", type = "=>"))),
         "argument 'x' has edge type '=>' in row 1, expected one of '->', '-->', '<-', '<--', '<->', '--', '---', 'o->', '<-o', 'o-o'"),
    list(quote(edgeList(data.frame(from = c("a", NA), to = c("b", "c")))),
         "argument 'x' must have no NA in columns 'from', 'to' and 'type', found NA in row 2"),
    list(quote(edgeList(matrix(0, 2, 3))), "argument 'x' must be a square matrix, found 2 rows and 3 columns"),
    list(quote(edgeList(matrix("a", 2, 2))), "argument 'x' must be a numeric or logical matrix, found a character matrix"),
    list(quote(edgeList(matrix(c(0, NA, 1, 0), 2))), "argument 'x' must have no NA entries, found 1"),
    list(quote(edgeList(diag(2))), "argument 'x' has a self-loop at node '1', expected edges between two different nodes"),
    list(quote(edgeList(sq, type = "pag")), "argument 'type' must be \"adjacency\", \"amat.cpdag\" or \"amat.pag\", found \"pag\""),
    list(quote(edgeList(matrix(c(0, 3, 0, 0), 2), type = "amat.cpdag")),
         "argument 'x' of type \"amat.cpdag\" must hold only 0, 1 and 2, found 3"),
    list(quote(edgeList(matrix(0, 2, 2, dimnames = list(c("a", "b"), c("a", "c"))))),
         "argument 'x' must have the same row and column names, found different ones"),
    list(quote(edgeList(matrix(0, 2, 2, dimnames = list(c("a", NA), NULL)))),
         "argument 'x' has a node without a name (NA or \"\"), expected a name for every node"),
    list(quote(edgeList(structure(sq, class = "amat", type = "mag"))),
         "argument 'x' must be an amat of type \"cpdag\" or \"pag\", found type \"mag\"")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})
