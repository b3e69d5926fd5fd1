test_that("ruletables() lists every shipped table with its sets and graph kinds", {
  tables <- ruletables()
  expect_identical(names(tables), c("name", "description", "sets", "graphs"))
  expect_setequal(tables$name, c("dconnected", "mconnected", "ancestors", "descendants",
                                 "possible-ancestors", "possible-descendants",
                                 "ancestors-avoiding", "forbidden", "backdoor-dconnected",
                                 "backdoor-ancestors", "moral-connected", "descendants-within",
                                 "possible-descendants-avoiding", "possible-ancestors-avoiding",
                                 "backdoor-mconnected", "descendants-through", "possible-forbidden",
                                 "frontdoor-treks", "frontdoor-backdoor", "frontdoor-blockers", "mconnected-choice",
                                 "ancestors-within", "district-within", "mconnected-cut",
                                 "paths-open-arrowhead", "paths-open-tail", "paths-avoiding",
                                 "paths-directed-avoiding"))
  expect_identical(tables$sets[tables$name == "dconnected"], "X, Z")
  expect_identical(tables$graphs[tables$name == "mconnected"], "dag, admg")
  expect_false(anyNA(tables$description) || anyNA(tables$graphs))
  # One parsed graph serves every table: they declare the same edges.
  for (name in tables$name) {
    lines <- readLines(ruletableFile(name))
    expect_identical(lines[startsWith(lines, "EDGES")], "EDGES --> <--, <->, ---, o-> <-o, o-o", info = name)
    expect_true(startsWith(lines[[1]], "# "), info = name)
  }
  expect_plenkor_error(ruletableFile("dsep"), paste0(
    "argument 'name': there is no ruletable 'dsep', expected one of ",
    paste0("'", tables$name, "'", collapse = ", ")))
  # A name is not a path, not even one that leads back into the library.
  expect_plenkor_error(ruletableFile("../ruletables/dconnected"), paste0(
    "argument 'name': there is no ruletable '../ruletables/dconnected', expected one of ",
    paste0("'", tables$name, "'", collapse = ", ")))
  expect_plenkor_error(ruletableFile(c("a", "b")), "argument 'name' must be one table name, found a character vector")
})

# Runs a library table on a graph written in dagitty syntax; the reached nodes
# as a sorted vector.
run <- function(graph, table, ...) sort(reachNodes(edgeList(graph), list(...), ruletableFile(table)))

test_that("d-connection opens colliders in Z or with a descendant in Z, and blocks other nodes of Z", {
  collider <- "a -> c <- b ; c -> d ; d -> e"
  cases <- list(
    list(collider, list(X = "a"), c("a", "c", "d", "e")),
    list(collider, list(X = "a", Z = "c"), c("a", "b", "c")),
    list(collider, list(X = "a", Z = "e"), c("a", "b", "c", "d", "e")),
    list(collider, list(X = "a", Z = "d"), c("a", "b", "c", "d")),
    list("a -> m -> y", list(X = "a", Z = "m"), c("a", "m")),
    list("a <- f -> y", list(X = "a", Z = "f"), c("a", "f")),
    list("a <- u1 -> m <- u2 -> y", list(X = "a", Z = "m"), c("a", "m", "u1", "u2", "y")),
    list("a <- u1 -> m <- u2 -> y", list(X = "a", Z = c("m", "u1")), c("a", "u1")),
    # dconnected does not walk bidirected edges.
    list("a <-> b -> c", list(X = "a"), "a")
  )
  for (case in cases) {
    expect_identical(do.call(run, c(list(case[[1]], "dconnected"), case[[2]])), sort(case[[3]]),
                     info = paste(case[[1]], deparse1(case[[2]])))
  }
})

test_that("m-connection treats an arrowhead of '<->' like one of '-->'", {
  cases <- list(
    list("a <-> b", list(X = "a"), c("a", "b")),
    list("a -> c <-> b", list(X = "a"), c("a", "c")),
    list("a -> c <-> b", list(X = "a", Z = "c"), c("a", "b", "c")),
    list("a <-> c <-> b ; c -> d", list(X = "a", Z = "d"), c("a", "b", "c", "d")),
    list("a <-> c <-> b ; c -> d", list(X = "a"), c("a", "c", "d")),
    list("a <-> c -> b", list(X = "a", Z = "c"), c("a", "c")),
    list("a -> b -> c", list(X = "a"), c("a", "b", "c"))
  )
  for (case in cases) {
    expect_identical(do.call(run, c(list(case[[1]], "mconnected"), case[[2]])), sort(case[[3]]),
                     info = paste(case[[1]], deparse1(case[[2]])))
  }
})

