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
