// gzp verify: one fixture per kind of problem, each with the exact report expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Two stored entries. Offsets in the 99-byte file: block A 8..29 (header fields at 8, 12,
// 16, 20), block B 29..51, archive header indexOffset at 4 = 51, entryCount at 55, entry A
// at 59 (packedSize 59, originalSize 63, startOffset 71), entry B at 79 (packedSize 79,
// startOffset 91).
ArchiveBuilder TwoStored() {
  // Each stored block is a 16-byte header plus its contents, 16 + 5 = 21 and 16 + 6 = 22 bytes,
  // which puts the index at 8 + 21 + 22 = 51. The cases below patch this file at fixed offsets, so
  // another length for a name or its contents would move the fields they aim at.
  return ArchiveBuilder().Stored("A", "hello").Stored("B", "world!");
}

// One entry "A" whose block header holds packed, original and method as given.
ArchiveBuilder OneBlock(int32_t packed, int32_t original, int32_t method, const Bytes& payload,
                        uint8_t indexMethod) {
  // The packed size counts the 16-byte header: 21 for "hello". The index repeats the two sizes
  // given here, so a wrong size is not reported as a difference between header and index. Only the
  // method is passed twice, which lets headerMethodDiffers put 2 in the block and 1 in the index.
  return ArchiveBuilder().Block("A", BlockHeader{packed, original, 0, method}, payload,
                                indexMethod);
}

// Starts with the four signature bytes that the whole archives carry, followed by one byte of
// indexOffset, so the expected report is about the length and not about the signature.
const Bytes kFiveBytes = {0x01, 0xF1, 0x08, 0x66, 0x08};
// A flag byte of eight literals, then two of them.
const Bytes kTwoLiterals = {0xFF, 'a', 'b'};

