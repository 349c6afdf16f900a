// users_bench.cpp - MUMUserFindEx on a domain of many accounts through each
// plug-in, beside the plug-in's own MUMUserFind in the same program.
//
// For each plug-in (the registry store, then the file store) the program
// adds the accounts with MUMUserAddEx and prints the time of each half and
// their ratio (equal halves mean the adding time grows linearly) and the time
// to read the whole store again (MUMReload), then measures:
//   direct hit      MUMUserFindEx("user4321")       vs MUMUserFind("user4321")
//   sub-address     MUMUserFindEx("list17-request")  (the list is found after the
//                   full name misses: two plug-in lookups)
//   miss            MUMUserFindEx("nobody-here.7")   (the name, the hyphen
//                   prefix and the dot prefix: three lookups)
//   plug-in miss    MUMUserFind("nobody-here.7"), the baseline of the miss
// and a whole enumeration of the domain: MUMUserEnumDomainEx beside the
// plug-in's MUMUserEnumDomain (accounts per second in items_per_second).
// The ratio lines compare MUMUserFindEx with MUMUserFind on the direct hit
// and on the miss (where MUMUserFindEx asks the plug-in three times).
// The default of kDefaultAccounts keeps a run on a small machine to a few
// minutes (the file store syncs every add); VEX_USERS_BENCH_ACCOUNTS=100000
// runs the full-size domain; VEX_USERS_BENCH_NO_RELOAD=1 leaves out the
// MUMReload timing (slow on the registry store at that size).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/ratio_reporter.h"
#include "test_support.h"
#include "vex/account_lists.h"
#include "vex/accounts.h"
#include "vex/domain.h"
#include "vex/mum.h"
#include "vex/text.h"

namespace {

constexpr int kDefaultAccounts = 10000;

struct Plugin {
  const char *path;
  const char *file;
  int type;
  const char *label;
};

const Plugin kPlugins[] = {{VEX_PLUGIN_REG, "qbxuserreg.so", 1, "registry"},
                           {VEX_PLUGIN_FILE, "qbxuserfile.so", 2, "file"}};

bool TimeReload() {
  const char *text = std::getenv("VEX_USERS_BENCH_NO_RELOAD");
  return text == nullptr || std::strcmp(text, "1") != 0;
}

int Accounts() {
  const char *text = std::getenv("VEX_USERS_BENCH_ACCOUNTS");
  const int count = text != nullptr ? std::atoi(text) : kDefaultAccounts;
  return count > 0 ? count : kDefaultAccounts;
}

// Store - one plug-in loaded on a fresh home with the accounts added
class Store {
 public:
  explicit Store(const Plugin &plugin) {
    if (!home_.Install(plugin.path, plugin.file)) return;
    home_.ChooseType(plugin.type);
    if (LoadMUMDLL() != 1 || MUMUserAdd("bench.example", 0, nullptr, 0, &domain_) != 0) return;
    std::memset(&record_, 0, sizeof(record_));
    record_.Id = domain_;
    record_.Type = kDomainOrdinary;
    Strcpy(record_.Name, "bench.example", sizeof(record_.Name));
    Domain = &record_;
    MaxDomain = 1;
    const int count = Accounts();
    const std::string mailbox = std::string("Type=2") + '\0' + '\0';
    const std::string list = std::string("Type=8") + '\0' + '\0';
    double halves[2] = {0, 0};
    double cpu[2] = {0, 0};  // this process's own time, less moved by other load on the machine
    for (int half = 0; half < 2; ++half) {
      const auto start = std::chrono::steady_clock::now();
      const std::clock_t cpu_start = std::clock();
      for (int i = half * count / 2; i < (half + 1) * count / 2; ++i) {
        const bool is_list = i % 1000 == 17;
        const std::string name = (is_list ? "list" : "user") + std::to_string(i);
        const std::string &block = is_list ? list : mailbox;
        if (MUMUserAddEx(name.c_str(), domain_, block.data(), static_cast<int>(block.size()), nullptr) != 0) return;
      }
      halves[half] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      cpu[half] = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    }
    // Adding grows linearly when each add costs the same whatever the store
    // holds: the second half then takes as long as the first (ratio ~1.0).
    std::printf(
        "%s: added %d accounts with MUMUserAddEx in %.2f s (first half %.2f s, second half %.2f s, "
        "second/first %.2f; CPU %.2f s and %.2f s, second/first %.2f)\n",
        plugin.label, count, halves[0] + halves[1], halves[0], halves[1], halves[0] > 0 ? halves[1] / halves[0] : 0.0,
        cpu[0], cpu[1], cpu[0] > 0 ? cpu[1] / cpu[0] : 0.0);
    std::fflush(stdout);
    // Reading the whole store again (another process's changes are seen this way).
    if (!TimeReload()) {
      ready_ = true;
      return;
    }
    const auto reload_start = std::chrono::steady_clock::now();
    if (MUMReload() != 0) return;
    std::printf("%s: read the %d accounts again with MUMReload in %.2f s\n", plugin.label, count,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - reload_start).count());
    std::fflush(stdout);
    ready_ = true;
  }
  ~Store() {
    Domain = nullptr;
    MaxDomain = 0;
  }
  bool ready() const { return ready_; }
  MUMId domain() const { return domain_; }

