#include "dagitty.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include "memory_limit.h"
#include "unicode_classes.h"
#include "utf8.h"

namespace {

// How deep groups may nest, as in `a -> { b -> { c } }`: each level is three
// nested calls of the reader, and a hostile text must not run out of stack.
constexpr size_t kMaxGroupDepth = 100;

// More edges than an R matrix can number rows.
constexpr uint64_t kMaxEdges = 2147483647;

enum class TokenKind : uint8_t {
  Name,
  Quoted,
  Edge,
  Open,             // {
  Close,            // }
  OpenAttributes,   // [
  CloseAttributes,  // ]
  Separator,        // ; or ,
  Equals,
  Other,
};

// The edges a text may write, and what each stands for.
struct EdgeSpelling {
  std::string_view word;
  DagittyKind kind;
  bool reversed;  // `b <- a` is a --> b
};
constexpr EdgeSpelling kSpellings[] = {
    {"->", DagittyKind::Directed, false},    {"-->", DagittyKind::Directed, false},
    {"<-", DagittyKind::Directed, true},     {"<--", DagittyKind::Directed, true},
    {"<->", DagittyKind::Bidirected, false}, {"--", DagittyKind::Undirected, false},
    {"---", DagittyKind::Undirected, false}, {"@->", DagittyKind::CircleArrow, false},
    {"<-@", DagittyKind::CircleArrow, true}, {"@-@", DagittyKind::CircleCircle, false},
};
constexpr uint8_t kUnsupportedEdge = 255;

// The edges tried, in this order, at a run of '-', '<' and '>' that no '@'
// ends.
constexpr std::string_view kArrows[] = {"<->", "<--", "-->", "---", "->", "<-", "--"};

constexpr std::string_view kGraphTypes[] = {"dag", "pdag", "mag", "pag", "graph", "digraph"};

// Attribute keys that mark a node, with the mark they set.
constexpr std::pair<std::string_view, DagittyMark> kMarkKeys[] = {
    {"exposure", DagittyMark::Exposure}, {"e", DagittyMark::Exposure},
    {"outcome", DagittyMark::Outcome},   {"o", DagittyMark::Outcome},
    {"latent", DagittyMark::Latent},     {"l", DagittyMark::Latent},
    {"unobserved", DagittyMark::Latent}, {"u", DagittyMark::Latent},
    {"adjusted", DagittyMark::Adjusted}, {"a", DagittyMark::Adjusted},
    {"selected", DagittyMark::Selected}, {"s", DagittyMark::Selected},
};

struct Token {
  size_t begin;
  size_t length;
  TokenKind kind;
  uint8_t edge;  // for an Edge, its row of kSpellings or kUnsupportedEdge
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_arrow_char(char c) { return c == '-' || c == '<' || c == '>'; }

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Which ASCII characters a name is made of: letters, digits, '_' and '.'.
constexpr std::array<bool, 128> kAsciiName = [] {
  std::array<bool, 128> table{};
  for (int c = 0; c < 128; ++c) {
    table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.';
  }
  return table;
}();

// The length of the name character at `at` (a letter, digit, '_' or '.'), 0
// for any other character.
size_t name_char(std::string_view text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return kAsciiName[c] ? 1 : 0;
  const Utf8Char u = decode_utf8(text, at);
  return is_name_letter(u.code) ? u.length : 0;
}

// Whether every byte is ASCII, eight at a time.
bool is_ascii(std::string_view text) {
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) >= 0x80) return false;
  }
  return true;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

uint8_t spelling_of(std::string_view word) {
  for (size_t k = 0; k < std::size(kSpellings); ++k) {
    if (kSpellings[k].word == word) return static_cast<uint8_t>(k);
  }
  return kUnsupportedEdge;
}

