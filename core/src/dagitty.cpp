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
#include "name_hash.h"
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

// Positions are 32-bit: read_dagitty() takes texts of at most 2^32 - 1 bytes
// (R's strings are shorter), and sixteen bytes a token keep the token vector,
// written once and read once, small.
struct Token {
  uint32_t begin;
  uint32_t length;
  uint32_t hash;  // for a Name, name_hash() of its bytes, taken while they are at hand
  TokenKind kind;
  uint8_t edge;  // for an Edge, its row of kSpellings or kUnsupportedEdge
};

Token make_token(size_t begin, size_t length, TokenKind kind, uint8_t edge = kUnsupportedEdge,
                 uint32_t hash = 0) {
  return Token{static_cast<uint32_t>(begin), static_cast<uint32_t>(length), hash, kind, edge};
}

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
      if (end == at) return make_token(at, 1, TokenKind::Other);
    }
  }
  return make_token(at, end - at, TokenKind::Edge, spelling_of(text.substr(at, end - at)));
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
    // The token's fields stay in locals until it is stored whole: a token put
    // together field by field in memory stalls the wider copy that follows.
    size_t length = 1;
    TokenKind kind = TokenKind::Other;
    uint8_t edge = kUnsupportedEdge;
    uint32_t hash = 0;
    if (c == '"') {
      const auto end = quoted_end(text, at);
      if (!end) {
        return DagittyError{"expected '\"' to close the quoted name that begins \"" +
                            visible_text(shortened(text.substr(at + 1), 20)) +
                            ", found the end of the text"};
      }
      length = *end - at;
      kind = TokenKind::Quoted;
      if (!control) {
        for (size_t k = at; k < *end; ++k) {
          if (is_control(text[k])) {
            control = tokens.size();
            break;
          }
        }
      }
    } else if (c == '@' || is_arrow_char(c)) {
      const Token token = edge_token(text, at, plain_until);
      length = token.length;
      kind = token.kind;
      edge = token.edge;
    } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ';' || c == ',' || c == '=') {
      kind = c == '{'   ? TokenKind::Open
             : c == '}' ? TokenKind::Close
             : c == '[' ? TokenKind::OpenAttributes
             : c == ']' ? TokenKind::CloseAttributes
             : c == '=' ? TokenKind::Equals
                        : TokenKind::Separator;
    } else if (size_t first = name_char(text, at); first > 0) {
      size_t end = at + first;
      for (;;) {
        // ASCII names, the common ones, without a call per character.
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80 &&
               kAsciiName[static_cast<unsigned char>(text[end])]) {
          ++end;
        }
        if (end == text.size() || static_cast<unsigned char>(text[end]) < 0x80) break;
        const size_t next = name_char(text, end);
        if (next == 0) break;
        end += next;
      }
      length = end - at;
      kind = TokenKind::Name;
      hash = name_hash(text.data() + at, length);
    } else {
      length = decode_utf8(text, at).length;
    }
    tokens.push_back(make_token(at, length, kind, edge, hash));
    at += length;
  }
  if (control) {
    const Token& t = tokens[*control];
    return DagittyError{"expected a quoted name without line breaks or control characters, found " +
                        visible_text(text.substr(t.begin, t.length))};
  }
  return tokens;
}

// Whether two names have the same bytes. Names of up to 16 bytes, the common
// ones, are compared as two overlapping words without a call.
bool same_name(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  const auto equal = [&](size_t at, auto word) {
    decltype(word) x, y;
    std::memcpy(&x, p + at, sizeof x);
    std::memcpy(&y, q + at, sizeof y);
    return x == y;
  };
  if (n > 16) return std::memcmp(p, q, n) == 0;
  if (n >= 8) return equal(0, uint64_t{}) && equal(n - 8, uint64_t{});
  if (n >= 4) return equal(0, uint32_t{}) && equal(n - 4, uint32_t{});
  for (size_t k = 0; k < n; ++k) {
    if (p[k] != q[k]) return false;
  }
  return true;
}

