# The documented d-separation example.
library(plenkor)
dsepTable <- "
    EDGES --> <--
    SETS X, Z
    START <-- AT X
    OUTPUT ...
    --> | <-- | current in Z
    ... | ... | current not in Z
"
rt <- parseRuletable(dsepTable, tableAsString = TRUE)
cat("parseRuletable(text): class", class(rt), "\n")
path <- tempfile(fileext = ".txt")
writeLines(dsepTable, path)
cat("parseRuletable(file): class", class(parseRuletable(path)), "\n")
unlink(path)
