// queue.cpp - the outbox as a queue: submission with tries, "vexhost outbox", and clean-up.
#include "queue.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>

#include "address.h"
#include "args.h"
#include "commands.h"
#include "eventlog.h"
#include "exit_codes.h"
#include "outbox.h"
#include "services.h"

namespace vex::host {
namespace {

constexpr int kEventLevelError = 1;
constexpr int kEventLevelInfo = 2;
constexpr size_t kEnvelopeScanLines = 2;

constexpr char kUsage[] =
    "usage: vexhost outbox list  [--home DIR]\n"
    "       vexhost outbox flush [--home DIR]\n"
    "\n"
    "list: each message still to be sent (outbox/new/), its tries and recipient.\n"
    "flush: runs the submission command (setting SubmitCommand) on each of them\n"
    "that is not held; a sent message moves to outbox/cur/.\n"
    "\n"
    "Exit: 0 all sent, 64 usage, 75 a message could not be sent (it stays queued),\n"
    "78 no home or no SubmitCommand.\n";

// FilesIn - the regular files of a folder, sorted by name
std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent *entry = readdir(d)) {
    if (entry->d_name[0] == '.') continue;
    names.emplace_back(entry->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// EnvelopeFromFile - sender and recipient from the lines the outbox put in front
OutboxRow EnvelopeFromFile(const std::string &path, const std::string &name) {
  OutboxRow row;
  row.name = name;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (size_t i = 0; i < kEnvelopeScanLines && std::getline(in, line); ++i) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Return-Path:", 0) == 0) row.sender = BareAddress(std::string_view(line).substr(12));
    if (line.rfind("Delivered-To:", 0) == 0) row.recipient = BareAddress(std::string_view(line).substr(13));
  }
  return row;
}

}  // namespace

// NumberSetting - a positive number, or the fallback
long NumberSetting(Store &store, const char *key, long fallback) {
  const std::optional<std::string> text = store.ReadSetting(key);
  if (!text) return fallback;
  char *end = nullptr;
  const long value = std::strtol(text->c_str(), &end, 10);
  return end != text->c_str() && *end == '\0' && value > 0 ? value : fallback;
}

// QueuedMessages - new/ and the records, oldest first
std::vector<OutboxRow> QueuedMessages(const Home &home, Store &store) {
  std::vector<OutboxRow> out;
  std::vector<std::pair<std::time_t, std::string>> files;
  for (const std::string &name : FilesIn(home.outbox() + "new")) {
    struct stat info {};
    const std::time_t stored = lstat((home.outbox() + "new/" + name).c_str(), &info) == 0 ? info.st_mtime : 0;
    files.emplace_back(stored, name);
  }
  // Names made from requests say nothing of age: the queue goes by the time a message was stored.
  std::stable_sort(files.begin(), files.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[stored, name] : files) {
    std::optional<OutboxRow> row = store.FindOutbox(name);
    out.push_back(row ? *row : EnvelopeFromFile(home.outbox() + "new/" + name, name));
  }
  return out;
}

// SendQueued - one try of the command on one message
bool SendQueued(const Home &home, Store &store, const std::string &command, const OutboxRow &message) {
  const std::string path = home.outbox() + "new/" + message.name;
  std::string error;
  const std::vector<std::string> argv = SubmissionArgv(command, message.sender, message.recipient);
  const long timeout = NumberSetting(store, kSubmitTimeoutKey, kDefaultSubmitTimeoutSeconds);
  if (RunSubmission(argv, path, &error, timeout)) {
    if (MarkSent(home.outbox(), message.name, &error)) {
      store.RemoveOutbox(message.name);
    } else {
      // Still in new/ with its record: it may go out twice, never to nobody.
      AppendEvent(home.events(), kEventLevelError, kEventOutboxFailed, "outbox: " + error);
    }
    return true;
  }
  // A message stored before its record (or by an older host) gets one now, to count its tries.
  store.AddOutbox(message);
  store.RecordOutboxFailure(message.name, error);
  AppendEvent(home.events(), kEventLevelError, kEventSubmitFailed,
              "submission of " + path + " failed (try " + std::to_string(message.tries + 1) + "): " + error);
  if (message.tries + 1 >= NumberSetting(store, kSubmitTriesKey, kDefaultSubmitTries)) {
    AppendEvent(home.events(), kEventLevelError, kEventSubmitHeld,
                "submission of " + path + " given up after " + std::to_string(message.tries + 1) + " tries");
  }
  return false;
}

// FlushQueue - one round over the queued messages
FlushCount FlushQueue(const Home &home, Store &store, bool stop_at_failure) {
  FlushCount count;
  const std::optional<std::string> command = store.ReadSetting(kSubmitCommandKey);
  if (!command || SubmissionArgv(*command, "", "").empty()) return count;
  const long tries = NumberSetting(store, kSubmitTriesKey, kDefaultSubmitTries);
  for (const OutboxRow &message : QueuedMessages(home, store)) {
    // Held after its last try, or with no recipient to send to (a message
    // of the outbox without a record, put there by hand or by an older host).
    if (message.tries >= tries || message.recipient.empty()) {
      ++count.held;
      continue;
    }
    if (SendQueued(home, store, *command, message)) {
      ++count.sent;
    } else {
      ++count.failed;
      if (stop_at_failure) break;
    }
  }
  return count;
}

// CleanTemporaryFiles - old files of tmp/ and outbox/tmp/
int CleanTemporaryFiles(const Home &home, Store &store) {
  const long max_age = NumberSetting(store, kTempMaxAgeKey, kDefaultTempMaxAgeSeconds);
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  for (const std::string &dir : {home.tmp(), home.outbox() + "tmp/"}) {
    for (const std::string &name : FilesIn(dir)) {
      const std::string path = dir + name;
      struct stat info {};
      if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      if (now - info.st_mtime > max_age && unlink(path.c_str()) == 0) ++removed;
    }
  }
  if (removed > 0) {
    AppendEvent(home.events(), kEventLevelInfo, kEventTempRemoved,
                "removed " + std::to_string(removed) + " temporary files older than " + std::to_string(max_age) + " s");
  }
  return removed;
}

// RunOutbox - "vexhost outbox list|flush"
int RunOutbox(int argc, char **argv) {
  Args args;
  if (!args.Parse(argc, argv, 1, {{"--help", false}, {"--home", true}})) {
    return Fail(kExitUsage, args.error() + "\n" + kUsage);
  }
  if (args.Has("--help")) {
    std::cout << kUsage;
    return kExitOk;
  }
  const std::vector<std::string> &words = args.operands();
  if (words.size() != 1 || (words[0] != "list" && words[0] != "flush")) return Fail(kExitUsage, kUsage);
  OpenedHome opened;
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) return rc;
  const Home &home = *opened.home;
  Store &store = *opened.store;
  const long tries = NumberSetting(store, kSubmitTriesKey, kDefaultSubmitTries);
  if (words[0] == "list") {
    for (const OutboxRow &message : QueuedMessages(home, store)) {
      const bool held = message.tries >= tries || message.recipient.empty();
      std::cout << message.name << "  tries=" << message.tries << (held ? "  held" : "")
                << "  to=<" << message.recipient << ">";
      if (!message.error.empty()) std::cout << "  last error: " << message.error;
      std::cout << '\n';
    }
    return kExitOk;
  }
  const std::optional<std::string> command = store.ReadSetting(kSubmitCommandKey);
  if (!command || SubmissionArgv(*command, "", "").empty()) {
    return Fail(kExitConfig, "no submission command: set the setting " + std::string(kSubmitCommandKey));
  }
  const FlushCount count = FlushQueue(home, store, false);
  std::cout << count.sent << " sent, " << count.failed << " failed, " << count.held << " held\n";
  return count.failed > 0 ? kExitTempFail : kExitOk;
}

}  // namespace vex::host
