# Equivalence classes: CPDAGs and MPDAGs, Meek's closure, extensions, Markov
# equivalence, and the DAGs of a class counted, listed and drawn; each against
# pcalg, bnlearn and dagitty where they have the function.

# The edges of a graph as a sorted vector of "a -> b", "a -- b" (ends of a
# symmetric edge sorted by name), comparable across node orders.
edgeSet <- function(g) {
  g <- edgeList(g)
  nodes <- as.character(attr(g, "nodes"))
  words <- c("-->" = "->", "<->" = "<->", "---" = "--", "o->" = "o->", "o-o" = "o-o")
  sort(unlist(lapply(names(g), function(k) {
    a <- nodes[g[[k]][, 1]]
    b <- nodes[g[[k]][, 2]]
    if (!k %in% c("-->", "o->")) {
      lo <- pmin(a, b)
      b <- pmax(a, b)
      a <- lo
    }
    paste(a, words[[k]], b)
  })))
}

# A random DAG of pcalg's randomDAG() as a converted graph.
randomPeerDag <- function(n, p) {
  dag <- pcalg::randomDAG(n, p, V = paste0("v", seq_len(n)))
  list(peer = dag, graph = edgeList(t(methods::as(dag, "matrix") != 0) * 1, type = "amat.cpdag"))
}

test_that("equivalenceClass() gives the CPDAG, and the MPDAG with required edges", {
  cases <- list(
    list(g = "a -> b -> c", edges = c("a -- b", "b -- c"), type = "cpdag"),
    list(g = c("a -> b", "c -> b", "b -> d"), edges = c("a -> b", "b -> d", "c -> b"), type = "cpdag"),
    list(g = c("a -> b", "b -> c", "a -> c"), edges = c("a -- b", "a -- c", "b -- c"), type = "cpdag"),
    # The PDAG's extensions are d -> c -> b -> a, whose class is a chain.
    list(g = c("a -- b", "b -- c", "d -> c"), edges = c("a -- b", "b -- c", "c -- d"), type = "cpdag"),
    list(g = "a -> b -> c -> d", required = "b -> c", edges = c("b -> c", "c -> d", "a -- b"), type = "mpdag"),
    list(g = "a -> b -> c", required = "a -> b", edges = c("a -> b", "b -> c"), type = "mpdag"),
    list(g = c("a -> b", "c -> b"), required = "a -> b", edges = c("a -> b", "c -> b"), type = "cpdag")
  )
  for (case in cases) {
    out <- equivalenceClass(case$g, required = case$required)
    expect_identical(edgeSet(out), sort(case$edges), info = paste(case$g, collapse = ", "))
    expect_identical(attr(out, "graphType"), case$type, info = paste(case$g, collapse = ", "))
  }
  marked <- equivalenceClass("dag { x [exposure] ; y [outcome] ; x -> y }")
  expect_identical(exposures(marked), "x")
  expect_identical(outcomes(marked), "y")
})

