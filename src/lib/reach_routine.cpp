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
#include <memory>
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

// An object for the length of one call: borrowed from a handle or built here.
template <typename T>
struct InUse {
  std::unique_ptr<T> owned;
  const T* object = nullptr;
};

// What tells a graph handle from a sets handle when borrowing one.
template <typename T>
struct HandleKind {
  const T* (*object_of)(SEXP value);
  std::string HandleDeclarations::*declaration;
  std::string (*declaration_of)(const Ruletable& ruletable);
  const char* subject;  // "graph was", "sets were"
  const char* keyword;  // "EDGES", "SETS"
};

const HandleKind<Graph> kGraphHandle{handle_graph, &HandleDeclarations::edges, edge_declaration,
                                     "graph was", "EDGES"};
const HandleKind<Sets> kSetsHandle{handle_sets, &HandleDeclarations::sets, set_declaration,
                                   "sets were", "SETS"};

// The object of a handle of `kind`, when its declaration is the ruletable's;
// otherwise the value read and built by `build`. A ruletable handle has its
// declarations at hand (`table_declarations`); a text's are written only when
// a handle needs them. A handle of the other kind is not one of `kind`: it is
// read as a raw value and rejected there.
template <typename T, typename Build>
std::variant<InUse<T>, Failure> borrow_or_build(SEXP value, const HandleKind<T>& kind,
                                                const Ruletable& rules,
                                                const HandleDeclarations* table_declarations,
                                                Build build) {
  InUse<T> in_use;
  in_use.object = kind.object_of(value);
  if (in_use.object != nullptr) {
    std::string written;
    const std::string& declared = table_declarations ? table_declarations->*kind.declaration
                                                     : (written = kind.declaration_of(rules));
    const std::string& built_for = handle_declarations(value)->*kind.declaration;
    if (auto failure = mismatch(kind.subject, kind.keyword, built_for, declared)) {
      return std::move(*failure);
    }
    return in_use;
  }
  auto built = build();
  if (auto* failure = std::get_if<Failure>(&built)) return std::move(*failure);
  in_use.owned = std::make_unique<T>(std::move(std::get<T>(built)));
  in_use.object = in_use.owned.get();
  return in_use;
}

// The search, its trace on stdout when `verbose`; the reached nodes one-based
// in a new R double vector.
BodyResult search_body(const Graph& graph, const Sets& sets, const Ruletable& rules, bool verbose,
                       UserInterrupt& interrupt) {
  std::optional<SigpipeIgnored> sigpipe_ignored;
  if (verbose) sigpipe_ignored.emplace();
  // The node list's memory is kept from call to call (kept_memory.h), like the
  // search's own tables: taken here, handed back once it is copied into R's
  // vector.
  static KeptMemory<std::vector<uint64_t>> kept_nodes;
  std::vector<uint64_t> nodes = kept_nodes.take();
  auto error = reach_into(graph, sets, rules, verbose ? stdout : nullptr, interrupt.hook(), nodes);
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
  kept_nodes.keep(std::move(nodes));
  return result;
}

// The memory of the last graph built from raw lists, kept for the next one
// (kept_memory.h): taken while a call builds its graph, handed back after the
// search.
KeptMemory<Graph>& kept_graph() {
  static KeptMemory<Graph> kept;
  return kept;
}

}  // namespace

BodyResult reach_body(SEXP graph_value, SEXP sets_value, SEXP ruletable, bool table_as_string,
                      bool verbose, UserInterrupt& interrupt) {
  auto table = ruletable_argument(ruletable, table_as_string, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&table)) return std::move(*failure);
  const Ruletable& rules = *std::get<RuletableInUse>(table).table;
  const HandleDeclarations* table_declarations = handle_declarations(ruletable);

  auto graph = borrow_or_build(graph_value, kGraphHandle, rules, table_declarations, [&] {
    return build_graph(graph_value, rules, interrupt.hook(), kept_graph().take());
  });
  if (auto* failure = std::get_if<Failure>(&graph)) return std::move(*failure);
  auto sets = borrow_or_build(sets_value, kSetsHandle, rules, table_declarations,
                              [&] { return build_sets(sets_value, rules, interrupt.hook()); });
  if (auto* failure = std::get_if<Failure>(&sets)) return std::move(*failure);
  InUse<Graph>& graph_in_use = std::get<InUse<Graph>>(graph);
  BodyResult result = search_body(*graph_in_use.object, *std::get<InUse<Sets>>(sets).object, rules,
                                  verbose, interrupt);
  if (graph_in_use.owned) kept_graph().keep(std::move(*graph_in_use.owned));
  return result;
}
