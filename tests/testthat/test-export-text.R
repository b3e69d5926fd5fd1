# format(g, "dagitty" / "dot" / "graphml" / "lavaan" / "mermaid" / "tikz"): each
# text on a small fixture, read back where a reader exists (ours for dagitty
# text, Graphviz's dot for DOT, igraph's and xml2's readers for GraphML,
# dagitty's own output for lavaan's syntax).

fixture <- function() {
  g <- edgeList(paste('dag { x [exposure, pos="0,0"] y [outcome, pos="2,-0.5"] u [latent] s [selected]',
                      '"my \\"node\\"" x -> y ; u -> x ; u -> y ; x <-> s ; s -> "my \\"node\\"" }'))
  g
}
bare <- function(g) `attr<-`(g, "cache", NULL)

# A random DAG with bidirected edges over shuffled names, some nodes latent.
randomGraph <- function(n) {
  names <- sample(c(paste0("v", 1:n), "my node", "\u00e9t\u00e9", "X1")[seq_len(n)])
  pairs <- t(combn(n, 2))
  pairs <- pairs[runif(nrow(pairs)) < 0.3, , drop = FALSE]
  bi <- runif(nrow(pairs)) < 0.2
  edges <- c(sprintf('"%s" -> "%s"', names[pairs[!bi, 1]], names[pairs[!bi, 2]]),
             sprintf('"%s" <-> "%s"', names[pairs[bi, 1]], names[pairs[bi, 2]]))
  g <- edgeList(c(sprintf('"%s"', names), edges))
  latents(g) <- sample(names, sample(0:2, 1))
  g
}

test_that("dagitty text keeps marks, selected ones and positions through a round trip", {
  g <- fixture()
  expect_identical(format(g, "dagitty"), paste0(
    'dag {\nx [exposure,pos="0,0"]\ny [outcome,pos="2,-0.5"]\nu [latent]\ns [selected]\n"my \\"node\\""\n',
    'x -> y\nu -> x\nu -> y\ns -> "my \\"node\\""\nx <-> s\n}\n'))
  coordinates(g) <- list(x = c(u = 1 / 3, s = -1e-20), y = c(u = 0.1, s = 12345678.9))
  back <- edgeList(format(g, "dagitty"))
  expect_identical(bare(back), bare(g))
  expect_identical(coordinates(back)$x[c("u", "s")], c(u = 1 / 3, s = -1e-20))
  # Names that dagitty text cannot hold are refused, not written unreadable.
  expect_plenkor_error(format(edgeList(data.frame(from = "a\\", to = "b")), "dagitty"),
                       "argument 'x' has node 'a\\', whose name dagitty text cannot hold (a control character or a final backslash)")
  expect_plenkor_error(format(g, "svg"),
                       "argument 'n' must be the number of edges to show or one of \"dagitty\", \"dot\", \"graphml\", \"lavaan\", \"mermaid\", \"tikz\", found \"svg\"")
})

test_that("positions and marks survive dagitty objects both ways", {
  skip_if_not_installed("dagitty")
  d <- dagitty::dagitty("dag { x [exposure] ; m [selected] ; y [outcome] ; x -> m -> y ; x <- c -> y }")
  dagitty::coordinates(d) <- list(x = c(x = 0, m = 1, y = 2, c = 1), y = c(x = 0, m = 0.25, y = 0, c = -1))
  g <- edgeList(d)
  peer <- dagitty::coordinates(d)
  # dagitty gives whole numbers as integers.
  expect_equal(coordinates(g), lapply(peer, function(v) v[attr(g, "nodes")]))
  expect_identical(attr(g, "selected"), "m")
  again <- dagitty::as.dagitty(g)
  expect_equal(lapply(dagitty::coordinates(again), function(v) v[sort(names(v))]),
               lapply(peer, function(v) v[sort(names(v))]))
  expect_match(as.character(again), "m [selected", fixed = TRUE)
})