test_that("equivalenceClass() and orientPDAG() refuse what they cannot answer", {
  cases <- list(
    list(quote(equivalenceClass(c("a -> b", "b <-> c"))),
         "argument 'graph' has bidirected edges ('<->'), expected a DAG (or a PDAG that a DAG extends)"),
    list(quote(equivalenceClass(c("a -> b", "b -> c", "c -> a"))),
         "argument 'graph' is a graph with a directed cycle, expected a DAG (or a PDAG that a DAG extends)"),
    list(quote(equivalenceClass(c("a -- b", "b -- c", "c -- d", "d -- a"))),
         "argument 'graph' is a PDAG that no DAG extends without new unshielded colliders, expected a DAG (or a PDAG that a DAG extends)"),
    list(quote(equivalenceClass("a -> b -> c", required = "a -> c")),
         "argument 'required' has the edge a -> c, which is not an edge of argument 'graph'"),
    list(quote(equivalenceClass("a -> b -> c", required = "a -> z")),
         "node 'z' of argument 'required' is not in argument 'graph'"),
    list(quote(equivalenceClass("a -> b -> c", required = "a -- b")),
         "argument 'required' has undirected edges ('---'), expected directed edges only"),
    list(quote(equivalenceClass(c("a -> b", "c -> b"), required = "b -> a")),
         "argument 'required' has the edge b -> a, but argument 'graph' has a -> b"),
    # Either edge alone is fine, both make a collider the class does not have.
    list(quote(equivalenceClass("a -> b -> c", required = c("a -> b", "c -> b"))),
         "the edges of argument 'required' do not fit argument 'graph': no DAG of its class has all of them"),
    list(quote(orientPDAG(c("a -- b", "b -- c", "c -- d", "d -- a"))),
         "argument 'graph' is a PDAG that no DAG extends without new unshielded colliders, expected a PDAG that a DAG extends"),
    list(quote(extendToDAG("pag { a -> b ; b @-> c }")),
         "argument 'graph' has partially directed edges ('o->'), expected directed and undirected edges only"),
    list(quote(equivalenceClass()), "argument 'graph' is missing, expected a graph")
  )
  for (case in cases) expect_plenkor_error(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
})

test_that("orientPDAG() closes under Meek's rules and extendToDAG() extends", {
  expect_identical(edgeSet(orientPDAG(c("a -> b", "b -- c", "c -- d"))), c("a -> b", "b -> c", "c -> d"))
  expect_identical(edgeSet(orientPDAG(c("a -- b", "b -- c"), required = "a -> b")), c("a -> b", "b -> c"))
  expect_identical(attr(orientPDAG(c("a -- b", "b -- c"), required = "a -> b"), "graphType"), "mpdag")
  expect_identical(attr(orientPDAG(c("a -- b", "b -- c")), "graphType"), "cpdag")
  expect_identical(edgeSet(extendToDAG(c("a -- b", "b -- c", "d -> c"))), c("b -> a", "c -> b", "d -> c"))
  expect_null(extendToDAG(c("a -- b", "b -- c", "c -- d", "d -- a")))
  expect_null(extendToDAG(c("a -> b", "b -> c", "c -> a")))
  expect_identical(edgeSet(extendToDAG(c("a -> b", "b -- c", "c -> a"))), c("a -> b", "c -> a", "c -> b"))
})

test_that("equivalenceClass() agrees with pcalg, bnlearn and dagitty on random DAGs", {
  skip_if_not_installed("pcalg")
  skip_if_not_installed("bnlearn")
  skip_if_not_installed("dagitty")
  withr::local_seed(31)
  for (i in 1:40) {
    d <- randomPeerDag(sample(2:25, 1), stats::runif(1, 0.05, 0.5))
    ours <- edgeSet(equivalenceClass(d$graph))
    info <- paste(edgeSet(d$graph), collapse = ", ")
    expect_identical(ours, edgeSet(pcalg::dag2cpdag(d$peer)), info = info)
    expect_identical(ours, edgeSet(edgeList(bnlearn::cpdag(bnlearn::as.bn(d$graph)))), info = info)
    expect_identical(ours, edgeSet(edgeList(dagitty::equivalenceClass(dagitty::as.dagitty(d$graph)))), info = info)
  }
})

test_that("required edges agree with pcalg's addBgKnowledge() on random CPDAGs", {
  skip_if_not_installed("pcalg")
  withr::local_seed(32)
  for (i in 1:40) {
    r <- randomMpdag(sample(3:15, 1), stats::runif(1, 0.1, 0.6))
    nodes <- rownames(r$cpdag)
    dag <- edgeList(r$dag, type = "amat.cpdag")
    # Edges of the DAG that the CPDAG leaves undirected, required one by one.
    und <- which(r$cpdag == 1 & t(r$cpdag) == 1 & upper.tri(r$cpdag), arr.ind = TRUE)
    if (nrow(und) == 0) next
    pick <- und[sample(nrow(und), min(nrow(und), sample(1:3, 1))), , drop = FALSE]
    from <- ifelse(r$dag[pick[, c(2, 1), drop = FALSE]] == 1, pick[, 1], pick[, 2])
    to <- ifelse(from == pick[, 1], pick[, 2], pick[, 1])
    required <- paste(nodes[from], "->", nodes[to])
    peer <- pcalg::addBgKnowledge(r$cpdag, x = nodes[from], y = nodes[to])
    expected <- edgeSet(edgeList(peer, type = "amat.cpdag"))
    info <- paste(required, collapse = ", ")
    expect_identical(edgeSet(equivalenceClass(dag, required = required)), expected, info = info)
    cpdag <- edgeList(r$cpdag, type = "amat.cpdag")
    expect_identical(edgeSet(orientPDAG(cpdag, required = required)), expected, info = info)
  }
})

test_that("extendToDAG() extends where pcalg's pdag2dag() does, into the class", {
  skip_if_not_installed("pcalg")
  withr::local_seed(33)
  for (i in 1:40) {
    r <- randomMpdag(sample(3:12, 1), stats::runif(1, 0.1, 0.6))
    # Some undirected edges of the MPDAG oriented at random: a PDAG that may
    # have no extension.
    m <- r$mpdag
    und <- which(m == 1 & t(m) == 1 & upper.tri(m), arr.ind = TRUE)
    for (k in seq_len(nrow(und))) {
      if (stats::runif(1) < 0.3) m[und[k, 1], und[k, 2]] <- 0
    }
    g <- edgeList(m, type = "amat.cpdag")
    ours <- extendToDAG(g)
    peer <- pcalg::pdag2dag(methods::as(t(m), "graphNEL"))
    info <- paste(edgeSet(g), collapse = ", ")
    expect_identical(!is.null(ours), peer$success, info = info)
    if (is.null(ours)) next
    # A consistent extension: the skeleton kept, the directed edges kept, the
    # unshielded colliders those of the PDAG.
    expect_true(isMarkovEquivalent(ours, edgeList(peer$graph)), info = info)
    expect_true(all(edgeSet(g)[grepl("->", edgeSet(g))] %in% edgeSet(ours)), info = info)
  }
})

test_that("the DAGs of a class agree with pcalg's pdag2allDags() on small CPDAGs and MPDAGs", {
  skip_if_not_installed("pcalg")
  withr::local_seed(34)
  for (i in 1:40) {
    r <- randomMpdag(sample(2:8, 1), stats::runif(1, 0.2, 0.8))
    for (which in c("cpdag", "mpdag")) {
      m <- r[[which]]
      nodes <- rownames(m)
      p <- length(nodes)
      all <- pcalg::pdag2allDags(m)$dags
      expected <- sort(apply(all, 1, function(row) {
        a <- matrix(row, p, p, byrow = TRUE)
        paste(edgeSet(edgeList(structure(a, dimnames = list(nodes, nodes)), type = "amat.cpdag")), collapse = ", ")
      }))
      g <- edgeList(m, type = "amat.cpdag")
      attr(g, "graphType") <- which
      listed <- sort(vapply(equivalentDAGs(g, n = Inf), function(d) paste(edgeSet(d), collapse = ", "), ""))
      info <- paste(which, paste(edgeSet(g), collapse = ", "))
      expect_identical(listed, expected, info = info)
      if (which == "cpdag") {
        expect_equal(countDAGs(g), nrow(all), ignore_attr = TRUE, info = info)
        expect_identical(attr(countDAGs(g), "exact"), as.character(nrow(all)), info = info)
        drawn <- vapply(equivalentDAGs(g, n = 5, sample = TRUE), function(d) paste(edgeSet(d), collapse = ", "), "")
        expect_true(all(drawn %in% expected), info = info)
      }
    }
  }
})

test_that("an interrupt stops listing, counting and drawing DAGs, and the session goes on", {
  res <- run_in_child(c(
    "interrupt_after <- function(expr, delay = 0.3) {",
    "  system(sprintf('(sleep %g; kill -INT %d)', delay, Sys.getpid()), wait = FALSE)",
    "  tryCatch({ expr; 'returned' }, interrupt = function(e) 'interrupted')",
    "}",
    # The CPDAG of a path of 30000 nodes: 30000 DAGs, a millisecond each.
    "n <- 30000",
    "cp <- equivalenceClass(edgeList(data.frame(from = as.character(1:(n - 1)), to = as.character(2:n)), nodes = as.character(1:n)))",
    "invisible(countDAGs(cp))",
    "cat(interrupt_after(equivalentDAGs(cp, n = Inf)), '\\n')",
    "cat(length(equivalentDAGs(cp, n = 2)), '\\n')",
    # A strip of triangles on these nodes (v joined to v - 1 and v - 2):
    # counting its DAGs takes seconds, and so does drawing one.
    "e <- rbind(cbind(1:(n - 1), 2:n), cbind(1:(n - 2), 3:n))",
    "strip <- edgeList(data.frame(from = as.character(e[, 1]), to = as.character(e[, 2])), nodes = as.character(1:n))",
    "cat(interrupt_after(countDAGs(strip)), '\\n')",
    "cat(interrupt_after(equivalentDAGs(strip, n = 1, sample = TRUE)), '\\n')",
    "cat(attr(countDAGs(equivalenceClass('a -> b -> c')), 'exact'), '\\n')"))
  expect_identical(res$status, 0L)
  expect_identical(res$stdout, c("interrupted ", "2 ", "interrupted ", "interrupted ", "3 "))
})

test_that("countDAGs() counts trees and cliques beyond doubles exactly", {
  clique <- function(names) apply(utils::combn(names, 2), 2, paste, collapse = " -> ")
  # A tree of n nodes has n DAGs, a clique n!; components multiply.
  tree <- paste0("t", vapply(2:400, function(v) sample(seq_len(v - 1), 1), 1), " -> t", 2:400)
  expect_identical(attr(countDAGs(tree), "exact"), "400")
  twenty <- countDAGs(clique(paste0("c", 1:20)))
  expect_identical(attr(twenty, "exact"), "2432902008176640000")
  expect_identical(as.numeric(twenty), factorial(20))
  both <- countDAGs(c(clique(paste0("c", 1:20)), clique(paste0("d", 1:25)), tree))
  expect_identical(attr(both, "exact"), "15094901625467849180458976494485504000000000000")
  expect_equal(as.numeric(both), factorial(20) * factorial(25) * 400, tolerance = 1e-12)
  expect_identical(as.numeric(countDAGs(clique(paste0("c", 1:180)))), Inf)
  expect_identical(attr(countDAGs("a -> b <- c"), "exact"), "1")
  expect_plenkor_error(countDAGs(c("a -> b", "b -- c")),
                       "argument 'graph' is a PDAG that is not closed under Meek's rules, expected a DAG or a CPDAG")
  expect_plenkor_error(countDAGs(c("a -> b", "a -- c", "b -- c")), "argument 'graph' is an MPDAG, expected a DAG or a CPDAG")
  expect_plenkor_error(equivalentDAGs(c("a -> b", "a -- c", "b -- c"), sample = TRUE),
                       "argument 'graph' is an MPDAG, expected a DAG or a CPDAG")
  expect_plenkor_error(equivalentDAGs("a -> b", n = 0), "argument 'n' must be a whole number of at least 1 or Inf, found 0")
  expect_plenkor_error(equivalentDAGs("a -> b", n = Inf, sample = TRUE), "argument 'n' must be a finite number of draws, found Inf")
})

# Whether two graphs over the same nodes have the same m-separations: every
# pair given every set of the other nodes (the definition, for small graphs).
sameSeparations <- function(g1, g2) {
  nodes <- as.character(attr(edgeList(g1), "nodes"))
  for (pair in utils::combn(nodes, 2, simplify = FALSE)) {
    rest <- setdiff(nodes, pair)
    for (k in 0:length(rest)) {
      for (z in utils::combn(rest, k, simplify = FALSE)) {
        if (k == 0) z <- character()
        if (dseparated(g1, pair[[1]], pair[[2]], z) != dseparated(g2, pair[[1]], pair[[2]], z)) return(FALSE)
      }
    }
  }
  TRUE
}

test_that("isMarkovEquivalent() tells DAGs and MAGs apart as their separations do", {
  cases <- list(
    list("a -> b -> c", "a <- b <- c", TRUE),
    list("a -> b -> c", "a -> b <- c", FALSE),
    list("a -> b -> c", "a -> b -> d", FALSE),
    list("mag { a -> b ; b <-> c }", c("a -> b", "b -> c"), FALSE),
    list("mag { a -> b ; b <-> c ; c <- d }", "mag { a -> b ; b <-> c ; c <-> d }", TRUE),
    list(c("a -- b", "b -- c"), "a <- b -> c", TRUE)
  )
  for (case in cases) {
    expect_identical(isMarkovEquivalent(case[[1]], case[[2]]), case[[3]], info = paste(case[[1]], collapse = ", "))
  }
  expect_plenkor_error(isMarkovEquivalent("a -> b", "pag { a @-> b }"),
                       "argument 'g2' is a PAG, expected a DAG, a CPDAG or a MAG")
  expect_plenkor_error(isMarkovEquivalent(c("a -> b", "b -> a"), "a -> b"),
                       "argument 'g1' is a mixed graph, expected a DAG, a CPDAG or a MAG")
  expect_plenkor_error(isMarkovEquivalent(c("a -> b", "b -> c", "a <-> c"), "a -> b"),
                       "argument 'g1' is an ADMG, expected a DAG, a CPDAG or a MAG")
  withr::local_seed(35)
  for (i in 1:30) {
    n <- sample(3:6, 1)
    nodes <- paste0("v", seq_len(n + 1))
    pairs <- utils::combn(sample(nodes), 2)
    keep <- stats::runif(ncol(pairs)) < 0.5
    dag <- paste(pairs[1, keep], "->", pairs[2, keep])
    if (!length(dag)) next
    g <- edgeList(dag, nodes = nodes)
    latent <- sample(nodes, 1)
    members <- equivalentDAGs(g, n = 3)
    # An equivalent DAG, or one edge turned round.
    other <- if (stats::runif(1) < 0.5) members[[length(members)]] else {
      flip <- sample(length(dag), 1)
      edgeList(c(dag[-flip], paste(pairs[2, keep][flip], "->", pairs[1, keep][flip])), nodes = nodes)
    }
    if (!isAcyclic(other)) next
    info <- paste(dag, collapse = ", ")
    expect_identical(isMarkovEquivalent(g, other), sameSeparations(g, other), info = info)
    m1 <- toMAG(g, latent)
    m2 <- toMAG(other, latent)
    expect_identical(isMarkovEquivalent(m1, m2), sameSeparations(m1, m2), info = paste(info, "latent", latent))
  }
})

test_that("toPAG() agrees with pcalg's dag2pag() on random DAGs with latent nodes", {
  skip_if_not_installed("pcalg")
  skip_if_not_installed("RBGL")
  withr::local_seed(36)
  for (i in 1:40) {
    n <- sample(3:9, 1)
    latent <- sample(1:3, 1)
    dag <- pcalg::randomDAG(n + latent, stats::runif(1, 0.2, 0.6), V = paste0("v", seq_len(n + latent)))
    l <- sample(n + latent, latent)
    suff <- list(g = dag, jp = RBGL::johnson.all.pairs.sp(dag))
    peer <- suppressWarnings(pcalg::dag2pag(suff, pcalg::dsepTest, dag, L = l, alpha = 0.5))
    g <- edgeList(t(methods::as(dag, "matrix") != 0) * 1, type = "amat.cpdag")
    ours <- toPAG(g, latent = paste0("v", l))
    expect_identical(attr(ours, "graphType"), "pag")
    # pcalg names the observed nodes by their positions among them.
    observed <- setdiff(paste0("v", seq_len(n + latent)), paste0("v", l))
    amat <- peer@amat
    dimnames(amat) <- list(observed, observed)
    info <- paste(edgeSet(g), collapse = ", ")
    expect_identical(edgeSet(ours), edgeSet(edgeList(amat, type = "amat.pag")), info = paste(info, "latent", paste(l, collapse = " ")))
    # The PAG of the MAG is the same.
    expect_identical(edgeSet(toPAG(toMAG(g, paste0("v", l)))), edgeSet(ours), info = info)
  }
})

test_that("toPAG() searches uncovered potentially directed paths without listing them", {
  # A triangulated ladder u1..u40, v1..v40 hanging from a, with a -> c <- d:
  # rule R9 for a o-> c meets exponentially many uncovered potentially
  # directed paths into the ladder, none reaching c.
  ladder <- c("a -> u1", "a -> c", "d -> c", "u1 -> v1",
              sprintf("v%d -> v%d", 1:39, 2:40), sprintf("u%d -> v%d", 1:39, 2:40),
              sprintf("v%d -> u%d", 2:40, 2:40), sprintf("u%d -> u%d", 1:39, 2:40))
  pag <- toPAG(ladder)
  expect_identical(vapply(pag[c("o->", "o-o")], nrow, 0L), c("o->" = 2L, "o-o" = length(ladder) - 2L))
  expect_setequal(edgeSet(pag)[grepl("o->", edgeSet(pag), fixed = TRUE)], c("a o-> c", "d o-> c"))
  expect_plenkor_error(toPAG("mag { a -> b ; b <-> c }", latent = "a"), "argument 'latent' must be NULL for a MAG, found a character vector")
  expect_plenkor_error(toPAG(c("a -- b")), "argument 'graph' is a CPDAG, expected a DAG or a MAG")
  expect_plenkor_error(toPAG(c("a -> b", "b <-> c")), "argument 'graph' is an ADMG, expected a DAG or a MAG")
})