struct VerifyCase {
  // Becomes part of the test's name, so it must be unique within the suite and hold just letters,
  // digits and underscores.
  const char* label;
  std::function<void(const std::string& path)> make;  // writes a.gzp
  // Every line, the summary included, must end in a line feed, because Prefixed steps from one to
  // the next. The expected exit status is read from this text too.
  const char* report;                                 // stdout, without the "a.gzp: " prefixes
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VerifyCase. Failures and test listings then show the label instead of the raw bytes of the
// struct.
void PrintTo(const VerifyCase& c, std::ostream* os) {
  *os << c.label;
}

// The cases are built when the suite is registered and run later, so the returned function holds
// its own copy of the builder, and nothing is written until a test calls it with a path in its own
// folder.
std::function<void(const std::string&)> Write(ArchiveBuilder archive) {
  return [archive](const std::string& path) { archive.WriteTo(path); };
}

// Overwrites one 32-bit field of the finished file and leaves the rest as built, so the damage
// stays confined to that field. Patched(TwoStored(), 91, 5000) changes the startOffset that the
// index gives for B, while the block itself stays at 29.
std::function<void(const std::string&)> Patched(ArchiveBuilder archive, size_t offset,
                                                int32_t value) {
  // Captures by value, since the parameters are gone by the time the test calls this.
  return [=](const std::string& path) {
    // The file must be there before the patch, which edits it in place.
    archive.WriteTo(path);
    PatchI32(path, offset, value);
  };
}

// "a.gzp: " in front of every line.
std::string Prefixed(const std::string& lines) {
  // Expects each line to end in '\n'. With a last line that lacks it, find would return npos,
  // begin would wrap round to 0 and the loop would start over without end.
  std::string out;
  size_t begin = 0;
  while (begin < lines.size()) {
    const size_t end = lines.find('\n', begin);
    // The + 1 takes the line feed along: for "x\ny\n" the first round has begin 0 and end 1 and
    // copies two characters, and the second starts at 2.
    out += "a.gzp: " + lines.substr(begin, end - begin + 1);
    begin = end + 1;
  }
  return out;
}

class VerifyKinds : public ::testing::TestWithParam<VerifyCase> {};

// The program runs inside the temporary folder and gets the bare file name, which is why the lines
// start with "a.gzp: " and hold no path that changes from run to run.
TEST_P(VerifyKinds, ReportsEachProblemNamingTheEntry) {
  const VerifyCase& c = GetParam();
  TempDir dir;
  c.make(dir.File("a.gzp"));
  // Read before the run, to show at the end that verify left the archive byte for byte as it was.
  const Bytes before = ReadFileBytes(dir.File("a.gzp"));
  const GzpResult r = RunGzp({"verify", "a.gzp"}, dir.Path());
  EXPECT_EQ(r.out, Prefixed(c.report));
  // Problems in an archive that can be opened are results and go to stdout, even for a bad
  // signature; stderr stays empty.
  EXPECT_EQ(r.err, "");
  // Derives the status from the summary line. The space before the 0 matters: "2 entries, 0
  // problems" gives 0, while a count such as "10 problems" does not match and gives 1.
  EXPECT_EQ(r.status, std::string(c.report).find(" 0 problems") != std::string::npos ? 0 : 1);
  EXPECT_EQ(ReadFileBytes(dir.File("a.gzp")), before) << "verify changed the archive";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Problems, VerifyKinds, ::testing::Values(
    VerifyCase{"clean", Write(TwoStored()),
               "2 entries, 0 problems\n"},
    VerifyCase{"cleanCompressed",
               Write(ArchiveBuilder().Compressed("C", std::string(3000, 'z')).Stored("E", "")),
               "2 entries, 0 problems\n"},
    VerifyCase{"badSignature", Patched(TwoStored(), 0, 0x12345678),
               "Error: invalid signature in file\n"
               "0 entries, 1 problem\n"},
    VerifyCase{"shorterThanHeader",
               [](const std::string& p) { WriteFileBytes(p, kFiveBytes); },
               "file of 5 bytes is shorter than the 8-byte archive header\n"
               "0 entries, 1 problem\n"},
    VerifyCase{"indexOutside", Patched(TwoStored(), 4, 1000),
               "index header at offset 1000 lies outside the file of 99 bytes\n"
               "0 entries, 1 problem\n"},
    VerifyCase{"indexOverlapsHeader", Patched(TwoStored(), 4, 2),
               "index header at offset 2 overlaps the archive header\n"
               // The index header read at 2 counts bytes 6..9 (00 00 15 00) = 0x150000 entries.
               "index runs past the end of the file: 0 of 1376256 entries read\n"
               "0 entries, 2 problems\n"},
    VerifyCase{"indexCut",
               [](const std::string& p) { TwoStored().WriteTo(p); Truncate(p, 90); },
               "index runs past the end of the file: 1 of 2 entries read\n"
               "1 entry, 1 problem\n"},
    VerifyCase{"negativeCount", Patched(TwoStored(), 55, -1),
               "negative entry count -1\n"
               "0 entries, 1 problem\n"},
    VerifyCase{"blockOutside", Patched(TwoStored(), 91, 5000),
               "entry 1 \"B\": block at offset 5000 of 22 bytes lies outside the file of 99 bytes\n"
               "2 entries, 1 problem\n"},
    // Index and block header agree on a size that runs past the end: reported once.
    VerifyCase{"blockAndHeaderOutside",
               [](const std::string& p) {
                 // Offset 59 is the packedSize of A in the index and offset 8 the one in its block
                 // header. As both say 1000, no difference is reported, but 8 + 1000 lies beyond
                 // 99. The stored size rule, 1000 against 5 + 16, adds no line for such a block
                 // either.
                 TwoStored().WriteTo(p); PatchI32(p, 59, 1000); PatchI32(p, 8, 1000);
               },
               "entry 0 \"A\": block at offset 8 of 1000 bytes lies outside the file of 99 bytes\n"
               "2 entries, 1 problem\n"},
    VerifyCase{"blockNegativeOffset", Patched(TwoStored(), 91, -8),
               "entry 1 \"B\": block at offset -8 of 22 bytes lies outside the file of 99 bytes\n"
               "2 entries, 1 problem\n"},
    VerifyCase{"packedBelowHeader", Patched(TwoStored(), 59, 10),
               "entry 0 \"A\": packed size 10 is below the 16-byte block header\n"
               "entry 0 \"A\": block header packed size 21 differs from the index's 10\n"
               "2 entries, 2 problems\n"},
    VerifyCase{"headerPackedDiffers", Patched(TwoStored(), 8, 20),
               "entry 0 \"A\": block header packed size 20 differs from the index's 21\n"
               "entry 0 \"A\": stored block: packed size 20 is not original size 5 + 16\n"
               "2 entries, 2 problems\n"},
    VerifyCase{"headerOriginalDiffers", Patched(TwoStored(), 12, 4),
               "entry 0 \"A\": block header original size 4 differs from the index's 5\n"
               "entry 0 \"A\": stored block: packed size 21 is not original size 4 + 16\n"
               "2 entries, 2 problems\n"},
    VerifyCase{"headerMethodDiffers", Write(OneBlock(21, 5, 2, ToBytes("hello"), 1)),
               "entry 0 \"A\": block header method 2 differs from the index's 1\n"
               "1 entry, 1 problem\n"},
    VerifyCase{"headerRunsPastEnd", Patched(TwoStored(), 29, 100),
               "entry 1 \"B\": block header packed size 100 differs from the index's 22\n"
               "entry 1 \"B\": block header packed size 100 runs past the end of the file\n"
               "2 entries, 2 problems\n"},
    VerifyCase{"unknownMethod", Write(OneBlock(21, 5, 7, ToBytes("hello"), 7)),
               "entry 0 \"A\": unknown method 7\n"
               "1 entry, 1 problem\n"},
    VerifyCase{"negativeOriginalSize", Write(OneBlock(16, -1, 2, Bytes(), 2)),
               "entry 0 \"A\": negative original size -1\n"
               "1 entry, 1 problem\n"},
    VerifyCase{"storedSizeWrong", Write(OneBlock(21, 9, 2, ToBytes("hello"), 2)),
               "entry 0 \"A\": stored block: packed size 21 is not original size 9 + 16\n"
               "1 entry, 1 problem\n"},
    // Two literals: 2 bytes, not 5.
    VerifyCase{"compressedEndsEarly", Write(OneBlock(19, 5, 1, kTwoLiterals, 1)),
               "entry 0 \"A\": compressed data ends before the original size of 5 bytes\n"
               "1 entry, 1 problem\n"},
    // Three payload bytes cannot expand to 1e9 bytes: refused without decoding.
    VerifyCase{"compressedFarTooLarge",
               Write(OneBlock(19, 1000000000, 1, kTwoLiterals, 1)),
               "entry 0 \"A\": compressed data ends before the original size of 1000000000 bytes\n"
               "1 entry, 1 problem\n"},
    // Both "hello": entry B (startOffset at 90 in this 98-byte file) pointed at A's block.
    VerifyCase{"blocksOverlap",
               Patched(ArchiveBuilder().Stored("A", "hello").Stored("B", "hello"), 90, 8),
               "entry 1 \"B\": block overlaps the block of entry 0\n"
               "2 entries, 1 problem\n"},
    // Block B made 30 bytes long: 29..59 reaches into the index at 51.
    VerifyCase{"blockOverlapsIndex", Patched(TwoStored(), 79, 30),
               "entry 1 \"B\": block overlaps the index\n"
               "entry 1 \"B\": block header packed size 22 differs from the index's 30\n"
               "2 entries, 2 problems\n"},
    // Entry A (startOffset at 49) pointed at offset 0: its "block header" is the archive
    // header (signature, indexOffset 29) and A's own block header (21, 5).
    VerifyCase{"blockOverlapsArchiveHeader",
               Patched(ArchiveBuilder().Stored("A", "hello"), 49, 0),
               "entry 0 \"A\": block at offset 0 overlaps the archive header\n"
               "entry 0 \"A\": block header packed size 1711862017 differs from the index's 21\n"
               "entry 0 \"A\": block header original size 29 differs from the index's 5\n"
               "entry 0 \"A\": block header method 5 differs from the index's 2\n"
               "entry 0 \"A\": unknown method 5\n"
               "1 entry, 5 problems\n"}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

TEST(VerifyCommand, ChecksEveryArchiveAndFailsWhenOneHasProblems) {
  // The missing archive stands between the other two, so the line for text.gzp shows that the run
  // goes on after a file it cannot open.
  TempDir dir;
  WriteArchive(dir, "good.gzp", TwoStored());
  // At 21 bytes the text is longer than the 8-byte archive header, so it is the signature that
  // fails and not the length.
  WriteFileText(dir.File("text.gzp"), "not an archive at all");
  const GzpResult r = RunGzp({"verify", "good.gzp", "missing.gzp", "text.gzp"}, dir.Path());
  EXPECT_EQ(r.out,
            "good.gzp: 2 entries, 0 problems\n"
            "text.gzp: Error: invalid signature in file\n"
            "text.gzp: 0 entries, 1 problem\n");
  // A file that cannot be opened is named on stderr and gets no summary on stdout, unlike a
  // damaged one.
  EXPECT_EQ(r.err, "gzp: verify: missing.gzp: File not found.\n");
  EXPECT_EQ(r.status, 1);
}

// A bad archive before a good one: the status is the worst, not the last archive's.
struct BadFirstCase {
  const char* label;
  bool damaged;  // else missing
  // Compared as it stands, so it holds the file name prefixes, unlike VerifyCase::report.
  std::string out;
  std::string err;
};
void PrintTo(const BadFirstCase& c, std::ostream* os) {
  *os << c.label;
}

class VerifyBadBeforeGood : public ::testing::TestWithParam<BadFirstCase> {};

// The sound archive comes last, so a status taken from the last archive alone would be 0 and fail
// the test.
TEST_P(VerifyBadBeforeGood, FailsWithTheWorstStatus) {
  TempDir dir;
  WriteArchive(dir, "good.gzp", TwoStored());
  // Without this file the same command line meets a missing archive instead of a damaged one.
  if (GetParam().damaged) WriteFileText(dir.File("bad.gzp"), "not an archive at all");
  const GzpResult r = RunGzp({"verify", "bad.gzp", "good.gzp"}, dir.Path());
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(r.status, 1);
}

// The labels end up in names such as First/VerifyBadBeforeGood.FailsWithTheWorstStatus/damaged. In
// both cases the line for good.gzp must still appear.
INSTANTIATE_TEST_SUITE_P(
    First, VerifyBadBeforeGood,
    ::testing::Values(BadFirstCase{"damaged", true,
                                   "bad.gzp: Error: invalid signature in file\n"
                                   "bad.gzp: 0 entries, 1 problem\n"
                                   "good.gzp: 2 entries, 0 problems\n",
                                   ""},
                      BadFirstCase{"missing", false, "good.gzp: 2 entries, 0 problems\n",
                                   "gzp: verify: bad.gzp: File not found.\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// With nothing opened, stdout stays empty: there is not even a summary of 0 entries.
TEST(VerifyCommand, MissingArchiveAloneFails) {
  TempDir dir;
  const GzpResult r = RunGzp({"verify", "missing.gzp"}, dir.Path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "gzp: verify: missing.gzp: File not found.\n");
  EXPECT_EQ(r.status, 1);
}

// Zero bytes behind a count of 2^31 - 1: 3,000 empty-named entries with five problems
// each, and the index running past the end. Every problem is written, none held back.
TEST(VerifyCommand, WritesEveryProblemOfAFloodedIndex) {
  TempDir dir;
  // The signature, indexOffset 8, then the index header at 8: four zero bytes and the count, FF FF
  // FF 7F in little-endian order, which is 2147483647.
  Bytes bytes = {0x01, 0xF1, 0x08, 0x66, 8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  // The added bytes are zero, and 18 of them read as one entry with an empty name. Its startOffset
  // 0 makes the archive header pass for its block header: signature, 8 and the huge count stand
  // where the index has packed size, original size and method 0.
  bytes.resize(bytes.size() + 18 * 3000);
  WriteFileBytes(dir.File("a.gzp"), bytes);
  const GzpResult r = RunGzp({"verify", "a.gzp"}, dir.Path());
  // 3000 entries with 5 problems each, plus 1 for the index, make 15001.
  const std::string last = "a.gzp: 3000 entries, 15001 problems\n";
  // One line for each problem and one for the summary.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 15002);
  // Stops the test here if the output is too short, since the unsigned subtraction below would
  // wrap and substr would throw.
  ASSERT_GE(r.out.size(), last.size());
  EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
  // The problem of the index comes ahead of those of the entries.
  const std::string first =
      "a.gzp: index runs past the end of the file: 3000 of 2147483647 entries read\n"
      "a.gzp: entry 0 \"\": packed size 0 is below the 16-byte block header\n";
  EXPECT_EQ(r.out.substr(0, first.size()), first);
  EXPECT_EQ(r.status, 1);
}

// A raw line feed in a name would split its report in two and break the rule of one line for each
// problem.
TEST(VerifyCommand, EntryNamesAreEscapedOnTheirLine) {
  TempDir dir;
  // Method 7 in both header and index gives exactly one problem, and so one line that must show
  // the name.
  WriteArchive(dir, "a.gzp", OneBlock(21, 5, 7, ToBytes("hello"), 7));
  // Rename entry A (name at 8 + 21 + 8 + 18 = 55, one byte) to a line feed.
  Bytes bytes = ReadFileBytes(dir.File("a.gzp"));
  // One byte replaces another, so the name's length and all offsets stay valid.
  bytes.at(55) = '\n';
  WriteFileBytes(dir.File("a.gzp"), bytes);
  const GzpResult r = RunGzp({"verify", "a.gzp"}, dir.Path());
  // The doubled backslash stands for a backslash and an n in the output, not for a line feed.
  EXPECT_EQ(r.out,
            "a.gzp: entry 0 \"\\n\": unknown method 7\n"
            "a.gzp: 1 entry, 1 problem\n");
}

// A name held twice (ASCII letter case ignored) is a warning line, not a problem.
struct DuplicateCase {
  const char* label;
  // Held as a builder and written by the test body, so each case gets its file in a fresh folder.
  ArchiveBuilder archive;
  std::string out;
};
void PrintTo(const DuplicateCase& c, std::ostream* os) {
  *os << c.label;
}

class VerifyDuplicates : public ::testing::TestWithParam<DuplicateCase> {};

// Warnings go to stdout ahead of the summary, but they neither count as problems nor change the
// status from 0.
TEST_P(VerifyDuplicates, WarnsWithoutAProblem) {
  TempDir dir;
  WriteArchive(dir, "a.gzp", GetParam().archive);
  const GzpResult r = RunGzp({"verify", "a.gzp"}, dir.Path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, "");
}

// In caseAndThrice one warning covers all holders of a name: entries 0, 1 and 4 differ just in
// letter case, and the line spells the name as entry 0 does. The groups follow the order of their
// first entries, 0 before 2.
INSTANTIATE_TEST_SUITE_P(
    Names, VerifyDuplicates,
    ::testing::Values(
        DuplicateCase{"none", ArchiveBuilder().Stored("a", "1").Stored("b", "2"),
                      "a.gzp: 2 entries, 0 problems\n"},
        DuplicateCase{"twice",
                      ArchiveBuilder().Stored("x.tga", "1").Stored("b", "2").Stored("x.tga", "3"),
                      "a.gzp: warning: entries 0 and 2 hold the same name \"x.tga\"; the game and "
                      "extraction take the first\n"
                      "a.gzp: 3 entries, 0 problems\n"},
        DuplicateCase{"caseAndThrice",
                      ArchiveBuilder()
                          .Stored("Tex.TGA", "1")
                          .Stored("TEX.tga", "2")
                          .Stored("s", "")
                          .Stored("s", "")
                          .Stored("tex.tga", "3"),
                      "a.gzp: warning: entries 0, 1 and 4 hold the same name \"Tex.TGA\"; the game "
                      "and extraction take the first\n"
                      "a.gzp: warning: entries 2 and 3 hold the same name \"s\"; the game and "
                      "extraction take the first\n"
                      "a.gzp: 5 entries, 0 problems\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::test
