// html_bench.cpp - StripExecutableHTML against a plain tokenisation pass
// and against gumbo's parse.
//
// 1,000 generated HTML mails of 5 to 200 KiB (sizes spread evenly on a log
// scale): newsletters with a style sheet, tables, inline styles, images,
// links and comments, and a few handlers and scripts for the sanitiser to
// blank.  Each iteration copies every mail into a scratch buffer and then
// sanitises it (StripExecutableHTML: the fixed rules and the allowlist
// pass), or only reads it with the tokenizer the allowlist pass uses, or
// (when built with libgumbo) parses it into a tree with gumbo, as an HTML
// library would before any sanitising.  The lines printed last are
//   StripExecutableHTML/tokenizer throughput ratio: X
//   StripExecutableHTML/gumbo parse throughput ratio: Y
// (bytes per second of the sanitiser over the tokenizer alone, and over
// gumbo's parse), then the speed-up over the older sanitiser.  Before
// timing, every mail's result is compared with the sanitiser as it stood
// before its speed-ups (sanitize_reference.cpp); a difference ends the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "html/sample_mails.h"
#include "html/sanitize.h"
#include "html/sanitize_reference.h"
#include "html/tokenizer.h"
#include "vex/html.h"

#ifdef VEX_BENCH_GUMBO
#include <gumbo.h>
#endif

namespace {

constexpr int kMails = 1000;
constexpr size_t kSmallest = 5 * 1024;
constexpr size_t kLargest = 200 * 1024;

struct Corpus {
  std::vector<std::string> mails = vex::html::testing::sample_mails(kMails, kSmallest, kLargest, 1907);
  size_t bytes = 0;
  size_t largest = 0;
  Corpus() {
    for (const std::string& m : mails) {
      bytes += m.size();
      largest = std::max(largest, m.size());
    }
  }
};

const Corpus& corpus() {
  static const Corpus c;
  return c;
}

void BM_StripExecutableHTML(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<char> scratch(c.largest + 1);
  for (auto _ : state) {
    for (const std::string& m : c.mails) {
      memcpy(scratch.data(), m.c_str(), m.size() + 1);
      benchmark::DoNotOptimize(StripExecutableHTML(scratch.data()));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes));
}
BENCHMARK(BM_StripExecutableHTML)->Unit(benchmark::kMillisecond);

// The sanitiser as it stood before its speed-ups, on the same mails.
void BM_StripReference(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<char> scratch(c.largest + 1);
  for (auto _ : state) {
    for (const std::string& m : c.mails) {
      memcpy(scratch.data(), m.c_str(), m.size() + 1);
      benchmark::DoNotOptimize(vex::html::reference::strip_executable(scratch.data()));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes));
}
BENCHMARK(BM_StripReference)->Unit(benchmark::kMillisecond);

// The two passes of the sanitiser apart, to show where its time goes.
void BM_FixedRules(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<char> scratch(c.largest + 1);
  for (auto _ : state) {
    for (const std::string& m : c.mails) {
      memcpy(scratch.data(), m.c_str(), m.size() + 1);
      benchmark::DoNotOptimize(vex::html::strip_fixed_rules(scratch.data(), m.size()));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes));
}
BENCHMARK(BM_FixedRules)->Unit(benchmark::kMillisecond);

void BM_AllowlistPass(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<char> scratch(c.largest + 1);
  for (auto _ : state) {
    for (const std::string& m : c.mails) {
      memcpy(scratch.data(), m.c_str(), m.size() + 1);
      vex::html::strip_by_allowlist(scratch.data(), m.size());
      benchmark::DoNotOptimize(scratch.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes));
}
BENCHMARK(BM_AllowlistPass)->Unit(benchmark::kMillisecond);

void BM_Tokenizer(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<char> scratch(c.largest + 1);
  for (auto _ : state) {
    size_t tokens = 0;
    for (const std::string& m : c.mails) {
      memcpy(scratch.data(), m.c_str(), m.size() + 1);
      vex::html::Tokenizer tokenizer(std::string_view(scratch.data(), m.size()));
      vex::html::Token t;
      while (tokenizer.next(t)) tokens += t.attributes.size() + 1;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes));
}
BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond);

#ifdef VEX_BENCH_GUMBO
// gumbo's whole parse (tokenizer and tree builder) of each mail, the tree
// freed again.
void BM_GumboParse(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<char> scratch(c.largest + 1);
  for (auto _ : state) {
    for (const std::string& m : c.mails) {
      memcpy(scratch.data(), m.c_str(), m.size() + 1);
      GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, scratch.data(), m.size());
      benchmark::DoNotOptimize(output->root);
      gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.bytes));
}
BENCHMARK(BM_GumboParse)->Unit(benchmark::kMillisecond);
#endif

// same_as_reference - whether StripExecutableHTML leaves every mail as the
// older sanitiser did.
bool same_as_reference() {
  for (const std::string& m : corpus().mails) {
    std::string ours = m;
    std::string theirs = m;
    StripExecutableHTML(ours.data());
    vex::html::reference::strip_executable(theirs.data());
    if (ours != theirs) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("%d mails, %.1f MiB\n", kMails, static_cast<double>(corpus().bytes) / (1 << 20));
  if (!same_as_reference()) {
    std::printf("StripExecutableHTML differs from the reference sanitiser\n");
    return EXIT_FAILURE;
  }
  std::printf("StripExecutableHTML gives the reference sanitiser's bytes on every mail\n");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
#ifndef VEX_BENCH_GUMBO
  std::printf("built without libgumbo: no gumbo baseline\n");
#endif
  vex::bench::RatioReporter reporter({
      {"StripExecutableHTML/tokenizer", "BM_StripExecutableHTML", "BM_Tokenizer"},
      {"StripExecutableHTML/gumbo parse", "BM_StripExecutableHTML", "BM_GumboParse"},
      {"StripExecutableHTML/before speed-ups", "BM_StripExecutableHTML", "BM_StripReference"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
