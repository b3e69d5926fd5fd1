# Drawing a converted graph with base graphics: a layered drawing when the
# graph has directed edges, nodes on a circle otherwise; node sets filled in
# colours, with a legend of the sets and the edge kinds drawn.
#
# Layers: every node one layer below its lowest parent along directed edges
# ("-->", "o->"), sources on top. A directed cycle has no such layering; it is
# broken where it is met (the node with the fewest parents still unplaced goes
# next), so a cyclic graph is drawn too. Within a layer, nodes are ordered by
# the mean position of their neighbours in the layers above, then below, a few
# sweeps (the barycentre heuristic), which removes most edge crossings.

#' Draw a graph with node sets highlighted
#'
#' Draws a graph from [edgeList()] with base graphics: a layered drawing with
#' sources on top when it has directed edges, else its nodes on a circle. The
#' edge kinds are drawn distinguishably: `"-->"` a line with an arrowhead,
#' `"<->"` a dashed curve with arrowheads at both ends, `"---"` a thick line
#' without heads (`"o->"` and `"o-o"` with a circle at each circle end). The
#' nodes of each set of `highlight` are filled in a colour of their own, and a
#' legend names the sets and the edge kinds drawn.
#'
#' @param x A graph from [edgeList()].
#' @param highlight Node sets to colour: a named list of node names (numbers
#'   for a graph without names), such as `list(exposure = "x", outcome = "y",
#'   adjusted = c("a", "b"), reached = dconnectedNodes(g, "x", "a"))`, or one
#'   vector of nodes. A node in several sets takes the colour of the first. By
#'   default the graph's marks (`exposure`, `outcome`, `adjusted`, `latent`),
#'   where it has any.
#' @param colors The fill colours of the sets, in order; by default eight
#'   colours that stay distinct for colour-blind readers.
#' @param legend `FALSE` to leave out the legend.
#' @param main A title.
#' @param cex The size of the node labels; smaller where they would not fit.
#' @param path A path to draw highlighted, as [paths()] writes it
#'   (`"x <- c -> y"`, or as [isAdjustmentSet()] names one with `explain =
#'   TRUE`), or its node names in order; `NULL` for none.
#' @param ... Ignored.
#' @details A graph whose nodes all have positions (dagitty's `pos="x,y"`,
#'   see [coordinates()]) is drawn at them. No edge is drawn through a node it
#'   does not join: an edge whose straight line would pass another node's box
#'   is drawn as the least bowed curve that clears every box (bows tried in
#'   growing steps on either side).
#' @return The layout, invisibly: a data frame with one row per node and the
#'   columns `node`, `x`, `y` (the plot's coordinates), `layer` (1 for the
#'   top layer), `fill` (the node's colour, `NA` when it is in no set) and
#'   `halfWidth`, `halfHeight` (the half sizes of its box). Attribute
#'   `"edges"` holds each edge as drawn: a list of `list(kind, from, to, x,
#'   y, path)`, the points of its line and whether it is on `path`.
#' @examples
#' g <- edgeList("dag { c -> x -> m -> y ; c -> y ; x <-> y ; y -- w }")
#' plot(g, highlight = list(exposure = "x", outcome = "y", adjusted = "c"))
#' asia <- edgeList("dag { asia -> tub ; smoke -> {lung bronc} ;
#'                   {tub lung} -> either -> {xray dysp} ; bronc -> dysp }")
#' plot(asia, highlight = list(X = "tub", Z = "either",
#'                             "d-connected" = dconnectedNodes(asia, "tub", "either")))
#' @export
plot.plenkor_graph <- function(x, highlight = NULL, colors = NULL, legend = TRUE, main = NULL,
                               cex = 1, path = NULL, ...) {
  g <- x
  nodes <- attr(g, "nodes", exact = TRUE)
  n <- length(nodes)
  needFlag(legend, "legend")
  if (!is.numeric(cex) || length(cex) != 1 || is.na(cex) || cex <= 0) {
    plenkorError("argument 'cex' must be one positive number, found %s", describe(cex))
  }
  if (!is.null(main) && (!is.character(main) || length(main) != 1)) {
    plenkorError("argument 'main' must be one string, found %s", describe(main))
  }
  paint <- highlightFill(g, highlight, colors)
  onThePath <- pathNodes(g, path)
  kinds <- names(g)
  pos <- givenLayout(g, n)
  if (is.null(pos)) pos <- if (any(c("-->", "o->") %in% kinds)) layeredLayout(g, n) else circleLayout(n)

  oldPar <- graphics::par(mar = c(0.5, 0.5, if (is.null(main)) 0.5 else 2.5, 0.5))
  on.exit(graphics::par(oldPar))
  graphics::plot.new()
  edgeShown <- edgeStyles[intersect(rownames(edgeStyles), kinds), , drop = FALSE]
  legendLabels <- if (legend) c(names(paint$sets), edgeShown$label) else character()
  window <- plotWindow(pos, n, legendLabels)
  if (!is.null(main)) graphics::title(main = main)

  boxes <- labelBoxes(as.character(nodes), pos, cex)
  drawnEdges <- list()
  for (k in kinds) {
    if (k %in% rownames(edgeStyles)) {
      drawnEdges <- c(drawnEdges, drawEdges(g[[k]], pos, boxes$halfW, boxes$halfH, edgeStyles[k, ],
                                            onPath(g[[k]], onThePath), k, nodes))
    }
  }
  if (n > 0) {
    graphics::rect(pos$x - boxes$halfW, pos$y - boxes$halfH, pos$x + boxes$halfW, pos$y + boxes$halfH,
                   col = ifelse(is.na(paint$fill), "white", paint$fill), border = "grey25")
    graphics::text(pos$x, pos$y, as.character(nodes), cex = boxes$cex)
  }
  if (length(legendLabels) > 0) drawLegend(window, legendLabels, paint, edgeShown)
  layout <- data.frame(node = nodes, x = pos$x, y = pos$y, layer = pos$layer, fill = paint$fill,
                       halfWidth = boxes$halfW, halfHeight = boxes$halfH, stringsAsFactors = FALSE)
  attr(layout, "edges") <- drawnEdges
  invisible(layout)
}

