// The reach routine: a ruletable, a graph and sets (each parsed here or
// borrowed from a handle), one search, and the reached nodes as R numbers.
//
// A graph handle is used only with a ruletable of the EDGES declaration it was
// built for, and a sets handle only with its SETS declaration: with another,
// edge and set indices would name other edges and sets, and the search would
// run without complaint to a meaningless result.
#include <signal.h>

#include <cpp11/protect.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/graph_sets.h"
#include "lib/handles.h"
#include "lib/routines.h"
#include "lib/ruletable_argument.h"
#include "reach.h"
#include "search_tables.h"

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

// "EDGES --> <--", or "no EDGES line" for an empty declaration.
std::string declaration_line(const char* keyword, const std::string& declaration) {
  if (declaration.empty()) return std::string("no ") + keyword + " line";
  return keyword + (" " + declaration);
}

// "Error: the graph was built for EDGES --> <-- but the ruletable declares
// EDGES <-- -->", when the two differ.
std::optional<Failure> mismatch(const char* handle, const char* keyword,
                                const std::string& built_for, const std::string& declared) {
  if (built_for == declared) return std::nullopt;
  return Failure{std::string("Error: the ") + handle + " built for " +
                 declaration_line(keyword, built_for) + " but the ruletable declares " +
                 declaration_line(keyword, declared)};
}

}  // namespace

BodyResult reach_body(SEXP graph_value, SEXP sets_value, SEXP ruletable, bool table_as_string,
                      bool verbose, UserInterrupt& interrupt) {
  auto table = ruletable_argument(ruletable, table_as_string, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&table)) return std::move(*failure);
  const Ruletable& rules = *std::get<RuletableInUse>(table).table;
  // A ruletable handle has its declarations at hand; a text's are written
  // only when a graph or sets handle needs them.
  const HandleDeclarations* table_declarations = handle_declarations(ruletable);

  // A handle of the other kind is not a Graph (or Sets) handle: it is read as a
  // raw value and rejected there.
  std::optional<Graph> built_graph;
  const Graph* graph = handle_graph(graph_value);
  if (graph != nullptr) {
    std::string written;
    const std::string& declared =
        table_declarations ? table_declarations->edges : (written = edge_declaration(rules));
    if (auto failure = mismatch("graph was", "EDGES", handle_declarations(graph_value)->edges,
                                declared)) {
      return std::move(*failure);
    }
  } else {
    auto built = build_graph(graph_value, rules, interrupt.hook());
    if (auto* failure = std::get_if<Failure>(&built)) return std::move(*failure);
    graph = &built_graph.emplace(std::move(std::get<Graph>(built)));
  }

  std::optional<Sets> built_sets;
  const Sets* sets = handle_sets(sets_value);
  if (sets != nullptr) {
    std::string written;
    const std::string& declared =
        table_declarations ? table_declarations->sets : (written = set_declaration(rules));
    if (auto failure =
            mismatch("sets were", "SETS", handle_declarations(sets_value)->sets, declared)) {
      return std::move(*failure);
    }
  } else {
    auto built = build_sets(sets_value, rules, interrupt.hook());
    if (auto* failure = std::get_if<Failure>(&built)) return std::move(*failure);
    sets = &built_sets.emplace(std::move(std::get<Sets>(built)));
  }

  std::optional<SigpipeIgnored> sigpipe_ignored;
  if (verbose) sigpipe_ignored.emplace();
  // The node list's memory is kept from call to call, like the search's own
  // tables: taken here, handed back once it is copied into R's vector. A call
  // made meanwhile (from an event handler run while polling for interrupts)
  // finds the slot empty and uses a vector of its own.
  static std::vector<uint64_t> kept_nodes;
  std::vector<uint64_t> nodes = std::move(kept_nodes);
  auto error = reach_into(*graph, *sets, rules, verbose ? stdout : nullptr, interrupt.hook(), nodes);
  // The trace goes straight to the process's stdout; R's own output may follow
  // at once, so it must not wait in the buffer.
  if (verbose) std::fflush(stdout);
  sigpipe_ignored.reset();
  if (error) return Failure{std::move(error->message)};

  // Allocation may raise an R error; under cpp11::safe it becomes an exception
  // that the frame turns back into R's unwind once this scope is gone.
  cpp11::sexp result = cpp11::safe[Rf_allocVector](REALSXP, static_cast<R_xlen_t>(nodes.size()));
  double* out = REAL(result);
  for (size_t i = 0; i < nodes.size(); ++i) out[i] = static_cast<double>(nodes[i] + 1);
  if (worth_keeping(nodes.capacity() * sizeof(uint64_t))) kept_nodes = std::move(nodes);
  return result;
}
