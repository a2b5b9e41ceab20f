/*
 * Redraws a single status line in place by means of carriage returns, keeping the percentage last
 * drawn and the longest length so far, so that Update can skip needless redraws and Finish can
 * blank the whole line.
 */
#include "cli/ProgressLine.h"

#include <algorithm>
#include <cstdio>

namespace quarvel::cli {

ProgressLine::ProgressLine(std::ostream& err, bool enabled, std::string label, Now now)
    : err_(err), enabled_(enabled), label_(std::move(label)), now_(std::move(now)) {
  start_ = now_();
}

ProgressLine::~ProgressLine() {
  Finish();
}

void ProgressLine::Update(uint64_t done, uint64_t total) {
  if (!enabled_ || now_() - start_ < kDelay) return;
  // A total of zero counts as complete, which avoids the division. Otherwise the figure is cut,
  // not rounded: 999 of 1000 shows 99.
  const int percent = total == 0 ? 100 : static_cast<int>(done * 100.0 / total);
  if (percent == shownPercent_) return;  // redraw only when the figure changes
  char line[128];
  std::snprintf(line, sizeof line, "%s: %3d%% (%.1f of %.1f MB)", label_.c_str(), percent,
                done / 1e6, total / 1e6);
  const std::string text(line);
  err_ << '\r' << text;
  // Blanks cover the tail that a longer earlier text would leave on screen.
  if (text.size() < shownLength_) err_ << std::string(shownLength_ - text.size(), ' ');
  err_ << std::flush;
  shownPercent_ = percent;
  shownLength_ = std::max(shownLength_, text.size());
}

void ProgressLine::Finish() {
  if (shownLength_ == 0) return;
  err_ << '\r' << std::string(shownLength_, ' ') << '\r' << std::flush;
  shownLength_ = 0;
  shownPercent_ = -1;
}

ProgressFn ProgressLine::Callback() {
  return [this](const JobProgress& p) { Update(p.done, p.total); };
}

}  // namespace quarvel::cli
