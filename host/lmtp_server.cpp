// lmtp_server.cpp - connections, conversations and the worker pool of "vexhost lmtp".
#include "lmtp_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "address.h"
#include "exit_codes.h"
#include "lmtp_protocol.h"
#include "queue.h"
#include "services.h"

namespace vex::host::lmtp {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 65536;
constexpr size_t kSpoolBuffer = 65536;
// Commands refused in one conversation before it is closed: a peer that
// speaks something else is not kept talking.
constexpr int kMaxErrors = 20;
// Queued replies get another try this often (and at start), as every
// "deliver" gives them one.
constexpr auto kQueueRetryInterval = std::chrono::minutes(5);
constexpr int kAcceptWaitMs = 60 * 1000;

// ---- the workers

// One message for the workers: its spool file, sender and recipients; the
// results come back in recipient order.
struct Task {
  std::string file;
  Envelope envelope;  // recipient unset: each of `recipients` in turn
  std::vector<std::string> recipients;
  std::vector<DeliveryResult> results;
  bool done = false;
};

// WorkerPool - a fixed number of threads that call the module
class WorkerPool {
 public:
  WorkerPool(const DeliveryHost &host, int threads) : host_(host) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back(&WorkerPool::Work, this);
  }
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : threads_) thread.join();
  }
  WorkerPool(const WorkerPool &) = delete;
  WorkerPool &operator=(const WorkerPool &) = delete;

  // Deliver - runs task on a worker and waits for its results
  void Deliver(Task *task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(task);
    wake_.notify_one();
    finished_.wait(lock, [task] { return task->done; });
  }

  // Exclusive - runs work while no message is being delivered.  A queued
  // reply is sent either by the delivery that stored it or by the queue's
  // retry, never by both at once: the retry waits for deliveries in
  // progress and holds new ones back until it is done.
  template <typename Work>
  void Exclusive(Work work) {
    std::unique_lock lock(mutex_);
    exclusive_ = true;
    idle_.wait(lock, [this] { return busy_ == 0; });
    lock.unlock();
    work();
    lock.lock();
    exclusive_ = false;
    wake_.notify_all();
  }

 private:
  // Work - one worker: the service table in its slot, tasks until the pool stops
  void Work() {
    TlsSetValue(host_.slot, ServiceTable());
    host_.module->ThreadAttach();
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return (stopping_ && queue_.empty()) || (!queue_.empty() && !exclusive_); });
      if (queue_.empty()) break;  // stopping, and every task taken
      Task *task = queue_.front();
      queue_.pop_front();
      ++busy_;
      lock.unlock();
      RunTask(task);
      lock.lock();
      --busy_;
      task->done = true;
      finished_.notify_all();
      idle_.notify_all();
    }
    lock.unlock();
    host_.module->ThreadDetach();
    TlsSetValue(host_.slot, nullptr);
  }

  // RunTask - the module once per recipient, as a pipe transport would run deliver once each
  void RunTask(Task *task) {
    for (const std::string &recipient : task->recipients) {
      Envelope envelope = task->envelope;
      envelope.recipient = recipient;
      const uint32_t sequence = ++sequence_;
      task->results.push_back(
          DeliverMessage(host_, task->file, envelope, sequence));
    }
  }

  const DeliveryHost host_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::condition_variable idle_;
  std::deque<Task *> queue_;
  bool stopping_ = false;
  bool exclusive_ = false;  // the queue's retry runs: no task starts
  int busy_ = 0;            // tasks being delivered
  std::atomic<uint32_t> sequence_{0};
  std::vector<std::thread> threads_;
};

// ---- one conversation

// What every conversation shares.
struct Shared {
  const Limits *limits;
  const Home *home;
  WorkerPool *pool;
  std::string host_name;
  int stop_fd;                  // readable (at its end) once the server stops
  std::atomic<bool> stopping{false};
};

