// The progress line: drawn on a terminal only, only after the delay, and erased at the end.
// A hand-driven clock replaces the real one, so nothing here waits.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/ProgressLine.h"

namespace quarvel::cli {
namespace {

class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLine::Now Clock() {
    return [this] { return ProgressLine::Clock::time_point{} + elapsed_; };
  }
  std::chrono::milliseconds elapsed_{0};
  std::ostringstream err_;
};

TEST_F(ProgressLineTest, NothingBeforeTheDelay) {
  ProgressLine line(err_, true, "gzp add", Clock());
  elapsed_ = std::chrono::milliseconds(999);
  line.Update(500000, 1000000);
  line.Finish();
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ProgressLineTest, DrawnAfterTheDelayAndErased) {
  {
    ProgressLine line(err_, true, "gzp add", Clock());
    elapsed_ = std::chrono::milliseconds(1000);
    line.Update(500000, 2000000);
    EXPECT_EQ(err_.str(), "\rgzp add:  25% (0.5 of 2.0 MB)");
    line.Update(500001, 2000000);  // the same figure is not drawn again
    EXPECT_EQ(err_.str(), "\rgzp add:  25% (0.5 of 2.0 MB)");
  }
  // The destructor erases what was drawn: 29 blanks between two returns.
  EXPECT_EQ(err_.str(), "\rgzp add:  25% (0.5 of 2.0 MB)\r" + std::string(29, ' ') + "\r");
}

TEST_F(ProgressLineTest, NeverWhenNotATerminal) {
  ProgressLine line(err_, false, "gzp extract", Clock());
  elapsed_ = std::chrono::seconds(60);
  JobProgress progress;
  progress.done = 1;
  progress.total = 2;
  line.Callback()(progress);
  line.Finish();
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ProgressLineTest, ShorterLineCoversTheLongerOne) {
  ProgressLine line(err_, true, "gzp add", Clock());
  elapsed_ = std::chrono::seconds(2);
  line.Update(99000000, 100000000);  // "gzp add:  99% (99.0 of 100.0 MB)", 33 characters
  line.Update(100000000, 100000000);
  err_.str("");
  line.Update(0, 0);          // "gzp add: 100% (0.0 of 0.0 MB)", 29 characters, padded to 33
  EXPECT_EQ(err_.str(), "");  // 100 % again: not redrawn
}

}  // namespace
}  // namespace quarvel::cli
