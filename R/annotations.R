# Annotations a graph brings from its source (dagitty's [exposure], [outcome],
# [latent] and [adjusted] marks), kept as attributes of the converted graph.

# The node names (numbers for a graph without names) marked `mark` ("exposure",
# "outcome", "latent" or "adjusted"), or NULL when none are.
markedNodes <- function(g, mark) attr(g, mark, exact = TRUE)
