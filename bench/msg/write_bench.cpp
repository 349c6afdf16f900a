// write_bench.cpp - MGWriteToFile of messages of 10 KiB, 1 MiB and 50 MiB
// beside copy_file_range and sendfile of the same bytes, and MGGetLength
// over the 50 MiB message beside a read + memchr line count.
//
// The messages are generated at start-up in a temporary folder (removed at
// the end).  Each run writes the whole message to the same target file, so
// the page cache holds both sides alike; CPU times (user and system) are
// compared.
// The ratios printed after the runs are the baseline's time over ours
// (1.0: as fast as the kernel copying the bytes itself).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/msg.h"

namespace {

constexpr int64_t kSizes[] = {10 << 10, 1 << 20, 50 << 20};
constexpr size_t kLargest = 50 << 20;
// Buffer of the plain line count and of the message reader in MGGetLength.
constexpr size_t kReadBuffer = 64 << 10;

// The generated messages, one per size.
struct Corpus {
  std::string dir;

  Corpus() {
    const char *root = std::getenv("VEX_TEST_TMP");
    std::string base = root != nullptr && root[0] != '\0' ? root : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(base);
    std::string pattern = base + "/msg-write-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    for (int64_t size : kSizes) Generate(Source(size), static_cast<size_t>(size));
  }
  ~Corpus() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string Source(int64_t size) const { return dir + "/message-" + std::to_string(size) + ".eml"; }
  std::string Target() const { return dir + "/target.eml"; }

  // Generate - a message of Size bytes: a header, then text lines of 76
  // characters (some dot-stuffed), then the end line
  static void Generate(const std::string &path, size_t size) {
    std::string text =
        "Return-Path: <sender@example.org>\r\n"
        "From: \"Sender\" <sender@example.org>\r\n"
        "To: list@example.com\r\n"
        "Subject: a message to copy\r\n"
        "Date: Tue, 4 Jun 2019 10:00:00 +0000\r\n"
        "Message-Id: <4711@example.org>\r\n"
        "\r\n";
    text.reserve(size);
    // Each line leaves room for a last short line and the end line.
    for (int line = 0; text.size() + 78 + 2 + 3 <= size; ++line) {
      std::string body(76, static_cast<char>('a' + line % 26));
      if (line % 50 == 0) body[0] = body[1] = '.';
      text += body + "\r\n";
    }
    text.append(size - 3 - 2 - text.size(), 'z');
    text += "\r\n.\r\n";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
};

Corpus &TheCorpus() {
  static Corpus corpus;
  return corpus;
}

// Ours: the message written to the target through the message library.
void BM_MGWriteToFile(benchmark::State &state) {
  const Corpus &corpus = TheCorpus();
  const std::string source = corpus.Source(state.range(0));
  const std::string target = corpus.Target();
  for (auto _ : state) {
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    Strcpy(ctx.FileName, source.c_str(), sizeof ctx.FileName);
    uint64_t count = 0;
    if (MGWriteToFile(0, nullptr, nullptr, target.c_str(), 0, 0, &ctx, &count) != kOk) {
      state.SkipWithError("MGWriteToFile failed");
      return;
    }
    benchmark::DoNotOptimize(count);
    MGRelease(0, &ctx, 0);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// CopyWith - open both files and let the kernel copy the bytes
template <typename Copy>
void CopyWith(benchmark::State &state, Copy copy) {
  const Corpus &corpus = TheCorpus();
  const std::string source = corpus.Source(state.range(0));
  const std::string target = corpus.Target();
  for (auto _ : state) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) {
      state.SkipWithError("open failed");
      return;
    }
    auto left = static_cast<size_t>(state.range(0));
    while (left != 0) {
      const ssize_t copied = copy(in, out, left);
      if (copied <= 0) {
        state.SkipWithError("copy failed");
        break;
      }
      left -= static_cast<size_t>(copied);
    }
    ::close(in);
    ::close(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Baseline: copy_file_range, the kernel copying page to page
void BM_CopyFileRange(benchmark::State &state) {
  CopyWith(state, [](int in, int out, size_t left) { return ::copy_file_range(in, nullptr, out, nullptr, left, 0); });
}

// Baseline: sendfile between the same files
void BM_Sendfile(benchmark::State &state) {
  CopyWith(state, [](int in, int out, size_t left) { return ::sendfile(out, in, nullptr, left); });
}

// Ours: octets and lines of the largest message through the message library
void BM_MGGetLength(benchmark::State &state) {
  const std::string source = TheCorpus().Source(kLargest);
  std::vector<char> buffer(kReadBuffer);
  for (auto _ : state) {
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    Strcpy(ctx.FileName, source.c_str(), sizeof ctx.FileName);
    // A caller measuring large messages lends the reader a large buffer.
    ctx.LineBuffer = buffer.data();
    ctx.LineBufferSize = static_cast<uint32_t>(buffer.size());
    uint64_t octets = 0;
    uint64_t lines = 0;
    if (MGGetLength(0, &ctx, &octets, &lines, 0) != kOk || octets != kLargest) {
      state.SkipWithError("MGGetLength failed");
      return;
    }
    benchmark::DoNotOptimize(lines);
    MGRelease(0, &ctx, 0);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLargest));
}

// Baseline: read the same file in blocks and count its line ends with memchr
void BM_ReadMemchrLines(benchmark::State &state) {
  const std::string source = TheCorpus().Source(kLargest);
  std::vector<char> buffer(kReadBuffer);
  for (auto _ : state) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      state.SkipWithError("open failed");
      return;
    }
    uint64_t lines = 0;
    ssize_t got;
    while ((got = ::read(in, buffer.data(), buffer.size())) > 0) {
      const char *p = buffer.data();
      const char *end = p + got;
      while ((p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
        ++lines;
        ++p;
      }
    }
    ::close(in);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLargest));
}

BENCHMARK(BM_MGWriteToFile)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyFileRange)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sendfile)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MGGetLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemchrLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  FHInitialise("/");
  TheCorpus();
  std::vector<vex::bench::RatioReporter::Pair> pairs;
  for (int64_t size : kSizes) {
    const std::string arg = "/" + std::to_string(size);
    pairs.push_back({"MGWriteToFile/copy_file_range " + std::to_string(size) + " bytes", "BM_MGWriteToFile" + arg,
                     "BM_CopyFileRange" + arg});
    pairs.push_back(
        {"MGWriteToFile/sendfile " + std::to_string(size) + " bytes", "BM_MGWriteToFile" + arg, "BM_Sendfile" + arg});
  }
  pairs.push_back({"MGGetLength/read+memchr 50 MiB", "BM_MGGetLength", "BM_ReadMemchrLines"});
  // CPU time (the process's own and the kernel's work for it): the copies run in
  // the page cache, and wall-clock time on a shared machine measures the others.
  vex::bench::RatioReporter reporter(pairs, false);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
