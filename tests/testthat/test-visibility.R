# Visible edges of MAGs decide amenability.

test_that("visible and invisible edges of a MAG decide amenability", {
  # c --> x --> y: c is not adjacent to y, so x --> y is visible.
  expect_true(isAdjustmentSet("mag { c -> x ; x -> y ; a <-> b }", NULL, "x", "y"))
  # Nothing points into x: x --> y may hide a confounder, it is invisible.
  expect_identical(isAdjustmentSet("mag { x -> y ; c -> y ; a <-> b }", NULL, "x", "y", explain = TRUE), paste(
    "the graph is not amenable: the edge x --> y, the first edge of a proper causal path to the outcomes,",
    "is not visible"))
  # The same edges undeclared are an ADMG, whose directed edges are direct
  # effects: no visibility needed.
  expect_true(isAdjustmentSet(c("x -> y", "c -> y", "a <-> b"), NULL, "x", "y"))
  expect_true(isAdjustmentSet(c("x -> y", "c -> y", "a -> b"), NULL, "x", "y"))
  # A collider path c <-> q <-> x into x through a parent q of y makes
  # x --> y visible; with c adjacent to y it does not.
  expect_true(isAdjustmentSet("mag { c <-> q ; q <-> x ; q -> y ; x -> y }", "q", "x", "y"))
  expect_false(isAdjustmentSet("mag { c <-> q ; q <-> x ; x -> y ; c -> y ; q -> y }", "q", "x", "y"))
})