// SpoolFile - a message's data as it arrives: buffered, one sticky error,
// removed unless kept
class SpoolFile {
 public:
  explicit SpoolFile(const Home &home) : path_(home.tmp() + "lmtp.XXXXXX") {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) path_.clear();
    buffer_.reserve(kSpoolBuffer);
  }
  ~SpoolFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  SpoolFile(const SpoolFile &) = delete;
  SpoolFile &operator=(const SpoolFile &) = delete;

  bool opened() const { return fd_ >= 0; }
  const std::string &path() const { return path_; }

  // Append - one line and its CR LF
  void Append(std::string_view line) {
    buffer_.append(line);
    buffer_.append("\r\n");
    if (buffer_.size() >= kSpoolBuffer) Flush();
  }
  // Finish - everything written and the file closed; false when any write failed
  bool Finish() {
    Flush();
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 && ok_;
  }

 private:
  void Flush() {
    for (size_t done = 0; ok_ && done < buffer_.size();) {
      const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok_ = n > 0;
      done += static_cast<size_t>(std::max<ssize_t>(n, 0));
    }
    buffer_.clear();
  }

  std::string path_;
  int fd_ = -1;
  bool ok_ = true;
  std::string buffer_;
};

// Session - one connection's conversation (RFC 2033)
class Session {
 public:
  Session(Shared &shared, int fd)
      : shared_(shared), fd_(fd), splitter_(kCommandLineLimit),
        deadline_(Clock::now() + std::chrono::seconds(shared.limits->session_seconds)) {}
  ~Session() { close(fd_); }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  void Run();

 private:
  enum class Read { kLine, kClosed, kTimeout, kStopped };

  Read ReadLine(LineSplitter::Line *line, bool during_data);
  bool Send(int code, std::string_view enhanced, std::string_view text, bool more = false);
  bool FlushOutput();
  void Reset();
  bool Command(std::string_view text);  // false ends the conversation
  bool Mail(std::string_view argument);
  bool Rcpt(std::string_view argument);
  bool Data(std::string_view argument);
  bool Refuse(int code, std::string_view enhanced, std::string_view text);

  Shared &shared_;
  const int fd_;
  LineSplitter splitter_;
  const Clock::time_point deadline_;
  std::string output_;
  bool output_failed_ = false;
  bool greeted_ = false;
  std::optional<MailFrom> mail_;
  std::vector<std::string> recipients_;
  int errors_ = 0;
};

// Session::Send - queue one reply line; sent when the next read would wait (RFC 2920)
bool Session::Send(int code, std::string_view enhanced, std::string_view text, bool more) {
  output_ += FormatReply(code, enhanced, text, more);
  return !output_failed_;
}

// Session::FlushOutput - everything queued, within the time left
bool Session::FlushOutput() {
  size_t done = 0;
  while (!output_failed_ && done < output_.size()) {
    const ssize_t n = send(fd_, output_.data() + done, output_.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A peer that stops reading its replies is given the idle time, no more.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      const long wait = std::min<long>(left, shared_.limits->idle_seconds * 1000L);
      pollfd writable{fd_, POLLOUT, 0};
      if (wait > 0 && poll(&writable, 1, static_cast<int>(wait)) > 0) continue;
    }
    output_failed_ = true;
  }
  output_.clear();
  return !output_failed_;
}

// Session::ReadLine - the next line, waiting at most the idle time and never past the deadline
Session::Read Session::ReadLine(LineSplitter::Line *line, bool during_data) {
  char chunk[kReadChunk];
  while (!splitter_.Next(line)) {
    if (!FlushOutput()) return Read::kClosed;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    const long wait = std::min<long>(left, shared_.limits->idle_seconds * 1000L);
    if (wait <= 0) return Read::kTimeout;
    // While a message's data comes in, a stop waits for its end.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {shared_.stop_fd, POLLIN, 0}};
    const int ready = poll(fds, during_data ? 1 : 2, static_cast<int>(wait));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Read::kClosed;
    if (ready == 0) return Read::kTimeout;
    if (!during_data && fds[1].revents != 0) return Read::kStopped;
    const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Read::kClosed;
    splitter_.Feed(std::string_view(chunk, static_cast<size_t>(got)));
  }
  return Read::kLine;
}

