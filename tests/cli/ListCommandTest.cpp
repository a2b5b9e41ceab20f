// gzp list: the table, the tab-separated form and its escapes, the merged listing, and
// the failures that end a listing.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Three entries: a dated one, an empty one dated at midnight, and an undated compressed one.
ArchiveBuilder ThreeEntries() {
  ArchiveBuilder b;
  // A stored entry packs to its payload plus 16 bytes: 5 gives 21 here and 0 gives 16 for AB. With
  // the first entry at offset 8, the next ones start at 8 + 21 = 29 and 29 + 16 = 45.
  b.Stored("README", "hello", DosDate(2005, 3, 14, 13, 45, 10));
  // Midnight matters: the listings then print the date without a time, while the undated entry
  // below prints "unknown".
  b.Stored("AB", "", DosDate(2010, 1, 2, 0, 0, 0));
  // 50 payload bytes said to expand to 100: 66 of 100 bytes, listing never decodes.
  b.Block("DATA.GB2", BlockHeader{66, 100, 0, kMethodCompressed}, Bytes(50, 0x55),
          kMethodCompressed);
  return b;
}

// Pins widths as well as text. The first column is as wide as its longest cell, counting the
// totals label: "3 entries" has nine characters, one more than DATA.GB2, so Type starts after
// eleven.
TEST(ListCommand, TableHasHeaderAndAlignedColumns) {
  TempDir dir;
  WriteArchive(dir, "a.gzp", ThreeEntries());
  const GzpResult r = RunGzp({"list", "a.gzp"}, dir.Path());
  // Type is the name's last three characters, or the whole name when it is shorter, as with AB.
  // Stored rows show "none" for compression, but the totals divide the sums whatever the method:
  // 103 / 105 gives 98.10 %.
  EXPECT_EQ(r.out,
            "Name       Type  Source  Size  Packed Size  Compression  Date\n"
            "README     DME   a.gzp      5           21         none  03/14/05 13:45:10\n"
            "AB         AB    a.gzp      0           16         none  01/02/10\n"
            "DATA.GB2   GB2   a.gzp    100           66      66.00 %  unknown\n"
            "3 entries                 105          103      98.10 %\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The two columns that the table lacks come last: the full source path and the entry's offset.
// There is no totals line either, so each line is an entry.
TEST(ListCommand, TsvHasNineColumnsAndNoHeader) {
  TempDir dir;
  WriteArchive(dir, "a.gzp", ThreeEntries());
  const GzpResult r = RunGzp({"list", "--tsv", "a.gzp"}, dir.Path());
  EXPECT_EQ(r.out,
            "README\tDME\ta.gzp\t5\t21\tnone\t03/14/05 13:45:10\ta.gzp\t8\n"
            "AB\tAB\ta.gzp\t0\t16\tnone\t01/02/10\ta.gzp\t29\n"
            "DATA.GB2\tGB2\ta.gzp\t100\t66\t66.00 %\tunknown\ta.gzp\t45\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(ListCommand, EmptyArchiveGivesHeaderOnlyOrNothing) {
  TempDir dir;
  WriteArchive(dir, "e.gzp", ArchiveBuilder());
  // Without entries the totals line is dropped too, and each column shrinks to its heading.
  EXPECT_EQ(RunGzp({"list", "e.gzp"}, dir.Path()).out,
            "Name  Type  Source  Size  Packed Size  Compression  Date\n");
  const GzpResult tsv = RunGzp({"list", "--tsv", "e.gzp"}, dir.Path());
  EXPECT_EQ(tsv.out, "");
  EXPECT_EQ(tsv.status, 0);
}

// One entry per case; its name holds the bytes to escape. Type is the name's last three.
struct EscapeCase {
  const char* label;
  // A std::string, not a C string, because the case "zero" holds a zero byte that would end a C
  // string early.
  std::string name;
  const char* escapedName;
  const char* escapedType;
};
// GoogleTest finds this through the argument's namespace, so it must stay beside the struct;
// otherwise a failure would show the raw bytes of the case.
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.label;
}

class TsvEscape : public ::testing::TestWithParam<EscapeCase> {};

// Type is cut from the raw name and escaped afterwards. For "nul", a zero byte and "x", the last
// three bytes are "l", zero and "x", which print as "l\0x"; cutting the escaped name would give
// "\0x".
TEST_P(TsvEscape, NameAndTypeAreEscaped) {
  const EscapeCase& c = GetParam();
  TempDir dir;
  WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored(c.name, "x"));
  const GzpResult r = RunGzp({"list", "--tsv", "a.gzp"}, dir.Path());
  // The one-byte payload fixes the other columns: size 1, packed 1 + 16 = 17, offset 8. The first
  // operand is made a std::string so that + joins text rather than adding pointers.
  EXPECT_EQ(r.out, std::string(c.escapedName) + "\t" + c.escapedType +
                       "\ta.gzp\t1\t17\tnone\tunknown\ta.gzp\t8\n");
  EXPECT_EQ(r.status, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bytes, TsvEscape, ::testing::Values(
    //         label        name                      escaped name       escaped type
    EscapeCase{"plain",     "plain.txt",              "plain.txt",       "txt"},
    EscapeCase{"backslash", "back\\slash",            "back\\\\slash",   "ash"},
    EscapeCase{"tab",       "tab\there",              "tab\\there",      "ere"},
    EscapeCase{"linefeed",  "line\nfeed",             "line\\nfeed",     "eed"},
    EscapeCase{"return",    "car\rret",               "car\\rret",       "ret"},
    EscapeCase{"zero",      std::string("nul\0x", 5), "nul\\0x",         "l\\0x"},
    EscapeCase{"all",       "\\\t\n\r",               "\\\\\\t\\n\\r",   "\\t\\n\\r"},
    EscapeCase{"high",      "\xE9t\xE9",              "\xE9t\xE9",       "\xE9t\xE9"},
    EscapeCase{"other",     "a\x1b[2Jb",              "a\x1b[2Jb",       "2Jb"}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

TEST(ListCommand, TsvEscapesSourceAndFullSourcePath) {
  TempDir dir;
  // The file name itself holds a tab and a backslash; unescaped, the tab would split the row into
  // extra columns.
  WriteArchive(dir, "t\tb\\.gzp", ArchiveBuilder().Stored("x", "x"));
  const GzpResult r = RunGzp({"list", "--tsv", "t\tb\\.gzp"}, dir.Path());
  EXPECT_EQ(r.out, "x\tx\tt\\tb\\\\.gzp\t1\t17\tnone\tunknown\tt\\tb\\\\.gzp\t8\n");
}

// The table also escapes 0x1B, as \x1B, which the tab-separated form passes through raw. Widths
// count the escaped text: "a\x1B\n" takes seven columns.
TEST(ListCommand, TableEscapesControlBytes) {
  TempDir dir;
  WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("a\x1b\n", "x"));
  const GzpResult r = RunGzp({"list", "a.gzp"}, dir.Path());
  EXPECT_EQ(r.out,
            "Name     Type     Source  Size  Packed Size  Compression  Date\n"
            "a\\x1B\\n  a\\x1B\\n  a.gzp      1           17         none  unknown\n"
            "1 entry                      1           17    1700.00 %\n");
}

// The archives are given as b then a, yet a.gzp comes first in the result. Names that differ only
// in case share one row, which takes name, size and offset from the first archive in path order
// and lists both sources.
TEST(ListCommand, SeveralArchivesAreMergedInPathOrder) {
  TempDir dir;
  WriteArchive(dir, "b.gzp", ArchiveBuilder().Stored("tree.tga", "bb").Stored("only-b", "b"));
  WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("TREE.TGA", "a"));
  const GzpResult r = RunGzp({"list", "--tsv", "b.gzp", "a.gzp"}, dir.Path());
  // The offset of only-b is still its place in b.gzp, 8 + 18 = 26, although the entry before it
  // there was merged into another row.
  EXPECT_EQ(r.out,
            "TREE.TGA\tTGA\ta.gzp b.gzp\t1\t17\tnone\tunknown\ta.gzp\t8\n"
            "only-b\ty-b\tb.gzp\t1\t17\tnone\tunknown\tb.gzp\t26\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Damage and absence: what stdout keeps and which text ends the listing.
struct FailureCase {
  const char* label;
  std::vector<std::string> archives;  // listed in this order
  const char* out;                    // --tsv
  const char* err;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.label;
}

class ListFailure : public ::testing::TestWithParam<FailureCase> {
 protected:
  // good.gzp: two entries. notgzp.gzp: text. short.gzp: a signature alone.
  // cut.gzp: good.gzp without the last three bytes of its second entry.
  static void WriteFixtures(const TempDir& dir) {
    const ArchiveBuilder good = ArchiveBuilder().Stored("one", "1").Stored("two", "22");
    WriteArchive(dir, "good.gzp", good);
    WriteFileText(dir.File("notgzp.gzp"), "this is not an archive");
    WriteFileBytes(dir.File("short.gzp"), {0x01, 0xF1, 0x08, 0x66});
    Bytes cut = good.Build();
    // Three bytes are fewer than the second entry needs, so the first one stays readable and the
    // failure falls between the two.
    cut.resize(cut.size() - 3);
    WriteFileBytes(dir.File("cut.gzp"), cut);
  }
};

// Checks stdout and stderr separately: rows read before the failure stay on stdout, the cause goes
// to stderr, and the status is 1 even when rows were printed.
TEST_P(ListFailure, PrintsRowsSoFarThenTheFailure) {
  const FailureCase& c = GetParam();
  TempDir dir;
  WriteFixtures(dir);
  std::vector<std::string> args{"list", "--tsv"};
  args.insert(args.end(), c.archives.begin(), c.archives.end());
  const GzpResult r = RunGzp(args, dir.Path());
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, 1);
}

// The second offset is 8 + 17 = 25. Both merged cases expect these rows, since good.gzp sorts
// before missing.gzp and notgzp.gzp.
constexpr const char* kGoodRows =
    "one\tone\tgood.gzp\t1\t17\tnone\tunknown\tgood.gzp\t8\n"
    "two\ttwo\tgood.gzp\t2\t18\tnone\tunknown\tgood.gzp\t25\n";

// In "mergedBadSecond" the bad archive is given first but read second, because path order decides.
// Its message then names no file, unlike the one for the same archive listed alone. The labels
// become parts of test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Damage, ListFailure,
    ::testing::Values(
        FailureCase{"missing", {"missing.gzp"}, "", "gzp: list: missing.gzp: File not found.\n"},
        FailureCase{"notArchive",
                    {"notgzp.gzp"},
                    "",
                    "gzp: list: notgzp.gzp: Error: invalid signature in file\n"},
        FailureCase{"short", {"short.gzp"}, "", "gzp: list: short.gzp: Read beyond end of file.\n"},
        FailureCase{"cutIndex",
                    {"cut.gzp"},
                    "one\tone\tcut.gzp\t1\t17\tnone\tunknown\tcut.gzp\t8\n",
                    "gzp: list: cut.gzp: Read beyond end of file.\n"},
        FailureCase{"mergedBadSecond",
                    {"notgzp.gzp", "good.gzp"},
                    kGoodRows,
                    "gzp: list: Error: invalid signature in file\n"},
        FailureCase{"mergedMissingSecond",
                    {"good.gzp", "missing.gzp"},
                    kGoodRows,
                    "gzp: list: missing.gzp: File not found.\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// The totals still close the table after a failure and count only the row that was read: 17 packed
// bytes for 1 gives 1700.00 %.
TEST(ListCommand, TableAfterPartWayFailureShowsRowsSoFar) {
  TempDir dir;
  Bytes cut = ArchiveBuilder().Stored("one", "1").Stored("two", "22").Build();
  cut.resize(cut.size() - 3);
  WriteFileBytes(dir.File("cut.gzp"), cut);
  const GzpResult r = RunGzp({"list", "cut.gzp"}, dir.Path());
  EXPECT_EQ(r.out,
            "Name     Type  Source   Size  Packed Size  Compression  Date\n"
            "one      one   cut.gzp     1           17         none  unknown\n"
            "1 entry                    1           17    1700.00 %\n");
  EXPECT_EQ(r.err, "gzp: list: cut.gzp: Read beyond end of file.\n");
  EXPECT_EQ(r.status, 1);
}

// Zero bytes behind a count of 2^31 - 1: every 18 bytes an entry with an empty name,
// until the index runs past the end of the file. Both forms show every row read.
struct FloodCase {
  const char* label;
  std::vector<std::string> args;
  const char* header;
  const char* line;
  const char* totals;
};
void PrintTo(const FloodCase& c, std::ostream* os) {
  *os << c.label;
}

class ListFlood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(ListFlood, ShowsEveryEntryReadThenTheFailure) {
  const FloodCase& c = GetParam();
  constexpr size_t kEntries = 3000;
  TempDir dir;
  // The last four bytes are the count, lowest byte first: 0x7FFFFFFF.
  Bytes bytes = {0x01, 0xF1, 0x08, 0x66, 8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  // resize fills with zeros. The file is 16 + 18 * 3000 = 54016 bytes long, so the read of entry
  // 3001 is the one that fails, long before the count is reached.
  bytes.resize(bytes.size() + 18 * kEntries);
  WriteFileBytes(dir.File("z.gzp"), bytes);
  std::string expected = c.header;
  for (size_t i = 0; i < kEntries; ++i) expected += c.line;
  expected += c.totals;
  const GzpResult r = RunGzp(c.args, dir.Path());
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "gzp: list: z.gzp: Read beyond end of file.\n");
  EXPECT_EQ(r.status, 1);
}

// In the table, "3000 entries" sets the first column to twelve characters. The total size is zero,
// so its compression reads "none" instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(
    ZeroEntries, ListFlood,
    ::testing::Values(
        FloodCase{"table",
                  {"list", "z.gzp"},
                  "Name          Type  Source  Size  Packed Size  Compression  Date\n",
                  "                    z.gzp      0            0         none  unknown\n",
                  "3000 entries                   0            0         none\n"},
        FloodCase{"tsv",
                  {"list", "--tsv", "z.gzp"},
                  "",
                  "\t\tz.gzp\t0\t0\tnone\tunknown\tz.gzp\t0\n",
                  ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ListCommand, OutputThatCannotBeWrittenFails) {
  TempDir dir;
  WriteArchive(dir, "a.gzp", ThreeEntries());
  // On Linux /dev/full opens normally but refuses writes with "no space left", so the error
  // appears only when output is written or flushed. The message names no command.
  const GzpResult r = RunGzpWithStdout({"list", "a.gzp"}, dir.Path(), "/dev/full");
  EXPECT_EQ(r.err, "gzp: cannot write standard output\n");
  EXPECT_EQ(r.status, 1);
}

// A name holds any byte but zero, which ends it: each of the 31 others below 0x20 is escaped, by
// its short form where JSON has one and as \u00hh otherwise.
TEST(ListCommand, JsonEscapesEveryControlByteOfANameExactly) {
  TempDir dir;
  ArchiveBuilder archive;
  for (int byte = 1; byte < 0x20; ++byte)
    archive.Stored(std::string{'n', static_cast<char>(byte)} + ".txt", "");
  WriteArchive(dir, "c.gzp", archive);
  const GzpResult r = RunGzp({"list", "--json", "c.gzp"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Walks the output line by line. The first step skips the line that opens the array, and each
  // later one moves to the next row, so rows must keep the order in which the entries were added.
  size_t at = 0;
  for (int byte = 1; byte < 0x20; ++byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", byte);
    const std::string escape = byte == '\t'   ? "\\t"
                               : byte == '\n' ? "\\n"
                               : byte == '\r' ? "\\r"
                                              : hex;
    const std::string expected = "  {\"name\": \"n" + escape + ".txt\", \"type\": \"txt\", ";
    // If no newline is left, find gives npos and adding 1 wraps to 0, so substr stays in range and
    // the comparison fails instead of throwing.
    at = r.out.find('\n', at) + 1;
    EXPECT_EQ(r.out.substr(at, expected.size()), expected) << byte;
  }
}

}  // namespace
}  // namespace quarvel::test
