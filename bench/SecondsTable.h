// The seconds of every benchmark run by name, for the tables the benchmark programs print
// after their runs; each run's seconds also go to stderr as progress.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quarvel::bench {

class SecondsTable : public benchmark::BenchmarkReporter {
 public:
  enum class Clock { Processor, Real };

  // Processor time suits runs of one thread on a shared machine; Real is for runs that
  // set their own (manual) time.
  explicit SecondsTable(Clock clock) : clock_(clock) {}

  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations == 0 || run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
      const double total =
          clock_ == Clock::Processor ? run.cpu_accumulated_time : run.real_accumulated_time;
      const double seconds = total / static_cast<double>(run.iterations);
      // The least of the repetitions: others' load on a shared machine only adds time.
      const auto [it, first] = seconds_.try_emplace(run.run_name.function_name, seconds);
      if (!first) it->second = std::min(it->second, seconds);
      std::fprintf(stderr, "  %-40s %10.4f s\n", run.run_name.function_name.c_str(), seconds);
    }
  }

  // Seconds per iteration of the named benchmark, or a negative value when it did not run.
  double Get(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? -1.0 : it->second;
  }

 private:
  Clock clock_;
  std::map<std::string, double> seconds_;
};

}  // namespace quarvel::bench
