// Reading one entry into memory: the bytes extraction would write, or a typed failure
// with its message; nothing thrown, nothing written.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Row.h"
#include "ops/Listing.h"
#include "ops/Reading.h"
#include "tests/ops/OpsTestSupport.h"
#include "view/Opening.h"

namespace quarvel::test {
namespace {

namespace fs = std::filesystem;

// Builds small archives in a temporary folder, lists them, and checks what ReadEntry returns for
// one entry, reached either through its listed row or through an archive path with a ChosenEntry.
// The case tables supply size, method and payload; HeaderFor counts 16 bytes on top of the
// payload, so "abc" gives a packed size of 19. An archive has to be written before RowOf can list
// it and find the row. The failing cases either write a bad block or alter the row after listing.
BlockHeader HeaderFor(const Bytes& payload, int32_t originalSize, int32_t method) {
  return BlockHeader{static_cast<int32_t>(payload.size() + 16), originalSize, 0, method};
}

const Bytes kAbc = ToBytes("abc");
// Decodes to 1 + 18 = 19 bytes, so a case asking for 19 takes it whole and one asking for 4 stops
// inside the match.
const Bytes kLiteralAndMatch = {0x01, 'A', 0xEE, 0xFF};  // A, then 18 bytes 1 back
// A case asking for 19 bytes gets 18 from this and then runs out of payload.
const Bytes kEndsEarly = {0x00, 0xEE, 0xFF, 'A'};        // 18 spaces, then half a match

class ReadingTest : public ::testing::Test {
 protected:
  // Lists the archive and returns the row of the entry named name.
  Row RowOf(const std::string& path, const std::string& name) {
    GZPOpenMain(window, session, path);
    for (size_t i = 0; i < window.RowCount(); ++i)
      if (window.RowAt(i).Name() == name) return window.RowAt(i);
    // ADD_FAILURE records the failure without leaving the function; the fatal ASSERT macros cannot
    // be used in a function that returns a value.
    ADD_FAILURE() << "no row " << name;
    return window.RowAt(0);
  }

