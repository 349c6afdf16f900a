// wildcard_bench.cpp - WildCardMatch against fnmatch on host-name patterns.
//
// Settings match every connecting host and every recipient domain against
// lists of patterns that use only "*" and "?"; that is the case measured.
// Both matchers see the same pattern/text pairs, case ignored, and must
// agree on every answer.  The last line printed is
//   WildCardMatch/fnmatch time ratio: X
// (CPU time per pass over the set; below 1 means WildCardMatch is faster).
#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "vex/text.h"

namespace {

const char* const kPatterns[] = {
    "*.example.com", "mail?.example.org", "*.*.net", "smtp.example.com", "*.MAIL.example.net", "mx?.*.example.com",
};

const char* const kHosts[] = {
    "host.example.com",   "HOST.Example.COM",  "mail1.example.org",          "Mail2.EXAMPLE.org",
    "a.b.net",            "smtp.example.com",  "relay.mail.example.net",     "MX1.eu.Example.com",
    "nomatch.example.co", "mail12.example.org", "deep.sub.domain.example.com", "example.com",
    "b.net",              "SMTP.EXAMPLE.COM.", "mx10.eu.example.com",        "xn--bcher-kva.example.com",
};

// Both matchers' answers over the whole set, checked once before timing.
bool same_answers() {
  bool same = true;
  for (const char* pattern : kPatterns) {
    for (const char* host : kHosts) {
      int ours = WildCardMatch(host, pattern);
      int theirs = fnmatch(pattern, host, FNM_CASEFOLD) == 0;
      if (ours != theirs) {
        std::fprintf(stderr, "disagree: %s / %s: WildCardMatch %d fnmatch %d\n", host, pattern, ours, theirs);
        same = false;
      }
    }
  }
  return same;
}

void BM_WildCardMatch(benchmark::State& state) {
  for (auto _ : state) {
    int hits = 0;
    for (const char* pattern : kPatterns) {
      for (const char* host : kHosts) hits += WildCardMatch(host, pattern);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * std::size(kPatterns) * std::size(kHosts));
}
BENCHMARK(BM_WildCardMatch);

void BM_fnmatch(benchmark::State& state) {
  for (auto _ : state) {
    int hits = 0;
    for (const char* pattern : kPatterns) {
      for (const char* host : kHosts) hits += fnmatch(pattern, host, FNM_CASEFOLD) == 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * std::size(kPatterns) * std::size(kHosts));
}
BENCHMARK(BM_fnmatch);

// Prints as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& times() const { return times_; }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!same_answers()) return EXIT_FAILURE;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto ours = reporter.times().find("BM_WildCardMatch");
  auto theirs = reporter.times().find("BM_fnmatch");
  if (ours != reporter.times().end() && theirs != reporter.times().end() && theirs->second > 0) {
    std::printf("WildCardMatch/fnmatch time ratio: %.3f\n", ours->second / theirs->second);
  }
  return EXIT_SUCCESS;
}
