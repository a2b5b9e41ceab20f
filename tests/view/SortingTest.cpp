// CompareRows for every kind of column, SortedOrderByCode against one comparison per
// call, ApplyOrder, and header clicks through MemoryWindow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Text.h"
#include "ops/Listing.h"
#include "tests/ops/OpsTestSupport.h"
#include "tests/support/ForgedRow.h"
#include "tests/support/Seed.h"
#include "view/Opening.h"
#include "view/Sorting.h"

namespace quarvel::test {
namespace {

Row RowWith(int column, const std::string& text) {
  return ForgedRow({{column, text}});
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
    {kColSize,       "2147483647", "-2147483648", 1},
    {kColPackedSize, "16",         "9",           1},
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
    {kColCompression, "-5.00 %",  " 1.00 %",  1},   // the magnitude counts, as the text reads
};
// clang-format on

void PrintTo(const CompareCase& c, std::ostream* os) {
  *os << "column " << c.column << " '" << c.a << "' vs '" << c.b << "'";
}

class CompareRowsTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareRowsTest, AscendingDescendingAndReversed) {
  const CompareCase& c = GetParam();
  const Row a = RowWith(c.column, c.a), b = RowWith(c.column, c.b);
  const int32_t ascending = 2 * c.column + 2;
  EXPECT_EQ(CompareRows(a, b, ascending), c.expected);
  EXPECT_EQ(CompareRows(b, a, ascending), -c.expected);
  EXPECT_EQ(CompareRows(a, b, ascending + 1), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(Text, CompareRowsTest, ::testing::ValuesIn(kText));
INSTANTIATE_TEST_SUITE_P(Number, CompareRowsTest, ::testing::ValuesIn(kNumber));
INSTANTIATE_TEST_SUITE_P(Percentage, CompareRowsTest, ::testing::ValuesIn(kPercentage));

// A row showing in every column a value below (low) or above that of the other kind,
// except in column `except`, where it shows the other kind's.
Row Extreme(bool low, int except) {
  std::vector<std::pair<int, std::string>> texts;
  for (int c = 0; c < kColumnCount; ++c) {
    const bool l = (c == except) != low;
    static const char* const kLow[kColumnCount] = {"1999", "",         "1", "1", "1",
                                                   "none", "01/01/81", "1", "1"};
    static const char* const kHigh[kColumnCount] = {"2000", "",         "9", "9", "9",
                                                    "",     "01/01/99", "9", "9"};
    if (c == kColType) continue;         // from the name, set below
    if (c == kColCompression) continue;  // from the method, set below
    texts.emplace_back(c, l ? kLow[c] : kHigh[c]);
  }
  const bool lowName = (except == kColName) != low;
  const bool lowType = (except == kColType) != low;
  // Name and Type opposite where one of them is the exception: 2001 ends in "001".
  texts[0].second = lowName ? (lowType ? "1000" : "1999") : (lowType ? "2000" : "2999");
  Row row = ForgedRow(texts);
  IndexEntry e = row.Entry();
  e.method = (except == kColCompression) != low ? kMethodStored : kMethodCompressed;
  return Row(e, std::make_shared<ListedArchive>(row.Archive()), row.Position());
}

TEST(CompareRows, CodesOutsideTheColumnsCompareEqual) {
  const Row a = Extreme(true, -1), b = Extreme(false, -1);
  for (int32_t code : {0, 1, -1, -2, -3, 20, 21, 1000, INT32_MIN, INT32_MAX})
    EXPECT_EQ(CompareRows(a, b, code), 0) << "code " << code;
  EXPECT_EQ(CompareRows(a, b, 19), 1);  // column 8 descending still counts
}

TEST(CompareRows, LooksOnlyAtItsOwnColumn) {
  for (int column = 0; column < kColumnCount; ++column) {
    const Row a = Extreme(false, column), b = Extreme(true, column);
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

// How the randomised rows are made.
enum class Shape {
  Pools,     // every column from a small pool of edge texts: ties, case pairs, "none"
  Prefixes,  // stems of 0 to 40 bytes with short tails: equal beginnings at every depth
  Same,      // one text per column in every row, as Source and FullSourcePath in one archive
  Paths,     // one long folder, its letters in either case, then a short file name
};

std::string Pick(std::mt19937& rng, const std::vector<std::string>& pool) {
  return pool[rng() % pool.size()];
}

// A stem that reaches around the 8-byte steps of the keys, in either case, and a tail of
// up to three bytes from an alphabet that holds case pairs, "_", a zero byte and bytes
// above 127.
std::string PrefixedText(std::mt19937& rng) {
  static const std::string kStem = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO";  // 41 bytes
  static const size_t kStemLengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40};
  // With the neighbours of a to z, and bytes above 127 whose low seven bits are a or z.
  static const char kTail[] = {'a', 'A', 'z', 'Z', '_', '\0',   '\xe9', '\xc9',
                               '0', '`', '{', '@', '[', '\xe1', '\xfa', '\xff'};
  std::string text = kStem.substr(0, kStemLengths[rng() % std::size(kStemLengths)]);
  if (rng() % 2 != 0) text = UpperAscii(text);
  for (size_t n = rng() % 4; n > 0; --n) text += kTail[rng() % std::size(kTail)];
  return text;
}

// The same 37-byte folder in every text, each letter's case drawn anew, then a tail.
std::string PathText(std::mt19937& rng) {
  std::string text = "/games/giants/data/mods/textures/pak/";
  for (char& c : text) {
    if (c >= 'a' && c <= 'z' && rng() % 2 != 0) c = static_cast<char>(c - 'a' + 'A');
  }
  return text + PrefixedText(rng).substr(0, 3);
}

Row RandomRow(std::mt19937& rng, Shape shape) {
  using namespace std::string_literals;
  static const std::vector<std::string> kTexts = {
      "a.tga",     "A.TGA",     "_x",          "AB",        "ABC",
      "abc",       "AB\0"s,     "\xe9t",       "\xc9T",     "",
      "z",         "Z_",        "9",           "10",        "abcdefgh",
      "ABCDEFGH1", "abcdefgh2", "ABCDEFGH\0"s, "abcdefgh_", "ABCDEFGHIJKLMNOPQ"};
  static const std::vector<int32_t> kNumbers = {0, 9,  10,        100,       -5,
                                                7, -3, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  // method, packed, original: "none" twice, ratios that tie in their whole percent, a
  // negative one and the largest.
  static const std::vector<std::array<int32_t, 3>> kRatios = {
      {kMethodStored, 5, 10},           {kMethodCompressed, 5, 0},
      {kMethodCompressed, 500, 10000},  {kMethodCompressed, 4512, 10000},
      {kMethodCompressed, 4599, 10000}, {kMethodCompressed, 9999, 10000},
      {kMethodCompressed, 1, 1},        {kMethodCompressed, 50, 10000},
      {kMethodCompressed, -500, 10000}, {kMethodCompressed, 13, 10},
      {kMethodCompressed, INT32_MAX, 1}};
  static const std::vector<uint32_t> kDates = {0,          0x21A06000, 0x21A00000,
                                               0x3E7B0000, 0x3E7B6C00, 0xFFFFFFFF};
  const auto text = [&](size_t index) {
    if (shape == Shape::Same) return kTexts[index % kTexts.size()];
    if (shape == Shape::Pools) return Pick(rng, kTexts);
    return shape == Shape::Paths ? PathText(rng) : PrefixedText(rng);
  };
  const auto pick = [&](const auto& pool, size_t index) {
    return shape == Shape::Same ? pool[index % pool.size()] : pool[rng() % pool.size()];
  };
  IndexEntry e;
  e.name = text(kColName);
  e.originalSize = pick(kNumbers, kColSize);
  e.packedSize = pick(kNumbers, kColPackedSize);
  e.startOffset = pick(kNumbers, kColStartpos);
  e.fileDate = pick(kDates, kColDate);
  if (rng() % 2 != 0 || shape == Shape::Same) {  // else the ratio of the sizes drawn
    const std::array<int32_t, 3> ratio = pick(kRatios, kColCompression);
    e.method = static_cast<uint8_t>(ratio[0]);
    e.packedSize = ratio[1];
    e.originalSize = ratio[2];
  } else {
    e.method = rng() % 4 == 0 ? kMethodStored : kMethodCompressed;
  }
  auto archive = std::make_shared<ListedArchive>();
  archive->fileName = text(kColSource);
  archive->path = text(kColFullSourcePath);
  Row row(e, archive, 0);
  if (rng() % 3 == 0) row.AddAlsoIn(std::make_shared<ListedArchive>("/x/" + text(kColSource)));
  return row;
}

// One randomised list: its shape and its length.
struct RandomCase {
  Shape shape;
  size_t rows;
};

// clang-format off
const RandomCase kRandomCases[] = {
    {Shape::Pools,    0},   {Shape::Pools,    1},   {Shape::Pools,    31},
    {Shape::Pools,    32},  {Shape::Pools,    33},  {Shape::Pools,    3000},
    {Shape::Prefixes, 31},  {Shape::Prefixes, 64},  {Shape::Prefixes, 3000},
    {Shape::Same,     2},   {Shape::Same,     500},   {Shape::Paths,    40},
    {Shape::Paths,    2000},
};
// clang-format on

void PrintTo(const RandomCase& c, std::ostream* os) {
  *os << "shape " << static_cast<int>(c.shape) << ", " << c.rows << " rows";
}

class KeyedSortTest : public ::testing::TestWithParam<RandomCase> {};

// Every code of every column, both directions, and codes that compare nothing, against a
// stable sort with one CompareRows call per comparison.
TEST_P(KeyedSortTest, EqualsOneComparisonPerCall) {
  const uint32_t seed = TestSeed();
  std::mt19937 rng(seed);
  std::vector<Row> rows(GetParam().rows);
  for (Row& row : rows) row = RandomRow(rng, GetParam().shape);
  std::vector<int32_t> codes = {-3, -2, -1, 0, 1, 20, 21, 22, 1000, INT32_MIN, INT32_MAX};
  for (int32_t code = 2; code <= 19; ++code) codes.push_back(code);
  // The same rows stored in a shuffled order and shown through it.
  std::vector<uint32_t> shown(rows.size());
  std::iota(shown.begin(), shown.end(), 0u);
  std::shuffle(shown.begin(), shown.end(), rng);
  std::vector<Row> stored(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) stored[shown[i]] = rows[i];
  for (int32_t code : codes) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", code " + std::to_string(code));
    const std::vector<size_t> expected = SortedOrder(rows, CompareRows, code);
    EXPECT_EQ(SortedOrderByCode(rows, code), expected);
    EXPECT_EQ(SortedOrderByCode(stored, shown, code), expected);
    EXPECT_EQ(SortedOrder(stored, shown, CompareRows, code), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, KeyedSortTest, ::testing::ValuesIn(kRandomCases));

// The texts of one column, top to bottom, and the order of a sort by it: the old
// positions, ascending and descending. Rows that compare equal keep their order in both.
struct OrderCase {
  int column;
  std::vector<std::string> texts;
  std::vector<size_t> ascending;
  std::vector<size_t> descending;
};

std::vector<OrderCase> OrderCases() {
  using namespace std::string_literals;
  // clang-format off
  return {
      {kColName,        {"b", "A", "a", "B"},                         {1, 2, 0, 3},    {0, 3, 1, 2}},
      {kColName,        {"AB\0"s, "AB", "ab"},                        {1, 2, 0},       {0, 1, 2}},
      {kColName,        {"ABCDEFGHI", "abcdefgh", "ABCDEFGH"},        {1, 2, 0},       {0, 1, 2}},
      {kColName,        {"_a", "Za", "\xe9", "za"},                   {1, 3, 0, 2},    {2, 0, 1, 3}},
      {kColType,        {"TGA", "wav", "tga", "WAV", "gb2"},          {4, 0, 2, 1, 3}, {1, 3, 0, 2, 4}},
      {kColSize,        {"10", "9", "-5", "7", "0"},                  {2, 4, 3, 1, 0}, {0, 1, 3, 4, 2}},
      {kColStartpos,    {"2147483647", "-2147483648", "0", "-1"},    {1, 3, 2, 0},    {0, 2, 3, 1}},
      {kColName,        {"a", "B", "b", "c"},                        {0, 1, 2, 3},    {3, 1, 2, 0}},
      {kColName,        {"a", "b", "c", "A"},                        {0, 3, 1, 2},    {2, 1, 0, 3}},
      {kColSource,      {"x.gzp", "X.GZP", "x.gzp"},                 {0, 1, 2},       {0, 1, 2}},
      {kColStartpos,    {"8", "9", "9", "10"},                       {0, 1, 2, 3},    {3, 1, 2, 0}},
      {kColSize,        {"10", "9", "9", "8"},                       {3, 1, 2, 0},    {0, 1, 2, 3}},
      {kColCompression, {" 1.00 %", "none", " 2.00 %"},              {1, 0, 2},       {2, 0, 1}},
      {kColCompression, {"none", "none"},                            {0, 1},          {0, 1}},
      {kColCompression, {"45.99 %", "none", " 5.00 %", "45.12 %", "none"},
                                                                     {1, 4, 2, 0, 3}, {0, 3, 2, 1, 4}},
  };
  // clang-format on
}

TEST(SortedOrder, TiesKeepTheirOrderInBothDirections) {
  for (const OrderCase& c : OrderCases()) {
    std::vector<Row> rows;
    for (const std::string& text : c.texts) rows.push_back(ForgedRow({{c.column, text}}));
    const int32_t ascending = 2 * c.column + 2;
    EXPECT_EQ(SortedOrder(rows, CompareRows, ascending), c.ascending) << "column " << c.column;
    EXPECT_EQ(SortedOrder(rows, CompareRows, ascending + 1), c.descending) << "column " << c.column;
    EXPECT_EQ(SortedOrderByCode(rows, ascending), c.ascending) << "column " << c.column;
    EXPECT_EQ(SortedOrderByCode(rows, ascending + 1), c.descending) << "column " << c.column;
  }
}

// Rows whose Name is their old position, so that where each one went can be read back.
std::vector<Row> NumberedRows(size_t count) {
  std::vector<Row> rows;
  for (size_t i = 0; i < count; ++i) rows.push_back(ForgedRow({{kColName, std::to_string(i)}}));
  return rows;
}

std::vector<std::string> Names(const std::vector<Row>& rows) {
  std::vector<std::string> names;
  for (const Row& row : rows) names.emplace_back(row.Name());
  return names;
}

TEST(ApplyOrder, MovesEveryRowToItsPlace) {
  const uint32_t seed = TestSeed();
  std::mt19937 rng(seed);
  std::vector<std::vector<size_t>> orders = {{}, {0}, {1, 0}, {0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
  std::vector<size_t> reversed(1000), pairs(1000), shuffled(1000);
  for (size_t i = 0; i < 1000; ++i) {
    reversed[i] = 999 - i;
    pairs[i] = i ^ 1;
    shuffled[i] = i;
  }
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  orders.insert(orders.end(), {reversed, pairs, shuffled});
  for (const std::vector<size_t>& order : orders) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(order.size()) + " rows");
    std::vector<Row> rows = NumberedRows(order.size());
    // A long text in every row, so that moving one means handing over its buffer.
    for (Row& row : rows) {
      row = ForgedRow({{kColName, std::string(row.Name())},
                       {kColFullSourcePath, std::string(100, 'p') + std::string(row.Name())}});
    }
    std::vector<std::string> expected;
    for (size_t from : order) expected.push_back(std::to_string(from));
    ApplyOrder(rows, order);
    EXPECT_EQ(Names(rows), expected);
    for (size_t k = 0; k < rows.size(); ++k)
      EXPECT_EQ(rows[k].FullSourcePath(), std::string(100, 'p') + expected[k]);
  }
}

TEST(ApplyOrder, RefusesWhatIsNotAPermutationAndMovesNothing) {
  // old positions: too few, too many, one twice, one past the end
  const std::vector<std::vector<size_t>> orders = {
      {0, 1}, {0, 1, 2, 3}, {2, 0, 2}, {0, 1, 3}, {1, 0, SIZE_MAX}};
  for (const std::vector<size_t>& order : orders) {
    std::vector<Row> rows = NumberedRows(3);
    EXPECT_THROW(ApplyOrder(rows, order), std::invalid_argument);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"0", "1", "2"}));
  }
}

TEST(NextSortCode, AscendingThenDescendingPerColumn) {
  for (const NextCase& c : kNext)
    EXPECT_EQ(NextSortCode(c.current, c.column), c.next)
        << "current " << c.current << " column " << c.column;
}

class ColumnClickTest : public ::testing::Test {
 protected:
  // Rows B/9, C/100, A/10, in that order.
  void SetUp() override {
    std::vector<Row> rows;
    const char* names[] = {"B", "C", "A"};
    const char* sizes[] = {"9", "100", "10"};
    for (size_t i = 0; i < 3; ++i)
      rows.push_back(ForgedRow({{kColName, names[i]}, {kColSize, sizes[i]}}));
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
  EXPECT_EQ(window.StatusHistory(),
            std::vector<std::string>(3, "Clicked into filelist column header 3"));
}

TEST_F(ColumnClickTest, SizeNameSizeSortsAscendingEachTime) {
  FilelistColumnClick(window, session, kColSize);
  FilelistColumnClick(window, session, kColName);
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(window.StatusText(), "Clicked into filelist column header 0");
  FilelistColumnClick(window, session, kColSize);
  EXPECT_EQ(ColumnTexts(window, kColSize), (std::vector<std::string>{"9", "10", "100"}));
}

TEST_F(ColumnClickTest, SelectionTravelsWithItsRow) {
  window.SetSelected(1, true);  // C
  FilelistColumnClick(window, session, kColName);
  EXPECT_TRUE(window.IsSelected(2));
  EXPECT_FALSE(window.IsSelected(0));
  EXPECT_FALSE(window.IsSelected(1));
}

TEST(ColumnClick, EmptyListStillSetsTextAndCode) {
  MemoryWindow window;
  Session session;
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
  std::vector<Row> rows;
  const char* paths[] = {"b.gzp", "A.gzp", "c.gzp"};
  const char* starts[] = {"100", "9", "10"};
  for (size_t i = 0; i < 3; ++i)
    rows.push_back(ForgedRow({{kColFullSourcePath, paths[i]}, {kColStartpos, starts[i]}}));
  window.AppendRows(rows);
  FilelistColumnClick(window, session, kColFullSourcePath);
  EXPECT_EQ(ColumnTexts(window, kColFullSourcePath),
            (std::vector<std::string>{"A.gzp", "b.gzp", "c.gzp"}));
  FilelistColumnClick(window, session, kColStartpos);
  EXPECT_EQ(ColumnTexts(window, kColStartpos), (std::vector<std::string>{"9", "10", "100"}));
}

}  // namespace
}  // namespace quarvel::test
