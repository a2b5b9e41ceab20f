#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/Text.h"

namespace quarvel {
namespace {

TEST(UpperAscii, ChangesOnlyAToZ) {
  EXPECT_EQ(UpperAscii("abc xyz ABC 019 `{@["), "ABC XYZ ABC 019 `{@[");
  // Bytes above 127 stay as they are, whatever the locale says of them.
  EXPECT_EQ(UpperAscii("\xE9\xE0\xFF\x80"), "\xE9\xE0\xFF\x80");
  EXPECT_EQ(UpperAscii(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(UpperAscii(""), "");
}

// Reading a number: blanks, a sign, digits; the minus only when the digits end the text.
struct NumberCase {
  const char* text;
  int64_t value;
};
// clang-format off
constexpr NumberCase kNumberCases[] = {
    // text                     value
    {"",                        0},
    {"abc",                     0},
    {"0",                       0},
    {"1234",                    1234},
    {"  42",                    42},     // leading blanks skipped
    {"\t42",                    0},      // a tab is no blank
    {"+7",                      7},
    {"-7",                      -7},
    {"  -2147483648",           -2147483648LL},
    {"-",                       0},
    {"+",                       0},
    {"- 5",                     0},      // the sign must touch the digits
    {"12abc",                   12},
    {"-12abc",                  12},     // stopped early: the minus is not applied
    {"-12 ",                    12},
    {" 5.00 %",                 5},      // a compression text
    {"66.67 %",                 66},
    {"--3",                     0},
    {"007",                     7},
    {"9223372036854775807",     INT64_MAX},
    {"9223372036854775808",     INT64_MAX},  // saturates
    {"99999999999999999999999", INT64_MAX},
    {"-9223372036854775808",    INT64_MIN},
    {"-99999999999999999999999", INT64_MIN},
    {"-9223372036854775807",    -INT64_MAX},
};
// clang-format on

TEST(ReadNumber, FollowsTheRules) {
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(ReadNumber(c.text), c.value) << "\"" << c.text << "\"";
  }
}

// The file name of a path: after the last "/" on this system.
struct PathCase {
  const char* path;
  const char* name;
};
// clang-format off
constexpr PathCase kPathCases[] = {
    {"/home/user/Maps.gzp",   "Maps.gzp"},
    {"Maps.gzp",              "Maps.gzp"},
    {"bin/",                  ""},
    {"/",                     ""},
    {"",                      ""},
    {"./a/../b.gzp",          "b.gzp"},
#ifdef _WIN32
    {"C:\\Giants\\Bin\\a.gzp", "a.gzp"},
    {"C:/Giants\\a.gzp",      "a.gzp"},
#else
    {"C:\\Giants\\a.gzp",     "C:\\Giants\\a.gzp"},  // a backslash is a name byte here
#endif
};
// clang-format on

TEST(FileNameOfPath, IsThePartAfterTheLastSeparator) {
  for (const PathCase& c : kPathCases) EXPECT_EQ(FileNameOfPath(c.path), c.name) << c.path;
}

TEST(IsPathSeparator, KnowsThisSystemsSeparators) {
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_TRUE(IsPathSeparator(kPathSeparator));
  EXPECT_FALSE(IsPathSeparator(':'));
#ifndef _WIN32
  EXPECT_FALSE(IsPathSeparator('\\'));
#endif
}

}  // namespace
}  // namespace quarvel
