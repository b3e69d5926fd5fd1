// Stopping long work on request (a user's Ctrl-C, say) without the core
// knowing who asks.
//
// The caller hands in an `Interrupt`: a plain function and its context, asked
// whether to stop. Long loops count their work with an `InterruptCounter` and
// ask every kInterruptStride units, so a request is seen within a fraction of
// a millisecond of work while the question costs nothing measurable. Work that
// stops returns its usual error value with the message kInterruptedMessage;
// the caller, which knows whether it asked to stop, reports it as it likes.
#pragma once

#include <cstdint>

struct Interrupt {
  // Returns true to stop. Null: never stop.
  bool (*requested)(void* context) = nullptr;
  void* context = nullptr;
};

inline constexpr char kInterruptedMessage[] = "interrupted";

// Units of work (rows, bytes, states) between two questions.
inline constexpr uint64_t kInterruptStride = uint64_t{1} << 16;

class InterruptCounter {
 public:
  explicit InterruptCounter(const Interrupt& interrupt) : interrupt_(interrupt) {}

  // Counts `work` units and, when a stride has passed, asks: true when the
  // hook says stop (the caller then stops; later calls may not say so again
  // until the next stride). Three instructions a call otherwise.
  bool stop(uint64_t work = 1) {
    done_ += work;
    if (done_ < kInterruptStride) return false;
    done_ = 0;
    return ask();
  }

  // Asks now, whatever was counted.
  bool ask() {
    if (!stopped_ && interrupt_.requested != nullptr) {
      stopped_ = interrupt_.requested(interrupt_.context);
    }
    return stopped_;
  }

  bool stopped() const { return stopped_; }

 private:
  Interrupt interrupt_;
  uint64_t done_ = 0;
  bool stopped_ = false;
};
