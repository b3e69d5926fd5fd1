// The frame around every registered routine.
//
// A routine converts its flag arguments, runs its body and returns the body's R
// value. Every failure leaves through one exit: the body's objects are destroyed
// first (the work happens in an inner scope), and only then does R's error (or
// the continuation of an R error caught by cpp11::unwind_protect) longjmp out,
// so no destructor is ever skipped. Failures of a user routine's body are
// written to the process's standard error and raised as
// "User function panicked: {name}"; flag conversion errors are raised as they
// are. A body stopped by the user's interrupt (lib/user_interrupt.h) leaves the
// same way, and R's own interrupt is raised instead of an error.
#pragma once

#include <array>
#include <cpp11/R.hpp>
#include <cpp11/sexp.hpp>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

// The failure of a routine body; `message` is what the diagnostic carries.
// An interrupted body writes no diagnostic: R signals its interrupt.
struct Failure {
  std::string message;
  bool interrupted = false;
};

// What a routine body gives: its R result or its failure.
using BodyResult = std::variant<cpp11::sexp, Failure>;

// The error of converting one R argument; `message` is what R shows.
struct ConversionError {
  std::string message;
};

// Element i of a character vector. A vector made by R's ALTREP framework (the
// deferred result of as.character(1:n), say) makes its elements on first
// access, an allocation that can fail with an R error; the read runs under
// unwind protection, so the error reaches R only after this frame's C++
// objects are gone. Every string element is read through here.
SEXP string_element(SEXP vector, R_xlen_t i);

// "Null", "Logicals", "Doubles", ... for an R value's type.
const char* r_type_name(SEXP value);

// Whether `value` is NA: NA_STRING itself, or a vector of length one whose
// element is NA (logical, integer, double, complex or string).
bool is_na_scalar(SEXP value);

// A scalar logical flag such as `tableAsString`.
std::variant<bool, ConversionError> flag_argument(SEXP value);

// The converted flags of one call, in argument order.
using Flags = std::array<bool, 2>;

// The flag arguments of one call, as written at the call of run_routine:
// `{}`, `{tableAsString}` or `{tableAsString, verbose}`. There is no
// constructor for more than Flags holds, so a third flag does not compile.
class FlagValues {
 public:
  FlagValues() = default;
  FlagValues(SEXP first) : values_{first, nullptr}, count_(1) {}
  FlagValues(SEXP first, SEXP second) : values_{first, second}, count_(2) {}

  const SEXP* begin() const { return values_.data(); }
  const SEXP* end() const { return values_.data() + count_; }

 private:
  std::array<SEXP, std::tuple_size<Flags>::value> values_{};
  size_t count_ = 0;
};

// How a routine reports a failure of its body: the four user routines write
// the diagnostic and raise "User function panicked: {name}"; the metadata pair
// and every door routine (door/init.cpp) raise the failure's message itself
// and write nothing.
enum class FailureStyle { Panic, Plain };

namespace frame_detail {

// Everything a finished body leaves behind. Lives only in the inner scope of
// run_routine.
class Outcome {
 public:
  // Takes over the body's hold on its result: a new hold would allocate, and
  // nothing here may call into R outside unwind protection.
  static Outcome success(cpp11::sexp&& value) { return Outcome(std::move(value)); }
  static Outcome failure(std::string r_message, std::string diagnostic);
  static Outcome unwind(SEXP token);
  static Outcome interrupt(std::string r_message);

  bool ok() const { return ok_; }
  SEXP value() const { return value_; }
  // Writes the diagnostic (if any) and parks the R error text or unwind
  // token in process-wide storage for raise_staged().
  void stage() const;

 private:
  explicit Outcome(cpp11::sexp&& value) : ok_(true), value_(std::move(value)) {}
  Outcome() = default;

  bool ok_ = false;
  cpp11::sexp value_;
  SEXP token_ = nullptr;
  bool interrupted_ = false;
  std::string r_message_;
  std::string diagnostic_;
};

// Converts the flags and runs the body, catching every C++ exception and every
// R error raised under cpp11::unwind_protect.
template <typename Body>
Outcome run_body(const char* name, FailureStyle style, const FlagValues& flag_values, Body& body);

// Raises the staged R error or interrupt, or continues the staged R unwind.
// Call only when no C++ object with a destructor is alive in the routine.
[[noreturn]] void raise_staged();

Outcome outcome_from_current_exception(const char* name, FailureStyle style);

}  // namespace frame_detail

// Runs one routine: `body(flags)` returns a BodyResult. Returns the body's R
// value on success and does not return otherwise.
template <typename Body>
SEXP run_routine(const char* name, FailureStyle style, FlagValues flag_values, Body&& body) {
  {
    frame_detail::Outcome out = frame_detail::run_body(name, style, flag_values, body);
    if (out.ok()) return out.value();
    out.stage();
  }  // every C++ object of the call is gone here
  frame_detail::raise_staged();
}

// The R lock: calls into R's C interface are serialised by one process-wide
// lock that the holding thread may re-enter. R calls routines on its main
// thread only, so in practice this never waits.
class RLock {
 public:
  RLock();
  ~RLock();
  RLock(const RLock&) = delete;
  RLock& operator=(const RLock&) = delete;

 private:
  bool taken_;
};

template <typename Body>
frame_detail::Outcome frame_detail::run_body(const char* name, FailureStyle style,
                                             const FlagValues& flag_values, Body& body) {
  try {
    RLock lock;
    Flags flags{};
    bool* flag_out = flags.data();  // FlagValues holds no more than Flags
    for (SEXP value : flag_values) {
      auto flag = flag_argument(value);
      if (auto* error = std::get_if<ConversionError>(&flag)) {
        return Outcome::failure(std::move(error->message), "");
      }
      *flag_out++ = std::get<bool>(flag);
    }
    BodyResult result = body(static_cast<const Flags&>(flags));
    if (auto* failure = std::get_if<Failure>(&result)) {
      if (failure->interrupted) {
        return Outcome::interrupt(std::string("User function panicked: ") + name);
      }
      if (style == FailureStyle::Plain) return Outcome::failure(failure->message, "");
      return Outcome::failure(std::string("User function panicked: ") + name,
                              std::move(failure->message));
    }
    return Outcome::success(std::move(std::get<cpp11::sexp>(result)));
  } catch (...) {
    return outcome_from_current_exception(name, style);
  }
}