test_that("ancestor and descendant tables follow directed edges, the possible ones undirected edges too", {
  g <- "a -> b -- c ; c -> d ; e -> a ; b <-> f ; f -> g"
  cases <- list(
    list("ancestors", list(V = "b"), c("a", "b", "e")),
    list("descendants", list(V = "a"), c("a", "b")),
    list("descendants", list(V = c("e", "f")), c("a", "b", "e", "f", "g")),
    list("possible-ancestors", list(V = "c"), c("a", "b", "c", "e")),
    list("possible-ancestors", list(V = "d"), c("a", "b", "c", "d", "e")),
    list("possible-descendants", list(V = "b"), c("b", "c", "d")),
    list("possible-descendants", list(V = "e"), c("a", "b", "c", "d", "e")),
    list("ancestors-avoiding", list(V = "d", W = "b"), c("c", "d")),
    list("ancestors-avoiding", list(V = "b", W = "a"), "b"),
    list("ancestors-avoiding", list(V = "b", W = "c"), c("a", "b", "e"))
  )
  for (case in cases) {
    expect_identical(do.call(run, c(list(g, case[[1]]), case[[2]])), sort(case[[3]]),
                     info = paste(case[[1]], deparse1(case[[2]])))
  }
})

test_that("the identification tables stay inside W and walk only the edges left", {
  g <- "a -> b -> c ; d -> b ; a <-> c ; c <-> e ; e -> f"
  all <- c("a", "b", "c", "d", "e", "f")
  cases <- list(
    list("ancestors-within", list(V = "c", W = all), c("a", "b", "c", "d")),
    list("ancestors-within", list(V = "c", W = c("b", "c", "d")), c("b", "c", "d")),
    # The edges into b are gone: b is reached, its parents are not.
    list("ancestors-within", list(V = "c", W = all, X = "b"), c("b", "c")),
    list("district-within", list(V = "a", W = all), c("a", "c", "e")),
    list("district-within", list(V = "a", W = c("a", "e")), "a"),
    # m-connection in the graph without edges into I and out of O.
    list("mconnected-cut", list(X = "a", Z = "b"), c("a", "b", "c", "d")),
    list("mconnected-cut", list(X = "a", Z = "b", I = "b"), c("a", "c")),
    list("mconnected-cut", list(X = "a", Z = "b", O = "a", I = "c"), "a"),
    list("mconnected-cut", list(X = "e"), c("c", "e", "f")),
    list("mconnected-cut", list(X = "e", I = "c"), c("e", "f")),
    list("mconnected-cut", list(X = "e", O = "e"), c("c", "e"))
  )
  for (case in cases) {
    expect_identical(do.call(run, c(list(g, case[[1]]), case[[2]])), sort(case[[3]]),
                     info = paste(case[[1]], deparse1(case[[2]])))
  }
})

test_that("the forbidden nodes are the descendants of proper causal paths past X", {
  # Causal paths x -> m -> y and x -> y; w descends from m; x2 descends from y.
  g <- "x -> m -> y ; x -> y ; m -> w ; y -> x2 ; c -> x ; c -> y"
  toY <- function(...) run(g, "ancestors-avoiding", ...)
  expect_identical(toY(V = "y", W = "x"), c("c", "m", "y"))
  expect_identical(run(g, "forbidden", X = "x", C = toY(V = "y", W = "x")), c("m", "w", "x2", "y"))
  # A path that meets a second exposure is not proper: from x1 only x2 leads to y.
  g2 <- "x1 -> x2 -> y ; x1 -> k"
  c2 <- run(g2, "ancestors-avoiding", V = "y", W = c("x1", "x2"))
  expect_identical(c2, "y")
  expect_identical(run(g2, "forbidden", X = c("x1", "x2"), C = c2), "y")
})

test_that("the back-door table removes the first edge of each proper causal path", {
  g <- "x -> m -> y ; x <- c -> y ; x -> k"
  C <- run(g, "ancestors-avoiding", V = "y", W = "x")
  expect_identical(C, c("c", "m", "y"))
  expect_identical(run(g, "backdoor-dconnected", X = "x", C = C), c("c", "k", "x", "y"))
  expect_identical(run(g, "backdoor-dconnected", X = "x", Z = "c", C = C), c("c", "k", "x"))
  # An edge into x from a node of C is not a causal edge: it stays.
  expect_identical(run("x -> y ; y -> z ; w -> x ; w -> y", "backdoor-dconnected", X = "x", Z = "w", C = c("w", "y")),
                   c("w", "x"))
})