# The highlighted sets, the colours and each node's fill (NA when in no set;
# a node in several sets takes the colour of the first).
highlightFill <- function(g, highlight, colors) {
  sets <- highlightSets(g, highlight)
  if (is.null(colors)) colors <- safeColors
  if (!is.character(colors) || anyNA(colors) || length(colors) == 0) {
    plenkorError("argument 'colors' must be a character vector of colours, found %s", describe(colors))
  }
  if (length(sets) > length(colors)) {
    plenkorError("argument 'highlight' has %d sets, more than the %d colours of argument 'colors'",
                 length(sets), length(colors))
  }
  fill <- rep(NA_character_, length(attr(g, "nodes", exact = TRUE)))
  for (k in rev(seq_along(sets))) fill[sets[[k]]] <- colors[[k]]
  list(sets = sets, colors = colors, fill = fill)
}

# Opens the plot's coordinates around the layout `pos`, with a strip on the
# right as wide as the legend's labels; gives its x and y limits.
plotWindow <- function(pos, n, legendLabels) {
  legendWidth <- if (length(legendLabels) > 0) {
    max(graphics::strwidth(legendLabels, units = "inches", cex = 0.85)) + 0.7
  } else 0
  share <- min(legendWidth / graphics::par("pin")[[1]], 0.6)
  spanX <- if (n > 0) c(min(pos$x) - 0.6, max(pos$x) + 0.6) else c(-1, 1)
  spanY <- if (n > 0) c(min(pos$y) - 0.5, max(pos$y) + 0.5) else c(-1, 1)
  xlim <- c(spanX[[1]], spanX[[1]] + diff(spanX) / (1 - share))
  graphics::plot.window(xlim = xlim, ylim = spanY)
  list(xlim = xlim, ylim = spanY)
}

# The label size and the half width and height of each node's box. Labels
# shrink until the widest fits its slot (0.9 of the distance between
# neighbours) and the boxes fit between layers.
labelBoxes <- function(labels, pos, cex) {
  if (length(labels) > 0) {
    width <- max(graphics::strwidth(labels, cex = cex)) * 1.3
    height <- graphics::strheight("Xg", cex = cex) * 2
    room <- min(0.9 * pos$slot / width, 0.7 * pos$rowGap / height, 1)
    cex <- max(cex * room, 0.3)
  }
  list(cex = cex,
       halfW = graphics::strwidth(labels, cex = cex) * 0.65 + graphics::strwidth("m", cex = cex) * 0.3,
       halfH = rep(graphics::strheight("Xg", cex = cex), length(labels)))
}

# The legend: a filled box for each highlighted set, then a line for each
# edge kind drawn.
drawLegend <- function(window, labels, paint, edgeShown) {
  ns <- length(paint$sets)
  ne <- nrow(edgeShown)
  graphics::legend(window$xlim[[2]], window$ylim[[2]], legend = labels, xjust = 1, yjust = 1, bty = "n",
                   cex = 0.85, pch = c(rep(22, ns), rep(NA, ne)),
                   pt.bg = c(paint$colors[seq_len(ns)], rep(NA, ne)), pt.cex = 1.8,
                   col = c(rep("grey25", ns), rep("grey20", ne)),
                   lty = c(rep(NA, ns), edgeShown$lty), lwd = c(rep(1, ns), edgeShown$lwd),
                   seg.len = 2.5)
}

