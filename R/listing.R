# The listings' loops in the core (core/src/listing.h, through the door's
# listing routines): ListSep and ListMinSep for a separator problem of
# find-separators.R, the pairs of impliedConditionalIndependencies() and the
# candidates of instrumentalVariables(). Each step is a search of a library
# table on the graph's cached handle, the same search the R outline names;
# the core keeps the steps' sets and tables from step to step. A listing
# hands its answers over in blocks, so R holds only those it asked for, and
# max.results and Ctrl-C are honoured within a block.

# Answers a listing hands over per call: the first block is small, so that
# asking for a few answers costs a few.
listingBlocks <- c(16, 4096)

# The tables of the listings' steps, in the order the routines take them.
listingTables <- function(instruments = FALSE) {
  tables <- list(libraryTable("backdoor-ancestors"), libraryTable("moral-connected"))
  if (instruments) tables[[3]] <- libraryTable("dconnected")
  tables
}

# The answers of a listing, at most `max`, in its own order. A compact
# listing's blocks are list(x, y, count, data), joined vector by vector (a
# pair's run may go on in the next block: then two runs of one pair follow
# each other).
drainListing <- function(listing, max, compact = FALSE) {
  blocks <- list()
  count <- 0
  repeat {
    if (count >= max) break
    size <- listingBlocks[[if (length(blocks)) 2 else 1]]
    block <- .Call(door_listing_next, listing, min(size, max - count))
    blocks[[length(blocks) + 1]] <- block$answers
    count <- count + if (compact) sum(block$answers$count) else length(block$answers)
    if (block$done) break
  }
  if (compact) return(joinCompact(blocks))
  if (length(blocks) == 1) blocks[[1]] else do.call(c, blocks)
}

joinCompact <- function(parts) {
  fields <- c("x", "y", "count", "data")
  structure(lapply(fields, function(k) unlist(lapply(parts, `[[`, k), use.names = FALSE)), names = fields)
}

# ListSep ("all") or ListMinSep ("minimal") of problem `p`: sets of node
# numbers, each sorted.
listSeparators <- function(p, kind, include, max) {
  listing <- .Call(door_separator_listing, p$handle, listingTables(), kind, p$x, p$y,
                   as.integer(include), p$allowed, p$bx, p$bc)
  drainListing(listing, max)
}

# The statements of the pairs whose first node lies in from .. to, at most
# `max`: minimal separators ("minimal") or all of them ("all") among the
# observed nodes, as statements of node names (statement() in
# find-implied.R); with `compact`,
# as list(x, y, count, data): each run of one pair's statements as its
# one-based nodes x and y and its count, the sets packed in the raw vector
# data (what a worker sends back: a few vectors serialize far faster than a
# list per statement), which compactStatements() turns into statements. `share`, c(period, begin, end),
# keeps the pairs whose zero-based number in that order, modulo period, lies
# in [begin, end): one worker's share.
pairListing <- function(g, observed, kind, from, to, max, compact = FALSE, share = NULL) {
  nodes <- if (compact) FALSE else attr(g, "nodes", exact = TRUE)
  listing <- .Call(door_pair_listing, graphHandle(g), listingTables(), kind, observed, from, to,
                   max, nodes, share)
  drainListing(listing, max, compact)
}

# The statements of runs run_of[i] of compact parts part_of[i], in turn.
compactStatements <- function(g, parts, part_of, run_of) {
  .Call(door_statements, parts, as.integer(part_of), as.integer(run_of), attr(g, "nodes", exact = TRUE))
}