// The edge token at `at`, whose character is '@', '-', '<' or '>'; an Other
// token of one character when no edge begins there. `plain_until` is the end
// of the last run of '-', '<' and '>' found not to end in '@': a token that
// starts inside it ends in no '@' either, so the run is not scanned again
// (which would make a long run quadratic).
Token edge_token(std::string_view text, size_t at, size_t& plain_until) {
  size_t end = at + 1;
  if (text[at] == '@') {
    while (end < text.size() && (is_arrow_char(text[end]) || text[end] == '@')) ++end;
  } else {
    const bool scan = at >= plain_until;
    if (scan) {
      while (end < text.size() && is_arrow_char(text[end])) ++end;
    }
    if (scan && end < text.size() && text[end] == '@') {
      ++end;
    } else {
      if (scan) plain_until = end;
      end = at;
      for (std::string_view arrow : kArrows) {
        if (text.substr(at, arrow.size()) == arrow) {
          end = at + arrow.size();
          break;
        }
      }
      if (end == at) return Token{at, 1, TokenKind::Other, kUnsupportedEdge};
    }
  }
  return Token{at, end - at, TokenKind::Edge, spelling_of(text.substr(at, end - at))};
}

// The end of the quoted name opening at `at` (one past its closing quote), or
// nothing when no quote closes it.
std::optional<size_t> quoted_end(std::string_view text, size_t at) {
  for (size_t k = at + 1; k < text.size(); ++k) {
    if (text[k] == '\\' && k + 1 < text.size() && text[k + 1] == '"') {
      ++k;
    } else if (text[k] == '"') {
      return k + 1;
    }
  }
  return std::nullopt;
}

// "...", cut to `limit` characters, for a message.
std::string shortened(std::string_view text, size_t limit) {
  size_t at = 0;
  for (size_t count = 0; at < text.size() && count < limit; ++count) {
    at += decode_utf8(text, at).length;
  }
  if (at >= text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + "...";
}

std::variant<std::vector<Token>, DagittyError> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  tokens.reserve(text.size() / 4 + 1);
  size_t at = 0;
  // White space and byte-order marks (left by editors that write one).
  while (at < text.size() && (is_space(text[at]) || text.substr(at, 3) == "\xEF\xBB\xBF")) {
    at += is_space(text[at]) ? 1 : 3;
  }
  std::optional<size_t> control;  // the first quoted name holding a control character
  size_t plain_until = 0;         // see edge_token()
  while (at < text.size()) {
    const char c = text[at];
    if (is_space(c)) {
      ++at;
      continue;
    }
    Token token{at, 1, TokenKind::Other, kUnsupportedEdge};
    if (c == '"') {
      const auto end = quoted_end(text, at);
      if (!end) {
        return DagittyError{"expected '\"' to close the quoted name that begins \"" +
                            visible_text(shortened(text.substr(at + 1), 20)) +
                            ", found the end of the text"};
      }
      token.length = *end - at;
      token.kind = TokenKind::Quoted;
      if (!control) {
        for (size_t k = at; k < *end; ++k) {
          if (is_control(text[k])) {
            control = tokens.size();
            break;
          }
        }
      }
    } else if (c == '@' || is_arrow_char(c)) {
      token = edge_token(text, at, plain_until);
    } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ';' || c == ',' || c == '=') {
      token.kind = c == '{'   ? TokenKind::Open
                   : c == '}' ? TokenKind::Close
                   : c == '[' ? TokenKind::OpenAttributes
                   : c == ']' ? TokenKind::CloseAttributes
                   : c == '=' ? TokenKind::Equals
                              : TokenKind::Separator;
    } else if (size_t length = name_char(text, at); length > 0) {
      size_t end = at + length;
      for (;;) {
        // ASCII names, the common ones, without a call per character.
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80 &&
               kAsciiName[static_cast<unsigned char>(text[end])]) {
          ++end;
        }
        if (end == text.size() || static_cast<unsigned char>(text[end]) < 0x80) break;
        if ((length = name_char(text, end)) == 0) break;
        end += length;
      }
      token.length = end - at;
      token.kind = TokenKind::Name;
    } else {
      token.length = decode_utf8(text, at).length;
    }
    tokens.push_back(token);
    at += token.length;
  }
  if (control) {
    const Token& t = tokens[*control];
    return DagittyError{"expected a quoted name without line breaks or control characters, found " +
                        visible_text(text.substr(t.begin, t.length))};
  }
  return tokens;
}

