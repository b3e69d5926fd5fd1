// The metadata record, the two hidden routines that expose it, and the writer
// of the R wrapper source.
//
// Declared types are plain names: "SEXP" for an argument taken as any R value,
// "string" for a text argument, "SEXP or error" for a result that is an R value
// or a failure. They only describe the functions; nothing converts by them.
#include "lib/metadata.h"

#include <cpp11/as.hpp>
#include <cpp11/list.hpp>
#include <cpp11/protect.hpp>
#include <initializer_list>
#include <variant>

#include "lib/routines.h"

extern "C" {
// Defined in init.cpp, where they are registered.
SEXP wrap__reach(SEXP, SEXP, SEXP, SEXP, SEXP);
SEXP wrap__parseRuletable(SEXP, SEXP);
SEXP wrap__parseGraph(SEXP, SEXP, SEXP);
SEXP wrap__parseSets(SEXP, SEXP, SEXP);
SEXP wrap__get_plenkor_metadata();
SEXP wrap__make_plenkor_wrappers(SEXP, SEXP);
}

namespace {

const char* const r_object = "SEXP";
const char* const text_type = "string";
const char* const value_or_error = "SEXP or error";

using Lines = std::vector<std::string>;

// Joins doc lines with '\n', each non-empty line led by one space, and no
// final line break.
std::string doc_text(std::initializer_list<Lines> parts) {
  std::string out;
  bool first = true;
  for (const Lines& part : parts) {
    for (const std::string& line : part) {
      if (!first) out += '\n';
      first = false;
      if (!line.empty()) out += ' ' + line;
    }
  }
  return out;
}

// The example ruletable that every user function's example starts with.
const Lines example_table = {
    "dsepTable <- \"",
    "    EDGES --> <--",
    "    SETS X, Z",
    "    START <-- AT X",
    "    OUTPUT ...",
    "    --> | <-- | current in Z",
    "    ... | ... | current not in Z",
    "\"",
};

const char* const edgelist_line = "edgelist <- list(\"-->\" = rbind(c(1, 2), c(3, 2), c(2, 4)))";
const char* const sets_line = "sets <- list(\"X\" = c(1), \"Z\" = c(4))";
const char* const ruletable_param = "@param ruletable Path to a ruletable file.";
const char* const table_as_string_param =
    "@param tableAsString Optional argument to enable passing the ruletable as multi-line "
    "string. Default value is FALSE.";
const char* const sets_param = "@param sets A list mapping set names to a list of elements.";

std::string reach_doc() {
  return doc_text({
      {
          "Perform the Plenko algorithm specified in the passed ruletable.",
          "",
          "For the given graph and sets, a Plenko reachability algorithm is run according to the "
          "ruletable specified in the ruletable argument. The algorithm returns all reachable "
          "nodes. It is guaranteed to run in linear-time.",
          "",
          "@param graph A list mapping edge types to edge lists stored in matrix format.",
          sets_param,
          ruletable_param,
          table_as_string_param,
          "@param verbose Optional argument to enable logging. Default value is FALSE.",
          "@return A vector of all reachable nodes.",
          "@examples",
      },
      example_table,
      {
          "",
          edgelist_line,
          sets_line,
          "reach(edgelist, sets, dsepTable, tableAsString=TRUE)",
          "@export",
      },
  });
}

std::string parse_ruletable_doc() {
  return doc_text({
      {
          "Obtain an internal representation of a Plenko ruletable.",
          "",
          "Obtain an internal representation of a Plenko ruletable. Advanced usage only, mostly "
          "recommended for improving performance if the same ruletable is used multiple times. "
          "The parsed ruletable object can be passed to all methods with a ruletable argument.",
          "",
          ruletable_param,
          table_as_string_param,
          "@return Internal Plenko ruletable representation.",
          "@examples",
      },
      example_table,
      {
          "",
          "rt <- parseRuletable(dsepTable, tableAsString=TRUE)",
          edgelist_line,
          sets_line,
          "reach(edgelist, sets, rt)",
          "@export",
      },
  });
}

std::string parse_graph_doc() {
  return doc_text({
      {
          "Obtain an internal representation of a Plenko graph.",
          "",
          "Obtain an internal representation of a Plenko graph. Advanced usage only, mostly "
          "recommended for improving performance if the same graph is used multiple times. The "
          "parsed graph object can be passed to all methods with a graph argument. It is "
          "compatible with all ruletables that have the same `EDGES ...` line as the ruletable "
          "passed as argument.",
          "",
          "@param graph A list mapping edge types to edge lists.",
          ruletable_param,
          table_as_string_param,
          "@return Internal Plenko graph representation.",
          "@examples",
      },
      example_table,
      {
          edgelist_line,
          "",
          "g <- parseGraph(edgelist, dsepTable, tableAsString=TRUE)",
          sets_line,
          "reach(edgelist, sets, dsepTable, tableAsString=TRUE)",
          "@export",
      },
  });
}

std::string parse_sets_doc() {
  return doc_text({
      {
          "Obtain an internal representation of Plenko sets.",
          "",
          "Obtain an internal representation of Plenko sets. Advanced usage only, mostly "
          "recommended for improving performance if the same sets are used multiple times. The "
          "parsed sets object can be passed to all methods with a sets argument. It is compatible "
          "with all ruletables that have the same `SETS ...` line as the ruletable passed as "
          "argument.",
          "",
          sets_param,
          ruletable_param,
          table_as_string_param,
          "@return Internal Plenko sets representation.",
          "@examples",
      },
      example_table,
      {
          sets_line,
          "",
          "s <- parseSets(sets, dsepTable, tableAsString=TRUE)",
          edgelist_line,
          "reach(edgelist, s, dsepTable, tableAsString=TRUE)",
          "@export",
      },
  });
}

FunctionRecord function_record(std::string doc, const std::string& name,
                               std::vector<ArgumentRecord> args, std::string return_type,
                               DL_FUNC routine, bool hidden) {
  return FunctionRecord{std::move(doc),         name,    name,  name, std::move(args),
                        std::move(return_type), routine, hidden};
}

ArgumentRecord r_value(const char* name) { return ArgumentRecord{name, r_object, std::nullopt}; }
ArgumentRecord optional_flag(const char* name) { return ArgumentRecord{name, "bool", "FALSE"}; }

Metadata build_metadata() {
  Metadata meta;
  meta.name = "plenkor";
  meta.functions = {
      function_record(reach_doc(), "reach",
                      {r_value("graph"), r_value("sets"), r_value("ruletable"),
                       optional_flag("tableAsString"), optional_flag("verbose")},
                      value_or_error, (DL_FUNC)&wrap__reach, false),
      function_record(parse_ruletable_doc(), "parseRuletable",
                      {r_value("ruletable"), optional_flag("tableAsString")}, value_or_error,
                      (DL_FUNC)&wrap__parseRuletable, false),
      function_record(parse_graph_doc(), "parseGraph",
                      {r_value("graph"), r_value("ruletable"), optional_flag("tableAsString")},
                      value_or_error, (DL_FUNC)&wrap__parseGraph, false),
      function_record(parse_sets_doc(), "parseSets",
                      {r_value("sets"), r_value("ruletable"), optional_flag("tableAsString")},
                      value_or_error, (DL_FUNC)&wrap__parseSets, false),
      function_record("Metadata access function.", "get_plenkor_metadata", {}, "Metadata",
                      (DL_FUNC)&wrap__get_plenkor_metadata, true),
      function_record("Wrapper generator.", "make_plenkor_wrappers",
                      {ArgumentRecord{"use_symbols", "bool", std::nullopt},
                       ArgumentRecord{"package_name", text_type, std::nullopt}},
                      "String", (DL_FUNC)&wrap__make_plenkor_wrappers, true),
  };
  for (const char* type : {"Ruletable", "Graph", "Sets"}) {
    meta.impls.push_back(TypeRecord{"", type, {}});
  }
  return meta;
}

// "#'" before every line of the doc, so an empty doc line is a bare "#'".
void write_doc_comment(std::string& out, const std::string& doc) {
  if (doc.empty()) return;
  out += "#'";
  for (char c : doc) {
    out += c;
    if (c == '\n') out += "#'";
  }
  out += '\n';
}

std::string joined(const std::vector<ArgumentRecord>& args, bool with_defaults) {
  std::string out;
  for (const ArgumentRecord& arg : args) {
    if (!out.empty()) out += ", ";
    out += arg.name;
    if (with_defaults && arg.default_value) out += " = " + *arg.default_value;
  }
  return out;
}

void write_function(std::string& out, const FunctionRecord& f, bool use_symbols,
                    const std::string& package_name) {
  write_doc_comment(out, f.doc);
  const std::string routine = "wrap__" + f.native_name;
  out += f.r_name + " <- function(" + joined(f.args, true) + ") .Call(";
  out += use_symbols ? routine : '"' + routine + '"';
  if (!f.args.empty()) out += ", " + joined(f.args, false);
  if (!use_symbols) out += ", PACKAGE = \"" + package_name + '"';
  out += ")\n\n";
}

// One environment per type name, with `$` and `[[` methods that look a method
// up there and evaluate it with `self` in scope.
void write_type(std::string& out, const std::string& type, const std::vector<TypeRecord>& impls) {
  bool exported = false;
  for (const TypeRecord& impl : impls) {
    if (impl.name != type) continue;
    write_doc_comment(out, impl.doc);
    exported = exported || impl.doc.find("@export") != std::string::npos;
  }
  out += type + " <- new.env(parent = emptyenv())\n\n";
  if (exported) out += "#' @rdname " + type + "\n#' @usage NULL\n";
  out += "#' @export\n`$." + type + "` <- function (self, name) { func <- " + type +
         "[[name]]; environment(func) <- environment(); func }\n\n";
  out += "#' @export\n`[[." + type + "` <- `$." + type + "`\n\n";
}

// The package_name argument: one string that is not NA. Checked in the same
// order, and reported with the same texts, as the logical flags.
std::variant<std::string, ConversionError> string_argument(SEXP value) {
  if (is_na_scalar(value)) return ConversionError{"Must not be NA."};
  const R_xlen_t length = Rf_xlength(value);
  if (TYPEOF(value) != STRSXP) {
    return ConversionError{std::string("Expected Strings got ") + r_type_name(value)};
  }
  if (length == 0) return ConversionError{"Expected non zero length"};
  if (length > 1) return ConversionError{std::string("Expected Scalar, got ") + r_type_name(value)};
  return std::string(cpp11::safe[Rf_translateCharUTF8](string_element(value, 0)));
}

cpp11::sexp text_value(const std::string& text) { return cpp11::as_sexp({text.c_str()}); }
cpp11::sexp flag_value(bool flag) { return cpp11::as_sexp({flag}); }

template <typename Record, typename ToR>
cpp11::sexp unnamed_list(const std::vector<Record>& records, ToR to_r) {
  cpp11::writable::list out(static_cast<R_xlen_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    SET_VECTOR_ELT(out, static_cast<R_xlen_t>(i), to_r(records[i]));
  }
  return out;
}

cpp11::sexp argument_list(const ArgumentRecord& arg) {
  using namespace cpp11::literals;
  return cpp11::writable::list(
      {"name"_nm = text_value(arg.name), "arg_type"_nm = text_value(arg.arg_type)});
}

cpp11::sexp function_list(const FunctionRecord& f) {
  using namespace cpp11::literals;
  return cpp11::writable::list({
      "doc"_nm = text_value(f.doc),
      "native_name"_nm = text_value(f.native_name),
      "mod_name"_nm = text_value(f.mod_name),
      "r_name"_nm = text_value(f.r_name),
      "args"_nm = unnamed_list(f.args, argument_list),
      "return.type"_nm = text_value(f.return_type),
      "hidden"_nm = flag_value(f.hidden),
  });
}

cpp11::sexp type_list(const TypeRecord& t) {
  using namespace cpp11::literals;
  return cpp11::writable::list({"doc"_nm = text_value(t.doc), "name"_nm = text_value(t.name),
                                "methods"_nm = unnamed_list(t.methods, function_list)});
}

}  // namespace

