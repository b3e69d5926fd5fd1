# identifyEffect() and evaluateEffect(): textbook graphs, identifiability
# against causaleffect, and the expressions evaluated on random discrete
# models against the interventional distribution of the full model.

test_that("textbook graphs are identified as the literature has them", {
  cases <- list(
    # Bow arc: the confounder of x and y is all there is.
    list("x -> y ; x <-> y", "x", "y", NULL, "P(y | do(x)) is not identifiable: hedge F = { x, y }, F' = { y }"),
    list("x -> m -> y ; x <-> y", "x", "y", NULL, "P(y | do(x)) = sum_{m} P(m | x) sum_{x'} P(y | m, x') P(x')"),
    # Front door with the confounder written as a latent node of a DAG.
    list("x -> m -> y ; x <- u -> y", "x", "y", NULL, "P(y | do(x)) = sum_{m} P(m | x) sum_{x'} P(y | m, x') P(x')"),
    list("w -> z -> x -> y ; w <-> x ; w <-> y", "x", "y", NULL,
         "P(y | do(x)) = (sum_{w} P(x, y | z, w) P(w)) / (sum_{w} P(x | z, w) P(w))"),
    # Back-door adjustment for z.
    list("z -> x -> y ; z -> y", "x", "y", NULL, "P(y | do(x)) = sum_{z} P(y | x, z) P(z)"),
    # Not an ancestor: no effect.
    list("y -> x ; x <-> y", "x", "y", NULL, "P(y | do(x)) = P(y)"),
    # A confounded mediator: x -> z -> y with z <-> y.
    list("x -> z -> y ; z <-> y", "x", "y", NULL, "P(y | do(x)) = P(y | x)"),
    list("x -> z -> y ; x <-> z", "x", "y", NULL, "P(y | do(x)) is not identifiable: hedge F = { x, z }, F' = { z }"),
    # Conditional: z blocks the back door, so it stays given; in the second
    # graph it is itself confounded with x and moves to the exposures.
    list("z -> x -> y ; z <-> y", "x", "y", "z", "P(y | do(x), z) = P(y | x, z)"),
    list("x -> y -> z ; x <-> y", "x", "y", "z", "P(y | do(x), z) is not identifiable: hedge F = { x, y }, F' = { y }"),
    list("x -> y ; z -> y ; x <-> z", "x", "y", "z", "P(y | do(x), z) = P(y | z, x)")
  )
  for (case in cases) {
    latent <- if (grepl("u", case[[1]])) "u" else NULL
    id <- identifyEffect(case[[1]], case[[2]], case[[3]], given = case[[4]], latent = latent)
    expect_identical(format(id), case[[5]], info = case[[1]])
    expect_identical(id$identifiable, !grepl("not identifiable", case[[5]]), info = case[[1]])
  }
  h <- identifyEffect("x -> y ; x <-> y", "x", "y")$hedge
  expect_identical(h, list(F = c("x", "y"), "F'" = "y"))
})

test_that("exposure, outcome and latent default to the graph's marks", {
  g <- edgeList('dag { x [exposure] ; y [outcome] ; u [latent] ; x -> m -> y ; x <- u -> y }')
  expect_identical(format(identifyEffect(g)), "P(y | do(x)) = sum_{m} P(m | x) sum_{x'} P(y | m, x') P(x')")
})

test_that("bad arguments get errors that name them", {
  expect_plenkor_error(identifyEffect("x -> y ; x <-> u", "x", "y", latent = "u"),
                       "argument 'latent' names nodes of a graph with bidirected edges ('<->'), expected a DAG with latent nodes or an ADMG")
  expect_plenkor_error(identifyEffect("x -> y ; y -> x", "x", "y"),
                       "argument 'graph' has the directed cycle x -> y -> x, expected a DAG")
  expect_plenkor_error(identifyEffect("x -- y", "x", "y"),
                       "argument 'graph' has undirected edges ('---'), expected a DAG with latent nodes or an ADMG")
  expect_plenkor_error(identifyEffect("x -> y", "x", "x"),
                       "arguments 'exposure' and 'outcome' must not share nodes, found 'x' in both")
  expect_plenkor_error(identifyEffect("x -> y", "x", "w"), "node 'w' is not in the graph")
  bow <- identifyEffect("x -> y ; x <-> y", "x", "y")
  expect_plenkor_error(evaluateEffect(bow, array(1, c(2, 2), list(x = 0:1, y = 0:1))),
                       "argument 'x' is an effect that is not identifiable, expected an identified one")
  fd <- identifyEffect("x -> m -> y ; x <-> y", "x", "y")
  expect_plenkor_error(evaluateEffect(fd, array(1, c(2, 2), list(x = 0:1, y = 0:1))),
                       "argument 'joint' has no dimension 'm'")
  expect_plenkor_error(evaluateEffect(fd, data.frame(x = 0, y = 1)), "argument 'joint' has no column 'm'")
  expect_plenkor_error(evaluateEffect(fd, matrix(1, 2, 2)),
                       "argument 'joint' must be an array with dimnames named by node or a data frame, found a numeric matrix")
})