// Node names numbered in order of first appearance, through an open-addressing
// table. The names are views of bytes that outlive the table.
class NameTable {
 public:
  // The number of `name`, and whether it is new.
  std::pair<uint32_t, bool> insert(std::string_view name) {
    if (2 * (names_.size() + 1) > slots_.size()) grow();
    const uint64_t h = hash(name);
    for (size_t s = h & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
      const uint32_t held = slots_[s];
      if (held == 0) {
        slots_[s] = static_cast<uint32_t>(names_.size()) + 1;
        names_.push_back(name);
        hashes_.push_back(h);
        return {static_cast<uint32_t>(names_.size() - 1), true};
      }
      if (hashes_[held - 1] == h && names_[held - 1] == name) return {held - 1, false};
    }
  }

  const std::vector<std::string_view>& names() const { return names_; }

 private:
  static uint64_t hash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, then a final mix
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h ^= h >> 32;
    return h * 0x9E3779B97F4A7C15ull;
  }

  void grow() {
    std::vector<uint32_t> slots(slots_.empty() ? 64 : 2 * slots_.size(), 0);
    for (size_t id = 0; id < names_.size(); ++id) {
      size_t s = hashes_[id] & (slots.size() - 1);
      while (slots[s] != 0) s = (s + 1) & (slots.size() - 1);
      slots[s] = static_cast<uint32_t>(id) + 1;
    }
    slots_ = std::move(slots);
  }

  std::vector<uint32_t> slots_;  // 0 for an empty slot, else a name's number + 1
  std::vector<std::string_view> names_;
  std::vector<uint64_t> hashes_;
};

// The statement reader. Each reading step returns false after storing the
// error; the caller returns false in turn.
class Reader {
 public:
  Reader(std::string_view text, std::vector<Token> tokens)
      : text_(text), tokens_(std::move(tokens)) {}

  std::variant<DagittyGraph, DagittyError> read(DagittyForm form) {
    bool wrapped = false;
    if (!header(form, wrapped) || !statements()) return DagittyError{std::move(error_)};
    if (wrapped) {
      if (at_end())
        return DagittyError{"expected '}' to close the graph, found the end of the text"};
      ++i_;
      while (at(TokenKind::Separator)) ++i_;
      if (!at_end())
        return DagittyError{"expected the end of the text after the graph, found " + found()};
    } else if (!at_end()) {
      return DagittyError{"expected a node name or '{' to begin a statement, found " + found()};
    }
    for (std::string_view name : names_.names()) graph_.nodes.emplace_back(name);
    return std::move(graph_);
  }

 private:
  // Nodes read, as positions in names_ (see item()).
  struct Item {
    size_t begin;
    size_t end;
    bool group;
  };

  bool at_end() const { return i_ >= tokens_.size(); }
  bool at(TokenKind kind) const { return !at_end() && tokens_[i_].kind == kind; }
  bool at_name(size_t j) const {
    return j < tokens_.size() &&
           (tokens_[j].kind == TokenKind::Name || tokens_[j].kind == TokenKind::Quoted);
  }
  std::string_view raw(const Token& t) const { return text_.substr(t.begin, t.length); }
  std::string found() const {
    return at_end() ? "the end of the text" : "'" + visible_text(raw(tokens_[i_])) + "'";
  }
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // The name a name token stands for: a quoted one without its quotes, each \"
  // read as a quote. The view stays valid as long as the reader.
  std::string_view name_of(const Token& t) {
    if (t.kind == TokenKind::Name) return raw(t);
    const std::string_view inside = text_.substr(t.begin + 1, t.length - 2);
    if (inside.find("\\\"") == std::string_view::npos) return inside;
    std::string name;
    for (size_t k = 0; k < inside.size(); ++k) {
      if (inside[k] == '\\' && k + 1 < inside.size() && inside[k + 1] == '"') ++k;
      name += inside[k];
    }
    return unescaped_.emplace_back(std::move(name));
  }