test_that("DOT text is read by Graphviz into the same nodes and edges", {
  expect_identical(format(fixture(), "dot"), paste0(
    'digraph {\n  "x" [class="exposure", pos="0,0!"];\n  "y" [class="outcome", pos="144,36!"];\n',
    '  "u" [class="latent", style=dashed];\n  "s" [class="selected"];\n  "my \\"node\\"";\n',
    '  "x" -> "y";\n  "u" -> "x";\n  "u" -> "y";\n  "s" -> "my \\"node\\"";\n  "x" -> "s" [dir=both];\n}\n'))
  kinds <- edgeList(c("a -- b", "b <-> c", "c @-> d", "d @-@ a"))
  expect_identical(strsplit(format(kinds, "dot"), "\n")[[1]][6:9],
                   c('  "b" -> "c" [dir=both];', '  "a" -> "b" [dir=none];', '  "c" -> "d" [dir=both, arrowtail=odot];',
                     '  "a" -> "d" [dir=both, arrowtail=odot, arrowhead=odot];'))
  # No nodes, or no edges: no empty node or edge line (which dot refuses).
  expect_identical(format(edgeList("dag { }"), "dot"), "digraph {\n\n}\n")
  expect_identical(format(edgeList("dag { a }"), "dot"), 'digraph {\n  "a";\n}\n')
  dot <- Sys.which("dot")
  skip_if(dot == "", "Graphviz's dot is not installed")
  # dot -Tplain lists every node and edge by name, quoted as in DOT.
  unquote <- function(s) ifelse(startsWith(s, '"'), gsub('\\"', '"', substr(s, 2, nchar(s) - 1), fixed = TRUE), s)
  withr::local_seed(4)
  for (i in 1:15) {
    g <- randomGraph(sample(3:9, 1))
    file <- withr::local_tempfile(fileext = ".dot")
    writeLines(format(g, "dot"), file, useBytes = TRUE)
    plain <- system2(dot, c("-Tplain", shQuote(file)), stdout = TRUE, stderr = TRUE)
    expect_null(attr(plain, "status"))
    words <- regmatches(plain, gregexpr('"(\\\\"|[^"])*"|\\S+', plain))
    nodes <- vapply(Filter(function(w) w[[1]] == "node", words), function(w) unquote(w[[2]]), "")
    edges <- vapply(Filter(function(w) w[[1]] == "edge", words), function(w) paste(unquote(w[2:3]), collapse = " "), "")
    ours <- as.data.frame(g)
    expect_setequal(nodes, attr(g, "nodes"))
    expect_setequal(edges, paste(ours$from, ours$to))
  }
})

