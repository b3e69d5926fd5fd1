# dagitty text as dagitty reads it: every case is also given to dagitty when it
# is installed, and the node set, edge set and marks must agree.

# Edges as "a -> b", "a <-> b", "a -- b", "a o-> b", "a o-o b", with the two
# ends of a symmetric edge in sorted order, so that edge sets compare.
edgeSet <- function(from, to, kind) {
  symmetric <- kind %in% c("<->", "--", "o-o")
  swap <- symmetric & from > to
  first <- ifelse(swap, to, from)
  second <- ifelse(swap, from, to)
  sort(paste(first, kind, second))
}

ourView <- function(g) {
  nodes <- attr(g, "nodes")
  words <- c("-->" = "->", "<->" = "<->", "---" = "--", "o->" = "o->", "o-o" = "o-o")
  kinds <- rep(names(g), vapply(g, nrow, 1L))
  m <- do.call(rbind, c(unname(unclass(g)), list(matrix(integer(), 0, 2))))
  marks <- lapply(c(exposure = "exposure", outcome = "outcome", latent = "latent", adjusted = "adjusted"),
                  function(mark) sort(as.character(attr(g, mark))))
  list(nodes = sort(as.character(nodes)), edges = edgeSet(nodes[m[, 1]], nodes[m[, 2]], unname(words[kinds])),
       marks = marks)
}

peerView <- function(d) {
  e <- as.data.frame(dagitty::edges(d))
  kind <- c("->" = "->", "<->" = "<->", "--" = "--", "@->" = "o->", "@-@" = "o-o")[as.character(e$e)]
  marks <- list(exposure = dagitty::exposures(d), outcome = dagitty::outcomes(d),
                latent = dagitty::latents(d), adjusted = dagitty::adjustedNodes(d))
  list(nodes = sort(names(d)), edges = edgeSet(as.character(e$v), as.character(e$w), unname(kind)),
       marks = lapply(marks, function(v) sort(as.character(unlist(v)))))
}

none <- list(exposure = character(), outcome = character(), latent = character(), adjusted = character())
marked <- function(...) utils::modifyList(none, list(...))

