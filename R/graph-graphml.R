# GraphML text: the XML that format(g, "graphml") writes, and that igraph,
# yEd, Gephi and networkx write. Read without an XML package: the tags are cut
# out with one regular expression, and the elements a graph needs (key,
# graph, node, edge, data) are found among them in vectors, so that a large
# file costs a few passes over its tags.
#
# Nodes are named by their data key with attr.name "name", else by their id;
# edges take their kind from the key "type" ("-->", "<->", "---", "o->",
# "o-o", or another edge string edgeList() reads), else from their attribute
# "directed" or the graph's edgedefault. Keys "x" and "y" are positions, the
# boolean keys "exposure", "outcome", "latent", "adjusted" and "selected" marks,
# and the graph key "graphType" a declared MAG or PAG.

# Whether the text `x` is GraphML: an XML text whose first element is <graphml>.
isGraphml <- function(x) {
  length(x) == 1 && grepl("^(\ufeff)?\\s*(<\\?xml[^>]*\\?>\\s*)?(<!--(.|\\s)*?-->\\s*)*<graphml[\\s>]", x, perl = TRUE)
}

# XML's entities and character references in `s` as the characters they stand for.
xmlUnescape <- function(s) {
  refs <- grepl("&#", s, fixed = TRUE)
  if (any(refs)) {
    m <- gregexpr("&#(x[0-9A-Fa-f]+|[0-9]+);", s[refs], perl = TRUE)
    regmatches(s[refs], m) <- lapply(regmatches(s[refs], m), function(r) {
      code <- sub("^&#(.*);$", "\\1", r)
      hex <- startsWith(code, "x")
      num <- ifelse(hex, strtoi(substring(code, 2), 16L), strtoi(code, 10L))
      vapply(num, intToUtf8, "")
    })
  }
  s <- gsub("&lt;", "<", s, fixed = TRUE)
  s <- gsub("&gt;", ">", s, fixed = TRUE)
  s <- gsub("&quot;", '"', s, fixed = TRUE)
  s <- gsub("&apos;", "'", s, fixed = TRUE)
  gsub("&amp;", "&", s, fixed = TRUE)
}

# The value of attribute `name` in each tag of `tags`, NA where it has none.
tagAttribute <- function(tags, name) {
  pattern <- sprintf("\\s%s\\s*=\\s*(\"[^\"]*\"|'[^']*')", name)
  at <- regexpr(pattern, tags, perl = TRUE)
  out <- rep(NA_character_, length(tags))
  found <- at > 0
  value <- sub("^[^=]*=\\s*", "", regmatches(tags, at), perl = TRUE)
  out[found] <- xmlUnescape(substr(value, 2, nchar(value) - 1))
  out
}

