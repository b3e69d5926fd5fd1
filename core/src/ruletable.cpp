// Ruletable parser and table build.
//
// The text is handled as bytes. Line feeds, brackets and the separators ",",
// "|" and " AT " are ASCII, so byte searches never cut a UTF-8 character;
// only trimming, splitting EDGES pieces into words and cutting the quoted line
// to 80 characters decode characters. Bytes that do not form valid UTF-8 are
// decoded as one ordinary (non-whitespace) character each, so any input is
// read without leaving the buffer.
//
// Every line is read into the Ruletable under construction or produces a line
// error, which parse_ruletable wraps with the line number, kind and the quoted
// line. The tables are built once, after the last line: rules are matched
// first-wins per (edge, color, next edge, next color), so precedence costs
// nothing during the search.
#include "ruletable.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "utf8.h"

namespace {

// ---------------------------------------------------------------------------
// Characters

// The Unicode White_Space property. A byte-order mark (U+FEFF) is not in it.
bool is_whitespace(uint32_t code) {
  return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 ||
         code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
         code == 0x202F || code == 0x205F || code == 0x3000;
}

std::string_view trim(std::string_view text) {
  size_t begin = text.size();
  size_t end = 0;
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decode_utf8(text, pos);
    if (!is_whitespace(c.code)) {
      begin = std::min(begin, pos);
      end = pos + c.length;
    }
    pos += c.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

// The words of a text separated by runs of whitespace.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t word_begin = 0;
  bool in_word = false;
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decode_utf8(text, pos);
    if (is_whitespace(c.code)) {
      if (in_word) words.push_back(text.substr(word_begin, pos - word_begin));
      in_word = false;
    } else if (!in_word) {
      word_begin = pos;
      in_word = true;
    }
    pos += c.length;
  }
  if (in_word) words.push_back(text.substr(word_begin));
  return words;
}

// The line as quoted in an error: its first 80 characters, then "..." when
// anything was cut.
std::string quote_line(std::string_view line) {
  constexpr size_t kMaxChars = 80;
  size_t pos = 0;
  for (size_t count = 0; count < kMaxChars && pos < line.size(); ++count) {
    pos += decode_utf8(line, pos).length;
  }
  std::string quoted(line.substr(0, pos));
  if (pos < line.size()) quoted += "...";
  return quoted;
}

