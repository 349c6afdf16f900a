// eventlog.cpp - the host's event log.
#include "eventlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vex::host {
namespace {

// Used only when open creates the log; an existing log keeps its mode.
constexpr unsigned kLogMode = 0600;
// The stamp is 20 characters plus its terminator, so 32 bytes leaves room.
constexpr size_t kTimeSize = 32;

}  // namespace

// FormatEvent - "time level code text\n"
std::string FormatEvent(std::time_t when, int level, int code, std::string_view text) {
  std::tm utc{};
  // gmtime_r fills this caller's tm rather than a shared one, since worker threads of one process
  // may log at the same time.
  gmtime_r(&when, &utc);
  char stamp[kTimeSize];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = std::string(stamp) + ' ' + std::to_string(level) + ' ' + std::to_string(code) + ' ';
  line.reserve(line.size() + text.size() + 1);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    line.push_back(byte < 0x20 || byte == 0x7f ? '?' : c);
  }
  line.push_back('\n');
  return line;
}

// AppendEvent - one O_APPEND write per line
bool AppendEvent(const std::string &path, int level, int code, std::string_view text) {
  const std::string line = FormatEvent(std::time(nullptr), level, code, text);
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kLogMode);
  if (fd < 0) return false;
  ssize_t written;
  do {
    written = write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // A short write counts as failure and is not continued: a second write could land after another
  // writer's line and split this one.
  const bool ok = written == static_cast<ssize_t>(line.size());
  return close(fd) == 0 && ok;
}

}  // namespace vex::host
