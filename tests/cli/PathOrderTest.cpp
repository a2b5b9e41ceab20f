// The order of merged archives: paths compared by the locale with letter case folded,
// beyond the letters a to z when the locale's character set allows.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "cli/PathOrder.h"
#include "core/Text.h"

namespace quarvel::cli {
namespace {

class PathOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

  std::string previous_;
};

TEST_F(PathOrderTest, LetterCaseIsIgnored) {
  EXPECT_LT(ComparePathsInLocale("a.gzp", "B.GZP"), 0);
  EXPECT_GT(ComparePathsInLocale("b.gzp", "A.GZP"), 0);
  EXPECT_EQ(ComparePathsInLocale("Tree.gzp", "tREE.GZP"), 0);
}

TEST_F(PathOrderTest, CaseIsFoldedBeyondAsciiInUtf8) {
  // U+00E9 and U+00C9: the same letter, which the a-z fold alone would keep apart.
  EXPECT_EQ(ComparePathsInLocale("\xC3\xA9t\xC3\xA9.gzp", "\xC3\x89T\xC3\x89.GZP"), 0);
  EXPECT_NE(UpperAscii("\xC3\xA9.gzp"), UpperAscii("\xC3\x89.gzp"));
}

TEST_F(PathOrderTest, UndecodablePathsAreComparedAsBytes) {
  // 0xFF is no UTF-8; the a-z folded byte order puts it after every ASCII byte.
  EXPECT_GT(ComparePathsInLocale("\xFF.gzp", "z.gzp"), 0);
  EXPECT_LT(ComparePathsInLocale("Z.gzp", "\xFF.gzp"), 0);
  EXPECT_EQ(ComparePathsInLocale("\xFFq", "\xFFQ"), 0);
}

}  // namespace
}  // namespace quarvel::cli
