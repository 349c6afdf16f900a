// mime_bench.cpp - Base64 coders against OpenSSL's EVP block coders.
//
// Attachments and digests pass through MIMEFastDecodeBase64 and
// MIMEEncodeBase64; OpenSSL's EVP_DecodeBlock and EVP_EncodeBlock do the
// same work on one unbroken line.  Each side codes the same 16 MiB of random
// bytes, and both must give the same output before anything is timed.  The
// last lines printed are
//   MIMEFastDecodeBase64/EVP_DecodeBlock throughput ratio: X
//   MIMEEncodeBase64/EVP_EncodeBlock throughput ratio: X
// (bytes per second of ours over OpenSSL's; above 1 means ours is faster).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "vex/mime.h"

namespace {

constexpr size_t kDataBytes = 16u << 20;

// The shared input: raw bytes and their Base64 text.
struct Corpus {
  std::vector<unsigned char> data;
  std::vector<char> text;  // Base64 of data, NUL-terminated
  Corpus() : data(kDataBytes) {
    std::mt19937_64 rng(4648);
    for (size_t i = 0; i < data.size(); i += 8) {
      uint64_t v = rng();
      memcpy(data.data() + i, &v, std::min<size_t>(8, data.size() - i));
    }
    text.resize(4 * ((data.size() + 2) / 3) + 1);
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(), static_cast<int>(data.size()));
  }
  int text_length() const { return static_cast<int>(text.size() - 1); }
};

const Corpus& corpus() {
  static const Corpus c;
  return c;
}

// Both sides agree on the whole corpus, checked once before timing.
bool same_output() {
  const Corpus& c = corpus();
  std::vector<char> ours(c.text.size());
  MIMEEncodeBase64(c.data.data(), static_cast<int>(c.data.size()), ours.data(), static_cast<int>(ours.size()),
                   Base64);
  if (memcmp(ours.data(), c.text.data(), c.text.size()) != 0) {
    std::fprintf(stderr, "MIMEEncodeBase64 and EVP_EncodeBlock disagree\n");
    return false;
  }
  // The decoder counts three bytes for every group, the padded last one too.
  std::vector<unsigned char> mine(c.data.size() + 3);
  int size = static_cast<int>(mine.size());
  MIMEFastDecodeBase64(c.text.data(), c.text_length(), mine.data(), &size, Base64Array);
  std::vector<unsigned char> theirs(c.data.size() + 3);
  int n = EVP_DecodeBlock(theirs.data(), reinterpret_cast<const unsigned char*>(c.text.data()), c.text_length());
  // EVP_DecodeBlock counts the zero bytes that stand for the pad.
  n -= (c.text[c.text_length() - 1] == '=') + (c.text[c.text_length() - 2] == '=');
  if (size != n || static_cast<size_t>(size) != c.data.size() || memcmp(mine.data(), theirs.data(), n) != 0 ||
      memcmp(mine.data(), c.data.data(), n) != 0) {
    std::fprintf(stderr, "MIMEFastDecodeBase64 and EVP_DecodeBlock disagree\n");
    return false;
  }
  return true;
}

void BM_MIMEFastDecodeBase64(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<unsigned char> out(c.data.size() + 3);
  for (auto _ : state) {
    int size = static_cast<int>(out.size());
    MIMEFastDecodeBase64(c.text.data(), c.text_length(), out.data(), &size, Base64Array);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * c.text_length());
}
BENCHMARK(BM_MIMEFastDecodeBase64)->Unit(benchmark::kMillisecond);

void BM_EVP_DecodeBlock(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<unsigned char> out(c.data.size() + 3);
  for (auto _ : state) {
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(c.text.data()), c.text_length());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * c.text_length());
}
BENCHMARK(BM_EVP_DecodeBlock)->Unit(benchmark::kMillisecond);

void BM_MIMEEncodeBase64(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<char> out(c.text.size());
  for (auto _ : state) {
    MIMEEncodeBase64(c.data.data(), static_cast<int>(c.data.size()), out.data(), static_cast<int>(out.size()),
                     Base64);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.data.size()));
}
BENCHMARK(BM_MIMEEncodeBase64)->Unit(benchmark::kMillisecond);

void BM_EVP_EncodeBlock(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<unsigned char> out(c.text.size());
  for (auto _ : state) {
    int n = EVP_EncodeBlock(out.data(), c.data.data(), static_cast<int>(c.data.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.data.size()));
}
BENCHMARK(BM_EVP_EncodeBlock)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!same_output()) return EXIT_FAILURE;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  vex::bench::RatioReporter reporter({
      {"MIMEFastDecodeBase64/EVP_DecodeBlock", "BM_MIMEFastDecodeBase64", "BM_EVP_DecodeBlock"},
      {"MIMEEncodeBase64/EVP_EncodeBlock", "BM_MIMEEncodeBase64", "BM_EVP_EncodeBlock"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