test_that("the front-door tables find back-door treks, back-door paths into a set, and their blockers", {
  cases <- list(
    # Treks start into x and have no collider; edges out of x are not walked.
    list("u -> x ; u -> a -> b ; x -> m ; m <- c ; x <-> d ; d -> e ; b -> f <- g", "frontdoor-treks",
         list(X = "x"), c("a", "b", "d", "e", "f", "u")),
    # From y given x: s1 is entered along its arrowhead through w, s2 only
    # from its child; x opens the collider u -> x <- v.
    list("w -> s1 ; w -> y ; s2 -> y ; v -> s3 ; v -> x ; u -> x ; u -> y", "frontdoor-backdoor",
         list(Y = "y", X = "x", S = c("s1", "s2", "s3")), c("s1", "s3", "x", "y")),
    # s passes nothing: m's arrowhead behind s is not reached. Without S, the
    # walk y <- s <- w -> s enters s along an arrowhead: S is what keeps such
    # walks from counting as back-door paths of s.
    list("w -> m ; w -> s ; s -> y ; x -> q", "frontdoor-backdoor", list(Y = "y", X = "x", S = "s"), character()),
    list("w -> m ; w -> s ; s -> y ; x -> q", "frontdoor-backdoor", list(Y = "y", X = "x", S = character()),
         c("m", "s", "y")),
    # From k against its arrowheads: t stops the walk and starts one of its
    # own; x is entered but not passed.
    list("x -> k ; w -> k ; w -> t ; t -> y ; r -> t ; r -> q", "frontdoor-blockers",
         list(K = "k", X = "x", L = c("k", "t")), c("k", "q", "r", "t", "w", "x"))
  )
  for (case in cases) {
    expect_identical(do.call(run, c(list(case[[1]], case[[2]]), case[[3]])), sort(case[[4]]),
                     info = paste(case[[2]], case[[1]]))
  }
})

test_that("the tables of the finding functions answer small pictures", {
  # Each case: graph, table, sets, the nodes reached (worked out by hand).
  cases <- list(
    list("pag { a @-> b ; b -> c }", "possible-descendants-avoiding", list(V = "a"), c("a", "b", "c")),
    list("pag { a @-> b ; b -> c }", "possible-descendants-avoiding", list(V = "a", W = "b"), "a"),
    list("pag { x -> m ; m @-@ w }", "possible-forbidden", list(X = "x", C = "m"), c("m", "w")),
    list("x -> m -> y ; x -- a ; a -> y", "possible-ancestors-avoiding", list(V = "y", W = "x"), c("a", "m", "y")),
    # Inner nodes of a path must be latent: d is two steps past l.
    list("a -> l -> b ; a -> c ; l -> m -> d", "descendants-through", list(V = "a", L = "l"), c("b", "c", "l", "m")),
    list("x -> m -> y ; x -> k ; m -> w", "descendants-within", list(V = "x", W = c("m", "y", "w")), c("m", "w", "x", "y")),
    # Without x --> m, x is no ancestor of y.
    list("x -> m -> y ; c -> x ; c -> y ; d -> m", "backdoor-ancestors", list(V = "y", X = "x", C = c("m", "y")),
         c("c", "d", "m", "y")),
    list("x -> y ; x <-> c ; c -> y", "backdoor-mconnected", list(X = "x", C = "y"), c("c", "x", "y")),
    list("x -> y ; x <-> c ; c -> y", "backdoor-mconnected", list(X = "x", Z = "c", C = "y"), c("c", "x")),
    # The parents a, b of c are married inside an ancestral set holding c,
    # whether c blocks or not; without c they are not.
    list("a -> c <- b ; c -> d", "moral-connected", list(S = "a", A = c("a", "b", "c")), c("a", "b", "c")),
    list("a -> c <- b ; c -> d", "moral-connected", list(S = "a", Z = "c", A = c("a", "b", "c")), c("a", "b", "c")),
    list("a -> c <- b ; c -> d", "moral-connected", list(S = "a", A = c("a", "b")), "a")
  )
  for (case in cases) {
    expect_identical(do.call(run, c(list(case[[1]], case[[2]]), case[[3]])), case[[4]],
                     info = paste(case[[1]], case[[2]], deparse1(case[[3]])))
  }
})

test_that("m-connection with a choice of conditioning set opens colliders in C and passes nodes outside Z", {
  g <- "i -> c ; u -> c ; u -> x ; x -> y ; i -> k -> x"
  cases <- list(
    list(list(X = "i", Z = "k"), c("c", "i", "k")),
    list(list(X = "i", Z = "k", C = c("c", "k")), c("c", "i", "k", "u", "x", "y")),
    # Z is also C: m-connection given Z.
    list(list(X = "i", Z = c("c", "k"), C = c("c", "k")), c("c", "i", "k", "u", "x", "y")),
    list(list(X = "i"), c("c", "i", "k", "x", "y"))
  )
  for (case in cases) {
    expect_identical(do.call(run, c(list(g, "mconnected-choice"), case[[1]])), sort(case[[2]]),
                     info = deparse1(case[[1]]))
  }
})
