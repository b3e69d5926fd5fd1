/*
 * Turns a short ASCII graph text into an R list in two passes over the bytes of the R string.
 * tokenize() first splits the whole text into tokens that point into that string;
 * plain_dagitty_body() then takes off a header if there is one and walks the remaining tokens,
 * numbering names and collecting edges. A text that fails either step gives NULL instead of an
 * error, so the caller can turn to another reader. The R vectors are built last, once the C++
 * lists no longer change.
 */
#include "door/dagitty_plain.h"

#include <Rinternals.h>

#include <cpp11/protect.hpp>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

enum class TokenKind { Name, Quoted, Edge, Separator, Open, Close };

// `text` points into the R string and has no terminator at `length`, so comparisons must use both.
// The bytes live only as long as that string.
struct Token {
  const char* text;
  size_t length;
  TokenKind kind;
  const char* edge;  // an Edge's kind as plainStatements() names it
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

bool is_arrow_char(char c) { return c == '-' || c == '<' || c == '>'; }

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool starts(const char* at, const char* end, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return static_cast<size_t>(end - at) >= n && std::memcmp(at, prefix, n) == 0;
}

bool same(const Token& token, const char* text) {
  return token.length == std::strlen(text) && std::memcmp(token.text, text, token.length) == 0;
}

// The edges the tokenizer can give, with their kinds, tried in this order.
struct Arrow {
  const char* text;
  const char* kind;
};
// An arrow must stand before any shorter one that it begins with: were "--" tried before "-->",
// the text "-->" would give "--" and a stray ">".
const Arrow kArrows[] = {{"<->", "<->"}, {"<--", "<--"}, {"-->", "-->"}, {"---", "---"},
                         {"->", "-->"},  {"<-", "<--"},  {"--", "---"}};

// The tokens of `text`, or nothing when the text holds a token that plain
// statements never do, a character outside the pattern, or a quote that no
// quote closes.
std::optional<std::vector<Token>> tokenize(const char* text, size_t length) {
  std::vector<Token> tokens;
  const char* end = text + length;
  for (const char* at = text; at < end;) {
    const char c = *at;
    if (is_space(c)) {
      ++at;
      continue;
    }
    Token token{at, 0, TokenKind::Name, nullptr};
    if (c == '"') {
      const char* close = at + 1;
      // Steps over \" as a pair so that it does not close the name, looking ahead only inside the
      // text. A text that ends in \" leaves `close` at `end` and is refused.
      while (close < end && *close != '"')
        close += (*close == '\\' && close + 1 < end && close[1] == '"') ? 2 : 1;
      if (close == end) return std::nullopt;
      token.length = static_cast<size_t>(close - at) + 1;
      // The R reader takes every token holding '@' for an edge.
      if (std::memchr(at, '@', token.length) != nullptr) return std::nullopt;
      token.kind = TokenKind::Quoted;
    } else if (c == '@') {
      const char* last = at + 1;
      while (last < end && (is_arrow_char(*last) || *last == '@')) ++last;
      token.length = static_cast<size_t>(last - at);
      token.kind = TokenKind::Edge;
      if (same(token, "@->")) token.edge = "o->";
      if (same(token, "@-@")) token.edge = "o-o";
      if (token.edge == nullptr) return std::nullopt;
    } else if (is_arrow_char(c)) {
      const char* last = at;
      while (last < end && is_arrow_char(*last)) ++last;
      token.kind = TokenKind::Edge;
      if (last < end && *last == '@') {
        token.length = static_cast<size_t>(last - at) + 1;
        if (!same(token, "<-@")) return std::nullopt;
        token.edge = "<-o";
      } else {
        // Takes the first fit, not the whole run: "--->" gives "---", and the ">" left over fits
        // no arrow on the next pass, which refuses the text.
        for (const Arrow& arrow : kArrows) {
          if (starts(at, end, arrow.text)) {
            token.length = std::strlen(arrow.text);
            token.edge = arrow.kind;
            break;
          }
        }
        if (token.edge == nullptr) return std::nullopt;
      }
    } else if (c == ';' || c == ',' || c == '{' || c == '}') {
      token.length = 1;
      token.kind = c == '{' ? TokenKind::Open : c == '}' ? TokenKind::Close : TokenKind::Separator;
    } else if (is_name_char(c)) {
      const char* last = at;
      while (last < end && is_name_char(*last)) ++last;
      token.length = static_cast<size_t>(last - at);
    } else {
      return std::nullopt;
    }
    tokens.push_back(token);
    at += token.length;
  }
  return tokens;
}

bool is_graph_type(const Token& token) {
  std::string lower(token.text, token.length);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* type : {"dag", "pdag", "mag", "pag", "graph", "digraph"}) {
    if (lower == type) return true;
  }
  return false;
}

// The name a name token stands for: a quoted one without its quotes, \" read
// as a quote; nothing for an empty name or one holding control characters.
std::optional<std::string> name_of(const Token& token) {
  if (token.kind == TokenKind::Name) return std::string(token.text, token.length);
  std::string name;
  for (size_t i = 1; i + 1 < token.length; ++i) {
    if (is_control(token.text[i])) return std::nullopt;
    // Drops the backslash and lets the next pass add the quote, so "a\"b" gives a"b. A backslash
    // before another character stays in the name.
    if (token.text[i] == '\\' && token.text[i + 1] == '"' && i + 2 < token.length) continue;
    name += token.text[i];
  }
  if (name.empty()) return std::nullopt;
  return name;
}

struct Edge {
  size_t from;
  size_t to;
  const char* kind;
};