const Metadata& package_metadata() {
  static const Metadata meta = build_metadata();
  return meta;
}

std::string write_wrappers(bool use_symbols, const std::string& package_name) {
  const Metadata& meta = package_metadata();
  const char* const flag = use_symbols ? "TRUE" : "FALSE";
  std::string out = "# Generated by " + meta.name + "'s wrapper generator: do not edit by hand.\n";
  out += "#\n# This file was created with the following call:\n";
  out += "#   .Call(\"wrap__make_" + meta.name + "_wrappers\", use_symbols = " + flag +
         ", package_name = \"" + package_name + "\")\n\n";
  if (use_symbols) {
    out += "#' @usage NULL\n#' @useDynLib " + package_name + ", .registration = TRUE\nNULL\n\n";
  }
  for (const FunctionRecord& f : meta.functions) {
    if (!f.hidden) write_function(out, f, use_symbols, package_name);
  }
  std::vector<std::string> types;
  for (const TypeRecord& impl : meta.impls) {
    bool seen = false;
    for (const std::string& type : types) seen = seen || type == impl.name;
    if (!seen) types.push_back(impl.name);
  }
  for (const std::string& type : types) write_type(out, type, meta.impls);
  return out;
}

BodyResult metadata_body() {
  using namespace cpp11::literals;
  const Metadata& meta = package_metadata();
  return cpp11::sexp(cpp11::writable::list({
      "name"_nm = text_value(meta.name),
      "functions"_nm = unnamed_list(meta.functions, function_list),
      "impls"_nm = unnamed_list(meta.impls, type_list),
  }));
}

BodyResult make_wrappers_body(bool use_symbols, SEXP package_name) {
  auto name = string_argument(package_name);
  if (auto* error = std::get_if<ConversionError>(&name)) return Failure{std::move(error->message)};
  return cpp11::sexp(text_value(write_wrappers(use_symbols, std::get<std::string>(name))));
}
