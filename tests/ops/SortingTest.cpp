// CompareRows for every kind of column, and header clicks through MemoryWindow.
#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "ops/Listing.h"
#include "ops/Sorting.h"
#include "tests/ops/OpsTestSupport.h"

namespace quarvel::testing {
namespace {

// Checks the ordering of listed rows, from a single comparison up to a click on a column header. A
// sort code carries both column and direction: 2 * column + 2 is ascending, one more is
// descending. CompareRows decides one pair by such a code, SortedOrder orders a whole list with
// it, and NextSortCode derives the next code from the current one and the clicked column. A header
// click brings these together: it reorders the window's rows, sets the status text and leaves the
// new code in the Session, where the next click starts from it.
Row RowWith(int column, const std::string& text) {
  Row row;
  row.SetText(column, text);
  return row;
}

// One comparison of two texts in one column. expected is the ascending result, for row a
// before row b; the reversed pair and the descending code must give its negation.
struct CompareCase {
  int column;
  const char* a;
  const char* b;
  int expected;
};

// clang-format off
// Text columns: a-z folded, then unsigned bytes; a text that begins the other goes first.
const CompareCase kText[] = {
    {kColName,           "a.tga",    "A.TGA",             0},
    {kColName,           "AB",       "ABC",               -1},
    {kColName,           "abc",      "ABD",               -1},
    {kColName,           "_x",       "zz",                1},   // z folds to Z, below _
    {kColName,           "_X",       "[X",                1},   // [ and _ are not folded
    {kColName,           "\xE9.TGA", "\xC9.TGA",          1},   // no fold above 127
    {kColName,           "\x80",     "z",                 1},   // unsigned: 0x80 after Z
    {kColName,           "",         "",                  0},
    {kColName,           "",         "a",                 -1},
    {kColType,           "tga",      "GB2",               1},
    {kColType,           "AB",       "ABC",               -1},
    {kColSource,         "a.gzp b",  "A.GZP",             1},
    {kColDate,           "unknown",  "12/31/99",          1},
    {kColDate,           "01/02/03", "01/02/03 10:00:00", -1},
    {kColFullSourcePath, "/b/x.gzp", "/A/x.gzp",          1},
    {kColFullSourcePath, "AB",       "ABC",               -1},
};

// Whole-number columns: read by the number rule, compared by value.
const CompareCase kNumber[] = {
    {kColSize,       "9",          "10",          -1},
    {kColSize,       "10",         "100",         -1},
    {kColSize,       "100",        "100",         0},
    {kColSize,       "-5",         "3",           -1},
    {kColSize,       "",           "0",           0},
    {kColSize,       "2147483647", "-2147483648", 1},
    {kColPackedSize, "16",         "9",           1},
    {kColPackedSize, "7x",         "7",           0},
    {kColStartpos,   "9",          "10",          -1},
    {kColStartpos,   "1000",       "999",         1},
};

// The Compression column: "none" first, then the whole percent.
const CompareCase kPercentage[] = {
    {kColCompression, " 5.00 %",  "45.00 %",  -1},
    {kColCompression, "99.99 %",  "100.00 %", -1},
    {kColCompression, "45.12 %",  "45.99 %",  0},
    {kColCompression, " 0.50 %",  " 0.99 %",  0},
    {kColCompression, "130.00 %", "66.67 %",  1},
    {kColCompression, "none",     "none",     0},
    {kColCompression, "none",     " 0.50 %",  -1},
    {kColCompression, "None",     "none",     1},   // only the exact text is "none"
    {kColCompression, "%",        " 1.00 %",  -1},  // too short to hold " %": reads as 0
};
// clang-format on

void PrintTo(const CompareCase& c, std::ostream* os) {
  *os << "column " << c.column << " '" << c.a << "' vs '" << c.b << "'";
}

class CompareRowsTest : public ::testing::TestWithParam<CompareCase> {};

// The reversed pair matters because sorting needs a consistent order: if a goes before b, b must
// go after a. A tie must stay 0 in all three calls.
TEST_P(CompareRowsTest, AscendingDescendingAndReversed) {
  const CompareCase& c = GetParam();
  const Row a = RowWith(c.column, c.a), b = RowWith(c.column, c.b);
  // Column 3, for example, gives 8 for ascending and 9 for descending.
  const int32_t ascending = 2 * c.column + 2;
  EXPECT_EQ(CompareRows(a, b, ascending), c.expected);
  EXPECT_EQ(CompareRows(b, a, ascending), -c.expected);
  EXPECT_EQ(CompareRows(a, b, ascending + 1), -c.expected);
}

// No name function is given here, so GoogleTest numbers the cases by their place in the table; a
// row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Text, CompareRowsTest, ::testing::ValuesIn(kText));
INSTANTIATE_TEST_SUITE_P(Number, CompareRowsTest, ::testing::ValuesIn(kNumber));
INSTANTIATE_TEST_SUITE_P(Percentage, CompareRowsTest, ::testing::ValuesIn(kPercentage));

TEST(CompareRows, CodesOutsideTheColumnsCompareEqual) {
  Row a, b;
  for (int c = 0; c < kColumnCount; ++c) {
    a.SetText(c, "1");
    b.SetText(c, "2");
  }
  // Codes 20 and 21 are the first pair past column 8. Code 1 is a near miss from below: (1 - 2) /
  // 2 truncates to 0 in C++, which would pass for column 0. The two extremes would expose
  // arithmetic on the code that overflows.
  for (int32_t code : {0, 1, -1, -2, -3, 20, 21, 1000, INT32_MIN, INT32_MAX})
    EXPECT_EQ(CompareRows(a, b, code), 0) << "code " << code;
  EXPECT_EQ(CompareRows(a, b, 19), 1);  // column 8 descending still counts
}

TEST(CompareRows, LooksOnlyAtItsOwnColumn) {
  for (int column = 0; column < kColumnCount; ++column) {
    Row a, b;
    for (int c = 0; c < kColumnCount; ++c) {
      // The texts must order the same way as text, as a leading whole number and as a percentage,
      // hence digit, space and percent sign. The other columns order the opposite way, 9 against
      // 0, so looking at a wrong one would give 1 instead of -1.
      a.SetText(c, c == column ? "1 %" : "9 %");
      b.SetText(c, c == column ? "2 %" : "0 %");
    }
    EXPECT_EQ(CompareRows(a, b, 2 * column + 2), -1) << "column " << column;
  }
}

// current code, column clicked -> next code
struct NextCase {
  int32_t current;
  int column;
  int32_t next;
};
// clang-format off
const NextCase kNext[] = {
    {0,  0, 2},  {2,  0, 3},  {3, 0, 2},  {9, 0, 2},
    {0,  3, 8},  {8,  3, 9},  {9, 3, 8},  {3, 3, 8},
    {2,  8, 18}, {18, 8, 19},
};
// clang-format on

// Compares as CompareRows does, through another address, so that SortedOrder takes its
// general path of one call per comparison: the reference for the keyed path.
int CompareRowsThroughAnotherAddress(const Row& a, const Row& b, int32_t code) {
  return CompareRows(a, b, code);
}

// Texts drawn from small pools, so that ties, case pairs, "none", blanks and bytes above
// 127 meet often.
Row RandomRow(std::mt19937& rng) {
  static const std::vector<std::string> kTexts = {
      "a.tga", "A.TGA", "_x", "AB", "ABC", "abc", "\xe9t\xe9", "\xc9T\xc9", "", "z", "9", "10"};
  static const std::vector<std::string> kNumbers = {"0", "9", "10", "100", "-5", "-5x", " 7", "x"};
  static const std::vector<std::string> kPercents = {"none",    " 5.00 %",  "45.12 %", "45.99 %",
                                                     "99.99 %", "100.00 %", "none ",   "%"};
  // Draws through a reference to the caller's generator, so each pick moves it on; working on a
  // copy would repeat the same draws for every row.
  const auto pick = [&rng](const std::vector<std::string>& pool) {
    return pool[rng() % pool.size()];
  };
  Row row;
  for (int column = 0; column < kColumnCount; ++column) {
    // These three columns are compared by value, so they get texts that the number rule has to
    // read, including ones with trailing letters or a leading blank.
    const bool number = column == kColSize || column == kColPackedSize || column == kColStartpos;
    row.SetText(column, column == kColCompression ? pick(kPercents)
                        : number                  ? pick(kNumbers)
                                                  : pick(kTexts));
  }
  return row;
}

TEST(SortedOrder, KeyedSortEqualsOneComparisonPerCall) {
  // A new seed on every run varies the rows; it is printed and put in the trace so that a failing
  // run can be repeated by fixing it here.
  const uint32_t seed = std::random_device{}();
  std::cout << "seed " << seed << "\n";
  std::mt19937 rng(seed);
  // With 600 rows and at most 12 texts per column, some text occurs at least 50 times. The two
  // orders must therefore agree on how ties are placed, not only on the sorting of different
  // values.
  std::vector<Row> rows(600);
  for (Row& row : rows) row = RandomRow(rng);
  // Mixes both directions of several columns with codes below 2 and above 19, which name no
  // column.
  for (int32_t code : {-1, 0, 1, 2, 3, 7, 12, 13, 18, 19, 20, 21, 22, 100}) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", code " + std::to_string(code));
    EXPECT_EQ(SortedOrder(rows, CompareRows, code),
              SortedOrder(rows, CompareRowsThroughAnotherAddress, code));
  }
}