test_that("dagitty texts are read as dagitty reads them, marks included", {
  # text, nodes in graph order, edges, marks; peer FALSE where the text uses
  # our own spellings, which dagitty does not read.
  cases <- list(
    list("dag { a -> b ; b <- c ; a <-> c ; c -- d }", c("a", "b", "c", "d"),
         c("a -> b", "c -> b", "a <-> c", "c -- d")),
    list("DAG { a -> b }", c("a", "b"), "a -> b"),
    list("Pdag g { a -> b -- c }", c("a", "b", "c"), c("a -> b", "b -- c")),
    list("dag _x1 { a <- b }", c("a", "b"), "b -> a"),
    list("dag a.b { x -> y }", c("dag", "a.b", "x", "y"), "x -> y"),
    list("\ufeffdag { a -> b }", c("a", "b"), "a -> b"),
    list("dag { a -> { b -> c } -> d }", c("a", "b", "c", "d"),
         c("a -> b", "a -> c", "b -> c", "b -> d", "c -> d")),
    list("dag { a -> { b c -> d } }", c("a", "b", "c", "d"), c("a -> b", "a -> c", "a -> d", "c -> d")),
    list("dag { {a b} -- c }", c("a", "b", "c"), c("a -- c", "b -- c")),
    list("dag { a -> {b [latent] c} }", c("a", "b", "c"), c("a -> b", "a -> c"), marked(latent = "b")),
    list('dag { "\\alpha" -> y ; alpha -> z }', c("\\alpha", "y", "alpha", "z"), c("\\alpha -> y", "alpha -> z")),
    list('dag { "a\\"b" -> "c\\\\d" }', c('a"b', "c\\\\d"), 'a"b -> c\\\\d'),
    list('dag { "my node" -> y ; lonely }', c("my node", "y", "lonely"), "my node -> y"),
    list("pag { a @-> b ; b @-@ c ; c <-@ d ; d -> e ; e <-> f }", c("a", "b", "c", "d", "e", "f"),
         c("a o-> b", "b o-o c", "d o-> c", "d -> e", "e <-> f")),
    list("dag { x [exposure] ; y [outcome] ; u [latent] ; w [adjusted] ; x -> y ; u -> x ; u -> y ; w -> y }",
         c("x", "y", "u", "w"), c("x -> y", "u -> x", "u -> y", "w -> y"),
         marked(exposure = "x", outcome = "y", latent = "u", adjusted = "w")),
    list("dag { a [e, o] b [l] c [unobserved] d [a] e [\"u\"] a -> b }", c("a", "b", "c", "d", "e"), "a -> b",
         marked(exposure = "a", outcome = "a", latent = c("b", "c", "e"), adjusted = "d")),
    list("dag { a [exposure=0, pos=\"1,2\"] b [selected] c [Exposure] a -> b -> c }", c("a", "b", "c"),
         c("a -> b", "b -> c"), marked(exposure = "a")),
    list("dag { a -> b [exposure] ; c [outcome] ; b -> c [pos=\"1,2\"] }", c("a", "b", "c"),
         c("a -> b", "b -> c"), marked(outcome = "c")),
    list("mag { bb=\"0,0,1,1\" a <-> b }", c("a", "b"), "a <-> b"),
    list("digraph { a -> b -> a }", c("a", "b"), c("a -> b", "b -> a")),
    list("dag { a -> b } ;\n", c("a", "b"), "a -> b", none, FALSE),
    list(c("x", "{a b} -> c"), c("x", "a", "b", "c"), c("a -> c", "b -> c")),
    list("a -> b -> c\nd", c("a", "b", "c", "d"), c("a -> b", "b -> c")),
    list("{ a --> b ; b <-- c ; c --- a }", c("a", "b", "c"), c("a -> b", "c -> b", "a -- c"), none, FALSE),
    list(c("a -> b", "a -> b", "b <-> a", "a <-> b"), c("a", "b"), c("a -> b", "a <-> b")),
    list("a -> b, c -> d", c("a", "b", "c", "d"), c("a -> b", "c -> d"), none, FALSE),
    list("\u03b1 -> \u03b2", c("\u03b1", "\u03b2"), "\u03b1 -> \u03b2", none, FALSE),
    list(character(), character(), character(), none, FALSE)
  )
  for (case in cases) {
    info <- paste(case[[1]], collapse = " | ")
    g <- edgeList(case[[1]])
    expect_identical(attr(g, "nodes"), case[[2]], info = info)
    expected <- list(nodes = sort(case[[2]]), edges = sort(case[[3]]),
                     marks = if (length(case) >= 4) case[[4]] else none)
    expect_identical(ourView(g), expected, info = info)
    if (!isFALSE(case[5][[1]]) && requireNamespace("dagitty", quietly = TRUE)) {
      text <- paste(case[[1]], collapse = "\n")
      # dagitty reads a bare statement list only when it has edges; wrapped, it reads any.
      if (!grepl("^\\W*(dag|pdag|mag|pag|digraph)\\b", text, ignore.case = TRUE)) text <- paste0("dag {\n", text, "\n}")
      expect_identical(peerView(dagitty::dagitty(text)), expected, info = info)
    }
  }
  expect_identical(attr(edgeList("a -> b ; c [latent]", nodes = c("c", "b", "a")), "latent"), "c")
  # Read as one node, the two names below made y and z d-connected.
  expect_true(dseparated(edgeList('dag { "\\alpha" -> y ; alpha -> z }'), "y", "z"))
})