// The list splitter: the text padded with one space on each side, cut at every
// separator from the left, every piece trimmed. The padding lets " AT " match
// at the very start or end of the text.
std::vector<std::string> split_list(std::string_view text, std::string_view separator) {
  std::string padded;
  padded.reserve(text.size() + 2);
  padded += ' ';
  padded += text;
  padded += ' ';
  std::vector<std::string> pieces;
  size_t begin = 0;
  for (;;) {
    const size_t found = padded.find(separator, begin);
    const size_t end = found == std::string::npos ? padded.size() : found;
    pieces.emplace_back(trim(std::string_view(padded).substr(begin, end - begin)));
    if (found == std::string::npos) return pieces;
    begin = found + separator.size();
  }
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// ---------------------------------------------------------------------------
// Lines

struct LineError {
  std::string message;
};

template <typename T>
using LineResult = std::variant<T, LineError>;

// For line steps that only change the Ruletable.
using LineOutcome = std::optional<LineError>;

enum class LineKind { Empty, Comment, Edges, Colors, Sets, Start, Output, Rule };

const char* line_kind_name(LineKind kind) {
  switch (kind) {
    case LineKind::Empty:
      return "empty";
    case LineKind::Comment:
      return "comment";
    case LineKind::Edges:
      return "edge declaration";
    case LineKind::Colors:
      return "color declaration";
    case LineKind::Sets:
      return "set declaration";
    case LineKind::Start:
      return "start declaration";
    case LineKind::Output:
      return "output declaration";
    case LineKind::Rule:
      return "rule declaration";
  }
  return "";
}

struct Keyword {
  std::string_view text;
  LineKind kind;
};

// Tested in this order, as plain prefixes: "SETSX" declares the set "X".
constexpr Keyword kKeywords[] = {
    {"EDGES", LineKind::Edges}, {"COLORS", LineKind::Colors}, {"SETS", LineKind::Sets},
    {"START", LineKind::Start}, {"OUTPUT", LineKind::Output},
};

struct ClassifiedLine {
  LineKind kind;
  std::string_view content;  // after the keyword, trimmed; the whole line for a rule
};

ClassifiedLine classify(std::string_view line) {
  if (line.empty()) return {LineKind::Empty, line};
  if (line[0] == '#') return {LineKind::Comment, line};
  for (const Keyword& keyword : kKeywords) {
    if (starts_with(line, keyword.text)) {
      return {keyword.kind, trim(line.substr(keyword.text.size()))};
    }
  }
  return {LineKind::Rule, line};
}

std::string could_not_find(const char* what, std::string_view name) {
  return std::string("could not find ") + what + " '" + std::string(name) +
         "', are you sure you defined it?";
}

std::string twice(std::string_view name) { return "found '" + std::string(name) + "' twice"; }

LineOutcome read_edges(std::string_view content, Ruletable& table) {
  std::unordered_map<std::string, EdgeIndices> edges;
  uint64_t next_index = 0;
  auto enter = [&](std::string_view word, EdgeIndices indices) -> LineOutcome {
    if (!edges.emplace(std::string(word), indices).second) return LineError{twice(word)};
    return std::nullopt;
  };
  for (const std::string& piece : split_list(content, ",")) {
    const std::vector<std::string_view> words = split_words(piece);
    if (words.size() > 2) {
      return LineError{
          "found more than two whitespace separated edge strings, expected one string for a "
          "symmetric edge or two strings for an asymmetric edge: " +
          piece};
    }
    // An empty piece is almost always a stray comma; numbering past it
    // silently would shift every later edge index.
    if (words.empty()) return LineError{"found empty string, expected an edge"};
    if (words.size() == 1) {
      if (auto failure = enter(words[0], {next_index, next_index})) return failure;
      next_index += 1;
    } else {
      if (auto failure = enter(words[0], {next_index, next_index + 1})) return failure;
      if (auto failure = enter(words[1], {next_index + 1, next_index})) return failure;
      next_index += 2;
    }
  }
  table.edges = std::move(edges);
  return std::nullopt;
}

// COLORS and SETS: one comma-separated list of names, numbered from 0.
LineOutcome read_names(std::string_view content, const char* what,
                       std::unordered_map<std::string, uint64_t>& names_out) {
  std::unordered_map<std::string, uint64_t> names;
  uint64_t index = 0;
  for (std::string& piece : split_list(content, ",")) {
    if (piece.empty()) return LineError{std::string("found empty string, expected a ") + what};
    if (names.count(piece) != 0) return LineError{twice(piece)};
    names.emplace(std::move(piece), index++);
  }
  names_out = std::move(names);
  return std::nullopt;
}

struct StateField {
  Pattern edge;
  Pattern color;
};

LineResult<Pattern> read_edge_pattern(std::string_view text, const Ruletable& table) {
  const std::vector<std::string> pieces = split_list(text, ",");
  auto lookup = [&](const std::string& edge) -> std::optional<uint64_t> {
    auto found = table.edges.find(edge);
    if (found == table.edges.end()) return std::nullopt;
    return found->second.index;
  };
  if (pieces.size() == 1) {
    if (pieces[0] == "...") return PatternWildcard{};
    if (auto index = lookup(pieces[0])) return PatternSingle{*index};
    return LineError{could_not_find("edge", pieces[0])};
  }
  PatternList list;
  for (const std::string& piece : pieces) {
    if (piece == "...") {
      return LineError{
          "found edge wildcard '...' and other edge strings, if you want to match all strings, "
          "keep only the wildcard"};
    }
    auto index = lookup(piece);
    if (!index) return LineError{could_not_find("edge", piece)};
    list.indices.push_back(*index);
  }
  return list;
}

LineResult<Pattern> read_color_pattern(std::string_view text, const Ruletable& table) {
  if (text.empty() || trim(text) == "...") return PatternWildcard{};
  const std::vector<std::string> pieces = split_list(text, ",");
  PatternList list;
  for (const std::string& piece : pieces) {
    auto found = table.colors.find(piece);
    if (found == table.colors.end()) return LineError{could_not_find("color", piece)};
    list.indices.push_back(found->second);
  }
  if (list.indices.size() == 1) return PatternSingle{list.indices[0]};
  return list;
}

// An edge part and an optional color part in square brackets: "-->",
// "-->, <--[red, blue]", "...[...]".
LineResult<StateField> read_state_field(std::string_view field, const Ruletable& table) {
  const auto opening = std::count(field.begin(), field.end(), '[');
  const auto closing = std::count(field.begin(), field.end(), ']');
  if (opening != closing) return LineError{"opening '[' and closing ']' braces are not matching"};
  if (opening >= 2) {
    return LineError{
        "more than one pair of braces '[' ']' found, expected none when colors are not specified "
        "or one with comma separated colors"};
  }
  std::string_view edge_text = field;
  std::string_view color_text;
  if (opening == 1) {
    if (field.back() != ']') {
      return LineError{
          "last non-whitespace character is not a closing brace ']', expected brace to close "
          "color list"};
    }
    const size_t bracket = field.find('[');
    edge_text = field.substr(0, bracket);
    color_text = field.substr(bracket + 1, field.size() - bracket - 2);
  }
  LineResult<Pattern> edge = read_edge_pattern(edge_text, table);
  if (auto* failure = std::get_if<LineError>(&edge)) return std::move(*failure);
  LineResult<Pattern> color = read_color_pattern(color_text, table);
  if (auto* failure = std::get_if<LineError>(&color)) return std::move(*failure);
  return StateField{std::move(std::get<Pattern>(edge)), std::move(std::get<Pattern>(color))};
}

LineOutcome read_start(std::string_view content, Ruletable& table) {
  const std::vector<std::string> parts = split_list(content, " AT ");
  if (parts.size() == 1) {
    return LineError{
        "did not find space-separated keyword 'AT', expected one occurence of 'AT' followed by "
        "comma-separated sets"};
  }
  if (parts.size() > 2) {
    return LineError{
        "found space-separated keyword 'AT' more than once, expected one occurence of 'AT' "
        "followed by a list of sets"};
  }
  LineResult<StateField> state = read_state_field(parts[0], table);
  if (auto* failure = std::get_if<LineError>(&state)) return std::move(*failure);
  std::vector<uint64_t> set_indices;
  for (const std::string& name : split_list(parts[1], ",")) {
    auto found = table.sets.find(name);
    if (found == table.sets.end()) return LineError{could_not_find("set", name)};
    set_indices.push_back(found->second);
  }
  const StateField& field = std::get<StateField>(state);
  const std::vector<uint64_t> edges = expand_pattern(field.edge, table.edge_count());
  const std::vector<uint64_t> colors = expand_pattern(field.color, table.color_count());
  for (uint64_t set : set_indices) {
    for (uint64_t edge : edges) {
      for (uint64_t color : colors) table.start.push_back({set, edge, color});
    }
  }
  return std::nullopt;
}

LineOutcome read_output(std::string_view content, Ruletable& table) {
  LineResult<StateField> state = read_state_field(content, table);
  if (auto* failure = std::get_if<LineError>(&state)) return std::move(*failure);
  const StateField& field = std::get<StateField>(state);
  const std::vector<uint64_t> edges = expand_pattern(field.edge, table.edge_count());
  const std::vector<uint64_t> colors = expand_pattern(field.color, table.color_count());
  for (uint64_t edge : edges) {
    for (uint64_t color : colors) table.output.push_back({edge, color});
  }
  return std::nullopt;
}

// "previous state | next state | expression". Lines with extra "|" are
// refused too: a stray "|" most likely means a field was split by mistake.
LineOutcome read_rule(std::string_view line, Ruletable& table) {
  const std::vector<std::string> fields = split_list(line, "|");
  if (fields.size() != 3) {
    return LineError{
        "expected two occurences of '|' delimiting previous state, next state and expression, "
        "found " +
        std::to_string(fields.size() - 1) + " occurences"};
  }
  LineResult<StateField> previous = read_state_field(fields[0], table);
  if (auto* failure = std::get_if<LineError>(&previous)) return std::move(*failure);
  LineResult<StateField> next = read_state_field(fields[1], table);
  if (auto* failure = std::get_if<LineError>(&next)) return std::move(*failure);
  auto expression = parse_expression(fields[2], table.sets);
  if (auto* failure = std::get_if<ParseExpressionError>(&expression)) {
    return LineError{"Error parsing expression: " + failure->display()};
  }
  StateField& from = std::get<StateField>(previous);
  StateField& to = std::get<StateField>(next);
  table.rules.push_back(Rule{std::move(from.edge), std::move(from.color), std::move(to.edge),
                             std::move(to.color), std::move(std::get<Expression>(expression))});
  return std::nullopt;
}

LineOutcome read_line(const ClassifiedLine& line, Ruletable& table) {
  switch (line.kind) {
    case LineKind::Empty:
    case LineKind::Comment:
      return std::nullopt;
    case LineKind::Edges:
      return read_edges(line.content, table);
    case LineKind::Colors:
      return read_names(line.content, "colors", table.colors);
    case LineKind::Sets:
      return read_names(line.content, "sets", table.sets);
    case LineKind::Start:
      return read_start(line.content, table);
    case LineKind::Output:
      return read_output(line.content, table);
    case LineKind::Rule:
      return read_rule(line.content, table);
  }
  return std::nullopt;
}

// The parser's message for a refused line.
std::string line_error(uint64_t line_number, LineKind kind, const LineError& failure,
                       std::string_view line) {
  return "line " + std::to_string(line_number) + ": trying to parse a " + line_kind_name(kind) +
         " line: " + failure.message + " \n  " + quote_line(line);
}

// The lines of a text, split at line feeds and trimmed, with their numbers
// from 1; `read` returns false to stop. Asks `stop` as bytes are read.
template <typename Read>
bool for_each_line(std::string_view text, InterruptCounter& stop, Read&& read) {
  uint64_t line_number = 0;
  size_t begin = 0;
  for (;;) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    if (stop.stop(end - begin + 1)) return false;
    ++line_number;
    if (!read(line_number, trim(text.substr(begin, end - begin)))) return true;
    if (end == text.size()) return true;
    begin = end + 1;
  }
}

