// threads_test.cpp - the process-wide tables used from several threads at
// once: file handles on each thread's own file and on one shared file, the
// registry counters, and the settings accessors.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vex/codes.h"
#include "vex/config.h"
#include "vex/fh.h"
#include "vorrel/file.h"
#include "vorrel/registry.h"

namespace {

constexpr int kThreads = 4;
constexpr int kLinesPerFile = 200;
constexpr int kRounds = 20;
constexpr int kNumbersPerThread = 50;

// Scratch - a private folder for the whole binary, removed at the end
class Scratch : public ::testing::Environment {
 public:
  void SetUp() override {
    const char *root = std::getenv("VEX_TEST_TMP");
    const std::string base = root != nullptr && root[0] != '\0' ? root : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(base);
    std::string pattern = base + "/threads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern + "/";
    ASSERT_EQ(VorrelSetRegistryPath((dir + "registry.db").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(FHInitialise(dir.c_str()), kOk);
  }
  void TearDown() override {
    VorrelSetRegistryPath(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  static std::string dir;
};
std::string Scratch::dir;
[[maybe_unused]] ::testing::Environment *const scratch = ::testing::AddGlobalTestEnvironment(new Scratch);

// RunThreads - kThreads threads running Body(index), released together
void RunThreads(const std::function<void(int)> &body) {
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      body(i);
    });
  }
  for (std::thread &t : threads) t.join();
}

// LineText - the text of line N of thread T's file
std::string LineText(int t, int n) { return "thread " + std::to_string(t) + " line " + std::to_string(n); }

// ReadLines - every line of Name through the layer's line reader
std::vector<std::string> ReadLines(const std::string &name) {
  std::vector<std::string> lines;
  FileHandleEntry *handle = nullptr;
  if (FHCreateFile(&handle, nullptr, name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                   FILE_ATTRIBUTE_NORMAL, 0) != kOk) {
    ADD_FAILURE() << "cannot open " << name;
    return lines;
  }
  EXPECT_EQ(FHOpenFileCR(handle, nullptr, 0), kOk);
  char *line = nullptr;
  while (FHReadFileCR(handle, &line) == kOk) lines.emplace_back(line);
  EXPECT_EQ(FHCloseFileCR(handle), kOk);
  EXPECT_EQ(FHCloseFile(handle), kOk);
  return lines;
}

// Each thread writes its own file line by line while all of them read one
// shared file; every file must come back whole and no entry may stay taken.
TEST(Threads, FileHandlesOnOwnAndSharedFiles) {
  const std::string shared = Scratch::dir + "shared.txt";
  {
    std::ofstream out(shared, std::ios::binary);
    for (int n = 0; n < kLinesPerFile; ++n) out << LineText(-1, n) << "\r\n";
  }
  std::vector<int> failures(kThreads, 0);
  RunThreads([&](int t) {
    const std::string own = "own" + std::to_string(t) + ".txt";
    for (int round = 0; round < kRounds; ++round) {
      FileHandleEntry *handle = nullptr;
      if (FHCreateFile(&handle, nullptr, own.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, 0) != kOk) {
        ++failures[t];
        continue;
      }
      if (FHOpenFileCR(handle, nullptr, 0) != kOk) ++failures[t];
      for (int n = 0; n < kLinesPerFile; ++n) {
        DWORD count = 0;
        if (FHWriteFileCR(handle, LineText(t, n).c_str(), &count) != kOk) ++failures[t];
      }
      if (FHCloseFileCR(handle) != kOk) ++failures[t];
      if (FHCloseFile(handle) != kOk) ++failures[t];

      const std::vector<std::string> shared_lines = ReadLines(shared);
      if (shared_lines.size() != static_cast<size_t>(kLinesPerFile)) ++failures[t];
      for (size_t n = 0; n < shared_lines.size(); ++n) {
        if (shared_lines[n] != LineText(-1, static_cast<int>(n))) ++failures[t];
      }
    }
  });
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_EQ(failures[t], 0);
    const std::vector<std::string> lines = ReadLines("own" + std::to_string(t) + ".txt");
    ASSERT_EQ(lines.size(), static_cast<size_t>(kLinesPerFile));
    for (int n = 0; n < kLinesPerFile; ++n) EXPECT_EQ(lines[n], LineText(t, n));
  }
  for (int i = 0; i < kFHTableSize; ++i) EXPECT_EQ(Handles[i].InUse, 0) << "entry " << i;
}

// Four threads drawing from one counter never get the same value.
TEST(Threads, CounterValuesAreDistinct) {
  std::vector<std::vector<DWORD>> drawn(kThreads);
  RunThreads([&](int t) {
    for (int i = 0; i < kNumbersPerThread; ++i) drawn[t].push_back(GetNextNumber("ThreadsTest"));
  });
  std::set<DWORD> values;
  for (const auto &list : drawn) {
    for (DWORD value : list) {
      EXPECT_NE(value, 0u);
      values.insert(value);
    }
  }
  EXPECT_EQ(values.size(), static_cast<size_t>(kThreads * kNumbersPerThread));
}

// Each thread sets and reads its own numeric and text settings while all of
// them read one setting nobody changes; a text setting is never changed
// while another thread reads it (the accessors' documented rule).
TEST(Threads, SettingsAccessors) {
  const char *common = SvcGlobalInts[0].Name;
  ASSERT_EQ(SetIntValue(SvcGlobalInts, common, 4242), kOk);
  std::vector<int> failures(kThreads, 0);
  RunThreads([&](int t) {
    const char *int_key = SvcGlobalInts[1 + t].Name;
    const char *string_key = SvcGlobalStrings[t].Name;
    for (int round = 0; round < kRounds * 10; ++round) {
      const int32_t value = t * 100000 + round + 1;
      SetIntValue(SvcGlobalInts, int_key, value);
      int32_t got = 0;
      GetIntValue(SvcGlobalInts, int_key, &got);
      if (got != value) ++failures[t];
      GetIntValue(SvcGlobalInts, common, &got);
      if (got != 4242) ++failures[t];

      // Alternate short and long texts so that the buffer is both reused and replaced.
      const std::string text = std::string(static_cast<size_t>(round % 7 * 9), 'x') + std::to_string(value);
      if (SetStringValue(SvcGlobalStrings, string_key, text.c_str()) != kOk) ++failures[t];
      char out[256] = "";
      GetStringValue(SvcGlobalStrings, string_key, out, sizeof out);
      if (text != out) ++failures[t];
    }
  });
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