# Random ADMGs: directed edges forward in a random order, each pair with
# probability pd, bidirected with probability pb; nodes v1..vn.
randomAdmg <- function(n, pd, pb) {
  nodes <- paste0("v", seq_len(n))
  order <- sample(nodes)
  pairs <- t(utils::combn(n, 2))
  d <- pairs[stats::runif(nrow(pairs)) < pd, , drop = FALSE]
  b <- pairs[stats::runif(nrow(pairs)) < pb, , drop = FALSE]
  list(nodes = nodes, d = matrix(order[d], ncol = 2), b = matrix(order[b], ncol = 2))
}

admgText <- function(a) {
  paste(c(a$nodes, if (nrow(a$d)) paste(a$d[, 1], "->", a$d[, 2]), if (nrow(a$b)) paste(a$b[, 1], "<->", a$b[, 2])),
        collapse = " ; ")
}

causaleffectIdentifiable <- function(a, x, y, z) {
  e <- rbind(a$d, a$b, a$b[, 2:1, drop = FALSE])
  ig <- igraph::make_directed_graph(t(e))
  ig <- igraph::add_vertices(ig, sum(!a$nodes %in% igraph::V(ig)$name), name = setdiff(a$nodes, igraph::V(ig)$name))
  ig <- igraph::set_edge_attr(ig, "description", value = c(rep(NA, nrow(a$d)), rep("U", 2 * nrow(a$b))))
  r <- tryCatch(causaleffect::causal.effect(y, x, z = z, G = ig, expr = FALSE),
                error = function(e) if (conditionMessage(e) == "Not identifiable.") NULL else stop(e))
  !is.null(r)
}

# A hedge for P(y | do(x)): F' inside F, each one district of its own
# subgraph in which every node is an ancestor of F', F' without exposures and
# F with some, and F' among the ancestors of y once the edges into x are gone.
expectHedge <- function(a, hedge, x, y, info) {
  f <- hedge$F
  f1 <- hedge[["F'"]]
  expect_true(all(f1 %in% f) && length(f1) < length(f), info = info)
  expect_true(!any(f1 %in% x) && any(f %in% x), info = info)
  for (set in list(f, f1)) {
    sub <- list(d = a$d[a$d[, 1] %in% set & a$d[, 2] %in% set, , drop = FALSE],
                b = a$b[a$b[, 1] %in% set & a$b[, 2] %in% set, , drop = FALSE], nodes = set)
    h <- edgeList(admgText(sub))
    district <- plenkor:::reachIds(plenkor:::graphHandle(h), list(V = 1L, W = seq_along(set)),
                                   plenkor:::libraryTable("district-within"))
    expect_identical(sort(district), seq_along(set), info = info)
    expect_setequal(ancestors(h, f1), set)
  }
  cut <- a$d[!a$d[, 2] %in% x, , drop = FALSE]
  barX <- edgeList(admgText(list(nodes = a$nodes, d = cut, b = a$b[0, , drop = FALSE])))
  expect_true(all(f1 %in% ancestors(barX, y)), info = info)
}

test_that("identifiability agrees with causaleffect on random ADMGs", {
  skip_if_not_installed("causaleffect")
  skip_if_not_installed("igraph")
  withr::local_seed(26)
  given <- 0
  for (i in 1:400) {
    n <- sample(4:10, 1)
    a <- randomAdmg(n, stats::runif(1, 0.2, 0.5), stats::runif(1, 0.05, 0.35))
    picked <- sample(a$nodes, 4)
    x <- picked[seq_len(sample(1:2, 1))]
    y <- setdiff(picked, x)[1]
    rest <- setdiff(picked, c(x, y))
    z <- if (i %% 3 == 0) rest[seq_len(sample(length(rest), 1))] else NULL
    given <- given + length(z)
    id <- identifyEffect(admgText(a), x, y, given = z)
    info <- paste(admgText(a), "| x:", paste(x, collapse = ","), "y:", y, "z:", paste(z, collapse = ","))
    expect_identical(id$identifiable, causaleffectIdentifiable(a, x, y, z), info = info)
    if (!id$identifiable && is.null(z)) expectHedge(a, id$hedge, x, y, info)
  }
  expect_gt(given, 100)
})

