# Installs the two shared libraries built in src/ (see Makevars.in): the
# package's library and the door, the R layer's library. R CMD INSTALL runs
# this file in src/ in place of copying the package's library alone.
libraries <- paste0(c("plenkor", "plenkor_door"), SHLIB_EXT)
missing <- libraries[!file.exists(libraries)]
if (length(missing) > 0) stop("not built: ", paste(missing, collapse = ", "))
dest <- file.path(R_PACKAGE_DIR, paste0("libs", R_ARCH))
dir.create(dest, recursive = TRUE, showWarnings = FALSE)
file.copy(libraries, dest, overwrite = TRUE)
if (file.exists("symbols.rds")) file.copy("symbols.rds", dest, overwrite = TRUE)
