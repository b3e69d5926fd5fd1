# The expressions of identifyEffect(): sums, products and fractions of
# conditional probabilities of observed nodes, their simplification, their
# printing, and their evaluation on a joint distribution.
#
# An expression is a list with `t` its kind and `free` the nodes (numbers of
# the observed graph) it is a function of:
#   "P"    P(head | cond) of the observed joint (`head`, `cond`);
#   "prod" the product of the expressions `f`;
#   "sum"  the sum of `e` over the nodes `over` (bound inside, so that a node
#          summed here may be free elsewhere: the same number, another value);
#   "frac" `num` divided by `den`;
#   "one"  the constant 1.
# Nodes are kept in the order they came, and sorted when printed. A factor
# that is a conditional distribution of one node, summing to 1 over
# it whatever the others, names that node as `normal` (an atom of one head is
# one without saying so); such a factor drops out of a sum over its node when
# no other factor mentions the node.

eOne <- list(t = "one", free = integer())

eAtom <- function(head, cond = integer()) {
  if (!length(head)) return(eOne)
  if (length(head) > 1) head <- unique(head)
  cond <- cond[!cond %in% head]
  if (length(cond) > 1) cond <- unique(cond)
  list(t = "P", head = head, cond = cond, free = c(head, cond))
}

eProd <- function(fs) {
  flat <- unlist(lapply(fs, function(f) if (f$t == "prod") f$f else if (f$t != "one") list(f)), recursive = FALSE)
  if (!length(flat)) return(eOne)
  if (length(flat) == 1) return(flat[[1]])
  list(t = "prod", f = flat, free = unique(unlist(lapply(flat, `[[`, "free"))))
}

# Whether each factor of `fs` mentions a node of `v`.
mentioning <- function(fs, v) {
  free <- lapply(fs, `[[`, "free")
  owner <- rep.int(seq_along(fs), lengths(free))
  tabulate(owner[unlist(free) %in% v], length(fs)) > 0
}

# The sum of `e` over the nodes `over`, simplified: factors that are
# conditionals of a summed node mentioned nowhere else drop out, factors that
# mention no summed node move outside the sum, and the rest is nested one node
# at a time (variable elimination), so that each sum holds only the factors
# that mention its node.
eSum <- function(over, e) {
  over <- unique(over[over %in% e$free])
  if (!length(over)) return(e)
  if (e$t == "sum") {
    over <- c(over, e$over)
    e <- e$e
  }
  fs <- if (e$t == "prod") e$f else list(e)
  repeat {
    r <- dropSummed(over, fs)
    fs <- mergeAtoms(r$f)
    over <- r$over
    if (length(fs) == length(r$f)) break
  }
  nestSum(over, fs)
}

# The chain rule backwards: P(A | C) P(H | A, C) is P(A, H | C).
mergeAtoms <- function(fs) {
  if (length(fs) > 200) return(fs)
  repeat {
    atoms <- which(vapply(fs, function(f) f$t == "P", logical(1)))
    hit <- NULL
    for (i in atoms) {
      for (j in atoms) {
        if (i != j && setequal(fs[[j]]$cond, c(fs[[i]]$head, fs[[i]]$cond))) {
          hit <- c(i, j)
          break
        }
      }
      if (!is.null(hit)) break
    }
    if (is.null(hit)) return(fs)
    merged <- eAtom(c(fs[[hit[[1]]]]$head, fs[[hit[[2]]]]$head), fs[[hit[[1]]]]$cond)
    fs <- c(fs[-hit], list(merged))
  }
}

# The nesting compares every summed node with every factor once per node it
# nests (and a sum nested per node would be as deep): only small sums are
# nested.
nestLimit <- 16

# Drops from the sum of the product of `fs` over `over` the factors that are
# conditionals of a summed node that no other factor mentions, and that node
# from the heads of an atom that alone mentions it, until none is left: each
# round counts the mentions of the summed nodes once.
dropSummed <- function(over, fs) {
  repeat {
    free <- lapply(fs, `[[`, "free")
    all <- unlist(free)
    owner <- rep.int(seq_along(fs), lengths(free))
    hit <- which(all %in% over)
    at <- match(all[hit], over)
    count <- tabulate(at, length(over))
    once <- hit[count[at] == 1]
    drop <- logical(length(fs))
    gone <- integer()
    for (k in seq_along(once)) {
      v <- all[[once[[k]]]]
      j <- owner[[once[[k]]]]
      f <- fs[[j]]
      if (drop[[j]]) next
      if (f$t == "P" && v %in% f$head) {
        f <- eAtom(setdiff(f$head, v), f$cond)
        if (f$t == "one") drop[[j]] <- TRUE else fs[[j]] <- f
      } else if (isTRUE(f$normal == v)) {
        drop[[j]] <- TRUE
      } else {
        next
      }
      gone <- c(gone, v)
    }
    if (!length(gone)) return(list(over = over, f = fs))
    fs <- fs[!drop]
    over <- over[!over %in% gone]
  }
}

