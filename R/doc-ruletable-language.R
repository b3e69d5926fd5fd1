#' The ruletable language
#'
#' A ruletable is a short text that describes a reachability algorithm:
#' which edge types and colors exist, which named node sets it reads, where
#' the search starts, which nodes it reports, and rules saying when the
#' search may step from one edge to the next. \code{\link{reach}} runs it as
#' a breadth-first search over states, in time linear in the size of the
#' graph. This page describes every line of the language, how the search
#' uses it, where failures are reported and how long parsed handles live.
#' The vignette, \code{vignette("ruletables", package = "plenkor")}, teaches
#' the same material by example, and the tables of the package's library
#' (\code{\link{ruletables}}, \code{\link{ruletableFile}}) are worked
#' examples: d- and m-connection, ancestors, descendants, and a colored
#' table for covariate adjustment. \code{\link{reachNodes}} runs any
#' ruletable on a graph with named nodes from \code{\link{edgeList}}.
#'
#' @section A first ruletable:
#' This table finds the nodes d-connected to the set X given the set Z in a
#' DAG (the result also holds X itself and the nodes of Z that the search
#' meets):
#' \preformatted{
#' EDGES --> <--
#' SETS X, Z
#' START <-- AT X
#' OUTPUT ...
#' --> | <-- | current in Z
#' ... | ... | current not in Z
#' }
#' \describe{
#'   \item{\code{EDGES --> <--}}{one directed edge type, written \code{-->}
#'     as seen from its tail and \code{<--} as seen from its head.}
#'   \item{\code{SETS X, Z}}{two node sets, filled from the \code{sets}
#'     argument of \code{reach()} by name.}
#'   \item{\code{START <-- AT X}}{start in every node of X as if it had been
#'     entered through \code{<--}.}
#'   \item{\code{OUTPUT ...}}{a node reached through any edge is reported.}
#'   \item{\code{--> | <-- | current in Z}}{after arriving by \code{-->}
#'     (into a collider), leave by \code{<--} only if the current node is in
#'     Z.}
#'   \item{\code{... | ... | current not in Z}}{every other step is allowed
#'     if the current node is not in Z.}
#' }
#'
#' @section Lines:
#' The text is split at line feeds; every line is trimmed of leading and
#' trailing white space, so indentation and Windows line ends do not matter.
#' Empty lines are skipped, and so are comment lines, whose first non-blank
#' character is \code{#}. A \code{#} after other text does not start a
#' comment: on a rule line it becomes part of the expression and the line
#' fails.
#'
#' A line that begins with one of the keywords \code{EDGES}, \code{COLORS},
#' \code{SETS}, \code{START} or \code{OUTPUT} is that declaration; every
#' other line is a rule line. Keywords are upper case and case-sensitive, so
#' a misspelled keyword (\code{EDGE}, \code{edges}, \code{Sets}) is read as
#' a rule line and reported as a bad rule line: \emph{"expected two
#' occurences of '|' delimiting previous state, next state and expression,
#' found 0 occurences"}. Names of edges, colors and sets are case-sensitive
#' too.
#'
#' Names are resolved when the line that uses them is read, so a
#' declaration must come before the START, OUTPUT and rule lines that use
#' its names. A second \code{EDGES}, \code{COLORS} or \code{SETS} line does
#' not add to the first: it \strong{replaces} it and numbers its names from
#' the start again, while lines read earlier keep the numbers they were
#' given. Write each of these three declarations once, at the top.
#' \code{START} and \code{OUTPUT} lines, on the other hand, add up.
#'
#' @section EDGES:
#' \code{EDGES a b, c, d e}: a comma-separated list of edge types. A piece
#' with \strong{two} strings declares one asymmetric edge type seen from
#' both ends, the string for the tail first: in \code{EDGES --> <--}, an
#' edge given as \code{-->} from node 1 to node 2 is a \code{-->} edge
#' seen from 1 and a \code{<--} edge seen from 2. A piece with \strong{one}
#' string declares a symmetric edge, the same seen from both ends:
#' \code{EDGES ---} suits undirected graphs, and \code{EDGES -->} alone
#' silently makes every \code{-->} edge undirected (a search that follows
#' \code{-->} then walks edges against their direction as well). Likewise
#' \code{EDGES -->, <--} declares two unrelated symmetric edges, not one
#' directed edge. Edge strings contain no white space; more than two strings
#' in a piece, the same string twice, or an empty piece are errors. The
#' library's tables all declare \code{EDGES --> <--, <->, ---, o-> <-o, o-o}:
#' one directed edge, two symmetric ones (bidirected and undirected) and the
#' two edges of PAGs with circle marks, \code{o->} (seen as \code{<-o} from
#' its arrowhead) and the symmetric \code{o-o}.
#'
#' The graph is a list of two-column matrices named by edge strings, one
#' row per edge, for example
#' \code{list("-->" = rbind(c(1, 2), c(3, 2)), "<->" = rbind(c(2, 4)))}.
#' An asymmetric edge may be given under either of its names:
#' \code{list("<--" = rbind(c(2, 1)))} is the same edge as
#' \code{list("-->" = rbind(c(1, 2)))}. A name the ruletable does not
#' declare is an error.
#'
#' @section COLORS and SETS:
#' \code{COLORS a, b} and \code{SETS X, Z} are comma-separated lists of
#' names. Only commas separate, so a name may hold inner spaces
#' (\code{SETS my set}), but an expression splits words at white space and
#' cannot name such a set; an empty name or the same name twice is an error.
#' A set is filled from the element of the \code{sets} list with the same
#' name, a vector of node numbers; a declared set that the list leaves out
#' is empty, and a list element whose name is not declared is an error.
#' Sets named \code{true}, \code{false}, \code{current}, \code{next},
#' \code{and}, \code{or}, \code{not} or \code{in} cannot be used in
#' expressions. Colors are described in their own section below.
#'
#' @section State fields:
#' START, OUTPUT and both sides of a rule name states by a state field: an
#' edge part and an optional color part in square brackets.
#' \itemize{
#'   \item \code{-->} one edge type; \code{-->, <--} any of several;
#'     \code{...} (three dots) every edge type. The wildcard stands alone:
#'     \code{-->, ...} is an error.
#'   \item \code{-->[red]} one color; \code{-->[red, blue]} any of several;
#'     \code{-->[...]}, \code{-->[]} or no brackets at all: every color.
#'     Naming a color needs a \code{COLORS} line.
#' }
#'
#' @section START and OUTPUT:
#' \code{START <state field> AT X, Y}: every node of the sets X and Y
#' becomes a start state, as if it had been entered through the named edge
#' with the named color; with a wildcard, one start state per edge type
#' (and color). \code{AT} must have a space on each side (a tab does not
#' count).
#'
#' \code{OUTPUT <state field>}: a node is reported when it is reached in a
#' state whose edge and color the field names. \code{OUTPUT ...} reports
#' every node reached. Start states count like any other state, so
#' \strong{the result includes the start nodes} whenever their start state
#' is an output state; drop them with \code{setdiff()} when they are not
#' wanted.
#'
#' @section Rules and first-rule-wins:
#' A rule line has three fields separated by \code{|}:
#' \preformatted{
#' <previous state> | <next state> | <expression>
#' }
#' When the search stands at node \code{current}, entered through edge
#' \code{e} with color \code{c}, it considers every edge of \code{current}:
#' that edge's type \code{e2}, as seen from \code{current}, and its other end
#' \code{next}, for every next color \code{c2}. The step is governed by the
#' \strong{first} rule, in file order, whose previous state field matches
#' (\code{e}, \code{c}) and whose next state field matches (\code{e2},
#' \code{c2}). The step is taken when that rule's expression is true; when no
#' rule matches, there is no step.
#'
#' The governing rule is chosen by its state fields alone, before any
#' expression is evaluated. When its expression is false the step is
#' refused; \strong{later rules are never consulted}, even if their
#' expression would be true. Order therefore matters: put specific rules
#' before general ones. Swapping the two rules of the d-separation table
#' above makes \code{... | ... | current not in Z} govern every step, the
#' collider rule is never used: colliders outside Z are silently opened and
#' colliders in Z closed (see the examples).
#'
#' @section Expressions:
#' An expression is built from
#' \itemize{
#'   \item \code{true} and \code{false};
#'   \item membership tests \code{current in S}, \code{current not in S},
#'     \code{next in S} and \code{next not in S}, where \code{current} is
#'     the node being left, \code{next} the node being entered and \code{S}
#'     a declared set;
#'   \item \code{not A}, \code{A and B}, \code{A or B} and braces
#'     \code{( A )}.
#' }
#' Membership binds tightest, then \code{not}, then \code{and} and
#' \code{or}, which have the \strong{same} precedence and group from the
#' left: \code{current in X or current in Z and next in X} means
#' \code{(current in X or current in Z) and next in X}. Use braces whenever
#' \code{and} and \code{or} meet. Words are separated by white space; braces
#' need none.
#'
#' The words are lower case and exact: the always-true condition is
#' \code{true}. \code{TRUE}, \code{!} and \code{&&} are not operators:
#' \code{TRUE} and \code{!} are taken for set names ("could not find set
#' 'TRUE', are you sure you defined it?") and \code{&&} where an operator
#' belongs gives "expected infix operator, closing brace or end of file,
#' found &&". An expression sees only the two nodes and the sets; edge types
#' and colors enter a step only through the rule's state fields.
#'
#' @section Colors:
#' Without a \code{COLORS} line every state has one implicit color. With
#' \code{COLORS a, b, ...}, every state also carries one of the declared
#' colors, and the search keeps a node reached in two colors as two
#' states. The color is a little memory along the walk: a rule such as
#' \code{...[before] | -->[after] | next in M} changes the color when the
#' walk enters M, and \code{OUTPUT ...[after]} then reports only nodes
#' reached after passing through M. A rule whose next state field names no
#' color (or \code{[...]}) allows every next color, so the search may enter
#' \code{next} in each of them; name the color on the right-hand side of
#' every rule of a colored table. The examples below contain a complete
#' colored table.
#'
#' @section The search and its result:
#' A state is a node together with the edge it was entered by (as seen from
#' the node it came from) and a color. The search is breadth-first over
#' states: it queues the start states, takes states in first-in-first-out
#' order, and enters each state at most once, so it takes time linear in
#' the number of nodes and edges for a fixed ruletable. A step refused by
#' an expression may still be taken later from another state.
#'
#' \code{reach()} returns a double vector of node numbers, each node once,
#' in the order the search first reached it in an output state (breadth-first
#' order, not sorted; use \code{sort()} when order does not matter). Node
#' numbers start at 1; doubles are rounded; nodes that occur in no edge are
#' allowed, and a start node that occurs only in a set is reported when its
#' start state is an output state. An empty result is \code{numeric(0)}.
#'
#' @section Tracing a search:
#' \code{reach(..., verbose = TRUE)} prints one line
#' "Initial States: ..." with the start states, a line "Processing state
#' ..." for every state taken from the queue and, indented by two spaces, a
#' line "Found transition '...', add state '...' to queue" for every step
#' taken. States print as
#' \code{(node, edge)}, or as \code{node, edge, color} when the table
#' declares colors. Refused steps print nothing.
#'
#' The trace is written to the \strong{process's standard output}, not to
#' R's console: it shows in R run in a terminal, but not in RStudio's
#' console, in knitr or R Markdown output or in Shiny. To read it there, run
#' the call in a child R process and capture its output, for example
#' \preformatted{
#' script <- tempfile(fileext = ".R")
#' writeLines('library(plenkor); reach(..., verbose = TRUE)', script)
#' trace <- system2(file.path(R.home("bin"), "Rscript"), script,
#'                  stdout = TRUE, stderr = TRUE)
#' }
#'
#' @section Where failures are reported:
#' Every failure of \code{reach()}, \code{parseRuletable()},
#' \code{parseGraph()} or \code{parseSets()} raises the R error "User
#' function panicked: \emph{name}", with \emph{name} the function's name.
#' \strong{The reason is written to the process's standard error}, not
#' into the R error, for example
#' \preformatted{
#' Error: could not read ruletable EDGE --> <--: Parse Error: Parse Ruletable
#' Error: line 1: trying to parse a rule declaration line: expected two
#' occurences of '|' delimiting previous state, next state and expression,
#' found 0 occurences
#'   EDGE --> <--
#' }
#' (one line there, and the offending line quoted below it). The line
#' number counts every line of the text, empty lines and comments included.
#' With \code{tableAsString = TRUE} the message quotes the whole table text
#' where a file name would stand. R run in a terminal shows the reason just
#' above the error; RStudio, knitr and Shiny do not show standard error, so
#' there the error arrives without its reason. To read it, run the call in a
#' child R process as above, with \code{stderr = TRUE}, or start R (or
#' RStudio) from a terminal and look there. Invalid \code{tableAsString} or
#' \code{verbose} values (\code{NA}, a string, a vector) raise their own
#' message ("Must not be NA.", ...) as an ordinary R error.
#'
#' The functions for graphs with named nodes (\code{\link{edgeList}},
#' \code{\link{dseparated}} and the other queries, \code{\link{reachNodes}})
#' check their arguments in R before any of the four runs and raise ordinary
#' R errors of class \code{plenkor_error}, which every console shows:
#' an unknown node name, sets that share nodes, a graph of the wrong kind,
#' or, for \code{reachNodes()}, a table that does not declare the graph's
#' edges or sets or that declares \code{-->} alone, a declaration line the
#' parser refuses, a byte-order mark, or a file that is not a regular file.
#' Any other failure of a table given to \code{reachNodes()} as a file or as
#' text is raised as a \code{plenkor_error} that carries the parser's reason
#' ("argument 'ruletable' could not be parsed: ... line 5: ..."), in every
#' console, and nothing is written to standard error.
#'
#' @section Limits:
#' \itemize{
#'   \item Node numbers go up to 268435456 (2^28); larger numbers are an
#'     error. Memory grows with the largest node number, not with the number
#'     of distinct nodes, so number nodes densely from 1.
#'   \item The search needs one bit per state, that is (largest node
#'     number) x (edge strings) x (colors, at least 1) bits, plus its queue
#'     and the list of reached nodes; the memory check before it counts a
#'     byte per state. These buffers are kept from call to call (up to
#'     64 MiB each always, up to 512 MiB while that is at most a sixteenth of
#'     the memory R may still use), so a repeated query takes no new memory.
#'   \item Edge strings times colors (at least 1) may be at most 8192; the
#'     rule tables have (edge strings x colors)^2 entries.
#'   \item Expressions may nest at most 1000 levels deep.
#'   \item Error messages quote at most the first 80 characters of the
#'     offending line.
#' }
#'
#' @section Handles:
#' \code{\link{parseRuletable}}, \code{\link{parseGraph}} and
#' \code{\link{parseSets}} convert their input once and return a handle, an
#' external pointer of class \code{"Ruletable"}, \code{"Graph"} or
#' \code{"Sets"} that \code{reach()} accepts in place of the input. A graph
#' handle fits every ruletable with the same \code{EDGES} line (same strings
#' in the same order), a sets handle every ruletable with the same
#' \code{SETS} line (spacing aside). With a table that declares otherwise,
#' \code{reach()} fails before searching, and the reason names both
#' declarations: "Error: the graph was built for EDGES <-- --> but the
#' ruletable declares EDGES --> <--". A ruletable handle keeps the table as
#' it was parsed; editing the file later does not change it.
#'
#' A handle lives in the R session that made it until it is garbage
#' collected. It does \strong{not} survive \code{saveRDS()}/\code{readRDS()},
#' \code{save()}/\code{load()}, a saved workspace, or being returned from a
#' forked worker (\code{parallel::mclapply()}) or sent to a cluster node:
#' the copy is an empty pointer, and passing it fails with "User function
#' panicked: ..." (the reason reads "Error: expected a string as ruletable
#' argument.", "Error: edges should be given as list" or "Error: sets should
#' be given as list"). Keep the inputs and parse them again in
#' each session or worker; handles made before forking can be used inside
#' forked workers.
#'
#' A graph from \code{\link{edgeList}} is an ordinary R list: it keeps its
#' parsed handle in a cache for repeated queries, survives
#' \code{saveRDS()}/\code{readRDS()} and is parsed again on its first query
#' after being restored. The query functions parse each library table once
#' per session.
#'
#' @examples
#' dsep <- "
#'   EDGES --> <--
#'   SETS X, Z
#'   START <-- AT X
#'   OUTPUT ...
#'   --> | <-- | current in Z
#'   ... | ... | current not in Z
#' "
#' # 1 --> 2 <-- 3: the collider 2 blocks the path unless Z holds it.
#' g <- list("-->" = rbind(c(1, 2), c(3, 2)))
#' reach(g, list(X = 1), dsep, tableAsString = TRUE)         # 1 2
#' reach(g, list(X = 1, Z = 2), dsep, tableAsString = TRUE)  # 1 2 3
#'
#' # First rule wins: swapped, the general rule governs every step and the
#' # collider is opened although Z is empty.
#' swapped <- "
#'   EDGES --> <--
#'   SETS X, Z
#'   START <-- AT X
#'   OUTPUT ...
#'   ... | ... | current not in Z
#'   --> | <-- | current in Z
#' "
#' reach(g, list(X = 1), swapped, tableAsString = TRUE)      # 1 2 3: wrong
#'
#' # Ancestors of X: walk edges against their direction.
#' anc <- "
#'   EDGES --> <--
#'   SETS X
#'   START <-- AT X
#'   OUTPUT ...
#'   ... | <-- | true
#' "
#' g2 <- list("-->" = rbind(c(1, 2), c(2, 3), c(4, 3), c(3, 5)))
#' reach(g2, list(X = 3), anc, tableAsString = TRUE)         # 3 2 4 1
#' # With a single string the edge is symmetric: 5 is reached as well.
#' undirected <- "
#'   EDGES -->
#'   SETS X
#'   START --> AT X
#'   OUTPUT ...
#'   ... | --> | true
#' "
#' reach(g2, list(X = 3), undirected, tableAsString = TRUE)  # 3 2 4 5 1
#'
#' # Colors: descendants of X along directed paths through M.
#' through <- "
#'   EDGES --> <--
#'   COLORS before, after
#'   SETS X, M
#'   START <--[before] AT X
#'   OUTPUT ...[after]
#'   ...[before] | -->[after] | next in M
#'   ...[before] | -->[before] | next not in M
#'   ...[after] | -->[after] | true
#' "
#' g3 <- list("-->" = rbind(c(1, 2), c(2, 3), c(1, 4), c(4, 5), c(3, 5)))
#' reach(g3, list(X = 1, M = 2), through, tableAsString = TRUE)  # 2 3 5
#'
#' # A misspelled keyword: the R error names the function only; the reason
#' # ("... found 0 occurences") is on the process's standard error.
#' try(reach(g, list(X = 1), "EDGE --> <--", tableAsString = TRUE))
#'
#' # Handles: parse once, query many times.
#' rt <- parseRuletable(dsep, tableAsString = TRUE)
#' gh <- parseGraph(g, rt)
#' reach(gh, list(X = 1), rt)
#' reach(gh, list(X = 1, Z = 2), rt)
#' @seealso \code{\link{reach}}, \code{\link{parseRuletable}},
#'   \code{\link{parseGraph}}, \code{\link{parseSets}};
#'   \code{\link{ruletables}} for the library, \code{\link{reachNodes}} and
#'   \code{\link{edgeList}} for graphs with named nodes;
#'   \code{vignette("ruletables", package = "plenkor")},
#'   \code{\link{plenkor-package}}
#' @noMd
#' @name ruletable-language
#' @aliases ruletable
NULL
