/*
 * Writes a line-by-line account of a search to a C stream. Each traced step assembles its text in
 * the shared buffer line_, turning indices into the names copied at construction, then hands it to
 * write, which empties the buffer. An index without a name, or a failed write other than a bad
 * handle, comes back as an error that ends the line early.
 */
#include "trace.h"

#include <cerrno>
#include <cstring>

#include "rule_plan.h"

// A null stream leaves the name tables empty, so append_edge would then fail for every index.
Tracer::Tracer(std::FILE* out, const Ruletable& ruletable) : out_(out) {
  if (out_ == nullptr) return;
  edges_ = edge_names(ruletable);
  colors_ = color_names(ruletable);
  // Without declared colors a state still carries a color index (color_dim is 1) but colors_ is
  // empty, so looking up color 0 would fail; the flag keeps it from being printed.
  with_colors_ = ruletable.color_count() > 0;
}

std::optional<ReachError> Tracer::initial_states(const Ruletable& ruletable, const Sets& sets,
                                                 InterruptCounter& interrupt) {
  line_ = "Initial States: ";
  // The separator can't be decided from line_, because a spill clears it in the middle of the
  // list.
  bool first = true;
  auto listed = for_each_start_state(ruletable, sets, interrupt,
                                     [&](const State& state) -> std::optional<ReachError> {
                                       if (!first) line_ += ", ";
                                       first = false;
                                       if (auto error = append_state(state)) return error;
                                       // A start set can hold millions of nodes: hand the line over
                                       // in pieces.
                                       if (line_.size() >= kSpill) return write(false);
                                       return std::nullopt;
                                     });
  if (listed) return listed;
  return end_line();
}

std::optional<ReachError> Tracer::processing(const State& state) {
  line_ = "Processing state ";
  if (auto error = append_state(state)) return error;
  return end_line();
}

// Without colors, a step from node 0 to node 1 with edge --> at both ends gives "  Found
// transition '--> 1 --> 2', add state '(2, -->)' to queue".
std::optional<ReachError> Tracer::transition(const State& from, const State& to) {
  line_ = "  Found transition '";
  if (auto error = append_step_end(from)) return error;
  line_ += ' ';
  if (auto error = append_step_end(to)) return error;
  line_ += "', add state '";
  if (auto error = append_state(to)) return error;
  line_ += "' to queue";
  return end_line();
}

// Nodes count from 0 in the search and from 1 in the trace.
void Tracer::append_node(uint64_t node) { line_ += std::to_string(node + 1); }

std::optional<ReachError> Tracer::append_edge(uint64_t edge) {
  if (edge >= edges_.size()) return out_of_range("edge names", edge, edges_.size());
  line_ += edges_[edge];
  return std::nullopt;
}

std::optional<ReachError> Tracer::append_color(uint64_t color) {
  if (color >= colors_.size()) return out_of_range("color names", color, colors_.size());
  line_ += colors_[color];
  return std::nullopt;
}

std::optional<ReachError> Tracer::append_bracketed_color(uint64_t color) {
  line_ += '[';
  if (auto error = append_color(color)) return error;
  line_ += ']';
  return std::nullopt;
}

// One end of a transition: "{edge} [{color}] {node}", the color only when
// colors are declared.
std::optional<ReachError> Tracer::append_step_end(const State& state) {
  if (auto error = append_edge(state.edge)) return error;
  line_ += ' ';
  if (with_colors_) {
    if (auto error = append_bracketed_color(state.color)) return error;
    line_ += ' ';
  }
  append_node(state.node);
  return std::nullopt;
}

// With colors a state is a flat "node, edge, color"; without, "(node, edge)".
std::optional<ReachError> Tracer::append_state(const State& state) {
  if (!with_colors_) line_ += '(';
  append_node(state.node);
  line_ += ", ";
  if (auto error = append_edge(state.edge)) return error;
  if (with_colors_) {
    line_ += ", ";
    if (auto error = append_color(state.color)) return error;
  } else {
    line_ += ')';
  }
  return std::nullopt;
}

std::optional<ReachError> Tracer::end_line() {
  line_ += '\n';
  return write(true);
}

// A stream without a valid handle swallows the trace: the search goes on as if
// every line had been written. Any other failure ends the search.
std::optional<ReachError> Tracer::write(bool flush) {
  if (dropped_) {
    line_.clear();
    return std::nullopt;
  }
  // Success need not reset errno, so a stale EBADF from an earlier call could pass for a bad
  // handle and silence the trace.
  errno = 0;
  bool ok = std::fwrite(line_.data(), 1, line_.size(), out_) == line_.size();
  // fwrite may only fill the stream's buffer, so a failure can first show at the flush.
  if (ok && flush) ok = std::fflush(out_) == 0;
  line_.clear();
  if (ok) return std::nullopt;
  const int error = errno;
  if (error == EBADF) {
    dropped_ = true;
    return std::nullopt;
  }
  return ReachError{std::string("failed printing to stdout: ") + std::strerror(error)};
}
