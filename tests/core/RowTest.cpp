#include <gtest/gtest.h>

#include <optional>

#include <array>
#include <clocale>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/Row.h"
#include "tests/support/Seed.h"

namespace quarvel {
namespace {

// An MS-DOS date and time packed by hand: year, month, day, hour, minute, seconds / 2.
constexpr uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour = 0,
                       unsigned minute = 0, unsigned halfSeconds = 0) {
  return (year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | halfSeconds;
}

// The names and their Type texts: the last three bytes, no dot looked for.
struct TypeCase {
  const char* name;
  const char* type;
};
// clang-format off
constexpr TypeCase kTypeCases[] = {
    {"",         ""},
    {"A",        "A"},
    {"AB",       "AB"},
    {"ABC",      "ABC"},
    {"DATA.GB2", "GB2"},
    {"X.JPEG",   "PEG"},
    {"README",   "DME"},
    {"a.tga",    "tga"},
};
// clang-format on

TEST(RowTypeText, IsTheLastThreeCharacters) {
  for (const TypeCase& c : kTypeCases) EXPECT_EQ(TypeText(c.name), c.type) << c.name;
}

// Compression texts of whole entries.
struct CompressionCase {
  uint8_t method;
  int32_t packed;
  int32_t original;
  const char* text;
};
// clang-format off
constexpr CompressionCase kCompressionCases[] = {
    // method packed        original  text
    {2,      100,           50,       "none"},       // stored, whatever the sizes
    {2,      16,            0,        "none"},
    {1,      16,            0,        "none"},       // empty file
    {7,      16,            0,        "none"},
    {1,      50,            100,      "50.00 %"},
    {1,      5,             100,      " 5.00 %"},
    {1,      1,             200,      " 0.50 %"},
    {1,      2,             3,        "66.67 %"},
    {1,      1,             3,        "33.33 %"},
    {1,      100,           100,      "100.00 %"},
    {1,      130,           100,      "130.00 %"},   // the block header can outweigh the gain
    {7,      50,            100,      "50.00 %"},    // any method but 2 is a ratio
    {0,      50,            100,      "50.00 %"},
    {1,      0,             100,      " 0.00 %"},
    {1,      1,             800,      " 0.13 %"},    // r is exactly 0.125: the half goes up
    {1,      3,             800,      " 0.38 %"},    // exactly 0.375
    {1,      81,            800,      "10.13 %"},    // exactly 10.125
    {1,      2675,          100000,   " 2.67 %"},    // r is just below 2.675
    {1,      100005,        100000,   "100.01 %"},   // r is just above 100.005
    {1,      2147483647,    1,        "214748364700.00 %"},
    {1,      -50,           100,      "-50.00 %"},   // damaged sizes: a signed ratio
    {1,      50,            -100,     "-50.00 %"},
    {1,      -1,            800,      "-0.13 %"},
    {1,      -1,            1000000,  " 0.00 %"},    // rounds to zero: no sign
    {1,      -2147483647-1, 1,        "-214748364800.00 %"},
};
// clang-format on

TEST(RowCompressionText, FollowsTheExamples) {
  for (const CompressionCase& c : kCompressionCases) {
    EXPECT_EQ(CompressionText(c.method, c.packed, c.original), c.text)
        << "method " << int(c.method) << ", " << c.packed << " of " << c.original;
  }
}

// The number part alone, on ratios whose exact binary value decides the rounding.
struct RatioCase {
  double r;
  const char* text;
};
// clang-format off
constexpr RatioCase kRatioCases[] = {
    {0.125,     " 0.13"},   // an exact tie: up, where printf's tie rule gives 0.12
    {0.375,     " 0.38"},
    {2.5,       " 2.50"},
    {10.125,    "10.13"},
    {2.675,     " 2.67"},   // stored as 2.67499999...
    {1.005,     " 1.00"},   // stored as 1.00499999...
    {0.015,     " 0.01"},   // stored as 0.01499999...
    {0.025,     " 0.03"},   // stored as 0.02500000...1
    {100.005,   "100.00"},  // stored as 100.00499999...
    {0.004999,  " 0.00"},
    {0.005,     " 0.01"},   // stored as 0.00500000...1
    {99.995,    "100.00"},  // stored as 99.99500000000000454...: carries into a new digit
    {9.995,     " 9.99"},   // stored as 9.9949999999999992184...: stays below
    {1e-300,    " 0.00"},
    {-0.125,    "-0.13"},
};
// clang-format on

TEST(RowRatioText, RoundsHalfUpOnTheExactValue) {
  for (const RatioCase& c : kRatioCases) EXPECT_EQ(RatioText(c.r), c.text) << c.r;
}

TEST(RowRatioText, DiffersFromPrintfOnExactTies) {
  // The reason for our own rounding: the C library rounds an exact tie to even.
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.2f", 0.125);
  EXPECT_STREQ(printed, "0.12");
  EXPECT_EQ(RatioText(0.125), " 0.13");
}

// Valid and invalid MS-DOS dates.
struct DateValidityCase {
  const char* what;
  uint32_t value;
  bool valid;
};
// clang-format off
constexpr DateValidityCase kDateValidityCases[] = {
    {"0, written for added files",  0,                           false},
    {"1980-01-01 00:00:00",         Dos(1980, 1, 1),             true},
    {"2107-12-31 23:59:58",         Dos(2107, 12, 31, 23, 59, 29), true},
    {"Feb 29 2000 (by 400)",        Dos(2000, 2, 29),            true},
    {"Feb 29 2004",                 Dos(2004, 2, 29),            true},
    {"Feb 29 2100 (by 100)",        Dos(2100, 2, 29),            false},
    {"Feb 28 2100",                 Dos(2100, 2, 28),            true},
    {"Feb 29 2001",                 Dos(2001, 2, 29),            false},
    {"Feb 30 2000",                 Dos(2000, 2, 30),            false},
    {"Apr 31",                      Dos(2005, 4, 31),            false},
    {"Apr 30",                      Dos(2005, 4, 30),            true},
    {"Dec 31",                      Dos(2005, 12, 31),           true},
    {"day 0",                       Dos(2005, 3, 0),             false},
    {"month 0",                     Dos(2005, 0, 1),             false},
    {"month 13",                    Dos(2005, 13, 1),            false},
    {"month 15",                    Dos(2005, 15, 1),            false},
    {"hour 24",                     Dos(2005, 3, 14, 24),        false},
    {"hour 31",                     Dos(2005, 3, 14, 31),        false},
    {"minute 60",                   Dos(2005, 3, 14, 12, 60),    false},
    {"minute 63",                   Dos(2005, 3, 14, 12, 63),    false},
    {"58 seconds",                  Dos(2005, 3, 14, 12, 0, 29), true},
    {"60 seconds",                  Dos(2005, 3, 14, 12, 0, 30), false},
    {"62 seconds",                  Dos(2005, 3, 14, 12, 0, 31), false},
    {"all bits set",                0xFFFFFFFF,                  false},
};
// clang-format on

TEST(RowDate, ValidityFollowsTheCalendar) {
  for (const DateValidityCase& c : kDateValidityCases) {
    EXPECT_EQ(IsValidDosDate(c.value), c.valid) << c.what;
    if (!c.valid) {
      EXPECT_EQ(DateText(c.value), "unknown") << c.what;
    }
  }
}

// Date texts in the C locale, where %x is mm/dd/yy and %X is hh:mm:ss.
struct DateTextCase {
  uint32_t value;
  const char* text;
};
// clang-format off
constexpr DateTextCase kDateTextCases[] = {
    {Dos(2005, 3, 14, 13, 45, 5),   "03/14/05 13:45:10"},  // seconds are twice the field
    {Dos(2005, 3, 14),              "03/14/05"},           // midnight: no time part
    {Dos(2005, 3, 14, 0, 0, 1),     "03/14/05 00:00:02"},
    {Dos(2005, 3, 14, 0, 1, 0),     "03/14/05 00:01:00"},
    {Dos(1980, 1, 1, 23, 59, 29),   "01/01/80 23:59:58"},
    {Dos(2000, 2, 29, 7, 8, 9),     "02/29/00 07:08:18"},
    {Dos(2107, 12, 31, 12, 0, 0),   "12/31/07 12:00:00"},
};
// clang-format on

TEST(RowDate, TextUsesTheLocaleFormats) {
  ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  for (const DateTextCase& c : kDateTextCases) EXPECT_EQ(DateText(c.value), c.text);
}

// A compressed entry dated 2005-03-14 13:45:10.
IndexEntry CompressedEntry(const std::string& name, int32_t packed, int32_t original,
                           int32_t offset) {
  IndexEntry e;
  e.name = name;
  e.packedSize = packed;
  e.originalSize = original;
  e.fileDate = Dos(2005, 3, 14, 13, 45, 5);
  e.startOffset = offset;
  e.method = kMethodCompressed;
  return e;
}

TEST(RowBuild, FillsAllNineTextsInOrder) {
  const IndexEntry e = CompressedEntry("DATA.GB2", 50, 100, 1234);
  const Row row = BuildRow(e, "/home/user/bin/Maps.gzp");
  const std::string expected[kColumnCount] = {
      "DATA.GB2", "GB2",     "Maps.gzp",          "100",
      "50",       "50.00 %", "03/14/05 13:45:10", "/home/user/bin/Maps.gzp",
      "1234"};
  for (int column = 0; column < kColumnCount; ++column) {
    EXPECT_EQ(row.Text(column), expected[column]) << kColumnCaptions[column];
  }
  EXPECT_EQ(row.Source(), "Maps.gzp");
  EXPECT_EQ(row.FullSourcePath(), "/home/user/bin/Maps.gzp");
  EXPECT_EQ(row.Startpos(), "1234");
}

TEST(RowBuild, BarePathAndZeroNumbers) {
  IndexEntry e;  // an empty name, zero sizes, date 0, stored
  e.packedSize = 0;
  e.originalSize = 0;
  e.startOffset = 0;
  const Row row = BuildRow(e, "Maps.gzp");
  EXPECT_EQ(row.Name(), "");
  EXPECT_EQ(row.Text(kColType), "");
  EXPECT_EQ(row.Source(), "Maps.gzp");
  EXPECT_EQ(row.FullSourcePath(), "Maps.gzp");
  EXPECT_EQ(row.Text(kColSize), "0");
  EXPECT_EQ(row.Text(kColPackedSize), "0");
  EXPECT_EQ(row.Text(kColCompression), "none");
  EXPECT_EQ(row.Text(kColDate), "unknown");
  EXPECT_EQ(row.Startpos(), "0");
}

TEST(RowBuild, NegativeNumbersAndOddNameBytesStayAsTheyAre) {
  IndexEntry e;
  e.name = std::string("\xE9t\0\xE9", 4);
  e.packedSize = -16;
  e.originalSize = INT32_MIN;
  e.startOffset = -1;
  e.method = kMethodCompressed;
  const Row row = BuildRow(e, "a.gzp");
  EXPECT_EQ(row.Name(), e.name);
  EXPECT_EQ(row.Text(kColType), std::string("t\0\xE9", 3));
  EXPECT_EQ(row.Text(kColSize), "-2147483648");
  EXPECT_EQ(row.Text(kColPackedSize), "-16");
  EXPECT_EQ(row.Text(kColCompression), " 0.00 %");
  EXPECT_EQ(row.Startpos(), "-1");
}

// ---------------------------------------------------------------------------
// Typed rows: the entry, its position and the archive, the texts derived
// ---------------------------------------------------------------------------

TEST(RowFields, ANewRowIsAnEmptyEntryOfNoArchive) {
  const Row row;
  EXPECT_EQ(row.Entry(), IndexEntry{});
  EXPECT_EQ(row.Position(), 0u);
  EXPECT_EQ(row.FullSourcePath(), "");
  EXPECT_EQ(row.Source(), "");
  EXPECT_TRUE(row.AlsoIn().empty());
  EXPECT_EQ(row.Text(kColCompression), "none");
  EXPECT_EQ(row.Text(kColDate), "unknown");
}

TEST(RowFields, HoldsTheEntryItsPositionAndItsArchive) {
  const IndexEntry e = CompressedEntry("DATA.GB2", 50, 100, 1234);
  const Row row = BuildRow(e, "/p/Maps.gzp", 7);
  EXPECT_EQ(row.Entry(), e);
  EXPECT_EQ(row.Position(), 7u);
  EXPECT_EQ(row.Archive().path, "/p/Maps.gzp");
  EXPECT_EQ(row.Archive().fileName, "Maps.gzp");
  for (int c = 0; c < kColumnCount; ++c) EXPECT_EQ(RowText(row, c), row.Text(c)) << c;
}

TEST(RowFields, RowsOfOneBuilderShareOneArchiveRecord) {
  RowBuilder builder("/p/Maps.gzp");
  const Row a = builder.Build(CompressedEntry("A", 1, 2, 3), 0);
  const Row b = builder.Build(CompressedEntry("B", 1, 2, 3), 1);
  EXPECT_EQ(&a.Archive(), &b.Archive());
  EXPECT_EQ(b.Position(), 1u);
  builder.SetArchive("Other.gzp");
  const Row c = builder.Build(CompressedEntry("C", 1, 2, 3));
  EXPECT_NE(&c.Archive(), &a.Archive());
  EXPECT_EQ(a.FullSourcePath(), "/p/Maps.gzp");  // the earlier rows keep their archive
}

TEST(RowFields, SourceNamesTheLaterHoldersAfterTheArchive) {
  Row row = BuildRow(CompressedEntry("A", 1, 2, 3), "/p/a.gzp");
  const RowBuilder b("/q/b.gzp"), c("c.gzp");
  row.AddAlsoIn(b.Archive());
  row.AddAlsoIn(c.Archive());
  EXPECT_EQ(row.Source(), "a.gzp b.gzp c.gzp");
  EXPECT_EQ(row.Text(kColSource), "a.gzp b.gzp c.gzp");
  EXPECT_EQ(row.FullSourcePath(), "/p/a.gzp");
  ASSERT_EQ(row.AlsoIn().size(), 2u);
  EXPECT_EQ(row.AlsoIn()[0]->path, "/q/b.gzp");
}

// The whole percent that sorting compares is what the Compression text reads up to its
// point, without its sign; "none" has none.
TEST(RowCompression, WholePercentIsTheTextsWholeNumber) {
  struct Case {
    uint8_t method;
    int32_t packed, original;
    std::optional<uint64_t> percent;
  };
  const Case cases[] = {
      {kMethodCompressed, 50, 100, 50},       {kMethodCompressed, 9999, 10000, 99},
      {kMethodCompressed, 99994, 100000, 99}, {kMethodCompressed, 999999, 1000000, 100},
      {kMethodCompressed, -1234, 10000, 12},  {kMethodCompressed, 5, 0, std::nullopt},
      {kMethodStored, 5, 10, std::nullopt},   {kMethodCompressed, INT32_MIN, 1, 214748364800},
  };
  for (const Case& c : cases) {
    IndexEntry e = CompressedEntry("x", c.packed, c.original, 0);
    e.method = c.method;
    EXPECT_EQ(WholePercentShown(e), c.percent) << CompressionText(c.method, c.packed, c.original);
    EXPECT_EQ(CompressionRatio(e).has_value(), c.percent.has_value());
  }
}

TEST(RowBuilder, BuildsTheRowsOfBuildRowArchiveByArchive) {
  IndexEntry e = CompressedEntry("TREE.TGA", 20, 40, 8);
  RowBuilder builder("/games/Maps.gzp");
  EXPECT_EQ(builder.SourceName(), "Maps.gzp");
  for (const char* path : {"/games/Maps.gzp", "Bare.gzp", "/games/Maps.gzp"}) {
    builder.SetArchive(path);
    for (uint32_t date : {e.fileDate, 0u, e.fileDate}) {
      e.fileDate = date;
      const Row built = builder.Build(e);
      const Row expected = BuildRow(e, path);
      for (int c = 0; c < kColumnCount; ++c)
        EXPECT_EQ(built.Text(c), expected.Text(c)) << path << ", column " << c;
    }
  }
  EXPECT_EQ(builder.Build(e).Source(), "Maps.gzp");
}

}  // namespace
}  // namespace quarvel
