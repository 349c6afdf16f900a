// outbox.cpp - Maildir delivery of submitted messages and the submission command.
#include "outbox.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

extern char **environ;

namespace vex::host {
namespace {

constexpr unsigned kMessageMode = 0600;
constexpr size_t kCopyBuffer = 65536;
constexpr size_t kHostNameSize = 256;

// Fd - a file descriptor closed on scope exit
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }
  // Close now and report the result (a failed close can mean lost data on NFS).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// WriteAll - write the whole buffer, across short writes
bool WriteAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// HeaderSafe - an envelope address without control characters, fit for a header line
std::string HeaderSafe(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) out.push_back(c);
  }
  return out;
}

// SystemError - "what: strerror"
std::string SystemError(std::string_view what, int code) { return std::string(what) + ": " + std::strerror(code); }

}  // namespace

// UniqueMaildirName - time, pid, a process counter and the host name
std::string UniqueMaildirName() {
  static std::atomic<unsigned> counter{0};
  timeval now{};
  gettimeofday(&now, nullptr);
  char host[kHostNameSize] = "localhost";
  gethostname(host, sizeof host - 1);
  host[sizeof host - 1] = '\0';
  std::string safe_host;
  // "/" and ":" would break the name; Maildir readers expect them escaped.
  for (const char *p = host; *p != '\0'; ++p) {
    if (*p == '/') safe_host += "\\057";
    else if (*p == ':') safe_host += "\\072";
    else safe_host.push_back(*p);
  }
  return std::to_string(now.tv_sec) + ".M" + std::to_string(now.tv_usec) + "P" + std::to_string(getpid()) + "Q" +
         std::to_string(counter.fetch_add(1) + 1) + "." + safe_host;
}

// DeliverToMaildir - tmp/, flush, rename into new/
bool DeliverToMaildir(const std::string &maildir, const std::string &source, std::string_view sender,
                      std::string_view recipient, std::string *delivered, std::string *error) {
  Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    *error = SystemError(source, errno);
    return false;
  }
  const std::string name = UniqueMaildirName();
  const std::string tmp_path = maildir + "tmp/" + name;
  const std::string new_path = maildir + "new/" + name;
  Fd out(open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMessageMode));
  if (out.get() < 0) {
    *error = SystemError(tmp_path, errno);
    return false;
  }
  std::string buffer(kCopyBuffer, '\0');
  ssize_t got;
  do {
    got = read(in.get(), buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  bool ok = got >= 0;
  if (ok) {
    // Keep the message's own line ending in the lines put in front of it.
    const std::string_view first(buffer.data(), static_cast<size_t>(got));
    const size_t lf = first.find('\n');
    const char *eol = lf != std::string_view::npos && lf > 0 && first[lf - 1] == '\r' ? "\r\n" : "\n";
    const std::string envelope = "Return-Path: <" + HeaderSafe(sender) + ">" + eol + "Delivered-To: " +
                                 HeaderSafe(recipient) + eol;
    ok = WriteAll(out.get(), envelope.data(), envelope.size());
  }
  while (ok && got > 0) {
    ok = WriteAll(out.get(), buffer.data(), static_cast<size_t>(got));
    do {
      got = read(in.get(), buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    ok = ok && got >= 0;
  }
  const int write_errno = errno;
  ok = ok && fsync(out.get()) == 0;
  ok = out.Close() && ok;
  if (!ok || rename(tmp_path.c_str(), new_path.c_str()) != 0) {
    *error = SystemError(tmp_path, ok ? errno : write_errno);
    unlink(tmp_path.c_str());
    return false;
  }
  *delivered = new_path;
  return true;
}

// SubmissionArgv - command words, "--", sender, recipient
std::vector<std::string> SubmissionArgv(std::string_view command, std::string_view sender,
                                        std::string_view recipient) {
  std::vector<std::string> argv;
  size_t pos = 0;
  while (true) {
    pos = command.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) break;
    const size_t end = command.find_first_of(" \t", pos);
    argv.emplace_back(command.substr(pos, end - pos));
    pos = end;
  }
  if (argv.empty()) return argv;
  argv.emplace_back("--");
  argv.emplace_back(sender);
  argv.emplace_back(recipient);
  return argv;
}

// RunSubmission - posix_spawnp with stdin from the file, then wait
bool RunSubmission(const std::vector<std::string> &argv, const std::string &input, std::string *error) {
  if (argv.empty()) {
    *error = "no submission command";
    return false;
  }
  std::vector<char *> args;
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  pid_t child = -1;
  const int rc = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = SystemError(argv[0], rc);
    return false;
  }
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    *error = SystemError(argv[0], errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *error = argv[0] + (WIFEXITED(status) ? " exited with " + std::to_string(WEXITSTATUS(status))
                                        : " ended by signal " + std::to_string(WTERMSIG(status)));
  return false;
}

}  // namespace vex::host