nestSum <- function(over, fs) {
  if (!length(over)) return(eProd(fs))
  mentions <- mentioning(fs, over)
  outside <- fs[!mentions]
  fs <- fs[mentions]
  if (length(over) <= nestLimit && length(fs) <= 4 * nestLimit) {
    while (length(over) > 1) {
      count <- vapply(over, function(v) sum(vapply(fs, function(f) v %in% f$free, logical(1))), numeric(1))
      k <- which.min(count)
      if (count[[k]] >= length(fs)) break
      v <- over[[k]]
      hit <- vapply(fs, function(f) v %in% f$free, logical(1))
      inner <- eProd(fs[hit])
      fs <- c(fs[!hit], list(list(t = "sum", over = v, e = inner, free = setdiff(inner$free, v))))
      over <- over[-k]
    }
  }
  inner <- eProd(fs)
  if (length(over)) inner <- list(t = "sum", over = over, e = inner, free = setdiff(inner$free, over))
  eProd(c(outside, list(inner)))
}

# num / den; a conditional of the joint when both are its marginals, and
# without a factor that both share.
eFrac <- function(num, den, normal = NULL) {
  if (den$t == "one") return(num)
  nf <- if (num$t == "prod") num$f else list(num)
  df <- if (den$t == "prod") den$f else list(den)
  for (i in seq_along(nf)) {
    j <- Position(function(f) identical(f, nf[[i]]), df)
    if (!is.na(j)) return(eFrac(eProd(nf[-i]), eProd(df[-j]), normal))
  }
  if (num$t == "P" && den$t == "P" && identical(num$cond, den$cond) && all(den$head %in% num$head)) {
    return(eAtom(setdiff(num$head, den$head), c(den$head, num$cond)))
  }
  list(t = "frac", num = num, den = den, free = unique(c(num$free, den$free)), normal = normal)
}

#' Evaluate an identified effect on a joint distribution
#'
#' `evaluateEffect()` computes the interventional distribution that
#' [identifyEffect()] identified, from the joint distribution of the observed
#' nodes: P(outcome | do(exposure)) for every value of the outcome and the
#' exposure (and of the given nodes).
#'
#' The expression prints in the usual notation: `P(y | m, x)` is a
#' conditional probability of the observed joint, factors side by side
#' multiply, `sum_{m} ...` sums over the values of `m` everything that follows
#' it (a sum followed by other factors is put in parentheses), and `(a) / (b)`
#' divides. A node summed over inside while it is also free outside (a node
#' kept at its do-value outside and averaged over inside, as in the front-door
#' formula `sum_{m} P(m | x) sum_{x'} P(y | m, x') P(x')`) is written with a
#' prime. Conditions are written from the latest node back in the graph's
#' topological order.
#'
#' @param x The result of [identifyEffect()], or its `expression`.
#' @param joint The joint distribution of the observed nodes, as either
#'   - an array (or a `table`) whose `dimnames` are named by the nodes, such
#'     as `table(data)` or `prop.table(table(data))`: counts or
#'     probabilities, normalised here; or
#'   - a data frame with a column per node and a column `Freq` or `prob` of
#'     counts or probabilities, one row per combination of values (rows
#'     repeated are added, combinations missing are 0), such as
#'     `as.data.frame(table(data))`; a data frame with neither column is a
#'     sample, each row one observation.
#'
#'   Nodes beyond those of the expression are summed out. The joint has a
#'   cell per combination of values, so that this serves a few dozen binary
#'   nodes at most; the sums are taken one node at a time where the
#'   expression nests them.
#' @return For an array: an array with one dimension per outcome, exposure
#'   and given node, in that order, named and labelled as in `joint`. For a
#'   data frame: a data frame of those columns and `prob`. Combinations whose
#'   conditionals divide by zero are `NaN`.
#' @seealso [identifyEffect()]
#' @examples
#' g <- "x -> m -> y ; x <-> y"
#' id <- identifyEffect(g, "x", "y")
#' p <- array(c(0.2, 0.1, 0.05, 0.15, 0.1, 0.05, 0.15, 0.2), c(2, 2, 2),
#'            list(x = 0:1, m = 0:1, y = 0:1))
#' evaluateEffect(id, p)
#' evaluateEffect(id, as.data.frame(as.table(p)))
#' @export
evaluateEffect <- function(x, joint) {
  needArguments(c(x = "an identified effect"), c(joint = "a joint distribution"))
  if (inherits(x, "plenkor_identification")) {
    if (!x$identifiable) plenkorError("argument 'x' is an effect that is not identifiable, expected an identified one")
    x <- x$expression
  }
  if (!inherits(x, "plenkor_expression")) {
    plenkorError("argument 'x' must be the result of identifyEffect() or its expression, found %s", describe(x))
  }
  frame <- is.data.frame(joint)
  q <- match(c(x$query$outcome, x$query$exposure, x$query$given), x$names)
  J <- jointArray(joint, x$names[unique(c(q, exprNodes(x$expr)))])
  vars <- names(dimnames(J))
  dims <- match(x$names, vars)
  ctx <- new.env(parent = emptyenv())
  ctx$J <- J
  ctx$dims <- dims
  ctx$size <- dim(J)[dims]
  ctx$marginals <- list()
  value <- evalExpr(x$expr, ctx)
  a <- alignFactor(value, q, ctx$size)
  a <- array(a, ctx$size[q], dimnames(J)[dims[q]])
  if (!frame) return(a)
  out <- as.data.frame(as.table(a), stringsAsFactors = FALSE, responseName = "prob")
  for (v in names(out)[-ncol(out)]) {
    levels <- dimnames(J)[[v]]
    out[[v]] <- if (is.factor(joint[[v]])) factor(out[[v]], levels(joint[[v]])) else utils::type.convert(out[[v]], as.is = TRUE)
  }
  out
}