  // Reads `type {` or `type name {` at the start, when the text begins so. A
  // graph name has no dots (`dag a.b { }` is three statements, as dagitty
  // reads it). A word that is no graph type, followed on its line by a brace
  // that closes at the end of the text, is taken for a mistyped type; on
  // separate lines, as in `x` then `{a b} -> c`, it is a node before a group.
  bool header(DagittyForm form, bool& wrapped) {
    size_t brace = 0;
    if (!tokens_.empty() && tokens_[0].kind == TokenKind::Name) {
      if (tokens_.size() >= 2 && tokens_[1].kind == TokenKind::Open) {
        brace = 1;
      } else if (tokens_.size() >= 3 && tokens_[1].kind == TokenKind::Name &&
                 raw(tokens_[1]).find('.') == std::string_view::npos &&
                 tokens_[2].kind == TokenKind::Open) {
        brace = 2;
      }
    }
    const std::string type = brace > 0 ? lower_ascii(raw(tokens_[0])) : std::string();
    bool known = false;
    for (std::string_view t : kGraphTypes) known = known || (brace > 0 && type == t);
    if (known) {
      graph_.type = type;
      i_ = brace + 1;
      wrapped = true;
      return true;
    }
    if (brace == 1 && mistyped_type(form)) {
      return fail("graph type '" + visible_text(raw(tokens_[0])) +
                  "' is not supported, expected 'dag', 'pdag', 'mag', 'pag', 'graph' or 'digraph'");
    }
    if (form == DagittyForm::Wrapped) {
      return fail("expected a graph like 'dag { a -> b }', found " + found());
    }
    return true;
  }

  // Whether the text is `word { ... }` up to separators, the brace on the
  // word's line (any line for a dagitty object's text).
  bool mistyped_type(DagittyForm form) const {
    const size_t lines_from = tokens_[0].begin;
    const bool same_line = text_.substr(lines_from, tokens_[1].begin - lines_from).find('\n') ==
                           std::string_view::npos;
    if (form != DagittyForm::Wrapped && !same_line) return false;
    size_t depth = 0;
    for (size_t j = 1; j < tokens_.size(); ++j) {
      if (tokens_[j].kind == TokenKind::Open) ++depth;
      if (tokens_[j].kind == TokenKind::Close && --depth == 0) {
        for (size_t k = j + 1; k < tokens_.size(); ++k) {
          if (tokens_[k].kind != TokenKind::Separator) return false;
        }
        return true;
      }
    }
    return false;
  }

  // Reads statements up to a '}' or the end of the text.
  bool statements() {
    while (!at_end() && !at(TokenKind::Close)) {
      if (at(TokenKind::Separator)) {
        ++i_;
      } else if (at_name(i_) && i_ + 1 < tokens_.size() &&
                 tokens_[i_ + 1].kind == TokenKind::Equals) {
        // A graph attribute such as bb="0,0,1,1", or a negative number.
        if (i_ + 2 >= tokens_.size())
          return fail("expected a value after '=', found the end of the text");
        const bool minus = raw(tokens_[i_ + 2]) == "-" && i_ + 3 < tokens_.size();
        i_ += minus ? 4 : 3;
      } else if (!statement()) {
        return false;
      }
    }
    return true;
  }

