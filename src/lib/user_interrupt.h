// Ctrl-C during long work: the core's interrupt hook, answered from R.
//
// R's signal handler only marks an interrupt as pending; R acts on it when
// someone calls R_CheckUserInterrupt, which then jumps out. Under
// R_ToplevelExec the jump ends at that call instead, so the hook learns that
// the user asked to stop without leaving the C++ frames. The body then stops,
// everything it built is released, and the frame raises R's own interrupt
// (lib/frame.h), so that tryCatch(..., interrupt = ) runs as for any Ctrl-C.
#pragma once

#include <chrono>
#include <utility>

#include "interrupt.h"
#include "lib/frame.h"

class UserInterrupt {
 public:
  UserInterrupt() : last_(std::chrono::steady_clock::now()) {}
  UserInterrupt(const UserInterrupt&) = delete;
  UserInterrupt& operator=(const UserInterrupt&) = delete;

  // For the core; valid while this object is.
  Interrupt hook() { return Interrupt{&requested, this}; }
  bool seen() const { return seen_; }

 private:
  // Asks R at most every kInterval: the core asks far more often (every batch
  // of states), and a clock read is much cheaper than a look into R.
  static constexpr std::chrono::milliseconds kInterval{10};
  static bool requested(void* self);

  std::chrono::steady_clock::time_point last_;
  bool seen_ = false;
};

// Runs `work(interrupt)`; once an interrupt was seen, whatever the work
// returned gives way to the interrupted failure.
template <typename Work>
BodyResult interruptible(Work&& work) {
  UserInterrupt interrupt;
  BodyResult result = std::forward<Work>(work)(interrupt);
  if (interrupt.seen()) return Failure{kInterruptedMessage, true};
  return result;
}