test_that("GraphML holds names, edge kinds, positions and marks, and igraph reads back the same graph", {
  expect_identical(format(fixture(), "graphml"), paste0(
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    '<graphml xmlns="http://graphml.graphdrawing.org/xmlns"\n',
    '         xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"\n',
    '         xsi:schemaLocation="http://graphml.graphdrawing.org/xmlns http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd">\n',
    '  <key id="name" for="node" attr.name="name" attr.type="string"/>\n',
    '  <key id="x" for="node" attr.name="x" attr.type="double"/>\n',
    '  <key id="y" for="node" attr.name="y" attr.type="double"/>\n',
    '  <key id="exposure" for="node" attr.name="exposure" attr.type="boolean"><default>false</default></key>\n',
    '  <key id="outcome" for="node" attr.name="outcome" attr.type="boolean"><default>false</default></key>\n',
    '  <key id="latent" for="node" attr.name="latent" attr.type="boolean"><default>false</default></key>\n',
    '  <key id="selected" for="node" attr.name="selected" attr.type="boolean"><default>false</default></key>\n',
    '  <key id="type" for="edge" attr.name="type" attr.type="string"/>\n',
    '  <graph id="G" edgedefault="directed">\n',
    '    <node id="n1"><data key="name">x</data><data key="x">0</data><data key="y">0</data><data key="exposure">true</data></node>\n',
    '    <node id="n2"><data key="name">y</data><data key="x">2</data><data key="y">-0.5</data><data key="outcome">true</data></node>\n',
    '    <node id="n3"><data key="name">u</data><data key="latent">true</data></node>\n',
    '    <node id="n4"><data key="name">s</data><data key="selected">true</data></node>\n',
    '    <node id="n5"><data key="name">my &quot;node&quot;</data></node>\n',
    '    <edge source="n1" target="n2"><data key="type">--&gt;</data></edge>\n',
    '    <edge source="n3" target="n1"><data key="type">--&gt;</data></edge>\n',
    '    <edge source="n3" target="n2"><data key="type">--&gt;</data></edge>\n',
    '    <edge source="n4" target="n5"><data key="type">--&gt;</data></edge>\n',
    '    <edge source="n1" target="n4"><data key="type">&lt;-&gt;</data></edge>\n',
    '  </graph>\n</graphml>\n'))
  expect_plenkor_error(format(edgeList(data.frame(from = "a\001", to = "b")), "graphml"),
                       "argument 'x' has node 'a\\u0001', whose name XML cannot hold (a control character)")
  # Names with XML's special characters, a tab and a line break; every edge
  # kind; a declared PAG; an undirected graph; no edges.
  odd <- c("a&b", "<c>", "d'e\"", "f\tg\nh\r", "\u00e9t\u00e9")
  pag <- edgeList(data.frame(from = odd[c(1, 2, 3, 4, 1)], to = odd[c(2, 3, 4, 5, 5)],
                             type = c("-->", "<->", "o->", "o-o", "<->")))
  graphs <- list(pag, edgeList("a -- b -- c ; d"), edgeList("dag { a ; b }"), edgeList(c("a -> b", "b -- c", "c <-> a")))
  withr::local_seed(5)
  for (i in 1:10) {
    g <- randomGraph(sample(2:9, 1))
    if (i %% 2 == 0) coordinates(g) <- list(x = stats::setNames(runif(length(attr(g, "nodes"))), attr(g, "nodes")),
                                            y = stats::setNames(rnorm(length(attr(g, "nodes"))), attr(g, "nodes")))
    graphs[[length(graphs) + 1]] <- g
  }
  # GraphML holds a declared type other than MAG or PAG not at all.
  typed <- function(g) {
    if (!isTRUE(attr(g, "graphType") %in% c("mag", "pag"))) attr(g, "graphType") <- NULL
    bare(g)
  }
  # The package's own reader gives back the graph, marks and positions included.
  for (g in graphs) {
    expect_identical(typed(edgeList(format(g, "graphml"))), typed(g), info = deparse1(attr(g, "nodes")))
    expect_identical(typed(edgeList(strsplit(format(g, "graphml"), "\n")[[1]])), typed(g))
  }
  skip_if_not_installed("igraph")
  for (g in graphs) {
    file <- withr::local_tempfile(fileext = ".graphml")
    writeLines(format(g, "graphml"), file, useBytes = TRUE)
    ig <- igraph::read_graph(file, format = "graphml")
    # igraph gives the names unmarked: they are UTF-8.
    names <- igraph::vertex_attr(ig, "name")
    Encoding(names) <- "UTF-8"
    ig <- igraph::set_vertex_attr(ig, "name", value = names)
    # igraph's graph holds the marks as vertex attributes.
    shape <- function(g) {
      for (a in c("exposure", "outcome", "latent", "adjusted", "selected")) attr(g, a) <- NULL
      attr(g, "coordinates") <- NULL
      typed(g)
    }
    expect_identical(shape(edgeList(ig)), shape(g), info = deparse1(attr(g, "nodes")))
    # And GraphML that igraph writes is read by the package's reader.
    igraph::write_graph(igraph::as.igraph(g), file, format = "graphml")
    text <- readChar(file, file.size(file), useBytes = TRUE)
    Encoding(text) <- "UTF-8"
    expect_identical(shape(edgeList(text)), shape(g))
    for (mark in c("latent", "exposure")) {
      flags <- igraph::vertex_attr(ig, mark)
      expect_identical(if (is.null(flags)) character() else attr(g, "nodes")[flags],
                       as.character(markedNodes(g, mark)))
    }
  }
  # Positions keep every digit.
  g <- fixture()
  coordinates(g) <- list(x = c(x = 1 / 3, y = -1e-20, u = 2, s = 3, `my "node"` = 4), y = c(x = 0.1, y = 12345678.9, u = 0, s = 1, `my "node"` = 2))
  file <- withr::local_tempfile(fileext = ".graphml")
  writeLines(format(g, "graphml"), file)
  ig <- igraph::read_graph(file, format = "graphml")
  expect_identical(igraph::vertex_attr(ig, "x"), unname(coordinates(g)$x))
  expect_identical(igraph::vertex_attr(ig, "y"), unname(coordinates(g)$y))
  skip_if_not_installed("xml2")
  doc <- xml2::read_xml(format(pag, "graphml"))
  names <- xml2::xml_text(xml2::xml_find_all(doc, "//*[local-name()='data'][@key='name']"))
  expect_identical(names, enc2utf8(odd))
})

