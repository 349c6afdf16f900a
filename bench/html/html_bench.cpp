// html_bench.cpp - StripExecutableHTML against a plain tokenisation pass.
//
// 1,000 generated HTML mails of 5 to 200 KiB (sizes spread evenly on a log
// scale): newsletters with a style sheet, tables, inline styles, images,
// links and comments, and a few handlers and scripts for the sanitiser to
// blank.  Each iteration copies every mail into a scratch buffer and then
// sanitises it (StripExecutableHTML: the fixed rules and the allowlist
// pass), or only reads it with the tokenizer the allowlist pass uses.  The
// last line printed is
//   StripExecutableHTML/tokenizer throughput ratio: X
// (bytes per second of the sanitiser over the tokenizer alone).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "html/sanitize.h"
#include "html/tokenizer.h"
#include "vex/html.h"

namespace {

constexpr int kMails = 1000;
constexpr double kSmallest = 5 * 1024;
constexpr double kLargest = 200 * 1024;

const char* const kWords[] = {"the",     "order",  "delivery", "garden", "meeting", "invoice", "price", "summer",
                              "account", "please", "team",     "report", "update",  "weekend", "offer", "news"};

// mail - one HTML mail of about size bytes.
std::string mail(std::mt19937& rng, size_t size) {
  std::uniform_int_distribution<int> word(0, sizeof kWords / sizeof kWords[0] - 1);
  std::uniform_int_distribution<int> pick(0, 99);
  std::string m =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
      "<style type=\"text/css\">body{font-family:Arial;color:#333}td.p{text-align:right}"
      ".h{background:#1a5490;color:#fff}</style></head>\r\n<body bgcolor=\"#f4f4f4\">\r\n"
      "<table width=\"600\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" align=\"center\">\r\n";
  while (m.size() < size) {
    const int kind = pick(rng);
    if (kind < 50) {
      m += "<tr><td style=\"padding:8px;font-size:14px\"><p>";
      for (int i = 0; i < 40; ++i) {
        m += kWords[word(rng)];
        m += (i % 12 == 11) ? ".\r\n" : " ";
      }
      m += "&nbsp;&amp; <b>";
      m += kWords[word(rng)];
      m += "</b></p></td></tr>\r\n";
    } else if (kind < 70) {
      m += "<tr><td><a href=\"https://news.example.com/item?id=";
      m += std::to_string(pick(rng));
      m += "&amp;src=mail\" style=\"color:#1a5490\" title=\"Read more\">";
      m += kWords[word(rng)];
      m += "</a> | <a href=\"mailto:shop@example.com?subject=";
      m += kWords[word(rng)];
      m += "\">write to us</a></td></tr>\r\n";
    } else if (kind < 85) {
      m += "<tr><td align=\"center\"><img src=\"https://img.example.com/p/";
      m += std::to_string(pick(rng));
      m += ".jpg\" width=\"600\" height=\"200\" alt=\"";
      m += kWords[word(rng)];
      m += "\" border=\"0\"></td></tr>\r\n";
    } else if (kind < 95) {
      m += "<tr><td><table width=\"100%\" border=\"1\"><tr><th>Item</th><th>Price</th></tr>"
           "<tr><td>";
      m += kWords[word(rng)];
      m += "</td><td class=\"p\">4.20</td></tr></table></td></tr>\r\n<!-- row end -->\r\n";
    } else if (kind < 98) {
      m += "<tr><td onclick=\"track(1)\"><div onmouseover=\"show()\">";
      m += kWords[word(rng)];
      m += "</div></td></tr>\r\n";
    } else {
      m += "<script type=\"text/javascript\">var t=new Image();t.src='https://t.example.com/o';</script>\r\n";
    }
  }
  m += "</table></body></html>\r\n";
  return m;
}

struct Corpus {
  std::vector<std::string> mails;
  size_t bytes = 0;
  size_t largest = 0;
  Corpus() {
    std::mt19937 rng(1907);
    std::uniform_real_distribution<double> scale(std::log(kSmallest), std::log(kLargest));
    for (int i = 0; i < kMails; ++i) {
      mails.push_back(mail(rng, static_cast<size_t>(std::exp(scale(rng)))));
      bytes += mails.back().size();
      largest = std::max(largest, mails.back().size());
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

}  // namespace

int main(int argc, char** argv) {
  std::printf("%d mails, %.1f MiB\n", kMails, static_cast<double>(corpus().bytes) / (1 << 20));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;
  vex::bench::RatioReporter reporter({
      {"StripExecutableHTML/tokenizer", "BM_StripExecutableHTML", "BM_Tokenizer"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