TEST(NextSortCode, AscendingThenDescendingPerColumn) {
  // A click on the column already sorted flips the direction, 8 to 9 and back to 8. A click on
  // another column starts ascending whatever the old direction was: from 3, column 3 gives 8.
  for (const NextCase& c : kNext)
    EXPECT_EQ(NextSortCode(c.current, c.column), c.next)
        << "current " << c.current << " column " << c.column;
}

class ColumnClickTest : public ::testing::Test {
 protected:
  // Rows B/9, C/100, A/10, in that order.
  void SetUp() override {
    std::vector<Row> rows(3);
    const char* names[] = {"B", "C", "A"};
    // As text these would sort 10, 100, 9, so the expected 9, 10, 100 shows that sizes are
    // compared by value. The order by name, A, B, C, differs from both the size order and the
    // starting order, so each click has visible work to do.
    const char* sizes[] = {"9", "100", "10"};
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].SetText(kColName, names[i]);
      rows[i].SetText(kColSize, sizes[i]);
    }
    window.AppendRows(rows);
  }
  MemoryWindow window;
  Session session;
};

TEST_F(ColumnClickTest, ThreeClicksOnSize) {
  const std::vector<std::string> ascending = {"9", "10", "100"};
  const std::vector<std::string> descending = {"100", "10", "9"};
  FilelistColumnClick(window, session, kColSize);
  EXPECT_EQ(ColumnTexts(window, kColSize), ascending);
  EXPECT_EQ(session.SortCode, 8);
  FilelistColumnClick(window, session, kColSize);
  EXPECT_EQ(ColumnTexts(window, kColSize), descending);
  EXPECT_EQ(session.SortCode, 9);
  FilelistColumnClick(window, session, kColSize);
  EXPECT_EQ(ColumnTexts(window, kColSize), ascending);
  // Each click adds its own entry to the history, even though the text is the same all three
  // times.
  EXPECT_EQ(window.StatusHistory(),
            std::vector<std::string>(3, "Clicked into filelist column header 3"));
}

