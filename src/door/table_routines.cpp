/*
 * Turns what the parser finds in a user's ruletable, or what a routine body gave, into named R
 * lists. declarations_body reads the text first and its declarations from those bytes, and the
 * helpers above it build the R strings and lists. Allocations go through cpp11::safe, so an R
 * error unwinds as a C++ exception and destructors still run.
 */
#include "door/table_routines.h"

#include <Rinternals.h>

#include <cpp11/protect.hpp>
#include <cpp11/sexp.hpp>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lib/ruletable_argument.h"
#include "ruletable.h"

namespace {

// A UTF-8 CHARSXP of `text`, its NUL bytes given as U+001A.
SEXP utf8_char(std::string text) {
  for (char& c : text) {
    // One byte replaces one byte, so the length passed below stays right; `text` is a copy, so the
    // caller's string keeps its NUL.
    if (c == '\0') c = '\x1a';
  }
  return cpp11::safe[Rf_mkCharLenCE](text.data(), static_cast<int>(text.size()), CE_UTF8);
}

cpp11::sexp strings(const std::vector<std::string>& texts) {
  cpp11::sexp out = cpp11::safe[Rf_allocVector](STRSXP, static_cast<R_xlen_t>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    SET_STRING_ELT(out, static_cast<R_xlen_t>(i), utf8_char(texts[i]));
  }
  return out;
}

// A named list of `values`, in the order of `names`.
cpp11::sexp named_list(std::initializer_list<std::pair<const char*, SEXP>> values) {
  // These allocations can trigger garbage collection before the values are stored, so the caller
  // must keep each value protected, as the cpp11::sexp locals below do.
  cpp11::sexp out = cpp11::safe[Rf_allocVector](VECSXP, static_cast<R_xlen_t>(values.size()));
  cpp11::sexp names = cpp11::safe[Rf_allocVector](STRSXP, static_cast<R_xlen_t>(values.size()));
  R_xlen_t i = 0;
  for (const auto& [name, value] : values) {
    SET_VECTOR_ELT(out, i, value);
    SET_STRING_ELT(names, i, cpp11::safe[Rf_mkCharCE](name, CE_UTF8));
    ++i;
  }
  cpp11::safe[Rf_setAttrib](out, R_NamesSymbol, names);
  return out;
}

cpp11::sexp reason(const std::string& message) {
  cpp11::sexp text = strings({message});
  return named_list({{"reason", text}});
}

}  // namespace

BodyResult declarations_body(SEXP ruletable, bool table_as_string, UserInterrupt& interrupt) {
  std::optional<std::string> given = as_text(ruletable);
  if (!given) return reason("Error: expected a string as ruletable argument.");
  auto text = read_ruletable_text(*given, table_as_string, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&text)) return reason(failure->message);
  const std::string& bytes = std::get<std::string>(text);
  const Declarations declared = read_declarations(bytes);

  cpp11::sexp edges =
      cpp11::safe[Rf_allocVector](VECSXP, static_cast<R_xlen_t>(declared.edges.size()));
  for (size_t i = 0; i < declared.edges.size(); ++i) {
    SET_VECTOR_ELT(edges, static_cast<R_xlen_t>(i), strings(declared.edges[i]));
  }
  // Without a problem the element stays in the list as NULL, so the result has the same five names
  // either way.
  cpp11::sexp problem(R_NilValue);
  if (declared.problem) {
    cpp11::sexp line = strings({declared.problem->line});
    cpp11::sexp message = strings({declared.problem->message});
    problem = named_list({{"line", line}, {"message", message}});
  }
  cpp11::sexp colors = strings(declared.colors);
  cpp11::sexp sets = strings(declared.sets);
  // Searching backwards from position 0 can match only at the start, so a mark later in the text
  // does not count.
  cpp11::sexp bom = cpp11::safe[Rf_ScalarLogical](bytes.rfind("\xEF\xBB\xBF", 0) == 0);
  return named_list(
      {{"edges", edges}, {"colors", colors}, {"sets", sets}, {"problem", problem}, {"bom", bom}});
}

BodyResult value_or_reason(BodyResult result) {
  if (auto* failure = std::get_if<Failure>(&result)) {
    // Passed on as a failure, so that run_routine raises R's interrupt.
    if (failure->interrupted) return result;
    return reason(failure->message);
  }
  cpp11::sexp value = std::move(std::get<cpp11::sexp>(result));
  return named_list({{"value", value}});
}
