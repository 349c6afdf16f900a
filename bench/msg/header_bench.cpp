// header_bench.cpp - MGReadHeader and three MGFindClause calls over 10,000
// small messages, beside a baseline that only reads the same files line by
// line with FHReadFileCR.
//
// The ratio printed after the runs is the parser's throughput over the
// baseline's (messages per second; 1.0: parsing costs no more than reading).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/msg.h"

namespace {

constexpr int kMessages = 10000;
constexpr uint32_t kBufferSize = 4000;

// The generated messages, removed when the program ends.
struct Corpus {
  std::string dir;
  std::vector<std::string> paths;

  Corpus() {
    const char *root = std::getenv("VEX_TEST_TMP");
    std::string base = root != nullptr && root[0] != '\0' ? root : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(base);
    std::string pattern = base + "/msg-bench-XXXXXX";
    // `mkdtemp` replaces the trailing XXXXXX of `pattern` in place with a unique name. If it
    // fails, no message can be written and no benchmark could run, so the program aborts.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    for (int i = 0; i < kMessages; ++i) {
      paths.push_back(dir + "/" + std::to_string(i) + ".eml");
      std::ofstream out(paths.back(), std::ios::binary);
      // The header has folded lines (the Received tab continuations, the To and Content-Type space
      // continuations), then a blank line and a body ending in a lone dot. The relay octet is i %
      // 250, so message 260 gets 192.0.2.10.
      out << "Return-Path: <sender" << i << "@example.org>\r\n"
          << "Received: from relay.example.org (relay.example.org [192.0.2." << i % 250 << "])\r\n"
          << "\tby mx.example.com with ESMTP id " << 100000 + i << "\r\n"
          << "\tfor <list-manager@example.com>; Tue, 4 Jun 2019 10:00:00 +0000\r\n"
          << "From: \"Sender " << i << "\" <sender" << i << "@example.org>\r\n"
          << "To: list-manager@example.com,\r\n  second@example.com\r\n"
          << "Subject: addlist request number " << i << "\r\n"
          << "Date: Tue, 4 Jun 2019 10:00:00 +0000\r\n"
          << "Message-Id: <" << i << ".4711@example.org>\r\n"
          << "MIME-Version: 1.0\r\n"
          << "Content-Type: text/plain;\r\n charset=\"us-ascii\"\r\n"
          << "\r\n"
          << "password secret\r\naddlist list" << i << "\r\nmembers\r\nsomeone@example.net\r\n.\r\n";
    }
  }
  ~Corpus() {
    // The `error_code` overload of `remove_all` reports failure instead of throwing, so teardown
    // at program exit cannot throw.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

Corpus &TheCorpus() {
  // The function-local static builds the corpus on the first call and removes it at exit. `main`
  // calls this before the runs, so generating the files is never timed.
  static Corpus corpus;
  return corpus;
}

// Baseline: open each file and read every line through the file layer.
void BM_ReadLines(benchmark::State &state) {
  const Corpus &corpus = TheCorpus();
  std::vector<char> buffer(kBufferSize);
  for (auto _ : state) {
    size_t lines = 0;
    for (const std::string &path : corpus.paths) {
      FileHandleEntry *handle = nullptr;
      if (FHCreateFile(&handle, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, FileRetryCount) != kOk) {
        state.SkipWithError("open failed");
        return;
      }
      // The reader is lent the shared buffer, and each `line` from `FHReadFileCR` points into it,
      // so `line` is only read before the next call.
      FHOpenFileCR(handle, buffer.data(), kBufferSize);
      char *line = nullptr;
      // The loop stops at the first result other than `kOk`, and end of file and a read error end
      // it alike.
      while (FHReadFileCR(handle, &line) == kOk) {
        benchmark::DoNotOptimize(line[0]);
        ++lines;
      }
      FHCloseFileCR(handle);
      FHCloseFile(handle);
    }
    benchmark::DoNotOptimize(lines);
  }
  // `kIsRate` divides by elapsed time: 3 iterations in 1.5 s give 30,000 / 1.5 = 20,000 msgs per
  // second, the figure the ratio reporter compares.
  state.counters["msgs"] = benchmark::Counter(static_cast<double>(kMessages) * state.iterations(),
                                              benchmark::Counter::kIsRate);
}

// Parser: read each header into a context and find three clauses.
void BM_ReadHeaderFindClauses(benchmark::State &state) {
  const Corpus &corpus = TheCorpus();
  std::vector<char> buffer(kBufferSize);
  for (auto _ : state) {
    size_t found = 0;
    for (const std::string &path : corpus.paths) {
      MGContext ctx;
      // Each message gets a freshly initialised context before its name and buffer are set.
      // `Strcpy` is bounded by the size of `FileName`.
      MGInit(0, &ctx, nullptr, 0);
      Strcpy(ctx.FileName, path.c_str(), sizeof(ctx.FileName));
      // One buffer lent to every context, as a caller reading many messages does.
      ctx.LineBuffer = buffer.data();
      ctx.LineBufferSize = kBufferSize;
      if (MGReadHeader(0, &ctx, nullptr) != kOk) {
        state.SkipWithError("header not read");
        return;
      }
      char from[256] = "";
      char to[256] = "";
      char type[256] = "";
      // The check after the loop wants three per message, so each clause call is expected to add
      // one here.
      found += MGFindClause(0, &ctx, "From:", from, sizeof(from));
      found += MGFindClause(0, &ctx, "To:", to, sizeof(to));
      found += MGFindClause(0, &ctx, "Content-Type:", type, sizeof(type));
      // Summing the first bytes of the copied clauses keeps the three lookups from being optimised
      // away.
      benchmark::DoNotOptimize(from[0] + to[0] + type[0]);
      // Released per message, since a new context is made on every pass.
      MGRelease(0, &ctx, 0);
    }
    // With 10,000 messages, found must be exactly 30,000 or the run is marked failed.
    if (found != 3 * corpus.paths.size()) {
      state.SkipWithError("clause missing");
      return;
    }
  }
  state.counters["msgs"] = benchmark::Counter(static_cast<double>(kMessages) * state.iterations(),
                                              benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHeaderFindClauses)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // The file layer is initialised before `TheCorpus` and any FH call, both here and inside the
  // message library.
  FHInitialise("/");
  TheCorpus();
  // The pair names the label, then the numerator benchmark, then the baseline whose msgs rate
  // divides it.
  vex::bench::RatioReporter reporter({{"parse/read-only", "BM_ReadHeaderFindClauses", "BM_ReadLines"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