// Each new string goes straight into the protected vector, before the next allocation could
// collect it.
cpp11::sexp strings(const std::vector<const char*>& values) {
  cpp11::sexp out = cpp11::safe[Rf_allocVector](STRSXP, static_cast<R_xlen_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    SET_STRING_ELT(out, static_cast<R_xlen_t>(i), cpp11::safe[Rf_mkCharCE](values[i], CE_UTF8));
  }
  return out;
}

}  // namespace

BodyResult plain_dagitty_body(SEXP text, SEXP whole) {
  const cpp11::sexp none(R_NilValue);
  if (TYPEOF(text) != STRSXP || XLENGTH(text) != 1 || ALTREP(text) ||
      STRING_ELT(text, 0) == NA_STRING || TYPEOF(whole) != LGLSXP || XLENGTH(whole) != 1) {
    return none;
  }
  const SEXP chars = STRING_ELT(text, 0);
  const char* bytes = CHAR(chars);
  const size_t length = static_cast<size_t>(LENGTH(chars));
  if (static_cast<R_xlen_t>(length) > kPlainDagittyBytes) return none;
  // With bytes from 0x80 refused, one byte is one character, and the names can be marked UTF-8
  // whatever encoding the R string declares.
  for (size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return none;
  }
  auto tokenized = tokenize(bytes, length);
  if (!tokenized) return none;
  const std::vector<Token>& tokens = *tokenized;
  const size_t count = tokens.size();

  // The header `type {` or `type name {` (a graph name has no dots). A name
  // before a brace that is no graph type may be a mistyped one, which the R
  // reader tells apart.
  size_t begin = 0;
  // Tokens begin to end - 1 hold the statements, and begin stays 0 exactly when there is no
  // header, which later tests rely on. `dag { a -> b }` has six tokens and gives begin 2 and end
  // 5.
  size_t end = count;
  if (count >= 1 && tokens[0].kind == TokenKind::Name) {
    size_t brace = 0;
    if (count >= 2 && tokens[1].kind == TokenKind::Open) {
      brace = 2;
    } else if (count >= 3 && tokens[1].kind == TokenKind::Name &&
               std::memchr(tokens[1].text, '.', tokens[1].length) == nullptr &&
               tokens[2].kind == TokenKind::Open) {
      brace = 3;
    }
    if (brace > 0) {
      if (!is_graph_type(tokens[0])) return none;
      begin = brace;
      end = count;
      while (end > 0 && tokens[end - 1].kind == TokenKind::Separator) --end;
      // Separators after the closing brace are already skipped, so `dag { a };` passes. In `dag {`
      // the last token is number 1, before begin 2, and the text is refused.
      if (end == 0 || end - 1 < begin || tokens[end - 1].kind != TokenKind::Close) return none;
      --end;
    }
  }
  if (begin == 0 && LOGICAL(whole)[0] == TRUE) return none;

  // Statements: a name, then edge and name pairs, up to a separator.
  std::vector<std::string> declared;
  std::unordered_map<std::string, size_t> number;
  std::vector<Edge> edges;
  size_t position = 0;  // of the token in its statement
  const char* pending = nullptr;
  size_t previous = 0;
  for (size_t t = begin; t < end; ++t) {
    const Token& token = tokens[t];
    if (token.kind == TokenKind::Separator) {
      // An even count above zero means that the statement stopped after an edge, as in `a ->`. A
      // count of zero is an empty statement, which passes.
      if (position % 2 == 0 && position > 0) return none;
      position = 0;
      continue;
    }
    const bool name_expected = position % 2 == 0;
    ++position;
    if (!name_expected) {
      // Two names side by side end here, even on separate lines, since a line feed is mere space
      // to the tokenizer.
      if (token.kind != TokenKind::Edge) return none;
      pending = token.edge;
      continue;
    }
    if (token.kind != TokenKind::Name && token.kind != TokenKind::Quoted) return none;
    auto name = name_of(token);
    if (!name) return none;
    // emplace() leaves the number of a known name alone, so `a -> b ; a -> c` gives a 0, b 1 and c
    // 2, the places of the names in `declared`.
    auto found = number.emplace(*name, declared.size());
    if (found.second) declared.push_back(*name);
    const size_t node = found.first->second;
    // `position` already counts this name, so 1 is the first name of a statement, with no edge
    // before it. Later names have `pending` set.
    if (position > 1) {
      if (std::strcmp(pending, "<-o") == 0) {
        edges.push_back(Edge{node, previous, "o->"});
      } else {
        edges.push_back(Edge{previous, node, pending});
      }
    }
    // The right end becomes the next left end: `a -> b -> c` gives a to b and b to c.
    previous = node;
  }
  if (position % 2 == 0 && position > 0) return none;

  // These pointers lead into `declared`; adding a name after this point could move the strings and
  // leave them dangling.
  std::vector<const char*> names;
  for (const std::string& name : declared) names.push_back(name.c_str());
  std::vector<const char*> from, to, kind;
  for (const Edge& edge : edges) {
    from.push_back(names[edge.from]);
    to.push_back(names[edge.to]);
    kind.push_back(edge.kind);
  }
  // The graph type in lower case, as the R reader records it; NULL without a
  // header.
  std::string type;
  if (begin > 0) {
    type.assign(tokens[0].text, tokens[0].length);
    for (char& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  cpp11::sexp result = cpp11::safe[Rf_allocVector](VECSXP, 5);
  SET_VECTOR_ELT(result, 0, strings(names));
  SET_VECTOR_ELT(result, 1, strings(from));
  SET_VECTOR_ELT(result, 2, strings(to));
  SET_VECTOR_ELT(result, 3, strings(kind));
  if (begin > 0) SET_VECTOR_ELT(result, 4, strings({type.c_str()}));
  cpp11::sexp labels = strings({"declared", "from", "to", "kind", "type"});
  cpp11::safe[Rf_setAttrib](result, R_NamesSymbol, labels);
  return result;
}
