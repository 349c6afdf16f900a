// enum_bench.cpp - listing every subkey (RegEnumKeyA) and every value
// (RegEnumValueA) of a key holding 20,000 of each, index 0, 1, 2, ... as
// callers do.
//
// Ours goes through a handle opened on the key, which remembers the row it
// last answered and seeks past it.  The baseline lists the same key through
// its predefined root handle, which keeps no position: every index is found
// by counting rows from the start (LIMIT 1 OFFSET i), the whole listing
// costing about n^2/2 row steps.  The ratio printed after the runs is the
// baseline's time per full listing over ours.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/ratio_reporter.h"
#include "vorrel/registry.h"

namespace {

constexpr DWORD kEntries = 20000;
// The baseline's single listing takes seconds; one run of it is enough.
constexpr int kBaselineIterations = 1;

// Store - a registry file whose HKEY_USERS holds kEntries subkeys and values
struct Store {
  std::string dir;

  Store() {
    const char* root = std::getenv("VEX_TEST_TMP");
    std::string pattern = std::string(root != nullptr ? root : "/tmp") + "/registry-bench-XXXXXX";
    std::filesystem::create_directories(std::filesystem::path(pattern).parent_path());
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    if (VorrelSetRegistryPath((dir + "/registry.db").c_str()) != ERROR_SUCCESS) std::abort();
    // Created out of name order, as accounts are added over time.
    for (DWORD n = 0; n < kEntries; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "user%05u", static_cast<unsigned>(n * 7919u % kEntries));
      HKEY k = nullptr;
      if (RegCreateKeyA(HKEY_USERS, name, &k) != ERROR_SUCCESS) std::abort();
      RegCloseKey(k);
      if (RegSetValueExA(HKEY_USERS, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n) !=
          ERROR_SUCCESS) {
        std::abort();
      }
    }
  }
  ~Store() {
    VorrelSetRegistryPath(nullptr);
    std::filesystem::remove_all(dir);
  }
};

Store& store() {
  static Store s;
  return s;
}

// list_subkeys - every subkey of key by index; false if the count is wrong
bool list_subkeys(HKEY key) {
  char name[256];
  DWORD i = 0;
  while (RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS) {
    benchmark::DoNotOptimize(name[0]);
    ++i;
  }
  return i == kEntries;
}

// list_values - every value of key by index, with its data
bool list_values(HKEY key) {
  char name[256];
  DWORD i = 0;
  for (;; ++i) {
    DWORD name_size = sizeof name, type = 0, data = 0, data_size = sizeof data;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(&data), &data_size) !=
        ERROR_SUCCESS) {
      break;
    }
    benchmark::DoNotOptimize(data);
  }
  return i == kEntries;
}

// with_handle - runs list on a handle of its own opened on HKEY_USERS
template <class List>
void with_handle(benchmark::State& state, List list) {
  store();
  HKEY key = nullptr;
  if (RegOpenKeyA(HKEY_USERS, "", &key) != ERROR_SUCCESS) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    if (!list(key)) state.SkipWithError("wrong count");
  }
  RegCloseKey(key);
  state.SetItemsProcessed(state.iterations() * kEntries);
}

// through_root - runs list on the predefined root itself
template <class List>
void through_root(benchmark::State& state, List list) {
  store();
  for (auto _ : state) {
    if (!list(HKEY_USERS)) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_EnumKeySeek(benchmark::State& state) { with_handle(state, list_subkeys); }
void BM_EnumKeyOffset(benchmark::State& state) { through_root(state, list_subkeys); }
void BM_EnumValueSeek(benchmark::State& state) { with_handle(state, list_values); }
void BM_EnumValueOffset(benchmark::State& state) { through_root(state, list_values); }

BENCHMARK(BM_EnumKeySeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnumKeyOffset)->Iterations(kBaselineIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnumValueSeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnumValueOffset)->Iterations(kBaselineIterations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vex::bench::RatioReporter reporter({
      {"RegEnumKeyA seek/offset (20000 subkeys)", "BM_EnumKeySeek", "BM_EnumKeyOffset/iterations:1"},
      {"RegEnumValueA seek/offset (20000 values)", "BM_EnumValueSeek", "BM_EnumValueOffset/iterations:1"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
