// fake_host.h - an in-process host for the list manager's tests: a service
// table in a thread-local slot whose slots record every call and serve
// settings, passwords and account file paths from memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vex/host.h"

namespace vex::listmgr::test {

struct Event {
  int level;
  int code;
  std::string text;
};

struct Submission {
  std::string path;
  std::string sender;
  std::string recipient;
  uint32_t context;
  std::string content;  // the file as it stood when handed over
};

// What the fake host holds and what it saw.  One per test.
struct HostState {
  std::map<std::string, std::string> settings;   // key -> value
  std::map<std::string, std::string> passwords;  // address -> password
  int create_result = 0;                          // slot 3: forced failure when not 0
  int account_file_result = 0;                    // slot 11: forced failure when not 0
  int write_result = 0;                           // slot 5: forced failure when not 0
  int submit_result = 0;                          // slot 0: forced refusal when not 0
  std::string account_root;                       // slot 11: folder of account areas

  std::vector<Event> events;
  std::vector<Submission> submissions;
  std::vector<std::pair<std::string, std::string>> created;   // slot 3 calls
  std::vector<std::pair<std::string, std::string>> written;   // slot 5 calls
  std::vector<std::string> reads;                             // slot 4 keys
  std::vector<std::pair<std::string, std::string>> checks;    // slot 9 calls
};

// A private folder (under $VEX_TEST_TMP when set), removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Installs the service table in a thread-local slot for its lifetime and
// fills a HostContext that names it.  The module's file layer is started
// once per process on a scratch base directory, with TempDir inside it and
// the registry in a scratch file.
class FakeHost {
 public:
  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  HostState& state() { return state_; }
  HostContext& context() { return context_; }
  const std::string& dir() const { return scratch_.path(); }

  // Writes a request file of CR LF lines and points the context at it.
  void Request(const std::vector<std::string>& lines, const std::string& sender, const std::string& recipient);

 private:
  ScratchDir scratch_;
  HostState state_;
  HostContext context_{};
  uint32_t slot_ = 0;
};

// The file's lines, without their CR LF endings.
std::vector<std::string> ReadLines(const std::string& content);
// The body of a message: the lines after its first empty line.
std::vector<std::string> BodyLines(const std::string& content);
// The value of header field Name (e.g. "To:"), or "" when absent.
std::string HeaderValue(const std::string& content, const std::string& name);
// The content of a file, "" when it cannot be read.
std::string ReadFile(const std::string& path);
// Every file in a folder, recursively.
std::vector<std::string> FilesUnder(const std::string& dir);

}  // namespace vex::listmgr::test