// ---------------------------------------------------------------------------
// Tables

// matches[i] says whether a pattern admits index i, for i below `count`.
// Indices at or above `count` (left over from an earlier EDGES or COLORS line)
// are never asked for, so they are dropped here.
std::vector<uint8_t> match_vector(const Pattern& pattern, uint64_t count) {
  std::vector<uint8_t> matches(count, 0);
  for (uint64_t i = 0; i < count; ++i) matches[i] = pattern_matches(pattern, i);
  return matches;
}

template <typename T>
ArrayNd<T> create_table(std::vector<uint64_t> shape, const T& fill) {
  std::optional<ArrayNd<T>> table = ArrayNd<T>::create(std::move(shape), fill);
  // A table too large to be addressed is a table too large to be allocated.
  if (!table) throw std::bad_alloc();
  return std::move(*table);
}

}  // namespace

bool pattern_matches(const Pattern& pattern, uint64_t index) {
  if (const auto* single = std::get_if<PatternSingle>(&pattern)) return single->index == index;
  if (const auto* list = std::get_if<PatternList>(&pattern)) {
    return std::find(list->indices.begin(), list->indices.end(), index) != list->indices.end();
  }
  return true;
}

std::vector<uint64_t> expand_pattern(const Pattern& pattern, uint64_t count) {
  if (const auto* single = std::get_if<PatternSingle>(&pattern)) return {single->index};
  if (const auto* list = std::get_if<PatternList>(&pattern)) return list->indices;
  std::vector<uint64_t> all(std::max<uint64_t>(count, 1));
  for (uint64_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

RuleTables build_tables(const std::vector<Rule>& rules, uint64_t edge_count, uint64_t color_count,
                        const Interrupt& interrupt) {
  const uint64_t E = edge_count;
  const uint64_t C = std::max<uint64_t>(color_count, 1);
  RuleTables tables{create_table<uint32_t>({E, C, E, C}, kNoRule)};
  if (E == 0 || rules.empty()) return tables;
  // Work is counted in rules looked at: thousands of rules times thousands of
  // (edge, color, next edge) triples take seconds.
  InterruptCounter stop(interrupt);

  struct RuleMatches {
    std::vector<uint8_t> prev_edge, prev_color, next_edge, next_color;
  };
  std::vector<RuleMatches> matches;
  matches.reserve(rules.size());
  for (const Rule& rule : rules) {
    if (stop.stop(2 * (E + C))) {
      tables.interrupted = true;
      return tables;
    }
    matches.push_back({match_vector(rule.prev_edge, E), match_vector(rule.prev_color, C),
                       match_vector(rule.next_edge, E), match_vector(rule.next_color, C)});
  }

  // Rules that admit (e, c, e2), in file order; only their next color pattern
  // is left to test per c2.
  std::vector<uint64_t> candidates;
  candidates.reserve(rules.size());
  for (uint64_t e = 0; e < E; ++e) {
    for (uint64_t c = 0; c < C; ++c) {
      for (uint64_t e2 = 0; e2 < E; ++e2) {
        if (stop.stop(rules.size() + C)) {
          tables.interrupted = true;
          return tables;
        }
        candidates.clear();
        for (uint64_t r = 0; r < rules.size(); ++r) {
          if (matches[r].prev_edge[e] && matches[r].prev_color[c] && matches[r].next_edge[e2]) {
            candidates.push_back(r);
          }
        }
        uint32_t* row = tables.rule_index.get({e, c, e2, 0});
        for (uint64_t c2 = 0; c2 < C; ++c2) {
          for (uint64_t r : candidates) {
            if (matches[r].next_color[c2]) {
              row[c2] = static_cast<uint32_t>(r);
              break;
            }
          }
        }
      }
    }
  }
  return tables;
}

std::vector<uint64_t> next_colors(const ArrayNd<uint32_t>& rule_index, uint64_t edge,
                                  uint64_t color, uint64_t next_edge) {
  std::vector<uint64_t> colors;
  if (rule_index.shape().size() != 4) return colors;
  const uint64_t C = rule_index.shape()[3];
  for (uint64_t c2 = 0; c2 < C; ++c2) {
    const uint32_t* rule = rule_index.get({edge, color, next_edge, c2});
    if (rule != nullptr && *rule != kNoRule) colors.push_back(c2);
  }
  return colors;
}

std::string ParseRuletableError::display() const { return "Parse Ruletable Error: " + message; }

std::variant<Ruletable, ParseRuletableError> parse_ruletable(std::string_view text,
                                                             const Interrupt& interrupt) {
  Ruletable table;
  // Work is counted in bytes read.
  InterruptCounter stop(interrupt);
  std::optional<ParseRuletableError> refused;
  const bool finished = for_each_line(text, stop, [&](uint64_t number, std::string_view line) {
    const ClassifiedLine classified = classify(line);
    if (LineOutcome failure = read_line(classified, table)) {
      refused = ParseRuletableError{line_error(number, classified.kind, *failure, line)};
      return false;
    }
    return true;
  });
  if (!finished) return ParseRuletableError{kInterruptedMessage};
  if (refused) return std::move(*refused);
  // E * C' <= sqrt(kMaxTableEntries) keeps the square below the limit without
  // overflowing; both counts are bounded by the length of the text.
  const uint64_t states_per_node = table.edge_count() * table.color_dim();
  if (states_per_node > (uint64_t{1} << 13)) {
    return ParseRuletableError{
        "too many edge strings and colors: " + std::to_string(table.edge_count()) +
        " edge strings and " + std::to_string(table.color_count()) + " colors need more than " +
        std::to_string(kMaxTableEntries) + " rule table entries"};
  }
  RuleTables tables = build_tables(table.rules, table.edge_count(), table.color_count(), interrupt);
  if (tables.interrupted) return ParseRuletableError{kInterruptedMessage};
  table.rule_index = std::move(tables.rule_index);
  return table;
}

std::vector<std::string> edge_names(const Ruletable& ruletable) {
  std::vector<std::string> names(ruletable.edges.size());
  for (const auto& [name, indices] : ruletable.edges) {
    if (indices.index < names.size()) names[indices.index] = name;
  }
  return names;
}

std::vector<std::vector<std::string>> edge_pieces(const Ruletable& ruletable) {
  const std::vector<std::string> names = edge_names(ruletable);
  std::vector<uint64_t> reverse(names.size());
  for (const auto& [name, indices] : ruletable.edges) {
    if (indices.index < reverse.size()) reverse[indices.index] = indices.reverse;
  }
  std::vector<std::vector<std::string>> pieces;
  for (uint64_t i = 0; i < names.size(); ++i) {
    pieces.push_back({names[i]});
    // The parser numbers a pair "a b" as i and i + 1, each the other's reverse.
    if (reverse[i] == i + 1 && i + 1 < names.size() && reverse[i + 1] == i) {
      pieces.back().push_back(names[++i]);
    }
  }
  return pieces;
}

std::string edge_declaration(const Ruletable& ruletable) {
  std::string text;
  for (const std::vector<std::string>& piece : edge_pieces(ruletable)) {
    if (!text.empty()) text += ", ";
    text += piece[0];
    if (piece.size() == 2) text += ' ' + piece[1];
  }
  return text;
}

namespace {

std::vector<std::string> names_in_order(const std::unordered_map<std::string, uint64_t>& map) {
  std::vector<std::string> names(map.size());
  for (const auto& [name, index] : map) {
    if (index < names.size()) names[index] = name;
  }
  return names;
}

}  // namespace

std::string set_declaration(const Ruletable& ruletable) {
  const std::vector<std::string> names = names_in_order(ruletable.sets);
  std::string text;
  for (uint64_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + names[i];
  return text;
}

Declarations read_declarations(std::string_view text) {
  Ruletable table;
  std::optional<DeclarationProblem> problem;
  InterruptCounter stop{Interrupt{}};
  for_each_line(text, stop, [&](uint64_t number, std::string_view line) {
    const ClassifiedLine classified = classify(line);
    const LineKind kind = classified.kind;
    if (kind != LineKind::Edges && kind != LineKind::Colors && kind != LineKind::Sets) return true;
    if (LineOutcome failure = read_line(classified, table)) {
      problem = DeclarationProblem{std::string(line), line_error(number, kind, *failure, line)};
      return false;
    }
    return true;
  });
  return Declarations{edge_pieces(table), color_names(table), names_in_order(table.sets),
                      std::move(problem)};
}

std::vector<std::string> color_names(const Ruletable& ruletable) {
  return names_in_order(ruletable.colors);
}
