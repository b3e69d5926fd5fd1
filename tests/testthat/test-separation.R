# d- and m-separation: dconnected(), dseparated() and dconnectedNodes().

test_that("dseparated() and dconnected() answer d- and m-separation", {
  cases <- list(
    list("a -> c <- b ; c -> d", "a", "b", NULL, TRUE),
    list("a -> c <- b ; c -> d", "a", "b", "c", FALSE),
    list("a -> c <- b ; c -> d", "a", "b", "d", FALSE),
    list("a -> m -> y", "a", "y", "m", TRUE),
    list("a -> m -> y", "a", "y", NULL, FALSE),
    list("a <- u1 -> m <- u2 -> y", "a", "y", NULL, TRUE),
    list("a <- u1 -> m <- u2 -> y", "a", "y", "m", FALSE),
    list("a <- u1 -> m <- u2 -> y", "a", "y", c("m", "u2"), TRUE),
    list("a <- u1 -> m <- u2 -> y", c("a", "u2"), "y", NULL, FALSE),
    list("a <-> b", "a", "b", NULL, FALSE),
    list("a -> c <-> b", "a", "b", NULL, TRUE),
    list("a -> c <-> b ; c -> d", "a", "b", "d", FALSE),
    list("a ; b", "a", "b", list(), TRUE)
  )
  for (case in cases) {
    g <- edgeList(case[[1]])
    info <- paste(case[[1]], deparse1(case[-1]))
    expect_identical(dseparated(g, case[[2]], case[[3]], case[[4]]), case[[5]], info = info)
    expect_identical(dconnected(case[[1]], case[[2]], case[[3]], case[[4]]), !case[[5]], info = info)
  }
})

test_that("dconnectedNodes() gives the connected nodes outside x and z in graph order", {
  g <- edgeList("a -> c <- b ; c -> d ; e ; f -> a")
  expect_identical(dconnectedNodes(g, "a"), c("c", "d", "f"))
  expect_identical(dconnectedNodes(g, "a", "d"), c("c", "b", "f"))
  expect_identical(dconnectedNodes(g, c("a", "e"), c("c", "f")), "b")
})