  TempDir dir;
  MemoryWindow window;
  Session session;
};

// One entry of each kind of block, read as extraction would write it.
struct GoodBlock {
  const char* what;
  int32_t method;
  // May be smaller than what the payload holds, and the content is then cut: 2 with "abc" gives
  // "ab".
  int32_t originalSize;
  Bytes payload;
  // Empty for method 7: that read succeeds and gives no bytes.
  std::string content;
};
// clang-format off
const GoodBlock kGood[] = {
    {"stored",                 2, 3,  kAbc,             "abc"},
    {"stored head",            2, 2,  kAbc,             "ab"},
    {"compressed",             1, 19, kLiteralAndMatch, std::string(19, 'A')},
    {"compressed cut",         1, 4,  kLiteralAndMatch, "AAAA"},
    {"odd method",             7, 3,  kAbc,             ""},
};
// clang-format on

void PrintTo(const GoodBlock& c, std::ostream* os) {
  *os << c.what;
}

class ReadGoodTest : public ReadingTest, public ::testing::WithParamInterface<GoodBlock> {};

TEST_P(ReadGoodTest, GivesTheBytesExtractionWrites) {
  const GoodBlock& c = GetParam();
  // FIRST goes in ahead of E, so a read that took the first block regardless of the row would give
  // "first" and fail.
  const std::string path =
      WriteArchive(dir, "a.gzp",
                   ArchiveBuilder()
                       .Stored("FIRST", "first")
                       .Block("E", HeaderFor(c.payload, c.originalSize, c.method), c.payload,
                              static_cast<uint8_t>(c.method)));
  // Taken before the listing, so the comparison below covers both the listing and the read.
  const Bytes before = ReadFileBytes(path);
  const EntryContent content = ReadEntry(RowOf(path, "E"));
  ASSERT_TRUE(content.Ok()) << content.message;
  EXPECT_EQ(std::string(content.bytes.begin(), content.bytes.end()), c.content);
  EXPECT_EQ(ReadFileBytes(path), before);
  // The folder holds just the archive; a file left behind by the read would make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadGoodTest, ::testing::ValuesIn(kGood), CaseName<GoodBlock>);

TEST_F(ReadingTest, CompressedEntryOfTheCorpusSizeRoundTrips) {
  std::string text;
  // Each line is 23 fixed characters plus the digits of i * 7, in all 138411 bytes. The changing
  // number keeps the lines from being identical.
  for (int i = 0; i < 5000; ++i) text += "SpawnUnit(\"Timmy\", " + std::to_string(i * 7) + ");\r\n";
  const std::string path = WriteArchive(dir, "a.gzp", ArchiveBuilder().Compressed("M.TXT", text));
  const EntryContent content = ReadEntry(RowOf(path, "M.TXT"));
  ASSERT_TRUE(content.Ok()) << content.message;
  EXPECT_EQ(std::string(content.bytes.begin(), content.bytes.end()), text);
}

// A damaged block or a changed archive: the failure's kind and the message extraction
// would show.
struct BadBlock {
  const char* what;
  int32_t packedSize;  // 0: the payload's
  int32_t originalSize;
  int32_t method;
  Bytes payload;
  const char* startpos;  // written over the row's Startpos (nullptr: kept)
  const char* archive;   // written over its FullSourcePath, in the folder (nullptr: kept)
  ReadFailure failure;
  const char* message;
  bool afterArchive;  // the message follows the archive's path
};
// Expected where the content runs out before the claimed size: 4 bytes from a stored payload of 3,
// or 19 from a stream that gives 18.
const char* const kBeyond = "Read beyond end of file";
// Expected where a size is itself impossible: an original size of -1, or a packed size of 10 that
// disagrees with the payload.
const char* const kRange = "Range check error";
// Starts with a space because the archive's path is put directly in front of it.
const char* const kChanged =
    " was changed by another program after it was listed; nothing was done through the old list";
// clang-format off
const BadBlock kBad[] = {
    {"stored larger than payload", 0,  4,         2, kAbc,             nullptr, nullptr,    ReadFailure::Damaged,        kBeyond,          false},
    {"stored size negative",       0,  -1,        2, kAbc,             nullptr, nullptr,    ReadFailure::Damaged,        kRange,           false},
    {"compressed size absurd",     0,  INT32_MAX, 1, kLiteralAndMatch, nullptr, nullptr,    ReadFailure::Damaged,        kBeyond,          false},
    {"compressed stream ends",     0,  19,        1, kEndsEarly,       nullptr, nullptr,    ReadFailure::Damaged,        kBeyond,          false},
    {"header not the index's",     10, 3,         2, kAbc,             nullptr, nullptr,    ReadFailure::Damaged,        kRange,           false},
    {"Startpos beyond the file",   0,  3,         2, kAbc,             "99999", nullptr,    ReadFailure::ArchiveChanged, kChanged,         true},
    {"archive missing",            0,  3,         2, kAbc,             nullptr, "gone.gzp", ReadFailure::Unreadable,     "File not found", false},
};
// clang-format on

void PrintTo(const BadBlock& c, std::ostream* os) {
  *os << c.what;
}

class ReadBadTest : public ReadingTest, public ::testing::WithParamInterface<BadBlock> {};

TEST_P(ReadBadTest, GivesTheFailureAndNoBytes) {
  const BadBlock& c = GetParam();
  BlockHeader header = HeaderFor(c.payload, c.originalSize, c.method);
  // Replaces only the packed size: 10, where a payload of 3 bytes makes 3 + 16 = 19.
  if (c.packedSize != 0) header.packedSize = c.packedSize;
  const std::string path =
      WriteArchive(dir, "a.gzp",
                   ArchiveBuilder()
                       .Stored("FIRST", "first")
                       .Block("E", header, c.payload, static_cast<uint8_t>(c.method)));
  Row row = RowOf(path, "E");
  // The row is altered only after listing, so the archive lists normally and the read is the first
  // to meet the wrong position or the missing file.
  if (c.startpos) row = WithText(row, kColStartpos, c.startpos);
  if (c.archive) row = WithText(row, kColFullSourcePath, dir.File(c.archive));
  const EntryContent content = ReadEntry(row);
  EXPECT_EQ(content.failure, c.failure);
  EXPECT_EQ(content.message, (c.afterArchive ? path : "") + c.message);
  // Holds even for the stream that yields 18 bytes before it ends: a failed read gives no partial
  // content.
  EXPECT_TRUE(content.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Damage, ReadBadTest, ::testing::ValuesIn(kBad), CaseName<BadBlock>);

TEST_F(ReadingTest, ChosenEntryIsReadByItsPositionAndChecked) {
  const std::string path =
      WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("A", "alpha").Stored("B", "beta"));
  // Must repeat the builder calls above in the same order, so that offsets and sizes match the
  // written file.
  const std::vector<IndexEntry> entries =
      ArchiveBuilder().Stored("A", "alpha").Stored("B", "beta").Entries();
  ChosenEntry chosen{1, "B", entries[1].startOffset, entries[1].packedSize,
                     entries[1].originalSize};
  EntryContent content = ReadEntry(path, chosen);
  ASSERT_TRUE(content.Ok()) << content.message;
  EXPECT_EQ(std::string(content.bytes.begin(), content.bytes.end()), "beta");
  // Position 0 holds A while the name, offset and sizes are still B's, so the choice no longer
  // fits the index and is refused.
  chosen.position = 0;
  content = ReadEntry(path, chosen);
  EXPECT_EQ(content.failure, ReadFailure::ArchiveChanged);
}

}  // namespace
}  // namespace quarvel::test
