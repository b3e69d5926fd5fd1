#include "lib/user_interrupt.h"

#include <R_ext/Utils.h>
#include <Rinternals.h>

namespace {

void check_interrupt(void*) { R_CheckUserInterrupt(); }

}  // namespace

bool UserInterrupt::requested(void* self) {
  UserInterrupt& interrupt = *static_cast<UserInterrupt*>(self);
  if (interrupt.seen_) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now - interrupt.last_ < kInterval) return false;
  interrupt.last_ = now;
  // False when R_CheckUserInterrupt jumped, which it does for a pending
  // interrupt (or an error while processing events, also a reason to stop).
  interrupt.seen_ = !R_ToplevelExec(check_interrupt, nullptr);
  return interrupt.seen_;
}
