// outbox.cpp - Maildir delivery of submitted messages and the submission command.
#include "outbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char **environ;

namespace vex::host {
namespace {

constexpr unsigned kMessageMode = 0600;
constexpr size_t kCopyBuffer = 65536;
constexpr size_t kHostNameSize = 256;
// The envelope lines the outbox puts in front fit in this many bytes (two lines of addresses).
constexpr size_t kEnvelopeScanBytes = 4096;
// How often a running submission command is looked at.
constexpr std::chrono::milliseconds kWaitStep{10};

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

// StartsWithNoCase - text begins with prefix, ASCII letters matched in any case
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// SystemError - "what: strerror"
std::string SystemError(std::string_view what, int code) { return std::string(what) + ": " + std::strerror(code); }

// SafeHostName - the machine's name with "/" and ":" escaped, as Maildir readers expect
std::string SafeHostName() {
  char host[kHostNameSize] = "localhost";
  gethostname(host, sizeof host - 1);
  host[sizeof host - 1] = '\0';
  std::string safe_host;
  for (const char *p = host; *p != '\0'; ++p) {
    if (*p == '/') safe_host += "\\057";
    else if (*p == ':') safe_host += "\\072";
    else safe_host.push_back(*p);
  }
  return safe_host;
}

// RenameNoReplace - rename unless the target exists (EEXIST then)
int RenameNoReplace(const char *from, const char *to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: a hard link never replaces either.
  if (link(from, to) != 0) return errno;
  unlink(from);
  return 0;
}

// ReadSome - read() across EINTR
ssize_t ReadSome(int fd, char *buffer, size_t size) {
  ssize_t got;
  do {
    got = read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

// CopyWithEnvelope - the Return-Path: line, then the message with LF line ends; false with errno set
bool CopyWithEnvelope(int in, int out, std::string_view sender) {
  // No "Delivered-To:": a delivery agent that finds its own address there
  // takes the reply for a loop.  The recipient is kept in the host's record.
  const std::string envelope = "Return-Path: <" + HeaderSafe(sender) + ">\n";
  if (!WriteAll(out, envelope.data(), envelope.size())) return false;
  std::string buffer(kCopyBuffer, '\0');
  std::string lines;
  lines.reserve(kCopyBuffer + 1);
  // A CR at the end of one read may be the first half of a CR LF.
  bool held_cr = false;
  while (true) {
    const ssize_t got = ReadSome(in, buffer.data(), buffer.size());
    if (got < 0) return false;
    lines.clear();
    if (held_cr && (got == 0 || buffer[0] != '\n')) lines.push_back('\r');
    held_cr = false;
    std::string_view rest(buffer.data(), static_cast<size_t>(got));
    // Maildir files use the local line end: each CR LF becomes LF, a lone CR stays.
    for (size_t cr; (cr = rest.find('\r')) != std::string_view::npos;) {
      lines.append(rest.substr(0, cr));
      if (cr + 1 == rest.size()) {
        held_cr = true;
      } else if (rest[cr + 1] != '\n') {
        lines.push_back('\r');
      }
      rest.remove_prefix(cr + 1);
    }
    lines.append(rest);
    if (!WriteAll(out, lines.data(), lines.size())) return false;
    if (got == 0) return true;
  }
}

// EnvelopeEnd - the offset past the leading Return-Path:/Delivered-To: lines of an outbox file
off_t EnvelopeEnd(int fd) {
  char head[kEnvelopeScanBytes];
  const ssize_t got = ReadSome(fd, head, sizeof head);
  if (got <= 0) return 0;
  std::string_view rest(head, static_cast<size_t>(got));
  off_t end = 0;
  while (true) {
    const size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) break;
    const std::string_view line = rest.substr(0, lf);
    if (!StartsWithNoCase(line, "Return-Path:") && !StartsWithNoCase(line, "Delivered-To:")) break;
    end += static_cast<off_t>(lf + 1);
    rest.remove_prefix(lf + 1);
  }
  return end;
}

}  // namespace

// UniqueMaildirName - time, pid, a process counter and the host name
std::string UniqueMaildirName() {
  static std::atomic<unsigned> counter{0};
  timeval now{};
  gettimeofday(&now, nullptr);
  return std::to_string(now.tv_sec) + ".M" + std::to_string(now.tv_usec) + "P" + std::to_string(getpid()) + "Q" +
         std::to_string(counter.fetch_add(1) + 1) + "." + SafeHostName();
}

// RequestMaildirName - the same name for the same request and index
std::string RequestMaildirName(std::string_view request_id, unsigned index) {
  return "R" + std::string(request_id) + "." + std::to_string(index) + "." + SafeHostName();
}

// SyncDirectory - fsync a folder
bool SyncDirectory(const std::string &dir) {
  Fd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  bool ok = fsync(fd.get()) == 0;
  return fd.Close() && ok;
}

// StoredInMaildir - new/<name>, or cur/<name> with any flags
bool StoredInMaildir(const std::string &maildir, const std::string &name) {
  struct stat info {};
  if (lstat((maildir + "new/" + name).c_str(), &info) == 0) return true;
  if (lstat((maildir + "cur/" + name).c_str(), &info) == 0) return true;
  DIR *dir = opendir((maildir + "cur").c_str());
  if (dir == nullptr) return false;
  bool found = false;
  const std::string flagged = name + ":";
  while (const dirent *entry = readdir(dir)) {
    if (std::string_view(entry->d_name).substr(0, flagged.size()) == flagged) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// StoreInMaildir - tmp/, flush, rename into new/ unless there already, flush new/
StoreResult StoreInMaildir(const std::string &maildir, const std::string &name, const std::string &source,
                           std::string_view sender, std::string_view /*recipient*/, std::string *error) {
  if (StoredInMaildir(maildir, name)) return StoreResult::kAlreadyStored;
  Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    *error = SystemError(source, errno);
    return StoreResult::kFailed;
  }
  const std::string tmp_path = maildir + "tmp/" + UniqueMaildirName();
  const std::string new_path = maildir + "new/" + name;
  Fd out(open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMessageMode));
  if (out.get() < 0) {
    *error = SystemError(tmp_path, errno);
    return StoreResult::kFailed;
  }
  bool ok = CopyWithEnvelope(in.get(), out.get(), sender) && fsync(out.get()) == 0;
  int code = errno;
  if (!out.Close() && ok) {
    ok = false;
    code = errno;
  }
  if (ok) {
    code = RenameNoReplace(tmp_path.c_str(), new_path.c_str());
    if (code == EEXIST) {
      // The same request, delivered at the same moment by another process.
      unlink(tmp_path.c_str());
      return StoreResult::kAlreadyStored;
    }
    ok = code == 0;
  }
  if (!ok) {
    *error = SystemError(tmp_path, code);
    unlink(tmp_path.c_str());
    return StoreResult::kFailed;
  }
  if (!SyncDirectory(maildir + "new")) {
    // Not known to be on the disk: take it back, so the caller tries again.
    *error = SystemError(maildir + "new", errno);
    unlink(new_path.c_str());
    return StoreResult::kFailed;
  }
  return StoreResult::kStored;
}

// DeliverToMaildir - under a unique name
bool DeliverToMaildir(const std::string &maildir, const std::string &source, std::string_view sender,
                      std::string_view recipient, std::string *delivered, std::string *error) {
  const std::string name = UniqueMaildirName();
  if (StoreInMaildir(maildir, name, source, sender, recipient, error) != StoreResult::kStored) return false;
  *delivered = maildir + "new/" + name;
  return true;
}

// MarkSent - new/<name> to cur/<name>:2,S
bool MarkSent(const std::string &maildir, const std::string &name, std::string *error) {
  const std::string from = maildir + "new/" + name;
  const std::string to = maildir + "cur/" + name + ":2,S";
  if (rename(from.c_str(), to.c_str()) != 0) {
    *error = SystemError(from, errno);
    return false;
  }
  SyncDirectory(maildir + "cur");
  return true;
}

// SubmissionArgv - command words with {sender} and {recipient} filled in
std::vector<std::string> SubmissionArgv(std::string_view command, std::string_view sender,
                                        std::string_view recipient) {
  static constexpr std::string_view kSender = "{sender}";
  static constexpr std::string_view kRecipient = "{recipient}";
  // sendmail, Postfix and Exim all take "-f <>" for the null sender.
  const std::string_view filled_sender = sender.empty() ? std::string_view("<>") : sender;
  std::vector<std::string> argv;
  bool templated = false;
  size_t pos = 0;
  while (true) {
    pos = command.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) break;
    const size_t end = command.find_first_of(" \t", pos);
    const std::string_view word = command.substr(pos, end - pos);
    pos = end;
    std::string arg;
    // One pass over the word: a filled-in address is never searched again.
    for (size_t at = 0; at < word.size();) {
      const size_t brace = word.find('{', at);
      arg.append(word.substr(at, brace - at));
      if (brace == std::string_view::npos) break;
      const std::string_view tail = word.substr(brace);
      if (tail.substr(0, kSender.size()) == kSender) {
        arg.append(filled_sender);
        at = brace + kSender.size();
        templated = true;
      } else if (tail.substr(0, kRecipient.size()) == kRecipient) {
        arg.append(recipient);
        at = brace + kRecipient.size();
        templated = true;
      } else {
        arg.push_back('{');
        at = brace + 1;
      }
    }
    argv.push_back(std::move(arg));
  }
  if (argv.empty() || templated) return argv;
  // A command without placeholders gets the envelope after "--", as before.
  argv.emplace_back("--");
  argv.emplace_back(sender);
  argv.emplace_back(recipient);
  return argv;
}

// RunSubmission - posix_spawnp in its own process group, stdin from the file, wait at most the limit
bool RunSubmission(const std::vector<std::string> &argv, const std::string &input, std::string *error,
                   long timeout_seconds) {
  if (argv.empty()) {
    *error = "no submission command";
    return false;
  }
  std::vector<char *> args;
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);

  // The command reads the message without the outbox's envelope lines: a
  // Delivered-To: would look like a loop to the next delivery agent.
  Fd in(open(input.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0 || lseek(in.get(), EnvelopeEnd(in.get()), SEEK_SET) < 0) {
    *error = SystemError(input, errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.get(), STDIN_FILENO);
  // A group of its own: a command that hangs is killed with whatever it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The command starts with no signal blocked, whatever the calling thread
  // blocks (the LMTP server takes its signals through a descriptor).
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t child = -1;
  const int rc = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = SystemError(argv[0], rc);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  bool timed_out = false;
  while (true) {
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child) break;
    if (waited < 0 && errno != EINTR) {
      *error = SystemError(argv[0], errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      kill(-child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(kWaitStep);
  }
  if (timed_out) {
    *error = argv[0] + " took longer than " + std::to_string(timeout_seconds) + " s and was killed";
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *error = argv[0] + (WIFEXITED(status) ? " exited with " + std::to_string(WEXITSTATUS(status))
                                        : " ended by signal " + std::to_string(WTERMSIG(status)));
  return false;
}

}  // namespace vex::host