// Session::Reset - a new transaction (RSET, LHLO, after DATA)
void Session::Reset() {
  mail_.reset();
  recipients_.clear();
}

// Session::Refuse - a refused command; too many of them end the conversation
bool Session::Refuse(int code, std::string_view enhanced, std::string_view text) {
  Send(code, enhanced, text);
  if (++errors_ < kMaxErrors) return true;
  Send(421, "4.7.0", shared_.host_name + " too many errors, closing");
  return false;
}

// Session::Run - greeting, then commands until QUIT, a close, a timeout or a stop
void Session::Run() {
  Send(220, "", shared_.host_name + " LMTP vexhost ready");
  for (;;) {
    if (shared_.stopping.load()) {
      Send(421, "4.3.2", shared_.host_name + " shutting down, try again later");
      break;
    }
    LineSplitter::Line line;
    const Read read = ReadLine(&line, false);
    if (read == Read::kClosed) return;
    if (read == Read::kTimeout) {
      Send(421, "4.4.2", shared_.host_name + " timeout, closing");
      break;
    }
    if (read == Read::kStopped) continue;  // answered at the top
    if (line.too_long) {
      if (!Refuse(500, "5.5.2", "line too long")) break;
      continue;
    }
    if (line.bare_lf) {
      if (!Refuse(500, "5.5.2", "bare LF: end lines with CR LF")) break;
      continue;
    }
    if (!Command(line.text)) break;
  }
  FlushOutput();
}

// Session::Command - one command line; false ends the conversation
bool Session::Command(std::string_view text) {
  const lmtp::Command command = ParseCommand(text);
  switch (command.verb) {
    case Verb::kLhlo:
      if (command.argument.empty()) return Refuse(501, "5.5.4", "LHLO needs the client's name");
      Reset();
      greeted_ = true;
      Send(250, "", shared_.host_name, true);
      Send(250, "", "PIPELINING", true);
      Send(250, "", "ENHANCEDSTATUSCODES", true);
      Send(250, "", "8BITMIME", true);
      Send(250, "", "SIZE " + std::to_string(shared_.limits->message_bytes));
      return true;
    case Verb::kHelo:
    case Verb::kEhlo:
      return Refuse(500, "5.5.1", "this is LMTP: say LHLO");
    case Verb::kMail:
      return Mail(command.argument);
    case Verb::kRcpt:
      return Rcpt(command.argument);
    case Verb::kData:
      return Data(command.argument);
    case Verb::kRset:
      Reset();
      Send(250, "2.0.0", "OK");
      return true;
    case Verb::kNoop:
      Send(250, "2.0.0", "OK");
      return true;
    case Verb::kQuit:
      Send(221, "2.0.0", shared_.host_name + " closing");
      return false;
    case Verb::kHelp:
      Send(214, "2.0.0", "LHLO MAIL RCPT DATA RSET NOOP QUIT");
      return true;
    case Verb::kVrfy:
      return Refuse(502, "5.5.1", "VRFY is not offered");
    case Verb::kBdat:
      return Refuse(502, "5.5.1", "BDAT is not offered");
    case Verb::kUnknown:
      break;
  }
  return Refuse(500, "5.5.2", "command not recognised");
}

