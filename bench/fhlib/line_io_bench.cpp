// line_io_bench.cpp - FHReadFileCR and FHWriteFileCR over 64 MiB of mail-like
// CR LF lines, each beside its baseline: read + memchr, and fwrite.
//
// Both readers hand each line out NUL-terminated in a buffer of the caller's
// size (the baseline copies it there, as a reader with that interface must),
// touch the first byte of each line and count the lines; the
// ratio printed after the runs is the layer's throughput over the baseline's
// at the same buffer size (1.0: as fast as the baseline).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace {

constexpr size_t kFileBytes = size_t{64} << 20;

// Corpus - the temporary directory, the sample file and its lines
struct Corpus {
  std::string dir;
  std::string path;
  std::vector<std::string> lines;
  size_t bytes = 0;

  Corpus() {
    const char *root = std::getenv("VEX_TEST_TMP");
    std::string pattern = std::string(root != nullptr ? root : "/tmp") + "/fhlib-bench-XXXXXX";
    std::filesystem::create_directories(std::filesystem::path(pattern).parent_path());
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    path = dir + "/mail.txt";
    // Header-like short lines, body lines of typical width, a few long ones.
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    std::string file;
    while (file.size() < kFileBytes) {
      const uint32_t kind = next() % 100;
      size_t length = kind < 30 ? 20 + next() % 40 : kind < 97 ? 60 + next() % 20 : 200 + next() % 800;
      if (kind % 17 == 0) length = 0;
      std::string line;
      for (size_t i = 0; i < length; ++i) line.push_back(static_cast<char>('a' + next() % 26));
      file += line;
      file += "\r\n";
      bytes += line.size() + 2;
      lines.push_back(std::move(line));
    }
    FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
  }
  ~Corpus() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

Corpus &TheCorpus() {
  static Corpus corpus;
  return corpus;
}

// Finish - bytes per second of the run
void Finish(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

// Baseline: read into a buffer, split lines with memchr (CR LF endings) and
// copy each into the caller's line buffer.
void BM_ReadMemchr(benchmark::State &state) {
  const Corpus &corpus = TheCorpus();
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<char> buffer(size);
  std::vector<char> line(size);
  for (auto _ : state) {
    const int fd = open(corpus.path.c_str(), O_RDONLY);
    size_t kept = 0;
    size_t lines = 0;
    size_t total = 0;
    for (;;) {
      const ssize_t got = read(fd, buffer.data() + kept, size - kept);
      if (got <= 0) break;
      const char *p = buffer.data();
      const char *end = buffer.data() + kept + got;
      for (const char *lf; (lf = static_cast<const char *>(std::memchr(p, '\n', end - p))) != nullptr; p = lf + 1) {
        const char *stop = lf > p && lf[-1] == '\r' ? lf - 1 : lf;
        const size_t length = std::min(static_cast<size_t>(stop - p), size - 1);
        std::memcpy(line.data(), p, length);
        line[length] = '\0';
        benchmark::DoNotOptimize(line.data());
        total += static_cast<unsigned char>(line[0]);
        ++lines;
      }
      kept = static_cast<size_t>(end - p);
      std::memmove(buffer.data(), p, kept);
    }
    close(fd);
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(total);
  }
  Finish(state, corpus.bytes);
}

// The layer: FHReadFileCR with a buffer of the same size.
void BM_FHReadFileCR(benchmark::State &state) {
  const Corpus &corpus = TheCorpus();
  const auto size = static_cast<DWORD>(state.range(0));
  for (auto _ : state) {
    FileHandleEntry *h = nullptr;
    if (FHCreateFile(&h, nullptr, corpus.path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, 0) != kOk ||
        FHOpenFileCR(h, nullptr, size) != kOk) {
      state.SkipWithError("open failed");
      break;
    }
    char *line = nullptr;
    size_t lines = 0;
    size_t total = 0;
    while (FHReadFileCR(h, &line) == kOk) {
      total += static_cast<unsigned char>(line[0]);
      ++lines;
    }
    FHCloseFileCR(h);
    FHCloseFile(h);
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(total);
  }
  Finish(state, corpus.bytes);
}

// Baseline: fwrite of each line and CR LF into a stdio buffer of the same size.
void BM_Fwrite(benchmark::State &state) {
  const Corpus &corpus = TheCorpus();
  const std::string out_path = corpus.dir + "/fwrite.txt";
  std::vector<char> buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    FILE *out = std::fopen(out_path.c_str(), "wb");
    setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    for (const std::string &line : corpus.lines) {
      std::fwrite(line.data(), 1, line.size(), out);
      std::fwrite("\r\n", 1, 2, out);
    }
    std::fclose(out);
  }
  Finish(state, corpus.bytes);
}

// The layer: FHWriteFileCR with a line buffer of the same size.
void BM_FHWriteFileCR(benchmark::State &state) {
  const Corpus &corpus = TheCorpus();
  const std::string out_path = corpus.dir + "/fh.txt";
  const auto size = static_cast<DWORD>(state.range(0));
  for (auto _ : state) {
    FileHandleEntry *h = nullptr;
    if (FHCreateFile(&h, nullptr, out_path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0) !=
            kOk ||
        FHOpenFileCR(h, nullptr, size) != kOk) {
      state.SkipWithError("open failed");
      break;
    }
    DWORD count = 0;
    for (const std::string &line : corpus.lines) FHWriteFileCR(h, line.c_str(), &count);
    FHCloseFileCR(h);
    FHCloseFile(h);
  }
  Finish(state, corpus.bytes);
}

// Each layer run beside its baseline, at the default and the list manager's buffer sizes.
BENCHMARK(BM_ReadMemchr)->Arg(4000)->Arg(10240)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FHReadFileCR)->Arg(4000)->Arg(10240)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fwrite)->Arg(4000)->Arg(10240)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FHWriteFileCR)->Arg(4000)->Arg(10240)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  FHInitialise("/");
  vex::bench::RatioReporter reporter({
      {"FHReadFileCR/read+memchr (4000-byte buffer)", "BM_FHReadFileCR/4000", "BM_ReadMemchr/4000"},
      {"FHReadFileCR/read+memchr (10240-byte buffer)", "BM_FHReadFileCR/10240", "BM_ReadMemchr/10240"},
      {"FHReadFileCR/read+memchr (65536-byte buffer)", "BM_FHReadFileCR/65536", "BM_ReadMemchr/65536"},
      {"FHWriteFileCR/fwrite (4000-byte buffer)", "BM_FHWriteFileCR/4000", "BM_Fwrite/4000"},
      {"FHWriteFileCR/fwrite (10240-byte buffer)", "BM_FHWriteFileCR/10240", "BM_Fwrite/10240"},
      {"FHWriteFileCR/fwrite (65536-byte buffer)", "BM_FHWriteFileCR/65536", "BM_Fwrite/65536"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
