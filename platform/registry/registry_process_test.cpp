// Registry and named mutex shared between processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vorrel/registry.h"
#include "vorrel/sync.h"

namespace {

constexpr const char* kCounterKey = "SOFTWARE\\Tessaryn\\Mail\\Counters";

class RegistryProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("VEX_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string tmpl = root + "/registry-proc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("VORREL_LOCKDIR", dir_.c_str(), 1);
    ASSERT_EQ(VorrelSetRegistryPath((dir_ + "/registry.db").c_str()), ERROR_SUCCESS);
  }
  void TearDown() override {
    VorrelSetRegistryPath(nullptr);
    unsetenv("VORREL_LOCKDIR");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

// Starts body in a forked child; wait_child gives its exit status (-1: it crashed).
pid_t start_child(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int wait_child(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// read_counter - the REG_DWORD value, 0 when missing or of another shape
DWORD read_counter(HKEY key, const char* name) {
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return 0;
  }
  return value;
}

// count - read, add one and write back the counter, rounds times, under the
// named mutex as the mail library's counters do; 0 when all went well
int count(int rounds) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "GetMessageNumber");
  if (!mutex) return 1;
  for (int i = 0; i < rounds; ++i) {
    DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0) return 2;
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kCounterKey, &key) != ERROR_SUCCESS) return 3;
    DWORD next = read_counter(key, "MailNumber") + 1;
    if (RegSetValueExA(key, "MailNumber", 0, REG_DWORD, reinterpret_cast<BYTE*>(&next), sizeof next) != ERROR_SUCCESS) {
      return 4;
    }
    RegCloseKey(key);
    if (!ReleaseMutex(mutex)) return 5;
  }
  CloseHandle(mutex);
  return 0;
}

TEST_F(RegistryProcessTest, TwoProcessesCountingUnderTheNamedMutexLoseNoUpdate) {
  constexpr int kRounds = 1000;
  // The parent has used the file before forking, so the child starts from an
  // inherited connection it must not share.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kCounterKey, &key), ERROR_SUCCESS);
  pid_t child = start_child([] { return count(kRounds); });
  ASSERT_GT(child, 0);
  EXPECT_EQ(count(kRounds), 0);
  EXPECT_EQ(wait_child(child), 0);
  EXPECT_EQ(read_counter(key, "MailNumber"), 2u * kRounds);
  RegCloseKey(key);
}

TEST_F(RegistryProcessTest, ValueWrittenInOneProcessIsReadInAnother) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", &key), ERROR_SUCCESS);
  pid_t writer = start_child([] {
    HKEY k = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", &k) != ERROR_SUCCESS) return 1;
    LSTATUS set = RegSetValueExA(k, "FromChild", 0, REG_SZ, reinterpret_cast<const BYTE*>("child"), 6);
    return set == ERROR_SUCCESS ? 0 : 2;
  });
  ASSERT_EQ(wait_child(writer), 0);
  char text[16];
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "child");

  ASSERT_EQ(RegSetValueExA(key, "FromParent", 0, REG_SZ, reinterpret_cast<const BYTE*>("parent"), 7), ERROR_SUCCESS);
  pid_t reader = start_child([] {
    HKEY k = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "software\\shared", &k) != ERROR_SUCCESS) return 1;
    char buf[16];
    DWORD n = sizeof buf;
    if (RegQueryValueExA(k, "FromParent", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &n) != ERROR_SUCCESS) {
      return 2;
    }
    return std::string(buf) == "parent" ? 0 : 3;
  });
  EXPECT_EQ(wait_child(reader), 0);
  RegCloseKey(key);
}

TEST_F(RegistryProcessTest, KeyDeletedByAnotherProcessIsReportedDeleted) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Doomed", &key), ERROR_SUCCESS);
  pid_t deleter =
      start_child([] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Doomed") == ERROR_SUCCESS ? 0 : 1; });
  ASSERT_EQ(wait_child(deleter), 0);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// make_key - creates the key at path below HKEY_LOCAL_MACHINE
bool make_key(const char* path) {
  HKEY k = nullptr;
  if (RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// listing - the names enumeration gives at indexes from, from + 1, ... until
// it ends; an error ends it with "!" and the code
std::vector<std::string> listing(HKEY key, DWORD from) {
  std::vector<std::string> out;
  for (DWORD i = from;; ++i) {
    char name[256];
    LSTATUS rc = RegEnumKeyA(key, i, name, sizeof name);
    if (rc == ERROR_NO_MORE_ITEMS) return out;
    if (rc != ERROR_SUCCESS) {
      out.push_back("!" + std::to_string(rc));
      return out;
    }
    out.push_back(name);
  }
}

TEST_F(RegistryProcessTest, EnumerationSeesWhatAnotherProcessWroteBetweenCalls) {
  constexpr const char* kUsers = "SOFTWARE\\Users";
  struct Case {
    const char* label;
    std::function<bool()> child_write;  // true when it succeeded
    std::vector<std::string> rest;      // what indexes 3 onwards then give
  } cases[] = {
      {"nothing", [] { return true; }, {"k3", "k4", "k5"}},
      {"adds before", [] { return make_key("SOFTWARE\\Users\\k0a"); }, {"k2", "k3", "k4", "k5"}},
      {"deletes the one answered",
       [] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Users\\k2") == ERROR_SUCCESS; },
       {"k4", "k5"}},
      {"adds right after", [] { return make_key("SOFTWARE\\Users\\k2a"); }, {"k2a", "k3", "k4", "k5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HKEY users = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kUsers, &users), ERROR_SUCCESS);
    for (const char* name : {"k0", "k1", "k2", "k3", "k4", "k5"}) {
      HKEY k = nullptr;
      ASSERT_EQ(RegCreateKeyA(users, name, &k), ERROR_SUCCESS);
      RegCloseKey(k);
    }
    for (DWORD i = 0; i < 3; ++i) {
      char name[256];
      ASSERT_EQ(RegEnumKeyA(users, i, name, sizeof name), ERROR_SUCCESS);
    }
    pid_t writer = start_child([&] { return c.child_write() ? 0 : 1; });
    ASSERT_EQ(wait_child(writer), 0);
    // A child inheriting the handle, and the parent itself, both go on
    // from index 3 and see the key as it is now.
    std::vector<std::string> expected = c.rest;
    pid_t heir = start_child([&] { return listing(users, 3) == expected ? 0 : 1; });
    EXPECT_EQ(wait_child(heir), 0);
    EXPECT_EQ(listing(users, 3), expected);
    // Clean out for the next case.
    for (const std::string& name : listing(users, 0)) ASSERT_EQ(RegDeleteKeyA(users, name.c_str()), ERROR_SUCCESS);
    RegCloseKey(users);
  }
}

}  // namespace
