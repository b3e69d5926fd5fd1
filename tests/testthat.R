library(testthat)
library(plenkor)

test_check("plenkor")
