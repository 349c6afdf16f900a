// wildcard_bench.cpp - WildCardMatch against fnmatch on host-name patterns.
//
// Settings match every connecting host and every recipient domain against
// lists of patterns that use only "*" and "?"; that is the case measured.
// Both matchers see the same pattern/text pairs, case ignored, and must
// agree on every answer.  The last line printed is
//   WildCardMatch/fnmatch throughput ratio: X
// (CPU time per pass over the set; below 1 means WildCardMatch is faster).
#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (!same_answers()) return EXIT_FAILURE;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  vex::bench::RatioReporter reporter({{"WildCardMatch/fnmatch", "BM_WildCardMatch", "BM_fnmatch"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