test_that("the GraphML reader takes what other writers write and names what it cannot read", {
  text <- paste0('<?xml version="1.0"?>\n<!-- a comment -->\n<graphml xmlns="http://graphml.graphdrawing.org/xmlns">',
                 '<key id="k0" for="node" attr.name="name" attr.type="string"/>',
                 '<key id="k1" for="node" attr.name="latent" attr.type="boolean"><default>false</default></key>',
                 '<graph edgedefault="undirected"><node id="a"><data key="k0"><![CDATA[x<y]]></data></node>',
                 '<node id="b"><data key="k1"> true </data></node><node id="c"/>',
                 '<edge source="a" target="b"/><edge source="b" target="c" directed="true"/></graph></graphml>')
  g <- edgeList(text)
  expect_identical(attr(g, "nodes"), c("x<y", "b", "c"))
  expect_identical(edgesOf(g, "---"), matrix(1:2, 1))
  expect_identical(edgesOf(g, "-->"), matrix(2:3, 1))
  expect_identical(attr(g, "latent"), "b")
  head <- '<graphml><key id="t" for="edge" attr.name="type"/><graph>'
  cases <- list(
    list('<graphml><graph><node id="a"/><edge source="a" target="q"/></graph></graphml>',
         "argument 'x' (GraphML): edge 1 joins 'q', which is not a node"),
    list('<graphml><graph><node id="a"/><node id="a"/></graph></graphml>',
         "argument 'x' (GraphML): node id 'a' is declared twice"),
    list('<graphml><graph><node id="a"><data key="d">x</data></graph></graphml>',
         "argument 'x' (GraphML): element <node> is not closed"),
    list(paste0(head, '<node id="a"/><node id="b"/><edge source="a" target="b"><data key="t">=></data></edge></graph></graphml>'),
         "argument 'x' (GraphML): edge 1 has type '=>', expected one of '->', '-->', '<-', '<--', '<->', '--', '---', 'o->', '<-o', 'o-o'"),
    list('<graphml><graph><graph/></graph></graphml>',
         "argument 'x' (GraphML): 2 <graph> elements, expected one (nested graphs are not read)"),
    list('<graphml></graphml>', "argument 'x' (GraphML): no <graph> element"),
    list('<graphml><graph><node/></graph></graphml>', "argument 'x' (GraphML): node 1 has no id")
  )
  for (case in cases) expect_plenkor_error(edgeList(case[[1]]), case[[2]], case[[1]])
  expect_plenkor_error(edgeList('<graphml><graph/></graphml>', nodes = "a"),
                       "argument 'nodes' is not used with GraphML text, whose nodes are declared")
})

test_that("lavaan's model syntax is dagitty's, line for line", {
  expect_identical(format(fixture(), "lavaan"), paste0(
    "# Please set lavaan's fixed.x appropriately!\n",
    'my "node"~s\nx ~~ s\nu=~x\nu=~y\ny~x\n'))
  expect_identical(format(edgeList("dag { b ; a -> c ; A }"), "lavaan"),
                   "# Please set lavaan's fixed.x appropriately!\nc~a\nA ~~ A\nb ~~ b\n")
  expect_plenkor_error(format(edgeList("a -- b"), "lavaan"),
                       "argument 'x' has undirected edges ('---'), which lavaan's model syntax cannot hold, expected directed and bidirected edges only")
  skip_if_not_installed("dagitty")
  withr::local_seed(9)
  lines <- function(text) grep("^#", strsplit(text, "\n", fixed = TRUE)[[1]], invert = TRUE, value = TRUE)
  for (i in 1:40) {
    g <- randomGraph(sample(2:9, 1))
    expect_identical(lines(format(g, "lavaan")), lines(dagitty::convert(dagitty::as.dagitty(g), to = "lavaan")),
                     info = format(g, "dagitty"))
  }
})

