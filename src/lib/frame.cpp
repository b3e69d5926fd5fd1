#include "lib/frame.h"

#include <cpp11/protect.hpp>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>

#include "interrupt.h"

// R's interrupt, as a Ctrl-C raises it; declared for packages by
// R_ext/GraphicsDevice.h, which needs much more around it.
extern "C" void Rf_onintr(void);

namespace {

// The text of the most recently raised R error. R's error call does not
// return, so the text must outlive the routine that raised it.
std::string& last_error() {
  static std::string text;
  return text;
}

// An R error caught by cpp11::unwind_protect, waiting to be continued.
SEXP staged_token = nullptr;
// A user interrupt, waiting to be raised.
bool staged_interrupt = false;

std::recursive_mutex r_mutex;
thread_local bool r_lock_held = false;

void write_diagnostic(const std::string& text) {
  // Written with its length, so a NUL inside the text does not cut it short.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

bool is_na_scalar(SEXP value) {
  if (TYPEOF(value) == CHARSXP) return value == NA_STRING;
  if (Rf_xlength(value) != 1) return false;
  switch (TYPEOF(value)) {
    case LGLSXP:
      return LOGICAL(value)[0] == NA_LOGICAL;
    case INTSXP:
      return INTEGER(value)[0] == NA_INTEGER;
    case REALSXP:
      return R_IsNA(REAL(value)[0]);
    case CPLXSXP:
      return R_IsNA(COMPLEX(value)[0].r);
    case STRSXP:
      return string_element(value, 0) == NA_STRING;
    default:
      return false;
  }
}

SEXP string_element(SEXP vector, R_xlen_t i) {
  return cpp11::unwind_protect([&] { return STRING_ELT(vector, i); });
}

const char* r_type_name(SEXP value) {
  static const char* const names[] = {
      "Null",     "Symbol",      "Pairlist", "Function", "Environment", "Promise", "Language",
      "Special",  "Builtin",     "Rstr",     "Logicals", "Unknown",     "Unknown", "Integers",
      "Doubles",  "Complexes",   "Strings",  "Dot",      "Any",         "List",    "Expressions",
      "Bytecode", "ExternalPtr", "WeakRef",  "Raw",      "S4"};
  const unsigned type = static_cast<unsigned>(TYPEOF(value));
  return type < sizeof(names) / sizeof(names[0]) ? names[type] : "Unknown";
}

std::variant<bool, ConversionError> flag_argument(SEXP value) {
  if (is_na_scalar(value)) return ConversionError{"Must not be NA."};
  if (TYPEOF(value) != LGLSXP) {
    return ConversionError{std::string("Expected Logicals got ") + r_type_name(value)};
  }
  const R_xlen_t length = Rf_xlength(value);
  if (length == 0) return ConversionError{"Expected non zero length"};
  if (length > 1) {
    return ConversionError{std::string("Expected Scalar, got ") + r_type_name(value)};
  }
  return LOGICAL(value)[0] != 0;
}

RLock::RLock() : taken_(!r_lock_held) {
  if (taken_) {
    r_mutex.lock();
    r_lock_held = true;
  }
}

RLock::~RLock() {
  if (taken_) {
    r_lock_held = false;
    r_mutex.unlock();
  }
}

namespace frame_detail {

Outcome Outcome::failure(std::string r_message, std::string diagnostic) {
  Outcome out;
  out.r_message_ = std::move(r_message);
  out.diagnostic_ = std::move(diagnostic);
  return out;
}

Outcome Outcome::interrupt(std::string r_message) {
  Outcome out;
  out.interrupted_ = true;
  out.r_message_ = std::move(r_message);
  return out;
}

Outcome Outcome::unwind(SEXP token) {
  Outcome out;
  out.token_ = token;
  return out;
}

void Outcome::stage() const {
  if (token_ != nullptr) {
    staged_token = token_;
    return;
  }
  if (!diagnostic_.empty()) write_diagnostic(diagnostic_);
  staged_token = nullptr;
  staged_interrupt = interrupted_;
  last_error() = r_message_;
}

void raise_staged() {
  if (staged_token != nullptr) {
    SEXP token = staged_token;
    staged_token = nullptr;
    R_ContinueUnwind(token);
  }
  if (staged_interrupt) {
    staged_interrupt = false;
    // Signals R's interrupt condition, and jumps like a Ctrl-C anywhere else.
    Rf_onintr();
    // A calling handler resumed: the work is gone all the same.
    write_diagnostic(kInterruptedMessage);
  }
  // "%s": a '%' in the text stays a '%'.
  Rf_error("%s", last_error().c_str());
}

Outcome outcome_from_current_exception(const char* name, FailureStyle style) {
  std::string what;
  try {
    throw;
  } catch (const cpp11::unwind_exception& e) {
    return Outcome::unwind(e.token);
  } catch (const std::bad_alloc&) {
    what = "internal error: out of memory";
  } catch (const std::exception& e) {
    what = std::string("internal error: ") + e.what();
  } catch (...) {
    what = "internal error: unknown exception";
  }
  if (style == FailureStyle::Plain) return Outcome::failure(std::move(what), "");
  return Outcome::failure(std::string("User function panicked: ") + name, std::move(what));
}

}  // namespace frame_detail