# Every node an expression mentions, free or summed.
exprNodes <- function(e) {
  switch(e$t, one = integer(), P = e$free, sum = c(e$over, exprNodes(e$e)),
         prod = unique(unlist(lapply(e$f, exprNodes))), frac = unique(c(exprNodes(e$num), exprNodes(e$den))))
}

# The joint as a normalised array with named dimnames; `need` are the nodes
# the expression reads.
jointArray <- function(joint, need) {
  if (is.data.frame(joint)) {
    weight <- intersect(c("Freq", "prob"), setdiff(names(joint), need))
    w <- if (length(weight)) joint[[weight[[1]]]] else rep(1, nrow(joint))
    if (!is.numeric(w) || anyNA(w) || any(w < 0)) {
      plenkorError("argument 'joint' column '%s' must be counts or probabilities, found %s", weight[[1]], describe(w))
    }
    cols <- setdiff(names(joint), weight)
    missing <- setdiff(need, cols)
    if (length(missing)) plenkorError("argument 'joint' has no column '%s'", missing[[1]])
    by <- lapply(joint[need], function(v) if (is.factor(v)) v else factor(v))
    J <- tapply(w, by, sum, default = 0)
  } else {
    if (!is.array(joint) || !is.numeric(joint) || is.null(names(dimnames(joint))) ||
        any(names(dimnames(joint)) == "")) {
      plenkorError("argument 'joint' must be an array with dimnames named by node or a data frame, found %s",
                   describe(joint))
    }
    missing <- setdiff(need, names(dimnames(joint)))
    if (length(missing)) plenkorError("argument 'joint' has no dimension '%s'", missing[[1]])
    if (anyNA(joint) || any(joint < 0)) plenkorError("argument 'joint' must hold counts or probabilities, found a negative or NA")
    J <- joint
    dn <- dimnames(J)
    for (k in seq_along(dn)) if (is.null(dn[[k]])) dn[[k]] <- as.character(seq_len(dim(J)[[k]]))
    J <- array(as.vector(J), dim(J), dn)
  }
  total <- sum(J)
  if (!(total > 0)) plenkorError("argument 'joint' must have a positive total, found %s", format(total))
  J / total
}