test_that("a Mermaid flowchart names each node once and keeps the edge kinds", {
  g <- edgeList(c('"a #1" -> b', 'b <-> "c\\"d"', '"c\\"d" -- e', "e @-> f", 'f @-@ "a #1"', "b [exposure]"))
  expect_identical(format(g, "mermaid"), paste0(
    'flowchart TB\n  n1["a #35;1"]\n  n2["b"]\n  n3["c#quot;d"]\n  n4["e"]\n  n5["f"]\n',
    "  n1 --> n2\n  n2 <--> n3\n  n3 --- n4\n  n4 o--> n5\n  n1 o--o n5\n",
    "  classDef exposure fill:#bed403\n  class n2 exposure\n"))
  expect_identical(format(edgeList("dag { a }"), "mermaid"), 'flowchart TB\n  n1["a"]\n')
})

test_that("a TikZ picture places the nodes, escapes TeX's characters and keeps the edge kinds", {
  g <- edgeList(c('"a_1" -> "b\\c"', '"b\\c" <-> "50%"', '"50%" -- "{d}"', '"{d}" @-> e', "e @-@ a_1", "e [latent]"))
  coordinates(g) <- list(x = c(a_1 = 0, "b\\c" = 1, "50%" = 2, "{d}" = 3, e = 4), y = c(a_1 = 0, "b\\c" = 1, "50%" = 0, "{d}" = 1, e = 0.5))
  expect_identical(format(g, "tikz"), paste0(
    "\\begin{tikzpicture}[>=stealth]\n",
    "  \\node[draw] (n1) at (0,0) {a\\_1};\n  \\node[draw] (n2) at (1,-1) {b\\textbackslash{}c};\n",
    "  \\node[draw] (n3) at (2,0) {50\\%};\n  \\node[draw] (n4) at (3,-1) {\\{d\\}};\n",
    "  \\node[draw, dashed] (n5) at (4,-0.5) {e};\n",
    "  \\draw[->] (n1) -- (n2);\n  \\draw[<->] (n2) -- (n3);\n  \\draw (n3) -- (n4);\n",
    "  \\draw[{Circle[open]}->] (n4) -- (n5);\n  \\draw[{Circle[open]}-{Circle[open]}] (n1) -- (n5);\n",
    "\\end{tikzpicture}\n"))
  # Without positions, the nodes go where plot() puts them: a chain in three layers.
  lines <- strsplit(format(edgeList("a -> b -> c"), "tikz"), "\n")[[1]]
  expect_identical(lines[2:4], c("  \\node[draw] (n1) at (0,0) {a};", "  \\node[draw] (n2) at (0,-1) {b};",
                                 "  \\node[draw] (n3) at (0,-2) {c};"))
  # A graph without directed edges is laid out too.
  expect_identical(format(edgeList("dag { a }"), "tikz"),
                   "\\begin{tikzpicture}[>=stealth]\n  \\node[draw] (n1) at (0,0) {a};\n\\end{tikzpicture}\n")
  # Layers of several nodes ordered by their neighbours, a directed cycle
  # broken, every edge kind: the places plot() has always given them.
  g <- edgeList(c("a -> b", "a -> c", "a -> d", "b -> e", "c -> e", "d -> f", "e -> g", "f -> g", "g -> c",
                  "b <-> f", "d -- h", "h @-> e", "i -> d", "i -> h", "j @-@ a"))
  at <- regmatches(format(g, "tikz"), gregexpr("at \\([^)]*\\)", format(g, "tikz")))[[1]]
  expect_identical(at, sprintf("at (%s,%s)", c(-1, 0.5, -1.5, 1.5, -0.5, 0.5, 0, -0.5, 0, 1),
                               c(0, -1, -1, -1, -2, -2, -3, -1, 0, 0)))
})