test_that("graph attributes between statements change nothing, and 'nodes' orders the graph", {
  withAttribute <- function(text) {
    if (grepl("{", text, fixed = TRUE)) sub("{", "{ bb=\"0,0,1,1\" ;", text, fixed = TRUE)
    else paste0("bb=\"0,0,1,1\"\n", text)
  }
  bare <- function(g) `attr<-`(g, "cache", NULL)
  texts <- c("dag { a -> b <- c ; c <-> a ; d -- c }", "pag { a @-> b <-@ c @-@ d ; d <- e }",
             "b <- a\nc , a -> c -> d ; e", "dag { a <- b }", "a --> b ; a <-- c ; c --- b",
             "a -> b ; a -> b ; b -> a", 'dag { "x y" -> z ; z <- "x y" }', "dag { }", "dag { lone }")
  for (text in texts) expect_identical(bare(edgeList(text)), bare(edgeList(withAttribute(text))), info = text)
  g <- edgeList("c <- a -> b", nodes = c("b", "c", "a", "z"))
  expect_identical(attr(g, "nodes"), c("b", "c", "a", "z"))
  expect_identical(unclass(g)[["-->"]], rbind(c(3L, 2L), c(3L, 1L)))
  g <- edgeList('x [exposure, pos="1,2"] ; y [outcome] ; x -> y', nodes = c("y", "x"))
  expect_identical(list(exposures(g), outcomes(g), unclass(g)[["-->"]]), list("x", "y", matrix(c(2L, 1L), 1)))
  expect_identical(coordinates(g), list(x = c(y = NA, x = 1), y = c(y = NA, x = 2)))
  cases <- list(c("a -> -> b", "expected a node name or '{' after '->', found '->'"),
                c("dag { a -> }", "expected a node name or '{' after '->', found '}'"),
                c("a ->", "expected a node name or '{' after '->', found the end of the text"),
                c("a ->> b", "expected a node name or '{' after '->', found '>'"),
                c("dag { a -> b ; }}", "expected the end of the text after the graph, found '}'"),
                c("x =", "expected a value after '=', found the end of the text"))
  for (case in cases) expect_plenkor_error(edgeList(case[[1]]), paste("argument 'x':", case[[2]]), case[[1]])
})

test_that("the declared graph type is kept, in lower case", {
  cases <- list(list("Mag g { x -> y }", "mag"), list("PAG { x @-> y }", "pag"), list("pdag { a -- b }", "pdag"),
                list("digraph { a -> b }", "digraph"), list("x -> y", NULL), list("{ x -> y }", NULL))
  for (case in cases) expect_identical(attr(edgeList(case[[1]]), "graphType"), case[[2]], info = case[[1]])
  expect_identical(graphClass(edgeList("mag { x -> y }")), "MAG")
})

test_that("the text format() writes, one statement a line, reads back the same graph", {
  n <- 20000
  g <- edgeList(data.frame(from = paste0("v", seq_len(n)), to = paste0("v", seq_len(n) + 1)))
  back <- edgeList(format(g, "dagitty"))
  expect_identical(attr(back, "nodes"), attr(g, "nodes"))
  expect_identical(unclass(back)[["-->"]], unclass(g)[["-->"]])
})

test_that("a large text's repeated and turned edges come out as from a data frame, its names looked up", {
  # Large enough for the name index the reader hands over; repeats, symmetric
  # edges written both ways and edges of one node apart in the text.
  n <- 400
  v <- paste0("v", seq_len(n))
  from <- c(v[-n], v[1:50], v[2:51], v[3], v[9:1])
  to <- c(v[-1], v[2:51], v[1:50], v[2], v[10:2])
  kind <- rep(c("->", "--", "--", "->", "<->"), c(n - 1, 50, 50, 1, 9))
  text <- paste(from, kind, to, collapse = "\n")
  g <- edgeList(text)
  frame <- edgeList(data.frame(from = from, to = to, type = kind))
  expect_identical(attr(g, "nodes"), attr(frame, "nodes"))
  expect_identical(unclass(g)[names(g)], unclass(frame)[names(frame)])
  expect_identical(parents(g, c("v3", "v400")), c("v2", "v399"))
  expect_plenkor_error(parents(g, "v401"), "node 'v401' is not in the graph")
  # Nodes alone: no edge kinds at all, as every converter gives them.
  alone <- edgeList(paste(v, collapse = "\n"))
  expect_identical(names(alone), NULL)
  expect_identical(attr(alone, "nodes"), v)
  expect_plenkor_error(edgeList(paste(text, "\nv7 <-> v7")),
                       "argument 'x' has a self-loop at node 'v7', expected edges between two different nodes")
})

