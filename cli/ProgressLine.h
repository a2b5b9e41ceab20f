// A progress line on standard error for long add and extract runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "ops/Job.h"

namespace quarvel::cli {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // Draws on err only when enabled (err is a terminal), and only once the work has run for kDelay.
  // The line starts with label. now is the clock; tests pass their own.
  ProgressLine(std::ostream& err, bool enabled, std::string label, Now now = Clock::now);
  ~ProgressLine();  // erases the line if one was drawn
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  static constexpr std::chrono::milliseconds kDelay{1000};

  void Update(uint64_t done, uint64_t total);
  // Erases the line if one was drawn; later updates draw again.
  void Finish();
  // The callback the operations take; valid while this object lives.
  ProgressFn Callback();

 private:
  std::ostream& err_;
  bool enabled_;
  std::string label_;
  Now now_;
  Clock::time_point start_;
  int shownPercent_ = -1;
  size_t shownLength_ = 0;
};

}  // namespace quarvel::cli
