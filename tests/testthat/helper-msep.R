# m-separation by the augmentation criterion (Richardson 2003): a and b are
# m-separated given c when c separates them in the moral graph of the
# ancestral set An(a, b, c), where the nodes of a district and their parents
# are pairwise joined. A method of its own, for tests that check the package's
# searches against a definition rather than against themselves.

# Directed edges `d` and bidirected edges `b` (two-column matrices of node
# numbers): are the node sets a and b m-separated given c?
msep <- function(n, d, b, a, bb, c) {
  an <- logical(n)
  an[c(a, bb, c)] <- TRUE
  repeat {
    more <- d[an[d[, 2]] & !an[d[, 1]], 1]
    if (length(more) == 0) break
    an[more] <- TRUE
  }
  d <- d[an[d[, 1]] & an[d[, 2]], , drop = FALSE]
  b <- b[an[b[, 1]] & an[b[, 2]], , drop = FALSE]
  adj <- matrix(FALSE, n, n)
  adj[rbind(d, b)] <- TRUE
  # A district's nodes and their parents are pairwise joined by collider paths.
  district <- seq_len(n)
  repeat {
    changed <- FALSE
    for (k in seq_len(nrow(b))) {
      m <- min(district[b[k, ]])
      if (any(district[b[k, ]] != m)) {
        district[district %in% district[b[k, ]]] <- m
        changed <- TRUE
      }
    }
    if (!changed) break
  }
  for (dist in unique(district[an])) {
    members <- which(an & district == dist)
    family <- unique(c(members, d[d[, 2] %in% members, 1]))
    adj[family, family] <- TRUE
  }
  adj <- adj | t(adj)
  seen <- logical(n)
  seen[a] <- TRUE
  frontier <- a
  while (length(frontier)) {
    nxt <- which(colSums(adj[frontier, , drop = FALSE]) > 0 & !seen)
    nxt <- nxt[!nxt %in% c]
    seen[nxt] <- TRUE
    frontier <- nxt
  }
  !any(seen[bb])
}


# The edges of a converted graph as two-column matrices of node numbers.
edgeMatrix <- function(g, kind) {
  m <- g[[kind]]
  if (is.null(m)) matrix(integer(), 0, 2) else m
}