test_that("dagitty objects keep their marks, without dagitty attached", {
  d <- structure("dag {\nbb=\"-1,-1,1,1\"\nx [exposure,pos=\"0.000,1.000\"]\ny [outcome]\nu [latent]\nw\nw -- x\nx -> y\nx <-> w\nu -> y\n}\n",
                 class = "dagitty")
  expect_identical(ourView(edgeList(d)),
                   list(nodes = c("u", "w", "x", "y"), edges = c("u -> y", "w -- x", "w <-> x", "x -> y"),
                        marks = marked(exposure = "x", outcome = "y", latent = "u")))
  skip_if_not_installed("dagitty")
  d <- dagitty::dagitty("dag { x -> y <- z ; z <-> x ; m -> y }")
  dagitty::exposures(d) <- c("x", "z")
  dagitty::outcomes(d) <- "y"
  dagitty::latents(d) <- "m"
  dagitty::adjustedNodes(d) <- "z"
  expect_identical(ourView(edgeList(d)), peerView(d))
  p <- dagitty::dagitty("pag { a @-> b @-@ c <-@ d }")
  expect_identical(ourView(edgeList(p)), peerView(p))
})

test_that("texts dagitty refuses are refused, with invisible characters shown", {
  # text, message; FALSE where dagitty reads the text (a circle-tail edge, for
  # which a converted graph has no kind; a graph followed by a node, which
  # dagitty reads as statements with a node named after the graph type).
  cases <- list(
    list('dag { "abc -> b }', "argument 'x': expected '\"' to close the quoted name that begins \"abc -> b }, found the end of the text"),
    list('dag { "a\\\\" -> y }', "argument 'x': expected '\"' to close the quoted name that begins \"a\\\\\" -> y }, found the end of the text"),
    list('dag { "a\nb" -> c }', "argument 'x': expected a quoted name without line breaks or control characters, found \"a\\nb\""),
    list("dag { a \u200b-> b }", "argument 'x': expected a node name or '{' to begin a statement, found '\\u200b'"),
    list("dag { a -> b\ufeff }", "argument 'x': expected a node name or '{' to begin a statement, found '\\ufeff'"),
    list("dag { a\u00a0-> b }", "argument 'x': expected a node name or '{' to begin a statement, found '\\u00a0'"),
    list("dag { a @-- b }", "argument 'x': edge '@--' is not supported, expected '->', '<-', '<->', '--', '@->', '<-@' or '@-@'", FALSE),
    list("dag { a [exposure] -> b }", "argument 'x': expected the end of the statement after the attributes of node 'a', found '->'"),
    list("dag { {a b} [latent] }", "argument 'x': expected attributes after a node or an edge, found '[' after a group"),
    list("dag { a -> b [pos=\"1,2\"] -> c }", "argument 'x': expected the end of the statement after the attributes of an edge, found '->'"),
    list("dag { a -> { b c }", "argument 'x': expected '}' to close the graph, found the end of the text"),
    list("a -> { b c", "argument 'x': expected '}' to close a group, found the end of the text"),
    list("dag { a -> b } c", "argument 'x': expected the end of the text after the graph, found 'c'", FALSE),
    list("dag { a -> b } }", "argument 'x': expected the end of the text after the graph, found '}'"),
    list("a -> b }", "argument 'x': expected a node name or '{' to begin a statement, found '}'")
  )
  for (case in cases) {
    expect_plenkor_error(edgeList(case[[1]]), case[[2]], case[[1]])
    if (!isFALSE(case[3][[1]]) && requireNamespace("dagitty", quietly = TRUE)) {
      expect_error(dagitty::dagitty(case[[1]]), info = case[[1]])
    }
  }
})