  // Reads one statement: a node with its attributes, or items joined by edges.
  bool statement() {
    const size_t base = names_in_.size();
    Item item;
    if (!read_item(nullptr, item)) return false;
    if (at(TokenKind::OpenAttributes)) {
      if (item.group) {
        return fail("expected attributes after a node or an edge, found '[' after a group");
      }
      const uint32_t node = names_in_[item.begin];
      if (!attributes(&node)) return false;
      if (at(TokenKind::Edge)) {
        return fail("expected the end of the statement after the attributes of node '" +
                    visible_text(names_.names()[node]) + "', found " + found());
      }
      names_in_.resize(base);
      return true;
    }
    while (at(TokenKind::Edge)) {
      const Token& edge = tokens_[i_];
      if (edge.edge == kUnsupportedEdge) {
        return fail("edge '" + visible_text(raw(edge)) +
                    "' is not supported, expected '->', '<-', '<->', '--', '@->', '<-@' or '@-@'");
      }
      ++i_;
      Item target;
      if (!read_item(&edge, target)) return false;
      if (!join(item, target, kSpellings[edge.edge])) return false;
      // The target is the next edge's source: moved down to the statement's base.
      std::copy(names_in_.begin() + target.begin, names_in_.begin() + target.end,
                names_in_.begin() + base);
      names_in_.resize(base + (target.end - target.begin));
      item = Item{base, names_in_.size(), target.group};
      if (at(TokenKind::OpenAttributes)) {
        if (!attributes(nullptr)) return false;  // the edge's own, as its drawing
        if (at(TokenKind::Edge)) {
          return fail("expected the end of the statement after the attributes of an edge, found " +
                      found());
        }
      }
    }
    names_in_.resize(base);
    return true;
  }

  // The edges from every node of `from` to every node of `to`.
  bool join(const Item& from, const Item& to, const EdgeSpelling& spelling) {
    std::vector<DagittyEdge>& edges = graph_.edges[static_cast<size_t>(spelling.kind)];
    const uint64_t added = uint64_t{from.end - from.begin} * (to.end - to.begin);
    edge_count_ += added;
    if (edge_count_ > kMaxEdges) {
      return fail("expected at most " + std::to_string(kMaxEdges) + " edges, found more");
    }
    if (added > (uint64_t{1} << 20)) {
      if (auto shortfall = memory_shortfall("the graph's edges", edge_count_ * 16)) {
        return fail(*shortfall);
      }
    }
    for (size_t a = from.begin; a < from.end; ++a) {
      for (size_t b = to.begin; b < to.end; ++b) {
        const uint32_t x = names_in_[a], y = names_in_[b];
        edges.push_back(spelling.reversed ? DagittyEdge{y, x} : DagittyEdge{x, y});
      }
    }
    return true;
  }

  // Reads an item, at the start of a statement or after `edge`: its nodes are
  // appended to names_in_.
  bool read_item(const Token* edge, Item& item) {
    item.begin = names_in_.size();
    if (at(TokenKind::Open)) {
      if (depth_ >= kMaxGroupDepth) {
        return fail("expected groups nested at most " + std::to_string(kMaxGroupDepth) +
                    " deep, found deeper ones");
      }
      ++depth_;
      ++i_;
      const size_t start = declared_.size();
      if (!statements()) return false;
      if (!at(TokenKind::Close))
        return fail("expected '}' to close a group, found the end of the text");
      ++i_;
      --depth_;
      // Every node named inside, once each, in the order first named.
      ++stamp_;
      for (size_t k = start; k < declared_.size(); ++k) {
        const uint32_t node = declared_[k];
        if (seen_[node] != stamp_) {
          seen_[node] = stamp_;
          names_in_.push_back(node);
        }
      }
      if (depth_ == 0) declared_.clear();
      item.end = names_in_.size();
      item.group = true;
      return true;
    }
    if (!at_name(i_)) {
      const std::string after =
          edge == nullptr ? "to begin a statement" : "after '" + std::string(raw(*edge)) + "'";
      return fail("expected a node name or '{' " + after + ", found " + found());
    }
    const std::string_view name = name_of(tokens_[i_]);
    if (name.empty()) return fail("expected a node name, found an empty name \"\"");
    ++i_;
    const auto [node, added] = names_.insert(name);
    if (added) seen_.push_back(0);
    if (depth_ > 0) declared_.push_back(node);
    names_in_.push_back(node);
    item.end = names_in_.size();
    item.group = false;
    return true;
  }

