// The package's description of itself: every registered function with its
// documentation, arguments and return type, and the three handle types.
//
// The function records are in the order of the routine table in init.cpp, and
// each record's argument count is its routine's; the R wrapper source
// (R/wrappers.R) is written from these records by write_wrappers, so the
// documentation lives here and nowhere else.
#pragma once

#include <R_ext/Rdynload.h>

#include <optional>
#include <string>
#include <vector>

struct ArgumentRecord {
  std::string name;
  std::string arg_type;
  // The R source text after "=" in the wrapper's signature.
  std::optional<std::string> default_value;
};

struct FunctionRecord {
  // Lines joined by '\n'; every non-empty line starts with a space, so that
  // "#'" + line is a roxygen comment line.
  std::string doc;
  std::string native_name;
  std::string mod_name;
  std::string r_name;
  std::vector<ArgumentRecord> args;
  std::string return_type;
  DL_FUNC routine;
  bool hidden;
};

struct TypeRecord {
  std::string doc;
  std::string name;
  std::vector<FunctionRecord> methods;
};

struct Metadata {
  std::string name;
  std::vector<FunctionRecord> functions;
  std::vector<TypeRecord> impls;
};

// The package's record, built once.
const Metadata& package_metadata();

// The R source that defines the package's user functions and handle types.
// With `use_symbols` the calls name their routines by registered symbol and
// the text carries the useDynLib directive; without, they name them by string
// and `package_name`.
std::string write_wrappers(bool use_symbols, const std::string& package_name);