# A factor is list(v, a): the nodes it is a function of and the array of its
# values over them, the first node varying fastest.
evalExpr <- function(e, ctx) {
  switch(e$t,
    one = list(v = integer(), a = 1),
    P = {
      joint <- marginal(ctx, c(e$head, e$cond))
      if (!length(e$cond)) return(joint)
      cond <- marginal(ctx, e$cond)
      list(v = joint$v, a = joint$a / alignFactor(cond, joint$v, ctx$size))
    },
    prod = Reduce(function(a, b) combine(a, b, `*`, ctx), lapply(e$f, evalExpr, ctx)),
    frac = combine(evalExpr(e$num, ctx), evalExpr(e$den, ctx), `/`, ctx),
    sum = {
      f <- evalExpr(e$e, ctx)
      absent <- e$over[!e$over %in% f$v]
      out <- sumOut(f, e$over[e$over %in% f$v], ctx$size)
      out$a <- out$a * prod(ctx$size[absent])
      out
    })
}

# The marginal of the joint over the nodes `v`, kept once computed.
marginal <- function(ctx, v) {
  key <- paste(v, collapse = ",")
  m <- ctx$marginals[[key]]
  if (is.null(m)) {
    d <- ctx$dims[v]
    a <- if (length(d) == length(dim(ctx$J))) aperm(ctx$J, d) else apply(ctx$J, d, sum)
    m <- list(v = v, a = as.vector(a))
    ctx$marginals[[key]] <- m
  }
  m
}

combine <- function(f, g, op, ctx) {
  v <- union(f$v, g$v)
  list(v = v, a = op(alignFactor(f, v, ctx$size), alignFactor(g, v, ctx$size)))
}

# The values of factor f laid out over the nodes `v` (a superset of f's).
alignFactor <- function(f, v, size) {
  if (identical(f$v, v)) return(f$a)
  stride <- cumprod(c(1, size[f$v]))[seq_along(f$v)]
  index <- 0
  for (u in v) {
    k <- match(u, f$v)
    step <- if (is.na(k)) 0 else stride[[k]]
    index <- as.vector(outer(index, (seq_len(size[[u]]) - 1) * step, "+"))
  }
  f$a[index + 1]
}

sumOut <- function(f, over, size) {
  if (!length(over)) return(f)
  keep <- f$v[!f$v %in% over]
  a <- array(f$a, size[f$v])
  a <- aperm(a, c(match(keep, f$v), match(over, f$v)))
  list(v = keep, a = rowSums(matrix(a, nrow = prod(size[keep]))))
}

#' @export
format.plenkor_expression <- function(x, ...) {
  top <- x$expr$free
  shown <- character(length(x$names))
  shown[top] <- x$names[top]
  formatExpr(x$expr, list(shown = shown, names = x$names, pos = x$pos))
}

#' @export
print.plenkor_expression <- function(x, ...) {
  cat(format(x), "\n", sep = "")
  invisible(x)
}

# `env$shown` is the name each node in scope is written with ("" for a node
# not in scope): a summed node takes its own name, primed until no node in
# scope is written so.
formatExpr <- function(e, env) {
  byPos <- function(v, decreasing) v[order(env$pos[v], decreasing = decreasing)]
  switch(e$t,
    one = "1",
    P = {
      head <- paste(env$shown[byPos(e$head, FALSE)], collapse = ", ")
      if (!length(e$cond)) sprintf("P(%s)", head)
      else sprintf("P(%s | %s)", head, paste(env$shown[byPos(e$cond, TRUE)], collapse = ", "))
    },
    frac = {
      wrap <- function(a) if (a$t == "P") formatExpr(a, env) else paste0("(", formatExpr(a, env), ")")
      paste(wrap(e$num), "/", wrap(e$den))
    },
    sum = {
      # A sum right inside a sum is written as one sum over both.
      over <- e$over
      while (e$e$t == "sum") {
        e <- e$e
        over <- c(over, e$over)
      }
      over <- byPos(over, FALSE)
      for (v in over) {
        name <- env$names[[v]]
        while (name %in% env$shown) name <- paste0(name, "'")
        env$shown[[v]] <- name
      }
      sprintf("sum_{%s} %s", paste(env$shown[over], collapse = ", "), formatExpr(e$e, env))
    },
    prod = {
      key <- vapply(e$f, function(f) {
        if (f$t == "P") max(env$pos[f$head]) else if (!is.null(f$normal)) env$pos[[f$normal]] else -Inf
      }, numeric(1))
      fs <- e$f[order(key, decreasing = TRUE)]
      parts <- vapply(fs, formatExpr, character(1), env)
      last <- length(fs)
      wrap <- vapply(seq_along(fs), function(k) {
        fs[[k]]$t == "frac" || (fs[[k]]$t == "sum" && k < last)
      }, logical(1))
      parts[wrap] <- paste0("(", parts[wrap], ")")
      paste(parts, collapse = " ")
    })
}