readGraphml <- function(text, nodes, arg) {
  bad <- function(fmt, ...) plenkorError(paste0("argument '%s' (GraphML): ", fmt), arg, ...)
  if (!is.null(nodes)) plenkorError("argument 'nodes' is not used with GraphML text, whose nodes are declared")
  if (Encoding(text) != "unknown" || l10n_info()[["Latin-1"]]) text <- enc2utf8(text)
  if (!validUTF8(text)) plenkorError("argument '%s' must be UTF-8 text, found bytes that are not", arg)
  Encoding(text) <- "UTF-8"
  # Comments, processing instructions and the document type go; CDATA
  # sections become text escaped as XML.
  text <- gsub("<!--(.|\\s)*?-->|<\\?(.|\\s)*?\\?>|<!DOCTYPE[^>]*>", "", text, perl = TRUE)
  cdata <- gregexpr("<!\\[CDATA\\[(.|\\s)*?\\]\\]>", text, perl = TRUE)
  if (cdata[[1]][[1]] > 0) {
    regmatches(text, cdata) <- lapply(regmatches(text, cdata), function(s) {
      s <- substr(s, 10, nchar(s) - 3)
      gsub(">", "&gt;", gsub("<", "&lt;", gsub("&", "&amp;", s, fixed = TRUE), fixed = TRUE), fixed = TRUE)
    })
  }
  found <- gregexpr("<(?:[^>\"']|\"[^\"]*\"|'[^']*')*>", text, perl = TRUE)[[1]]
  if (found[[1]] < 0) bad("no element found")
  starts <- as.integer(found)
  ends <- starts + attr(found, "match.length") - 1L
  tags <- substring(text, starts, ends)
  # The text after each tag, up to the next one.
  after <- substring(text, ends + 1L, c(starts[-1] - 1L, nchar(text)))
  closing <- startsWith(tags, "</")
  selfClosing <- endsWith(tags, "/>")
  element <- sub("^[^:]*:", "", sub("(?s)^</?\\s*([^\\s/>]+).*$", "\\1", tags, perl = TRUE))
  opening <- !closing
  if (!identical(element[[1]], "graphml")) bad("the first element is <%s>, expected <graphml>", element[[1]])
  graphs <- which(opening & element == "graph")
  if (length(graphs) == 0) bad("no <graph> element")
  if (length(graphs) > 1) bad("%d <graph> elements, expected one (nested graphs are not read)", length(graphs))

  # Keys: id, domain, attribute name and type, default.
  keyAt <- which(opening & element == "key")
  keyTags <- tags[keyAt]
  keys <- data.frame(id = tagAttribute(keyTags, "id"), domain = tagAttribute(keyTags, "for"),
                     name = tagAttribute(keyTags, "attr.name"), type = tagAttribute(keyTags, "attr.type"),
                     stringsAsFactors = FALSE)
  keys$domain[is.na(keys$domain)] <- "all"
  hasDefault <- !selfClosing[keyAt] & keyAt < length(tags) & element[pmin(keyAt + 1L, length(tags))] == "default" &
    opening[pmin(keyAt + 1L, length(tags))]
  keys$default <- rep(NA_character_, nrow(keys))
  keys$default[hasDefault] <- xmlUnescape(after[keyAt[hasDefault] + 1L])

  nodeAt <- which(opening & element == "node")
  edgeAt <- which(opening & element == "edge")
  ids <- tagAttribute(tags[nodeAt], "id")
  if (anyNA(ids)) bad("node %d has no id", which(is.na(ids))[[1]])
  dup <- anyDuplicated(ids)
  if (dup > 0) bad("node id '%s' is declared twice", visible(ids[[dup]]))
  source <- tagAttribute(tags[edgeAt], "source")
  target <- tagAttribute(tags[edgeAt], "target")
  from <- match(source, ids)
  to <- match(target, ids)
  unknown <- which(is.na(from) | is.na(to))
  if (length(unknown) > 0) {
    k <- unknown[[1]]
    bad("edge %d joins '%s', which is not a node", k,
        visible(if (is.na(from[[k]])) source[[k]] else target[[k]]))
  }

  # Each data element's owner: the node or edge whose element holds it (they
  # do not nest once there is one graph), else the graph.
  dataAt <- which(opening & element == "data")
  owners <- sort(c(nodeAt, edgeAt))
  ownerEnd <- owners
  open <- !selfClosing[owners]
  if (any(open)) {
    closes <- which(closing & element %in% c("node", "edge"))
    ownerEnd[open] <- closes[findInterval(owners[open], closes) + 1L]
    if (anyNA(ownerEnd)) bad("element <%s> is not closed", element[owners[is.na(ownerEnd)][[1]]])
  }
  j <- findInterval(dataAt, owners)
  inside <- j > 0 & dataAt < ownerEnd[pmax(j, 1L)]
  owner <- ifelse(inside, owners[pmax(j, 1L)], NA_integer_)
  value <- ifelse(selfClosing[dataAt], "", xmlUnescape(after[dataAt]))
  if (length(dataAt) == 0) value <- character()
  key <- match(tagAttribute(tags[dataAt], "key"), keys$id)
  # The values of the key named `name` for the elements at `at`, defaults
  # filled in (NA where neither is given).
  valuesOf <- function(name, domain, at) {
    k <- which(keys$name == name & keys$domain %in% c(domain, "all"))
    out <- rep(NA_character_, length(at))
    if (length(k) == 0) return(out)
    k <- k[[1]]
    out[] <- keys$default[[k]]
    mine <- which(key == k & !is.na(owner))
    hit <- match(owner[mine], at)
    out[hit[!is.na(hit)]] <- value[mine][!is.na(hit)]
    out
  }

  names <- valuesOf("name", "node", nodeAt)
  names[is.na(names)] <- ids[is.na(names)]
  type <- trimws(valuesOf("type", "edge", edgeAt))
  directed <- tagAttribute(tags[edgeAt], "directed")
  graphDirected <- !identical(tagAttribute(tags[graphs], "edgedefault"), "undirected")
  byDirection <- ifelse(is.na(directed), graphDirected, directed %in% c("true", "1"))
  kind <- ifelse(is.na(type), ifelse(byDirection, "-->", "---"), unname(arrowKinds[type]))
  wrong <- which(is.na(kind))
  if (length(wrong) > 0) {
    bad("edge %d has type '%s', expected one of %s", wrong[[1]], visible(type[[wrong[[1]]]]),
        paste0("'", names(arrowKinds), "'", collapse = ", "))
  }
  g <- if (length(edgeAt) > 0) {
    edgesByName(names[from], names[to], kind, names, arg)
  } else {
    makeGraph(list(), names, arg = arg)
  }
  for (mark in c("exposure", "outcome", "latent", "adjusted", "selected")) {
    on <- trimws(valuesOf(mark, "node", nodeAt)) %in% c("true", "1")
    if (any(on)) g <- setMarked(g, mark, names[on])
  }
  x <- suppressWarnings(as.numeric(valuesOf("x", "node", nodeAt)))
  y <- suppressWarnings(as.numeric(valuesOf("y", "node", nodeAt)))
  placed <- !is.na(x) & !is.na(y)
  if (any(placed)) g <- setPositions(g, names[placed], x[placed], y[placed])
  graphData <- which(!inside & dataAt > graphs)
  declared <- keys$name[key[graphData]] %in% "graphType"
  withKeptType(g, if (any(declared)) trimws(value[graphData][declared][[1]]))
}
