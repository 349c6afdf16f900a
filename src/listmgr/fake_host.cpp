// fake_host.cpp - an in-process host for the list manager's tests.
#include "listmgr/fake_host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vex/fh.h"
#include "vex/host_table.h"
#include "vex/text.h"
#include "vorrel/registry.h"
#include "vorrel/tls.h"

namespace vex::listmgr::test {
namespace {

HostState* current = nullptr;

// ScratchBase - $VEX_TEST_TMP, or the system's temporary folder
std::string ScratchBase() {
  const char* root = std::getenv("VEX_TEST_TMP");
  return root != nullptr && root[0] != '\0' ? root : std::filesystem::temp_directory_path().string();
}

// ModuleHome - once per process: registry, file layer and TempDir on a scratch folder
class ModuleHome : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<ScratchDir>();
    VorrelSetRegistryPath((home_->path() + "/registry.db").c_str());
    FHInitialise(home_->path().c_str());
    std::filesystem::create_directories(home_->path() + "/tmp");
    Strcpy(TempDir, (home_->path() + "/tmp/").c_str(), sizeof TempDir);
  }
  void TearDown() override {
    VorrelSetRegistryPath(nullptr);
    home_.reset();
  }

 private:
  std::unique_ptr<ScratchDir> home_;
};

[[maybe_unused]] ::testing::Environment* const module_home = ::testing::AddGlobalTestEnvironment(new ModuleHome);

// CopyOut - the host's bounded copy into a module buffer
void CopyOut(char* out, int size, const std::string& text) {
  if (out == nullptr || size < 1) return;
  Strcpy(out, text.c_str(), size);
}

// Submit - slot 0: keep the file's content, the module deletes it afterwards
int Submit(const char* path, const char* sender, const char* recipient, uint32_t context) {
  if (current->submit_result != 0) return current->submit_result;
  current->submissions.push_back({path, sender, recipient, context, ReadFile(path)});
  return 0;
}

// LogEvent - slot 1
int LogEvent(int level, int code, const char* text) {
  current->events.push_back({level, code, text});
  return 0;
}

// CreateSetting - slot 3
int CreateSetting(const char* key, const char* value) {
  current->created.emplace_back(key, value);
  if (current->create_result != 0) return current->create_result;
  if (current->settings.count(key) != 0) return kHostSettingExists;
  current->settings[key] = value;
  return 0;
}

// ReadSetting - slot 4: the caller's default stays when the key is absent
int ReadSetting(const char* key, char* value, int size) {
  current->reads.push_back(key);
  auto found = current->settings.find(key);
  if (found == current->settings.end()) return 56;
  CopyOut(value, size, found->second);
  return 0;
}

// WriteSetting - slot 5
int WriteSetting(const char* key, const char* value) {
  current->written.emplace_back(key, value);
  if (current->write_result != 0) return current->write_result;
  current->settings[key] = value;
  return 0;
}

// CheckPassword - slot 9
int CheckPassword(const char* address, const char* password) {
  current->checks.emplace_back(address, password);
  auto found = current->passwords.find(address);
  return found != current->passwords.end() && found->second == password ? 0 : kHostWrongPassword;
}

// AccountFile - slot 11: <root>/<address>/<name>, folders created
int AccountFile(const char* address, const char* name, char* path, int size) {
  if (current->account_file_result != 0) return current->account_file_result;
  const std::string dir = current->account_root + "/" + address;
  std::filesystem::create_directories(dir);
  CopyOut(path, size, dir + "/" + name);
  return 0;
}

// Unused - slots the module must never call
int Unused() {
  ADD_FAILURE() << "an unserved host slot was called";
  return kHostNotServed;
}

constexpr HostServices kServices = {Submit,       LogEvent,      CreateSetting, ReadSetting,
                                    WriteSetting, CheckPassword, AccountFile,   Unused};
HostService service_table[kHostServiceCount];

}  // namespace

// ScratchDir - make a private folder
ScratchDir::ScratchDir() {
  const std::string base = ScratchBase();
  std::filesystem::create_directories(base);
  std::string pattern = base + "/ext-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed under " << base;
  path_ = pattern;
}

// ~ScratchDir - remove the folder and its content
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// FakeHost - install the table on this thread
FakeHost::FakeHost() {
  slot_ = TlsAlloc();
  HostBuildServiceTable(&kServices, service_table);
  TlsSetValue(slot_, service_table);
  context_.ServiceSlot = slot_;
  context_.SubmitContext = 0x5eed;
  state_.account_root = scratch_.path() + "/accounts";
  current = &state_;
}

// ~FakeHost - take the table away again
FakeHost::~FakeHost() {
  TlsSetValue(slot_, nullptr);
  TlsFree(slot_);
  current = nullptr;
}

// Request - a request file and the envelope that comes with it
void FakeHost::Request(const std::vector<std::string>& lines, const std::string& sender,
                       const std::string& recipient) {
  const std::string path = scratch_.path() + "/request.msg";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
  out.close();
  Strcpy(context_.MessagePath, path.c_str(), sizeof context_.MessagePath);
  Strcpy(context_.EnvelopeSender, sender.c_str(), sizeof context_.EnvelopeSender);
  Strcpy(context_.EnvelopeRecipient, recipient.c_str(), sizeof context_.EnvelopeRecipient);
}

// ReadLines - split CR LF lines
std::vector<std::string> ReadLines(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(content.substr(start));
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// BodyLines - what follows the header's empty line
std::vector<std::string> BodyLines(const std::string& content) {
  std::vector<std::string> lines = ReadLines(content);
  auto blank = std::find(lines.begin(), lines.end(), std::string());
  if (blank == lines.end()) return {};
  return std::vector<std::string>(blank + 1, lines.end());
}

// HeaderValue - one field of the header, after its name and a space
std::string HeaderValue(const std::string& content, const std::string& name) {
  for (const std::string& line : ReadLines(content)) {
    if (line.empty()) break;
    if (strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
      size_t start = name.size();
      if (start < line.size() && line[start] == ' ') ++start;
      return line.substr(start);
    }
  }
  return "";
}

// ReadFile - whole file
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// FilesUnder - regular files of a folder tree
std::vector<std::string> FilesUnder(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_regular_file()) files.push_back(it->path().string());
  }
  return files;
}

}  // namespace vex::listmgr::test