# Colours that colour-blind readers tell apart (Okabe and Ito, 2008), without
# black, which the labels are written in.
safeColors <- c("#E69F00", "#56B4E9", "#009E73", "#F0E442", "#0072B2", "#D55E00", "#CC79A7", "#999999")

# How each edge kind is drawn: line type and width, curved or not, and what
# ends it: "arrow", "circle" or nothing, at its first and second node.
edgeStyles <- data.frame(
  label = paste0(names(kindWords), "  ", kindWords),
  lty = c(1, 2, 1, 1, 1), lwd = c(1, 1, 2.5, 1, 1), curved = c(FALSE, TRUE, FALSE, FALSE, FALSE),
  from = c("", "arrow", "", "circle", "circle"), to = c("arrow", "arrow", "", "arrow", "circle"),
  row.names = names(kindWords), stringsAsFactors = FALSE)

# The node numbers of each set of `highlight`, a named list.
highlightSets <- function(g, highlight) {
  if (is.null(highlight)) {
    marks <- c("exposure", "outcome", "adjusted", "latent")
    highlight <- lapply(marks, function(mark) markedNodes(g, mark))
    names(highlight) <- marks
    highlight <- highlight[lengths(highlight) > 0]
  } else if (!is.list(highlight) && (is.character(highlight) || is.numeric(highlight))) {
    highlight <- list(highlighted = highlight)
  }
  if (!is.list(highlight) || is.data.frame(highlight) || (length(highlight) > 0 &&
      (is.null(names(highlight)) || anyNA(names(highlight)) || any(names(highlight) == "")))) {
    plenkorError("argument 'highlight' must be a named list of node sets, found %s",
                 if (is.list(highlight) && !is.data.frame(highlight)) "a list without a name for every element"
                 else describe(highlight))
  }
  dup <- anyDuplicated(names(highlight))
  if (dup > 0) {
    plenkorError("argument 'highlight' must name each set once, found '%s' twice", names(highlight)[[dup]])
  }
  sets <- lapply(names(highlight), function(s) {
    nodeIds(g, highlight[[s]], sprintf("highlight$%s", s), empty = TRUE)
  })
  names(sets) <- names(highlight)
  sets
}

# Node positions in layers: y = -layer, x centred in each layer. Also the
# horizontal slot (distance between neighbours) and the gap between layers.
layeredLayout <- function(g, n) {
  arcs <- rbind(matrix(integer(), 0, 2), g[["-->"]], g[["o->"]])
  parents <- split(arcs[, 1], factor(arcs[, 2], levels = seq_len(n)))
  children <- split(arcs[, 2], factor(arcs[, 1], levels = seq_len(n)))
  order <- placementOrder(parents, children, n)
  rank <- integer(n)
  rank[order] <- seq_len(n)
  layer <- integer(n)
  for (v in order) {
    up <- parents[[v]]
    up <- up[rank[up] < rank[[v]]]
    layer[[v]] <- if (length(up)) max(layer[up]) + 1L else 0L
  }
  # Neighbours of each node along every edge kind, for the ordering sweeps.
  all <- do.call(rbind, c(list(matrix(integer(), 0, 2)), unclass(g)))
  neighbours <- split(c(all[, 2], all[, 1]), factor(c(all[, 1], all[, 2]), levels = seq_len(n)))
  at <- barycentreOrder(layer, neighbours)
  width <- tabulate(layer + 1L)
  x <- at - (width[layer + 1L] + 1) / 2
  list(x = x, y = -layer, layer = layer + 1L, slot = 1, rowGap = 1)
}

# An order in which every node follows its parents, but where a cycle forces
# a choice: then the node with the fewest parents still unplaced goes next.
# The queue is a vector with a head and a tail (a node enters it when its
# last parent is placed, or once when a cycle picks it): O(n + m) for a
# graph without directed cycles.
placementOrder <- function(parents, children, n) {
  waiting <- lengths(parents)
  placed <- logical(n)
  order <- integer(n)
  count <- 0L
  queue <- integer(2L * n)
  first <- which(waiting == 0)
  queue[seq_along(first)] <- first
  head <- 1L
  tail <- length(first)
  while (count < n) {
    if (head > tail) {
      left <- which(!placed)
      tail <- tail + 1L
      queue[[tail]] <- left[which.min(waiting[left])]
    }
    v <- queue[[head]]
    head <- head + 1L
    if (placed[[v]]) next
    placed[[v]] <- TRUE
    count <- count + 1L
    order[[count]] <- v
    for (w in children[[v]]) {
      waiting[[w]] <- waiting[[w]] - 1L
      if (waiting[[w]] == 0 && !placed[[w]]) {
        tail <- tail + 1L
        queue[[tail]] <- w
      }
    }
  }
  order
}