// The code goes 8, 2, 8. Only the last clicked column is remembered, so returning to Size starts
// ascending again; a direction kept per column would have given 9.
TEST_F(ColumnClickTest, SizeNameSizeSortsAscendingEachTime) {
  FilelistColumnClick(window, session, kColSize);
  FilelistColumnClick(window, session, kColName);
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(window.StatusText(), "Clicked into filelist column header 0");
  FilelistColumnClick(window, session, kColSize);
  EXPECT_EQ(ColumnTexts(window, kColSize), (std::vector<std::string>{"9", "10", "100"}));
}

TEST_F(ColumnClickTest, SelectionTravelsWithItsRow) {
  // C moves from index 1 to index 2 in the sort by name. Index 1 then holds B and must not be
  // selected, which it would be if the selection stayed with the index.
  window.SetSelected(1, true);  // C
  FilelistColumnClick(window, session, kColName);
  EXPECT_TRUE(window.IsSelected(2));
  EXPECT_FALSE(window.IsSelected(0));
  EXPECT_FALSE(window.IsSelected(1));
}

TEST(ColumnClick, EmptyListStillSetsTextAndCode) {
  MemoryWindow window;
  Session session;
  // With no rows to move, the click still stores 2 * 8 + 2 = 18, the code the next click starts
  // from.
  FilelistColumnClick(window, session, kColStartpos);
  EXPECT_EQ(window.StatusText(), "Clicked into filelist column header 8");
  EXPECT_EQ(session.SortCode, 18);
}

TEST(ColumnClick, SortCodeSurvivesANewListing) {
  TempDir dir;
  const std::string path =
      WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("B", "").Stored("C", "").Stored("A", ""));
  MemoryWindow window;
  Session session;
  GZPOpenMain(window, session, path);
  FilelistColumnClick(window, session, kColName);
  // Listing again puts the rows back in archive order B, C, A but leaves the code at 2. The next
  // click on Name therefore goes straight to 3 and sorts descending, although the rows on show
  // were not sorted.
  GZPOpenMain(window, session, path);
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(session.SortCode, 2);
  FilelistColumnClick(window, session, kColName);
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(session.SortCode, 3);
}

TEST(ColumnClick, HiddenColumnsSortByTheirKind) {
  MemoryWindow window;
  Session session;
  std::vector<Row> rows(3);
  const char* paths[] = {"b.gzp", "A.gzp", "c.gzp"};
  // Ordered by path the rows hold 9, 100, 10 here, so the second click has to move rows again, and
  // by value: as text the result would be 10, 100, 9.
  const char* starts[] = {"100", "9", "10"};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].SetText(kColFullSourcePath, paths[i]);
    rows[i].SetText(kColStartpos, starts[i]);
  }
  window.AppendRows(rows);
  FilelistColumnClick(window, session, kColFullSourcePath);
  EXPECT_EQ(ColumnTexts(window, kColFullSourcePath),
            (std::vector<std::string>{"A.gzp", "b.gzp", "c.gzp"}));
  FilelistColumnClick(window, session, kColStartpos);
  EXPECT_EQ(ColumnTexts(window, kColStartpos), (std::vector<std::string>{"9", "10", "100"}));
}

}  // namespace
}  // namespace quarvel::testing
