// ratio_reporter.h - a console reporter that prints, after the runs, how the
// code under test compares with the baseline measured beside it.
//
// Each pair names two runs that do the same work per iteration (the same
// bytes, lines, messages or commands), so the throughput ratio is the
// baseline's time per iteration over ours: 1.0 means as fast as the
// baseline, 2.0 twice as fast.  Runs are named as Google Benchmark names
// them (with their arguments, e.g. "BM_FHReadFileCR/4000").  With
// --benchmark_repetitions the ratio is that of the medians.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vex::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string label;     // printed before "throughput ratio:"
    std::string ours;      // the run of the code under test
    std::string baseline;  // the run it is measured against
  };

  // real_time: compare wall-clock times (for work that waits on the disk),
  // otherwise CPU times.
  explicit RatioReporter(std::vector<Pair> pairs, bool real_time = false)
      : benchmark::ConsoleReporter(OO_Tabular), pairs_(std::move(pairs)), real_time_(real_time) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double time = real_time_ ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      if (run.run_type == Run::RT_Iteration) {
        // With --benchmark_repetitions the median below replaces these.
        if (medians_.count(run.benchmark_name()) == 0) times_[run.benchmark_name()] = time;
      } else if (run.aggregate_name == "median") {
        times_[run.run_name.str()] = time;
        medians_.insert(run.run_name.str());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Pair& pair : pairs_) {
      const auto ours = times_.find(pair.ours);
      const auto baseline = times_.find(pair.baseline);
      if (ours == times_.end() || baseline == times_.end() || ours->second <= 0) continue;
      std::printf("%s throughput ratio: %.3f\n", pair.label.c_str(), baseline->second / ours->second);
    }
  }

 private:
  std::vector<Pair> pairs_;
  bool real_time_;
  std::map<std::string, double> times_;
  std::set<std::string> medians_;  // runs whose time is the median of repetitions
};

}  // namespace vex::bench
