// The `ruletable` argument of every routine: a Ruletable handle, a file path,
// or (with tableAsString) the table text itself.
#pragma once

#include <cpp11/R.hpp>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "interrupt.h"
#include "lib/frame.h"
#include "ruletable.h"

// The text of a single string, CHARSXP or symbol; nothing for any other value.
// NA_character_ gives "NA"; bytes are taken as stored, without re-encoding.
std::optional<std::string> as_text(SEXP value);

// Parses `text` as the table (table_as_string) or reads the file it names.
// Failure: "Error: could not read ruletable {text}: {error}". Reading and
// parsing ask `interrupt` as they go.
std::variant<Ruletable, Failure> read_ruletable(const std::string& text, bool table_as_string,
                                                const Interrupt& interrupt);

// The text read_ruletable would parse: `text` itself (table_as_string) or the
// bytes of the file it names, checked as UTF-8; the failure as read_ruletable
// words it.
std::variant<std::string, Failure> read_ruletable_text(const std::string& text,
                                                       bool table_as_string,
                                                       const Interrupt& interrupt);

// A ruletable for the length of one call: parsed here (owned) or borrowed from
// a handle.
struct RuletableInUse {
  std::unique_ptr<Ruletable> owned;
  const Ruletable* table = nullptr;
};

std::variant<RuletableInUse, Failure> ruletable_argument(SEXP value, bool table_as_string,
                                                         const Interrupt& interrupt);