# A random discrete model over the ADMG `a`: each bidirected edge becomes a
# latent parent of its two ends; each node takes 2 or 3 values with a random
# conditional table. Returns the DAG's text, its latent nodes, the joint of
# the observed nodes as an array, and a function giving P(y | do(x), z) from
# the full model by the truncated factorisation.
randomModel <- function(a) {
  latent <- if (nrow(a$b)) paste0("u", seq_len(nrow(a$b))) else character()
  d <- rbind(a$d, if (nrow(a$b)) cbind(latent, a$b[, 1]), if (nrow(a$b)) cbind(latent, a$b[, 2]))
  vars <- c(a$nodes, latent)
  card <- stats::setNames(sample(2:3, length(vars), replace = TRUE), vars)
  card[latent] <- 2L
  grid <- expand.grid(lapply(card, seq_len))
  factors <- lapply(vars, function(v) {
    pa <- d[d[, 2] == v, 1]
    rows <- prod(card[pa])
    table <- matrix(stats::runif(card[[v]] * rows, 0.05, 1), card[[v]])
    table <- sweep(table, 2, colSums(table), "/")
    # Column of each row of the grid: its parents' values, mixed radix.
    col <- rep(1, nrow(grid))
    stride <- 1
    for (p in pa) {
      col <- col + (grid[[p]] - 1) * stride
      stride <- stride * card[[p]]
    }
    table[cbind(grid[[v]], col)]
  })
  names(factors) <- vars
  joint <- Reduce(`*`, factors)
  labels <- lapply(grid[a$nodes], function(v) factor(v, seq_len(max(v))))
  observed <- tapply(joint, labels, sum)
  effect <- function(x, y, z = NULL) {
    w <- Reduce(`*`, factors[setdiff(vars, x)])
    p <- tapply(w, labels[c(y, x, z)], sum)
    if (length(z)) p <- sweep(p, seq_along(c(x, z)) + length(y), apply(p, seq_along(c(x, z)) + length(y), sum), "/")
    p
  }
  dag <- paste(c(a$nodes, if (nrow(d)) paste(d[, 1], "->", d[, 2])), collapse = " ; ")
  list(dag = dag, latent = latent, observed = observed, effect = effect)
}

test_that("the expression evaluated on random models is the interventional distribution", {
  withr::local_seed(2006)
  checked <- c(id = 0, idc = 0)
  for (i in 1:300) {
    if (sum(checked) >= 120) break
    n <- sample(4:7, 1)
    a <- randomAdmg(n, stats::runif(1, 0.25, 0.6), stats::runif(1, 0.1, 0.3))
    if (nrow(a$b) > 4) next
    picked <- sample(a$nodes, 4)
    x <- picked[seq_len(sample(1:2, 1))]
    y <- setdiff(picked, x)[seq_len(sample(1:2, 1))]
    rest <- setdiff(picked, c(x, y))
    z <- if (i %% 2 == 0 && length(rest)) rest[seq_len(sample(length(rest), 1))] else NULL
    m <- randomModel(a)
    # Half of them as the DAG with its latent nodes, half as the ADMG.
    id <- if (i %% 4 < 2) identifyEffect(m$dag, x, y, given = z, latent = m$latent) else identifyEffect(admgText(a), x, y, given = z)
    if (!id$identifiable) next
    info <- paste(format(id), "in", admgText(a))
    want <- m$effect(x, y, z)
    got <- evaluateEffect(id, m$observed)
    expect_equal(dim(got), dim(want), info = info)
    expect_lt(max(abs(got - want)), 1e-9)
    if (is.null(z)) checked[["id"]] <- checked[["id"]] + 1 else checked[["idc"]] <- checked[["idc"]] + 1
  }
  expect_gt(checked[["id"]], 40)
  expect_gt(checked[["idc"]], 20)
})

test_that("a joint given as a data frame or as data gives the same effect", {
  withr::local_seed(3)
  a <- list(nodes = c("x", "m", "y"), d = rbind(c("x", "m"), c("m", "y")), b = rbind(c("x", "y")))
  m <- randomModel(a)
  id <- identifyEffect(admgText(a), "x", "y")
  want <- evaluateEffect(id, m$observed)
  frame <- as.data.frame(as.table(m$observed))
  got <- evaluateEffect(id, frame)
  expect_identical(names(got), c("y", "x", "prob"))
  expect_equal(got$prob, as.vector(want))
  # A sample: each row one observation; rows of counts the same.
  counts <- frame
  counts$Freq <- round(counts$Freq * 1000)
  sample <- counts[rep(seq_len(nrow(counts)), counts$Freq), c("x", "m", "y")]
  expect_equal(evaluateEffect(id, sample)$prob, evaluateEffect(id, counts)$prob)
})