// Session::Mail - MAIL FROM: the sender of a new transaction
bool Session::Mail(std::string_view argument) {
  if (!greeted_) {
    return Refuse(503, "5.5.1", "say LHLO first");
  }
  if (mail_) {
    return Refuse(503, "5.5.1", "MAIL already given");
  }
  MailFrom mail;
  switch (ParseMailFrom(argument, &mail)) {
    case PathError::kNone:
      break;
    case PathError::kUnknownParameter:
      return Refuse(555, "5.5.4", "unsupported MAIL parameter");
    case PathError::kBadParameter:
      return Refuse(501, "5.5.4", "malformed MAIL parameter");
    case PathError::kSyntax:
    case PathError::kNullRecipient:
      return Refuse(501, "5.5.4", "syntax: MAIL FROM:<address>");
  }
  // The sender goes into the module's record and the reply's header: an
  // address the host takes, or the null sender.
  if (!mail.address.empty() && (mail.address.size() >= kHostTextSize || !IsValidAddress(mail.address))) {
    return Refuse(553, "5.1.7", "sender is not an address this host takes");
  }
  if (mail.size_given && mail.size > shared_.limits->message_bytes) {
    Send(552, "5.3.4", "message larger than " + std::to_string(shared_.limits->message_bytes) + " bytes");
    return true;
  }
  mail_ = std::move(mail);
  Send(250, "2.1.0", "sender OK");
  return true;
}

// Session::Rcpt - RCPT TO: one more recipient
bool Session::Rcpt(std::string_view argument) {
  if (!mail_) {
    return Refuse(503, "5.5.1", "say MAIL first");
  }
  RcptTo rcpt;
  switch (ParseRcptTo(argument, &rcpt)) {
    case PathError::kNone:
      break;
    case PathError::kUnknownParameter:
      return Refuse(555, "5.5.4", "unsupported RCPT parameter");
    case PathError::kNullRecipient:
    case PathError::kBadParameter:
    case PathError::kSyntax:
      return Refuse(501, "5.5.4", "syntax: RCPT TO:<address>");
  }
  if (rcpt.address.size() >= kHostTextSize || !IsValidAddress(rcpt.address)) {
    return Refuse(553, "5.1.3", "recipient is not an address this host takes");
  }
  if (recipients_.size() >= shared_.limits->recipients) {
    Send(452, "4.5.3", "too many recipients");
    return true;
  }
  recipients_.push_back(std::move(rcpt.address));
  Send(250, "2.1.5", "recipient OK");
  return true;
}

// Session::Data - the message, spooled once, then one reply per recipient
bool Session::Data(std::string_view argument) {
  if (!mail_ || recipients_.empty()) {
    // RFC 2033 4.2: DATA without a recipient taken is refused as a whole.
    return Refuse(503, "5.5.1", mail_ ? "no valid recipients" : "say MAIL first");
  }
  if (!argument.empty()) return Refuse(501, "5.5.4", "DATA takes no argument");
  auto spool = std::make_unique<SpoolFile>(*shared_.home);
  if (!spool->opened()) {
    Send(452, "4.3.1", "cannot spool the message now");
    Reset();
    return true;
  }
  Send(354, "", "end data with <CR><LF>.<CR><LF>");
  splitter_.set_limit(shared_.limits->line_bytes);
  uint64_t size = 0;
  bool too_big = false;
  bool too_long = false;
  bool bare_lf = false;
  for (;;) {
    LineSplitter::Line line;
    const Read read = ReadLine(&line, true);
    if (read == Read::kTimeout) {
      // Nothing is delivered: the spool goes with the session's end.
      splitter_.set_limit(kCommandLineLimit);
      Send(421, "4.4.2", shared_.host_name + " timeout during data, closing");
      return false;
    }
    if (read != Read::kLine) return false;  // the peer left mid-message: nothing delivered
    // Only CR LF "." CR LF ends the data, however the lines before it ended.
    if (IsEndOfData(line.text) && !line.bare_lf) break;
    too_long = too_long || line.too_long;
    bare_lf = bare_lf || line.bare_lf;
    const std::string_view content = Unstuff(line.text);
    size += content.size() + 2;
    if (size > shared_.limits->message_bytes) too_big = true;
    if (!too_big && !too_long && !bare_lf) spool->Append(content);
  }
  splitter_.set_limit(kCommandLineLimit);
  const bool written = spool->Finish();
  const std::string limit = std::to_string(shared_.limits->message_bytes);
  Task task;
  if (!too_big && !too_long && !bare_lf && written) {
    task.file = spool->path();
    task.envelope.sender_given = true;
    task.envelope.sender = mail_->address;
    task.recipients = recipients_;
    shared_.pool->Deliver(&task);
  }
  for (size_t i = 0; i < recipients_.size(); ++i) {
    const std::string &recipient = recipients_[i];
    if (too_big) {
      Send(552, "5.3.4", "<" + recipient + "> message larger than " + limit + " bytes");
    } else if (too_long) {
      Send(554, "5.6.0", "<" + recipient + "> a line is longer than " +
                             std::to_string(shared_.limits->line_bytes) + " bytes");
    } else if (bare_lf) {
      Send(554, "5.6.0", "<" + recipient + "> bare LF in the message: lines end with CR LF");
    } else if (!written) {
      Send(452, "4.3.1", "<" + recipient + "> cannot spool the message now");
    } else {
      const DeliveryResult &result = task.results[i];
      const Outcome outcome = OutcomeForExit(result.code);
      Send(outcome.code, outcome.enhanced,
           "<" + recipient + "> " + (result.code == kExitOk ? std::string("delivered") : result.message));
    }
  }
  Reset();
  return true;
}