 private:
  vex::plugintest::Home home_;
  MUMId domain_ = 0;
  DomainRecord record_;
  bool ready_ = false;
};

std::unique_ptr<Store> current;
int current_index = -1;

// Use - the store of plug-in index, made when another was in use
const Store *Use(int index) {
  if (current_index != index) {
    current.reset();
    current = std::make_unique<Store>(kPlugins[index]);
    current_index = index;
  }
  return current->ready() ? current.get() : nullptr;
}

void FindEx(benchmark::State &state, int plugin, const char *name, int expected) {
  const Store *store = Use(plugin);
  if (store == nullptr) return state.SkipWithError("the store could not be filled");
  MUMId id = 0;
  MUMType type = 0;
  if (MUMUserFindEx(name, store->domain(), 0, &id, &type) != expected) return state.SkipWithError("unexpected result");
  for (auto _ : state) benchmark::DoNotOptimize(MUMUserFindEx(name, store->domain(), 0, &id, &type));
}

void Find(benchmark::State &state, int plugin, const char *name) {
  const Store *store = Use(plugin);
  if (store == nullptr) return state.SkipWithError("the store could not be filled");
  MUMId id = 0;
  MUMType type = 0;
  if (MUMUserFind(name, store->domain(), &id, &type) != 0) return state.SkipWithError("not found");
  for (auto _ : state) benchmark::DoNotOptimize(MUMUserFind(name, store->domain(), &id, &type));
}

void FindAbsent(benchmark::State &state, int plugin, const char *name) {
  const Store *store = Use(plugin);
  if (store == nullptr) return state.SkipWithError("the store could not be filled");
  MUMId id = 0;
  MUMType type = 0;
  if (MUMUserFind(name, store->domain(), &id, &type) == 0) return state.SkipWithError("found");
  for (auto _ : state) benchmark::DoNotOptimize(MUMUserFind(name, store->domain(), &id, &type));
}

// EnumerateEx - one whole enumeration per iteration through the account operations
void EnumerateEx(benchmark::State &state, int plugin) {
  const Store *store = Use(plugin);
  if (store == nullptr) return state.SkipWithError("the store could not be filled");
  int64_t accounts = 0;
  for (auto _ : state) {
    MUMId handle = 0;
    char name[kMUMNameSize];
    MUMType type = 0;
    while (MUMUserEnumDomainEx(&handle, name, store->domain(), 0, 0, &type) == 0) ++accounts;
  }
  state.SetItemsProcessed(accounts);
}

// Enumerate - the same walk through the plug-in's own enumeration
void Enumerate(benchmark::State &state, int plugin) {
  const Store *store = Use(plugin);
  if (store == nullptr) return state.SkipWithError("the store could not be filled");
  int64_t accounts = 0;
  for (auto _ : state) {
    MUMId handle = 0;
    char name[kMUMNameSize];
    MUMType type = 0;
    while (MUMUserEnumDomain(&handle, name, store->domain(), 0, &type) == 0) ++accounts;
  }
  state.SetItemsProcessed(accounts);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  std::vector<vex::bench::RatioReporter::Pair> pairs;
  for (int i = 0; i < 2; ++i) {
    const std::string label = kPlugins[i].label;
    benchmark::RegisterBenchmark(("BM_FindEx_direct/" + label).c_str(), FindEx, i, "user4321", 0);
    benchmark::RegisterBenchmark(("BM_Find_direct/" + label).c_str(), Find, i, "user4321");
    benchmark::RegisterBenchmark(("BM_FindEx_subaddress/" + label).c_str(), FindEx, i, "list17-request", 0);
    benchmark::RegisterBenchmark(("BM_FindEx_miss/" + label).c_str(), FindEx, i, "nobody-here.7",
                                 static_cast<int>(kMUMAccountNotFound));
    benchmark::RegisterBenchmark(("BM_Find_miss/" + label).c_str(), FindAbsent, i, "nobody-here.7");
    benchmark::RegisterBenchmark(("BM_EnumerateEx/" + label).c_str(), EnumerateEx, i)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Enumerate/" + label).c_str(), Enumerate, i)->Unit(benchmark::kMillisecond);
    pairs.push_back({"MUMUserEnumDomainEx/MUMUserEnumDomain whole domain (" + label + ")", "BM_EnumerateEx/" + label,
                     "BM_Enumerate/" + label});
    pairs.push_back({"MUMUserFindEx/MUMUserFind direct hit (" + label + ")", "BM_FindEx_direct/" + label,
                     "BM_Find_direct/" + label});
    pairs.push_back({"MUMUserFindEx/MUMUserFind miss (" + label + ")", "BM_FindEx_miss/" + label,
                     "BM_Find_miss/" + label});
  }
  vex::bench::RatioReporter reporter(pairs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  current.reset();
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