  // Reads attributes `[key, key = value, ...]`: those of `node` when given
  // (its marks and position), else an edge's, which are skipped.
  bool attributes(const uint32_t* node) {
    const size_t open = i_;
    size_t close = open + 1;
    while (close < tokens_.size() && tokens_[close].kind != TokenKind::CloseAttributes &&
           tokens_[close].kind != TokenKind::Open && tokens_[close].kind != TokenKind::Close) {
      ++close;
    }
    i_ = close;
    if (!at(TokenKind::CloseAttributes))
      return fail("expected ']' to close attributes, found " + found());
    ++i_;
    if (node == nullptr) return true;
    for (size_t j = open + 1; j < close; ++j) {
      if (!at_name(j) || tokens_[j - 1].kind == TokenKind::Equals) continue;
      const std::string_view key = name_of(tokens_[j]);
      for (const auto& [word, mark] : kMarkKeys) {
        if (key == word) graph_.marks[static_cast<size_t>(mark)].push_back(*node);
      }
      if (key == "pos" && j + 1 < close && tokens_[j + 1].kind == TokenKind::Equals) {
        if (!position(*node, j + 2 < close ? &tokens_[j + 2] : nullptr)) return false;
      }
    }
    return true;
  }

  // Reads `pos="x,y"`, the value token given (nothing for `pos=]`).
  bool position(uint32_t node, const Token* value) {
    const std::string_view text = value == nullptr        ? std::string_view()
                                  : at_name_token(*value) ? name_of(*value)
                                                          : raw(*value);
    const size_t comma = text.find(',');
    double x = 0, y = 0;
    if (comma == std::string_view::npos || !number(text.substr(0, comma), x) ||
        !number(text.substr(comma + 1), y)) {
      const std::string shown = value == nullptr ? "" : visible_text(raw(*value));
      return fail("expected a position of two numbers such as pos=\"1,2\" for node '" +
                  visible_text(names_.names()[node]) + "', found pos=" + shown);
    }
    graph_.positions.push_back(DagittyPosition{node, x, y});
    return true;
  }

  static bool at_name_token(const Token& t) {
    return t.kind == TokenKind::Name || t.kind == TokenKind::Quoted;
  }

  // A decimal number with white space around it.
  static bool number(std::string_view text, double& value) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  size_t i_ = 0;
  std::string error_;
  DagittyGraph graph_;
  NameTable names_;
  std::deque<std::string> unescaped_;  // quoted names with \" in them, as read
  std::vector<uint32_t> names_in_;     // the nodes of the items being read, a stack
  std::vector<uint32_t> declared_;     // the nodes named inside the groups being read
  std::vector<uint32_t> seen_;         // per node, the last group that collected it
  uint32_t stamp_ = 0;
  size_t depth_ = 0;
  uint64_t edge_count_ = 0;
};

}  // namespace

std::string visible_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = decode_utf8(text, at);
    const uint32_t code = c.code == kInvalidChar ? static_cast<unsigned char>(text[at]) : c.code;
    if (c.code != kInvalidChar && !is_invisible(code)) {
      out.append(text.substr(at, c.length));
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\t') {
      out += "\\t";
    } else if (code == '\r') {
      out += "\\r";
    } else {
      char escape[16];
      std::snprintf(escape, sizeof escape, code > 0xFFFF ? "\\U%08x" : "\\u%04x",
                    static_cast<unsigned>(code));
      out += escape;
    }
    at += c.length;
  }
  return out;
}

std::variant<DagittyGraph, DagittyError> read_dagitty(std::string_view text, DagittyForm form) {
  if (!is_ascii(text) && !is_utf8(text))
    return DagittyError{"expected UTF-8 text, found bytes that are not"};
  auto tokens = tokenize(text);
  if (auto* error = std::get_if<DagittyError>(&tokens)) return std::move(*error);
  Reader reader(text, std::move(std::get<std::vector<Token>>(tokens)));
  return reader.read(form);
}
