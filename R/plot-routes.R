# Where plot() draws each edge: a straight line between the two nodes' boxes
# when it passes clear of every other node, else a curve bowed to one side,
# the least bow that clears them (a quadratic Bezier curve through a control
# point beside the midpoint, bows tried in growing steps on both sides). And
# the nodes' places when the graph has positions of its own (dagitty's
# pos="x,y", attribute "coordinates").

# The layout of a graph whose nodes all have positions, as layeredLayout()
# gives its own: dagitty's y grows downwards, the plot's upwards. NULL when a
# node has none.
givenLayout <- function(g, n) {
  pos <- attr(g, "coordinates", exact = TRUE)
  if (is.null(pos) || n == 0 || anyNA(pos$x) || anyNA(pos$y)) return(NULL)
  x <- unname(as.numeric(pos$x))
  y <- -unname(as.numeric(pos$y))
  # The smallest distance between two nodes sets the room for their labels.
  gap <- if (n > 1) {
    d <- stats::dist(cbind(x, y))
    d <- d[d > 0]
    if (length(d)) min(d) else 1
  } else 1
  list(x = x, y = y, layer = match(-y, sort(unique(-y))), slot = gap, rowGap = gap)
}

# The points of each edge's line, from node a's box to node b's: a list of
# list(x, y), one per row of `m`. `curved` edges (bidirected) start with a
# bow, so that they stay clear of a straight edge between the same nodes.
edgeRoutes <- function(m, pos, halfW, halfH, curved) {
  n <- length(pos$x)
  # Bows to either side, each with its control point also slid along the
  # edge, least bowed first; the first that clears every box is taken, else
  # the one that passes fewest centres, then fewest boxes.
  bows <- c(0, 0.25, 0.45, 0.7, 1, 1.4, 2, 2.8)
  tries <- expand.grid(shift = c(0, -0.25, 0.25), side = c(1, -1), bow = bows)
  tries <- tries[tries$bow > 0 | (tries$shift == 0 & tries$side == 1), ]
  if (curved) tries <- tries[tries$bow > 0, ]
  lapply(seq_len(nrow(m)), function(i) {
    a <- m[i, 1]
    b <- m[i, 2]
    others <- setdiff(seq_len(n), c(a, b))
    best <- NULL
    bestScore <- c(Inf, Inf)
    for (k in seq_len(nrow(tries))) {
      line <- bowedLine(pos, a, b, tries$side[[k]] * tries$bow[[k]], tries$shift[[k]], halfW, halfH)
      score <- c(boxHits(line, pos, others, halfH * 1.05, halfH * 1.05, round = TRUE),
                 boxHits(line, pos, others, halfW * 1.1, halfH * 1.1))
      if (score[[1]] < bestScore[[1]] || (score[[1]] == bestScore[[1]] && score[[2]] < bestScore[[2]])) {
        best <- line
        bestScore <- score
      }
      if (all(score == 0)) break
    }
    best
  })
}

# A line from a to b bowed by `bow` (a share of its length, to the left of
# a -> b) with its control point slid by `shift` (a share of its length
# towards b), cut where it leaves the two boxes; the straight line when bow
# is 0.
bowedLine <- function(pos, a, b, bow, shift, halfW, halfH) {
  ax <- pos$x[[a]]; ay <- pos$y[[a]]; bx <- pos$x[[b]]; by <- pos$y[[b]]
  if (bow == 0) {
    start <- boxExit(ax, ay, bx, by, halfW[[a]], halfH[[a]])
    end <- boxExit(bx, by, ax, ay, halfW[[b]], halfH[[b]])
    return(list(x = c(start$x, end$x), y = c(start$y, end$y)))
  }
  cx <- (ax + bx) / 2 - bow * (by - ay) + shift * (bx - ax)
  cy <- (ay + by) / 2 + bow * (bx - ax) + shift * (by - ay)
  t <- seq(0, 1, length.out = 60)
  px <- (1 - t)^2 * ax + 2 * (1 - t) * t * cx + t^2 * bx
  py <- (1 - t)^2 * ay + 2 * (1 - t) * t * cy + t^2 * by
  outside <- !(abs(px - ax) <= halfW[[a]] & abs(py - ay) <= halfH[[a]]) &
    !(abs(px - bx) <= halfW[[b]] & abs(py - by) <= halfH[[b]])
  if (sum(outside) < 2) outside <- rep(TRUE, length(px))
  list(x = px[outside], y = py[outside])
}

# How many of the boxes of nodes `others` (half sizes hw, hh; with `round`,
# discs of radius hw around their centres) the polyline `line` passes
# through. Discs by the distance from each centre to each segment; boxes by
# points along the segments, closer together than a third of the smallest box.
boxHits <- function(line, pos, others, hw, hh, round = FALSE) {
  if (!length(others)) return(0)
  k <- length(line$x)
  x0 <- line$x[-k]; y0 <- line$y[-k]
  dx <- line$x[-1] - x0; dy <- line$y[-1] - y0
  if (round) {
    return(sum(vapply(others, function(o) {
      cx <- pos$x[[o]]; cy <- pos$y[[o]]
      t <- pmin(pmax(((cx - x0) * dx + (cy - y0) * dy) / pmax(dx^2 + dy^2, 1e-12), 0), 1)
      any((x0 + t * dx - cx)^2 + (y0 + t * dy - cy)^2 < hw[[o]]^2)
    }, logical(1))))
  }
  step <- max(min(hh[others]) / 3, 1e-6)
  steps <- pmax(2L, ceiling(sqrt(dx^2 + dy^2) / step) + 1L)
  seg <- rep(seq_len(k - 1), steps)
  t <- unlist(lapply(steps, function(s) seq(0, 1, length.out = s)))
  px <- x0[seg] + t * dx[seg]
  py <- y0[seg] + t * dy[seg]
  sum(vapply(others, function(o) {
    any(abs(px - pos$x[[o]]) < hw[[o]] & abs(py - pos$y[[o]]) < hh[[o]])
  }, logical(1)))
}

# The node numbers of a path given as paths() writes it ("x <- c -> y"), or
# as node names; NULL for none.
pathNodes <- function(g, path) {
  if (is.null(path)) return(NULL)
  if (!is.character(path) || anyNA(path) || length(path) == 0) {
    plenkorError("argument 'path' must be a path as paths() writes it or node names, found %s", describe(path))
  }
  if (length(path) == 1) {
    parts <- strsplit(trimws(path), " +")[[1]]
    path <- parts[c(TRUE, FALSE)]
  }
  nodeIdsInOrder(g, path, "path")
}

# Node numbers of `v` in the order given, repeats kept (a path's order).
nodeIdsInOrder <- function(g, v, arg) {
  ids <- nodeIds(g, v, arg)
  nodes <- attr(g, "nodes", exact = TRUE)
  ids[match(v, nodes[ids])]
}

# Whether each edge (rows of m) joins two consecutive nodes of the path, in
# either direction (a path may walk an edge against its arrow).
onPath <- function(m, path) {
  if (length(path) < 2 || nrow(m) == 0) return(rep(FALSE, nrow(m)))
  a <- path[-length(path)]
  b <- path[-1]
  paste(m[, 1], m[, 2]) %in% c(paste(a, b), paste(b, a))
}
