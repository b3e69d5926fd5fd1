# Draws the README's figure with the package's own plot(): the chest clinic
# network, coloured by the query "what is d-connected to tub given either?".
# Run from the repository root after installing the package (for instance
# with make r-install-test):
#   R_LIBS=build/Rlib Rscript tools/readme-figure.R
library(plenkor)
asia <- edgeList("dag { asia -> tub ; smoke -> {lung bronc} ;
                  {tub lung} -> either -> {xray dysp} ; bronc -> dysp }")
file <- file.path("man", "figures", "README-asia.png")
grDevices::png(file, width = 1200, height = 800, res = 160)
plot(asia, highlight = list(X = "tub", Z = "either",
                            "d-connected" = dconnectedNodes(asia, "tub", "either")),
     main = "d-connected to tub given either")
invisible(grDevices::dev.off())
cat("wrote", file, "\n")
