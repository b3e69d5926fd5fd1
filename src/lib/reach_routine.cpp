// The reach routine: a ruletable, a graph and sets (each parsed here or
// borrowed from a handle), one search, and the reached nodes as R numbers.
//
// Handles are used as they are: a graph or sets built against a ruletable with
// other declarations is not detected here. The search checks every table read,
// so such a mismatch ends in a failure, never in a read outside a table.
#include <signal.h>

#include <cpp11/protect.hpp>
#include <cstdio>
#include <optional>

#include "lib/graph_sets.h"
#include "lib/handles.h"
#include "lib/routines.h"
#include "lib/ruletable_argument.h"
#include "reach.h"

namespace {

// R answers SIGPIPE with an R error raised from its signal handler, which would
// jump out of the trace writer past the search's destructors and leave the
// signal blocked. While the search runs the signal is ignored (and unblocked,
// so none stays pending): a write to a closed pipe then fails with EPIPE and
// ends the search like any other write failure. The previous disposition and
// mask come back on every path.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_action_);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, &previous_mask_);
  }
  ~SigpipeIgnored() {
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    sigaction(SIGPIPE, &previous_action_, nullptr);
  }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction previous_action_;
  sigset_t previous_mask_;
};

}  // namespace

BodyResult reach_body(SEXP graph_value, SEXP sets_value, SEXP ruletable, bool table_as_string,
                      bool verbose) {
  auto table = ruletable_argument(ruletable, table_as_string);
  if (auto* failure = std::get_if<Failure>(&table)) return std::move(*failure);
  const Ruletable& rules = *std::get<RuletableInUse>(table).table;

  // A handle of the other kind is not a Graph (or Sets) handle: it is read as a
  // raw value and rejected there.
  std::optional<Graph> built_graph;
  const Graph* graph = handle_graph(graph_value);
  if (graph == nullptr) {
    auto built = build_graph(graph_value, rules);
    if (auto* failure = std::get_if<Failure>(&built)) return std::move(*failure);
    graph = &built_graph.emplace(std::move(std::get<Graph>(built)));
  }

  std::optional<Sets> built_sets;
  const Sets* sets = handle_sets(sets_value);
  if (sets == nullptr) {
    auto built = build_sets(sets_value, rules);
    if (auto* failure = std::get_if<Failure>(&built)) return std::move(*failure);
    sets = &built_sets.emplace(std::move(std::get<Sets>(built)));
  }

  std::optional<SigpipeIgnored> sigpipe_ignored;
  if (verbose) sigpipe_ignored.emplace();
  auto reached = reach(*graph, *sets, rules, verbose ? stdout : nullptr);
  // The trace goes straight to the process's stdout; R's own output may follow
  // at once, so it must not wait in the buffer.
  if (verbose) std::fflush(stdout);
  sigpipe_ignored.reset();
  if (auto* error = std::get_if<ReachError>(&reached)) return Failure{std::move(error->message)};
  const auto& nodes = std::get<std::vector<uint64_t>>(reached);

  // Allocation may raise an R error; under cpp11::safe it becomes an exception
  // that the frame turns back into R's unwind once this scope is gone.
  cpp11::sexp result = cpp11::safe[Rf_allocVector](REALSXP, static_cast<R_xlen_t>(nodes.size()));
  double* out = REAL(result);
  for (size_t i = 0; i < nodes.size(); ++i) out[i] = static_cast<double>(nodes[i] + 1);
  return result;
}
