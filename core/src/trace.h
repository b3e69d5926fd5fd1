// The verbose trace of a search: one "Initial States" line, then for every
// state taken from the queue a "Processing state" line and a "Found
// transition" line for every step it takes. Each line is flushed as it ends,
// so the trace and the caller's own output on the same stream stay in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "instance.h"
#include "interrupt.h"
#include "ruletable.h"
#include "search_state.h"

// Formats and writes the trace. Constructed for every search but holds no
// names and does no work unless it has a stream.
class Tracer {
 public:
  Tracer(std::FILE* out, const Ruletable& ruletable);

  bool on() const { return out_ != nullptr; }

  std::optional<ReachError> initial_states(const Ruletable& ruletable, const Sets& sets,
                                           InterruptCounter& interrupt);
  std::optional<ReachError> processing(const State& state);
  std::optional<ReachError> transition(const State& from, const State& to);

 private:
  static constexpr size_t kSpill = 1 << 16;

  void append_node(uint64_t node);
  std::optional<ReachError> append_edge(uint64_t edge);
  std::optional<ReachError> append_color(uint64_t color);
  std::optional<ReachError> append_bracketed_color(uint64_t color);
  std::optional<ReachError> append_step_end(const State& state);
  std::optional<ReachError> append_state(const State& state);
  std::optional<ReachError> end_line();
  std::optional<ReachError> write(bool flush);

  std::FILE* out_;
  std::vector<std::string> edges_;
  std::vector<std::string> colors_;
  bool with_colors_ = false;
  bool dropped_ = false;
  std::string line_;
};