# The place of each node within its layer: by the mean place of its
# neighbours in the layers above, then below, four sweeps each way (the
# barycentre heuristic). A layer of one node keeps place 1 and is skipped,
# so a long chain costs nothing; the others cost their edges per sweep.
barycentreOrder <- function(layer, neighbours) {
  at <- numeric(length(layer))
  byLayer <- split(seq_along(layer), factor(layer, levels = sort(unique(layer))))
  for (members in byLayer) at[members] <- seq_along(members)
  wide <- byLayer[lengths(byLayer) > 1]
  if (length(wide) == 0) return(at)
  levels <- as.integer(names(wide))
  # Each wide layer's neighbours above and below, as (member, neighbour) pairs.
  pairs <- lapply(seq_along(wide), function(i) {
    members <- wide[[i]]
    w <- neighbours[members]
    v <- rep(members, lengths(w))
    w <- unlist(w, use.names = FALSE)
    if (is.null(w)) w <- integer()
    list(members = members, up = list(v = v[layer[w] < levels[[i]]], w = w[layer[w] < levels[[i]]]),
         down = list(v = v[layer[w] > levels[[i]]], w = w[layer[w] > levels[[i]]]))
  })
  sweep <- function(which, side) {
    for (i in which) {
      p <- pairs[[i]]
      members <- p$members
      e <- p[[side]]
      key <- at[members]
      if (length(e$v) > 0) {
        slot <- match(e$v, members)
        total <- tabulate(slot, length(members))
        # Places are whole numbers, so the sums are exact in any order.
        sums <- rowsum(at[e$w], slot)
        got <- as.integer(rownames(sums))
        key[got] <- sums[, 1] / total[got]
      }
      at[members] <<- rank(key, ties.method = "first")
    }
  }
  top <- min(layer)
  down <- which(levels != top)
  up <- rev(which(levels != max(layer)))
  for (i in 1:4) {
    sweep(down, "up")
    sweep(up, "down")
  }
  at
}

circleLayout <- function(n) {
  angle <- pi / 2 - 2 * pi * (seq_len(n) - 1) / max(n, 1)
  radius <- if (n <= 1) 0 else max(1, n / (2 * pi))
  slot <- if (n <= 1) 1 else 2 * radius * sin(pi / n)
  list(x = radius * cos(angle), y = radius * sin(angle), layer = rep(1L, n),
       slot = min(slot, 2), rowGap = min(slot, 2))
}

# The point where the line from a node's centre towards (tx, ty) leaves its box.
boxExit <- function(cx, cy, tx, ty, hw, hh) {
  dx <- tx - cx
  dy <- ty - cy
  t <- pmin(ifelse(dx == 0, Inf, hw / abs(dx)), ifelse(dy == 0, Inf, hh / abs(dy)), 1)
  list(x = cx + t * dx, y = cy + t * dy)
}

drawEdges <- function(m, pos, halfW, halfH, style, highlighted, kind, nodes) {
  routes <- edgeRoutes(m, pos, halfW, halfH, style$curved)
  for (i in seq_len(nrow(m))) {
    px <- routes[[i]]$x
    py <- routes[[i]]$y
    k <- length(px)
    if (k < 2) next
    col <- if (highlighted[[i]]) "#D55E00" else "grey20"
    graphics::lines(px, py, lty = style$lty, lwd = if (highlighted[[i]]) style$lwd + 2 else style$lwd, col = col)
    drawEnd(style$from, px[[2]], py[[2]], px[[1]], py[[1]], col)
    drawEnd(style$to, px[[k - 1]], py[[k - 1]], px[[k]], py[[k]], col)
  }
  lapply(seq_len(nrow(m)), function(i) {
    list(kind = kind, from = nodes[[m[i, 1]]], to = nodes[[m[i, 2]]], x = routes[[i]]$x, y = routes[[i]]$y,
         path = highlighted[[i]])
  })
}

# An arrowhead or a circle at (x1, y1), the end of a line coming from (x0, y0).
drawEnd <- function(end, x0, y0, x1, y1, col = "grey20") {
  if (end == "arrow") {
    graphics::arrows(x0, y0, x1, y1, length = 0.09, angle = 22, lty = 1, col = col)
  } else if (end == "circle") {
    # Drawn just off the node's box, which would hide half of it.
    back <- min(0.06 / max(sqrt((x1 - x0)^2 + (y1 - y0)^2), 1e-9), 0.5)
    graphics::points(x1 + back * (x0 - x1), y1 + back * (y0 - y1), pch = 21, bg = "white",
                     col = "grey20", cex = 0.9)
  }
}
