// The ruletable argument: text out of an R value, a file read whole, the text
// checked as UTF-8 and handed to the parser; and the parseRuletable routine.
//
// The parser takes UTF-8 and nothing else, whichever way the text came: a
// file's bytes and the bytes of an R string (which R may hold in latin1, or as
// any bytes at all) are checked alike before parsing.
#include "lib/ruletable_argument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cpp11/protect.hpp>
#include <cstring>
#include <string_view>
#include <utility>

#include "lib/handles.h"
#include "lib/routines.h"
#include "utf8.h"

namespace {

constexpr const char* kExpectedString = "Error: expected a string as ruletable argument.";

// The two ways reading a ruletable fails, each holding its display form.
struct IoError {
  std::string io;
  std::string display() const { return "I/O Error: " + io; }
};
struct ParseError {
  ParseRuletableError inner;
  std::string display() const { return "Parse Error: " + inner.display(); }
};
using RuletableError = std::variant<IoError, ParseError>;

IoError os_error(int code) {
  return IoError{std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"};
}

IoError invalid_utf8() { return IoError{"stream did not contain valid UTF-8"}; }

// Closes the descriptor on every path out of read_file.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Ruletable files larger than this are refused: a ruletable is written by
// hand or by a small program, and the limit keeps a wrong path (a disk image, a
// log) from being read into memory whole.
constexpr uint64_t kMaxRuletableFileBytes = uint64_t{64} << 20;  // 64 MiB

IoError too_large() {
  return IoError{"file larger than " + std::to_string(kMaxRuletableFileBytes) +
                 " bytes (64 MiB), the limit for ruletable files"};
}

const char* file_kind(mode_t mode) {
  if (S_ISCHR(mode)) return "character device";
  if (S_ISBLK(mode)) return "block device";
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISSOCK(mode)) return "socket";
  return "unknown kind";
}

// The whole file, or the I/O error. Opened read-only, the file stays open to
// others for reading, writing and deleting (POSIX takes no locks on open).
// Only regular files are read: a device such as /dev/zero never ends, and a
// FIFO without a writer would block the open itself, which O_NONBLOCK prevents
// (it changes nothing for a regular file).
std::variant<std::string, IoError> read_file(const std::string& path, const Interrupt& interrupt) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_error(errno);
  FileDescriptor file(fd);

  struct stat info;
  if (::fstat(file.get(), &info) != 0) return os_error(errno);
  if (S_ISDIR(info.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(info.st_mode)) {
    return IoError{std::string("not a regular file (") + file_kind(info.st_mode) + ")"};
  }
  if (static_cast<uint64_t>(info.st_size) > kMaxRuletableFileBytes) return too_large();

  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  InterruptCounter stop(interrupt);
  for (;;) {
    if (stop.stop(sizeof buffer)) return IoError{kInterruptedMessage};
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (got == 0) break;
    // The size from fstat is a hint only: the file may grow while it is read,
    // and files under /proc report none.
    if (bytes.size() + static_cast<size_t>(got) > kMaxRuletableFileBytes) return too_large();
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

std::variant<Ruletable, RuletableError> parse_checked(std::string_view text,
                                                      const Interrupt& interrupt) {
  if (!is_utf8(text)) return RuletableError{invalid_utf8()};
  auto parsed = parse_ruletable(text, interrupt);
  if (auto* error = std::get_if<ParseRuletableError>(&parsed)) {
    return RuletableError{ParseError{std::move(*error)}};
  }
  return std::move(std::get<Ruletable>(parsed));
}

std::variant<Ruletable, RuletableError> read_text_or_file(const std::string& text,
                                                          bool table_as_string,
                                                          const Interrupt& interrupt) {
  if (table_as_string) return parse_checked(text, interrupt);
  auto file = read_file(text, interrupt);
  if (auto* error = std::get_if<IoError>(&file)) return RuletableError{std::move(*error)};
  // The file is closed by now; only its bytes are parsed.
  return parse_checked(std::get<std::string>(file), interrupt);
}

}  // namespace

std::optional<std::string> as_text(SEXP value) {
  SEXP element;
  switch (TYPEOF(value)) {
    case STRSXP:
      if (Rf_xlength(value) != 1) return std::nullopt;
      element = string_element(value, 0);
      break;
    case CHARSXP:
      element = value;
      break;
    case SYMSXP:
      element = PRINTNAME(value);
      break;
    default:
      return std::nullopt;
  }
  // R stores NA_character_ as the bytes "NA", which is the text wanted.
  return std::string(R_CHAR(element), static_cast<size_t>(LENGTH(element)));
}

namespace {

Failure read_failure(const std::string& text, const RuletableError& error) {
  std::string display = std::visit([](const auto& e) { return e.display(); }, error);
  return Failure{"Error: could not read ruletable " + text + ": " + display};
}

}  // namespace

std::variant<Ruletable, Failure> read_ruletable(const std::string& text, bool table_as_string,
                                                const Interrupt& interrupt) {
  auto result = read_text_or_file(text, table_as_string, interrupt);
  if (auto* error = std::get_if<RuletableError>(&result)) return read_failure(text, *error);
  return std::move(std::get<Ruletable>(result));
}

std::variant<std::string, Failure> read_ruletable_text(const std::string& text,
                                                       bool table_as_string,
                                                       const Interrupt& interrupt) {
  std::string bytes;
  if (table_as_string) {
    bytes = text;
  } else {
    auto file = read_file(text, interrupt);
    if (auto* error = std::get_if<IoError>(&file)) return read_failure(text, *error);
    bytes = std::move(std::get<std::string>(file));
  }
  if (!is_utf8(bytes)) return read_failure(text, invalid_utf8());
  return bytes;
}

std::variant<RuletableInUse, Failure> ruletable_argument(SEXP value, bool table_as_string,
                                                         const Interrupt& interrupt) {
  if (const Ruletable* held = handle_ruletable(value)) {
    return RuletableInUse{nullptr, held};
  }
  std::optional<std::string> text = as_text(value);
  if (!text) return Failure{kExpectedString};
  auto result = read_ruletable(*text, table_as_string, interrupt);
  if (auto* failure = std::get_if<Failure>(&result)) return std::move(*failure);
  RuletableInUse in_use;
  in_use.owned = std::make_unique<Ruletable>(std::move(std::get<Ruletable>(result)));
  in_use.table = in_use.owned.get();
  return in_use;
}

BodyResult parse_ruletable_body(SEXP ruletable, bool table_as_string, UserInterrupt& interrupt) {
  // A handle has no text: parsing is what made it.
  std::optional<std::string> text = as_text(ruletable);
  if (!text) return Failure{kExpectedString};
  auto result = read_ruletable(*text, table_as_string, interrupt.hook());
  if (auto* failure = std::get_if<Failure>(&result)) return std::move(*failure);
  return make_handle(std::move(std::get<Ruletable>(result)));
}