test_that("mistyped graph types and texts that are no graph get their own messages", {
  cases <- list(
    list(quote(edgeList("dga { a -> b }")),
         "argument 'x': graph type 'dga' is not supported, expected 'dag', 'pdag', 'mag', 'pag', 'graph' or 'digraph'"),
    list(quote(edgeList(structure("bn { a -> b }", class = "dagitty"))),
         "argument 'x': graph type 'bn' is not supported, expected 'dag', 'pdag', 'mag', 'pag', 'graph' or 'digraph'"),
    list(quote(edgeList(structure("a -> b", class = "dagitty"))), "argument 'x': expected a graph like 'dag { a -> b }', found 'a'"),
    list(quote(edgeList("dag { \"\" -> b }")), "argument 'x': expected a node name, found an empty name \"\""),
    list(quote(edgeList("a -> b ; c", nodes = c("a", "b"))), "node 'c' of argument 'x' is not in argument 'nodes'"),
    list(quote(edgeList("\"a\u200b\" -> \"a\u200b\"")),
         "argument 'x' has a self-loop at node 'a\\u200b', expected edges between two different nodes"),
    list(quote(edgeList(paste0(paste0("a", 1:101, " -> { ", collapse = ""), "b", strrep(" }", 101)))),
         "argument 'x': expected groups nested at most 100 deep, found deeper ones"),
    list(quote(edgeList(rawToChar(as.raw(c(0x61, 0x20, 0x2d, 0x3e, 0x20, 0xff))))),
         "argument 'x' must be UTF-8 text, found bytes that are not"),
    # A run of arrow characters is scanned once (10^6 of them took minutes).
    list(quote(edgeList(paste("a", strrep("<>", 5e5), "b"))),
         "argument 'x': expected a node name or '{' to begin a statement, found '<'"),
    list(quote(edgeList(structure(NA_character_, class = "dagitty"))),
         "argument 'x' must be a dagitty graph (its text as a character vector), found NA"),
    list(quote(edgeList(structure(list("dag { a }"), class = "dagitty"))),
         "argument 'x' must be a dagitty graph (its text as a character vector), found a list")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], deparse1(case[[1]]))
})

test_that("random dagitty texts give dagitty's nodes, edges, marks and positions", {
  skip_if_not_installed("dagitty")
  positions <- function(co) lapply(co, function(v) {
    v <- as.numeric(v[sort(names(v))])
    names(v) <- sort(names(co$x))
    v
  })
  withr::local_seed(3)
  names <- c("a", "b", "c", "x1", "_y", '"my node"', "x.2", "9", '"q\\"r"')
  item <- function() if (runif(1) < 0.2) paste("{", paste(sample(names, sample(1:3, 1)), collapse = " "), "}") else sample(names, 1)
  statement <- function() {
    if (runif(1) < 0.25) {
      keys <- c("exposure", "outcome", "latent", "adjusted", sprintf('pos="%d,%.1f"', sample(-3:3, 1), runif(1)))
      return(paste0(sample(names, 1), " [", paste(sample(keys, sample(1:2, 1)), collapse = ","), "]"))
    }
    s <- item()
    for (j in seq_len(sample(1:3, 1))) s <- paste(s, sample(c("->", "<-", "<->", "--"), 1), item())
    s
  }
  compared <- 0
  for (i in 1:80) {
    text <- paste0("dag {\n", paste(replicate(sample(1:6, 1), statement()), collapse = sample(c("\n", " ; "), 1)), "\n}")
    g <- tryCatch(edgeList(text), plenkor_error = function(e) NULL)
    if (is.null(g)) next  # a self-loop, which a converted graph refuses and dagitty keeps
    d <- dagitty::dagitty(text)
    expect_identical(ourView(g), peerView(d), info = text)
    expect_identical(positions(coordinates(g)), positions(dagitty::coordinates(d)), info = text)
    compared <- compared + 1
  }
  expect_gt(compared, 30)
})