// ---- accepting

// A connection's thread and whether it has finished.
struct Connection {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

// Reap - join the threads of finished connections
void Reap(std::list<Connection> &connections) {
  for (auto it = connections.begin(); it != connections.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
}

// TurnAway - a connection that cannot be served now: told so at once, closed
void TurnAway(int fd, const std::string &host_name) {
  const std::string reply = FormatReply(421, "4.3.2", host_name + " too busy, try again later");
  send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd);
}

// RetryQueue - what "deliver" does at its start: stale files out, queued replies tried
void RetryQueue(const Home &home, Store &store) {
  CleanTemporaryFiles(home, store);
  FlushQueue(home, store, true);
}

// HostName - this machine's name for the greeting
std::string HostName() {
  char name[256] = "";
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace

// Serve - accept until stopped, then let every conversation and worker finish
bool Serve(const DeliveryHost &host, Store &store, const Limits &limits, int listener, int signal_fd) {
  int stop_pipe[2];
  if (pipe2(stop_pipe, O_CLOEXEC) != 0) {
    close(listener);
    return false;
  }
  WorkerPool pool(host, limits.threads);
  Shared shared{&limits, host.home, &pool, HostName(), stop_pipe[0]};
  std::list<Connection> connections;
  std::atomic<int> active{0};
  std::thread retry;
  std::atomic<bool> retry_running{false};
  auto last_retry = Clock::now();

  for (bool stop = false; !stop;) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {signal_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, kAcceptWaitMs);
    Reap(connections);
    if (Clock::now() - last_retry >= kQueueRetryInterval && !retry_running.load()) {
      if (retry.joinable()) retry.join();
      last_retry = Clock::now();
      retry_running = true;
      try {
        retry = std::thread([&] {
          pool.Exclusive([&] { RetryQueue(*host.home, store); });
          retry_running = false;
        });
      } catch (const std::system_error &) {
        retry_running = false;  // the next round tries again
      }
    }
    if (ready <= 0) continue;
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info) &&
          (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT)) {
        stop = true;
      }
      continue;
    }
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;  // the peer left before we took it, or out of descriptors for now
    if (active.load() >= limits.connections) {
      TurnAway(fd, shared.host_name);
      continue;
    }
    ++active;
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
      connections.push_back({std::thread([&shared, &active, fd, done] {
                               {
                                 Session session(shared, fd);
                                 session.Run();
                               }
                               --active;
                               *done = true;
                             }),
                             done});
    } catch (const std::system_error &) {
      // No thread to be had now: the mail server tries again later.
      --active;
      TurnAway(fd, shared.host_name);
    }
  }
  // Stop: conversations between messages are told 421; messages being read
  // or delivered finish first.
  close(listener);
  shared.stopping = true;
  close(stop_pipe[1]);
  for (Connection &connection : connections) connection.thread.join();
  if (retry.joinable()) retry.join();
  close(stop_pipe[0]);
  return true;
}

}  // namespace vex::host::lmtp