// Node names numbered in order of first appearance, through an open-addressing
// table with linear probing. A slot holds 0 when empty, else a name's hash
// (name_hash.h) in its high half and its number + 1 in the low half, so that a
// probe reads the name's bytes only when the hashes agree. The names are views
// of bytes that outlive the table.
class NameTable {
 public:
  // The number of `name`, whose hash is `h`, and whether it is new.
  std::pair<uint32_t, bool> insert(std::string_view name, uint32_t h) {
    if (2 * (names_.size() + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
      const uint64_t held = slots_[s];
      if (held == 0) {
        const auto id = static_cast<uint32_t>(names_.size());
        slots_[s] = (uint64_t{h} << 32) | (id + 1);
        names_.push_back(name);
        hashes_.push_back(h);
        return {id, true};
      }
      const auto id = static_cast<uint32_t>(held) - 1;
      if (static_cast<uint32_t>(held >> 32) == h && same_name(names_[id], name)) return {id, false};
    }
  }

  // Brings the first slot of a name with hash `h` into the cache, ahead of
  // its insert().
  void prefetch(uint32_t h) const {
    if (slots_.empty()) return;
    prefetch_line(&slots_[h & (slots_.size() - 1)]);
  }

  const std::vector<std::string_view>& names() const { return names_; }
  std::vector<std::string_view>& names() { return names_; }
  std::vector<uint32_t>& hashes() { return hashes_; }

 private:
  void grow() {
    std::vector<uint64_t> slots(slots_.empty() ? 64 : 2 * slots_.size(), 0);
    const size_t mask = slots.size() - 1;
    for (size_t id = 0; id < names_.size(); ++id) {
      size_t s = hashes_[id] & mask;
      while (slots[s] != 0) s = (s + 1) & mask;
      slots[s] = (uint64_t{hashes_[id]} << 32) | (id + 1);
    }
    slots_ = std::move(slots);
  }

  std::vector<uint64_t> slots_;
  std::vector<std::string_view> names_;
  std::vector<uint32_t> hashes_;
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
    graph_.nodes = std::move(names_.names());
    graph_.quoted = std::move(unescaped_);  // a deque's elements stay in place
    graph_.name_hashes = std::move(names_.hashes());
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
    prefetch_ahead();
    const Token& token = tokens_[i_];
    const std::string_view name = name_of(token);
    if (name.empty()) return fail("expected a node name, found an empty name \"\"");
    ++i_;
    const uint32_t hash =
        token.kind == TokenKind::Name ? token.hash : name_hash(name.data(), name.size());
    const auto [node, added] = names_.insert(name, hash);
    if (added) seen_.push_back(0);
    if (depth_ > 0) declared_.push_back(node);
    names_in_.push_back(node);
    item.end = names_in_.size();
    item.group = false;
    return true;
  }

  // Brings the table slots of the names of the next tokens into the cache, so
  // that their lookups, each at a random place of a table larger than the
  // caches, overlap instead of waiting in turn.
  void prefetch_ahead() {
    constexpr size_t kAhead = 32;
    const size_t until = std::min(tokens_.size(), i_ + kAhead);
    for (ahead_ = std::max(ahead_, i_); ahead_ < until; ++ahead_) {
      if (tokens_[ahead_].kind == TokenKind::Name) names_.prefetch(tokens_[ahead_].hash);
    }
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
  size_t ahead_ = 0;  // the tokens before it have been prefetched (prefetch_ahead())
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
    return DagittyError{"expected UTF-8 text, found bytes that are not", true};
  if (text.size() > UINT32_MAX) {
    return DagittyError{"expected at most " + std::to_string(UINT32_MAX) +
                        " bytes of text, found more"};
  }
  auto tokens = tokenize(text);
  if (auto* error = std::get_if<DagittyError>(&tokens)) return std::move(*error);
  Reader reader(text, std::move(std::get<std::vector<Token>>(tokens)));
  return reader.read(form);
}

std::optional<uint32_t> tidy_edges(DagittyGraph& graph) {
  for (const std::vector<DagittyEdge>& edges : graph.edges) {
    for (const DagittyEdge& e : edges) {
      if (e.from == e.to) return e.from;
    }
  }
  const size_t n = graph.nodes.size();
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> start, order, last;
  std::vector<uint8_t> repeated;
  for (size_t kind = 0; kind < kDagittyKinds; ++kind) {
    std::vector<DagittyEdge>& edges = graph.edges[kind];
    const auto k = static_cast<DagittyKind>(kind);
    if (k == DagittyKind::Bidirected || k == DagittyKind::Undirected ||
        k == DagittyKind::CircleCircle) {
      for (DagittyEdge& e : edges) {
        if (e.from > e.to) std::swap(e.from, e.to);
      }
    }
    const size_t m = edges.size();
    if (m < 2) continue;
    // The edges grouped by their first node, each group in the order written
    // (a counting sort, unless they come grouped already, as a path's do);
    // last[v] is the group that last reached v.
    bool grouped = true;
    for (size_t e = 1; e < m && grouped; ++e) grouped = edges[e - 1].from <= edges[e].from;
    if (!grouped) {
      start.assign(n + 1, 0);
      for (const DagittyEdge& e : edges) ++start[e.from + 1];
      for (size_t v = 0; v < n; ++v) start[v + 1] += start[v];
      order.resize(m);
      for (size_t e = 0; e < m; ++e) order[start[edges[e].from]++] = static_cast<uint32_t>(e);
    }
    last.assign(n, kNone);
    repeated.assign(m, 0);
    size_t repeats = 0;
    for (size_t j = 0; j < m; ++j) {
      const size_t e = grouped ? j : order[j];
      uint32_t& seen = last[edges[e].to];
      if (seen == edges[e].from) {
        repeated[e] = 1;
        ++repeats;
      } else {
        seen = edges[e].from;
      }
    }
    if (repeats == 0) continue;
    size_t kept = 0;
    for (size_t e = 0; e < m; ++e) {
      if (!repeated[e]) edges[kept++] = edges[e];
    }
    edges.resize(kept);
  }
  return std::nullopt;
}
