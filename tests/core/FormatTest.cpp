/*
 * Pins down the archive format byte by byte, from the fixed-size headers and index entries to
 * whole files read back from disk. The encoding tests compare encoder output with bytes spelled
 * out by hand or through RawBytes, so a mistake shared by writer and reader cannot cancel out. The
 * FormatTest cases go through a real File in a temporary folder, where the position left by one
 * call is often the input of the next. They also use the fault plan, either just to count writes
 * or to drop those from a chosen one on, which shows the order in which a rewrite reaches the
 * disk.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Format.h"
#include "tests/core/RawBytes.h"
#include "tests/support/PlainRewrite.h"

namespace quarvel {
namespace {

using test::Bytes;
using test::RawBytes;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

class FormatTest : public ::testing::Test {
 protected:
  // The plan and its counts belong to no single File, so one left set would also strike the files
  // of the next test.
  void TearDown() override { faults::Clear(); }
  // The file name is fixed, so a test has one such archive at a time.
  std::string Write(const Bytes& bytes) {
    const std::string path = dir_.File("archive.gzp");
    WriteFileBytes(path, bytes);
    return path;
  }
  TempDir dir_;
};

// The arguments stand in the order of the fields on disk. The name length is not among them: the
// encoder has to derive it from the name.
IndexEntry MakeEntry(int32_t packed, int32_t original, uint32_t date, int32_t start, uint8_t method,
                     std::string name) {
  IndexEntry e;
  e.packedSize = packed;
  e.originalSize = original;
  e.fileDate = date;
  e.startOffset = start;
  e.method = method;
  e.name = std::move(name);
  return e;
}

TEST(FormatEncoding, RecordsAreLittleEndianAndPacked) {
  Bytes out;
  AppendArchiveHeader(out, ArchiveHeader{kSignature, 0x01020304});
  AppendIndexHeader(out, IndexHeader{-2, 3});
  AppendBlockHeader(out, BlockHeader{20, 4, 0, kMethodCompressed});
  const Bytes expected = {0x01, 0xF1, 0x08, 0x66, 0x04, 0x03, 0x02, 0x01,  // archive header
                          0xFE, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00,  // index header
                          20,   0,    0,    0,    4,    0,    0,    0,     // block header
                          0,    0,    0,    0,    1,    0,    0,    0};
  EXPECT_EQ(out, expected);
  // The archive header takes 8 bytes, so the index header's first word starts at offset 8; reading
  // -2 there shows that the sign survives the round trip.
  EXPECT_EQ(LoadI32(out.data()), kSignature);
  EXPECT_EQ(LoadI32(out.data() + 8), -2);
}

TEST(FormatEncoding, IndexEntryCountsTheTerminatingZero) {
  Bytes out;
  AppendIndexEntry(out, MakeEntry(30, 14, 0x12345678, 8, kMethodStored, "A.TGA"));
  // "A.TGA" has five letters, and the stored length is 6.
  const Bytes expected = RawBytes{}.Entry(30, 14, 0x12345678, 8, 2, 6).Text("A.TGA").U8(0).bytes;
  EXPECT_EQ(out, expected);
}

// Names at and around the limit of the one-byte nameLength.
TEST(FormatEncoding, NameOf254BytesFitsAnd255IsRefusedByName) {
  Bytes out;
  AppendIndexEntry(out, MakeEntry(16, 0, 0, 8, kMethodStored, std::string(254, 'n')));
  // 18 fixed bytes, then 254 letters and the zero. The length is the last fixed byte, at offset
  // 17, and 255 is the most it can hold.
  ASSERT_EQ(out.size(), 18u + 255u);
  EXPECT_EQ(out[17], 255);
  EXPECT_EQ(out.back(), 0);

  const std::string tooLong(250, 'x');
  const std::string name = tooLong + ".long";  // 255 bytes
  Bytes refused;
  // With its zero this name needs a length of 256, which one byte cannot hold. The IoError handler
  // stands ahead of the one for Error so that an I/O failure cannot pass as the expected refusal.
  try {
    AppendIndexEntry(refused, MakeEntry(16, 0, 0, 8, kMethodStored, name));
    FAIL() << "a 255-byte name was encoded";
  } catch (const IoError&) {
    FAIL() << "a name that is too long is no I/O failure";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
  }
  // A refusal must come before the first byte is appended, or the caller's buffer would keep half
  // an entry.
  EXPECT_TRUE(refused.empty());
}

TEST(FormatEncoding, EncodedIndexMatchesItsSize) {
  // An empty name still costs its zero byte, so the index takes 8 + (18 + 3) + (18 + 1) = 48
  // bytes.
  const std::vector<IndexEntry> entries = {MakeEntry(20, 4, 0, 8, 1, "AB"),
                                           MakeEntry(16, 0, 0, 28, 2, "")};
  const Bytes index = EncodeIndex(7, entries);
  const Bytes expected = RawBytes{}
                             .I32(7)
                             .I32(2)
                             .Entry(20, 4, 0, 8, 1, 3)
                             .Text("AB")
                             .U8(0)
                             .Entry(16, 0, 0, 28, 2, 1)
                             .U8(0)
                             .bytes;
  EXPECT_EQ(index, expected);
  EXPECT_EQ(EncodedIndexSize(entries), static_cast<int64_t>(expected.size()));
}

// Names of every length step the nameLength byte walks over: patched in place, the index is
// the one the entries with those offsets encode to, and a count that differs is refused.
TEST(FormatEncoding, SetStartOffsetsGivesTheIndexOfTheMovedEntries) {
  // The entries begin at bytes 8, 29, 48 and 321 of the index, so each is found only by adding up
  // the name lengths before it. The 254-letter name stores a length of 255; taken as a signed byte
  // that would be -1, and the last entry would be patched in the wrong place.
  std::vector<IndexEntry> entries = {MakeEntry(20, 4, 0, 8, 1, "AB"),
                                     MakeEntry(16, 0, 0, 28, 2, ""),
                                     MakeEntry(300, 900, 5, 44, 1, std::string(254, 'n')),
                                     MakeEntry(17, 1, 0, 344, 2, "last.txt")};
  Bytes index = EncodeIndex(-3, entries);
  // Offsets are patched in as given: they need not ascend, and even -1 is not refused.
  const std::vector<int32_t> moved = {0x7FFFFFF0, 8, -1, 123456};
  SetStartOffsets(index, moved);
  for (size_t k = 0; k < entries.size(); ++k) entries[k].startOffset = moved[k];
  EXPECT_EQ(index, EncodeIndex(-3, entries));
  const Bytes before = index;
  // Three offsets for four entries. The count has to be checked before anything is patched, since
  // the index must come out unchanged.
  EXPECT_THROW(SetStartOffsets(index, {1, 2, 3}), Error);
  EXPECT_EQ(index, before);
}

TEST_F(FormatTest, EmptyArchiveIsSixteenBytesInTwoWrites) {
  const std::string path = dir_.File("new.gzp");
  {
    File f = File::Create(path);
    // An empty plan strikes nothing but restarts the counts, so only the writes of
    // WriteEmptyArchive are counted.
    faults::Set(FaultPlan{});
    WriteEmptyArchive(f);
    EXPECT_EQ(faults::WritesSoFar(), 2);
  }
  // The index offset is 8, directly behind the archive header; the preserved word and the entry
  // count are zero.
  const Bytes expected = {0x01, 0xF1, 0x08, 0x66, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadFileBytes(path), expected);

  File f = File::Open(path, OpenMode::ReadOnly);
  const ArchiveHeader h = ReadArchiveHeader(f);
  EXPECT_TRUE(HasValidSignature(h));
  EXPECT_TRUE(ReadIndex(f, ReadIndexHeader(f, h.indexOffset)).empty());
}

// Room reserved before reading entryCount entries: the count, but no more than the rest
// of the file holds at 18 bytes each, and no more than one first batch of 65,536.
struct ReserveCase {
  int64_t fileSize;
  int64_t position;
  // Stands for the count an index header claims, which may be negative or far more than the file
  // can hold.
  int32_t entryCount;
  size_t reserved;
};
// clang-format off
constexpr ReserveCase kReserveCases[] = {
    // file size   position  entryCount   reserved
    {100,          10,       0,           0},
    {100,          10,       -5,          0},
    {100,          10,       INT32_MIN,   0},
    {100,          10,       3,           3},
    {100,          10,       5,           5},       // 90 bytes hold 5 entries
    {100,          10,       6,           5},
    {100,          10,       INT32_MAX,   5},
    {100,          100,      7,           0},       // nothing left
    {100,          200,      7,           0},       // positioned past the end
    {2000000,      0,        1000,        1000},
    {2000000,      0,        100000,      65536},   // the file holds 111,111: one batch
    {2000000,      0,        INT32_MAX,   65536},
};
// clang-format on

TEST_F(FormatTest, EntriesToReserveIsBoundedByTheFileAndOneBatch) {
  const std::string path = dir_.File("sized.bin");
  for (const ReserveCase& c : kReserveCases) {
    { File::Create(path); }
    // Only size and position matter here, so the empty file is stretched with zeros instead of
    // being filled.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(c.fileSize));
    File f = File::Open(path, OpenMode::ReadOnly);
    // Seeking past the end is allowed. With 100 bytes and position 200 the rest is -100, which
    // must give 0 and not turn into a huge unsigned count.
    f.Seek(c.position);
    EXPECT_EQ(EntriesToReserve(f, c.entryCount), c.reserved)
        << c.fileSize << " bytes at " << c.position << ", count " << c.entryCount;
  }
}

TEST_F(FormatTest, ReadsEveryFieldOfAnArchive) {
  // One stored block "hi" at 8, then the index with preservedWord 0x55.
  const Bytes bytes = RawBytes{}
                          .I32(kSignature)
                          .I32(26)
                          .I32(18)
                          .I32(2)
                          .I32(0)
                          .I32(2)
                          .Text("hi")  // block at 8
                          .I32(0x55)
                          .I32(1)
                          .Entry(18, 2, 0x3A6E6B45, 8, 2, 5)
                          .Text("HI.T")
                          .U8(0)
                          .bytes;
  // The block takes 16 header bytes and 2 of payload, its packed size of 18, so it runs from 8 to
  // 25 and the index starts at 26.
  File f = File::Open(Write(bytes), OpenMode::ReadOnly);
  const ArchiveHeader h = ReadArchiveHeader(f);
  EXPECT_EQ(h.indexOffset, 26);
  const IndexHeader ih = ReadIndexHeader(f, h.indexOffset);
  EXPECT_EQ(ih.preservedWord, 0x55);
  // ReadIndex is given no offset: it goes on from where ReadIndexHeader left the file, so the two
  // calls must follow each other directly.
  const std::vector<IndexEntry> entries = ReadIndex(f, ih);
  ASSERT_EQ(entries.size(), 1u);
  const IndexEntry& e = entries[0];
  EXPECT_EQ(e.packedSize, 18);
  EXPECT_EQ(e.originalSize, 2);
  EXPECT_EQ(e.fileDate, 0x3A6E6B45u);
  EXPECT_EQ(e.startOffset, 8);
  EXPECT_EQ(e.method, kMethodStored);
  EXPECT_EQ(e.name, "HI.T");

  const BlockHeader b = ReadBlockHeader(f, e.startOffset);
  EXPECT_EQ(b.packedSize, 18);
  EXPECT_EQ(b.originalSize, 2);
  EXPECT_EQ(b.method, 2);
  // The payload is likewise read from the position after the block header; its length is 18 - 16 =
  // 2.
  EXPECT_EQ(ReadBlockPayload(f, b), (Bytes{'h', 'i'}));
}

// Entries read one after the other into the same record: a long name, a name length of
// 0 (no name bytes at all), a short name and a name length of 1 (only the terminator).
// Nothing of an earlier entry may remain.
TEST_F(FormatTest, ReadingIntoOneEntryKeepsNothingOfTheEntryBefore) {
  const Bytes bytes = RawBytes{}
                          .Entry(30, 14, 0x12345678, 8, 1, 10)
                          .Text("LONGNAME.")
                          .U8(0)
                          .Entry(16, 0, 0, 38, 2, 0)
                          .Entry(17, 1, 5, 54, 2, 3)
                          .Text("AB")
                          .U8(0)
                          .Entry(18, 2, 6, 71, 2, 1)
                          .U8(0)
                          .bytes;
  // There is no archive header in this file: the entries start at byte 0, where a newly opened
  // file is positioned.
  File f = File::Open(Write(bytes), OpenMode::ReadOnly);
  const char* names[] = {"LONGNAME.", "", "AB", ""};
  const int32_t starts[] = {8, 38, 54, 71};
  IndexEntry e;
  for (int i = 0; i < 4; ++i) {
    ReadIndexEntry(f, e);
    EXPECT_EQ(e.name, names[i]) << "entry " << i;
    // The offset also proves that the reader began at the right byte, as a name length off by one
    // would shift every later entry.
    EXPECT_EQ(e.startOffset, starts[i]) << "entry " << i;
  }
  EXPECT_EQ(e.packedSize, 18);
  EXPECT_EQ(e.originalSize, 2);
  EXPECT_EQ(e.fileDate, 6u);
  EXPECT_EQ(e.method, kMethodStored);
}

// The rewrite's end: index at the current position, the file cut after it, the header last.
TEST_F(FormatTest, FinishRewritePlacesTheIndexAndWritesTheHeaderLast) {
  const Bytes old = RawBytes{}.I32(kSignature).I32(8).Fill(200, 0xAA).bytes;
  const std::string path = Write(old);
  const std::vector<IndexEntry> entries = {MakeEntry(20, 4, 0, 8, 1, "ONE"),
                                           MakeEntry(16, 0, 0, 28, 2, "TWO.BIN")};
  {
    File f = File::Open(path, OpenMode::ReadWrite);
    // The position is an input: FinishRewrite puts the index here, returns this offset and stores
    // it in the header.
    f.Seek(44);
    faults::Set(FaultPlan{});
    EXPECT_EQ(FinishRewrite(f, kSignature, -7, entries), 44);
    EXPECT_EQ(faults::WritesSoFar(), 3);  // index, cut, header
  }
  // The 36 filler bytes from 8 to 43 must survive. The index takes 8 + 22 + 26 = 56 bytes and ends
  // at 100, so the cut removes the last 108 of the old 208 bytes.
  Bytes expected = RawBytes{}.I32(kSignature).I32(44).Fill(36, 0xAA).bytes;
  const Bytes index = RawBytes{}
                          .I32(-7)
                          .I32(2)
                          .Entry(20, 4, 0, 8, 1, 4)
                          .Text("ONE")
                          .U8(0)
                          .Entry(16, 0, 0, 28, 2, 8)
                          .Text("TWO.BIN")
                          .U8(0)
                          .bytes;
  expected.insert(expected.end(), index.begin(), index.end());
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(FormatTest, RewriteCutShortBeforeTheHeaderLeavesTheOldHeader) {
  const Bytes old = RawBytes{}.I32(kSignature).I32(8).Fill(100, 0xAA).bytes;
  const std::string path = Write(old);
  {
    File f = File::Open(path, OpenMode::ReadWrite);
    f.Seek(40);
    // Write 3 is the header. Stop drops it without throwing, so FinishRewrite returns as if it had
    // succeeded, while the index and the cut are already on disk.
    faults::Set(FaultPlan{0, 3, FaultPlan::Action::Stop});
    FinishRewrite(f, kSignature, 0, {MakeEntry(16, 0, 0, 8, 2, "X")});
  }
  const Bytes disk = ReadFileBytes(path);
  ASSERT_EQ(disk.size(), 40u + 8u + 18u + 2u);  // written and cut
  EXPECT_EQ(LoadI32(disk.data() + 4), 8);       // still the old index position
}

TEST_F(FormatTest, OverlongNameInARewriteWritesNothing) {
  const Bytes old = RawBytes{}.I32(kSignature).I32(8).I32(0).I32(0).bytes;
  const std::string path = Write(old);
  {
    File f = File::Open(path, OpenMode::ReadWrite);
    f.Seek(8);
    // The index has to be encoded in full before the first write; otherwise the bad name would
    // surface with the file already changed.
    EXPECT_THROW(
        FinishRewrite(f, kSignature, 0, {MakeEntry(16, 0, 0, 8, 2, std::string(300, 'z'))}), Error);
  }
  EXPECT_EQ(ReadFileBytes(path), old);
}

TEST_F(FormatTest, WriteIndexEntryAppendsAtThePosition) {
  const std::string path = Write(Bytes{9, 9});
  {
    File f = File::Open(path, OpenMode::ReadWrite);
    f.Seek(2);
    // The values are written without being judged: method 5 is neither of the two the other tests
    // use, and the file around the entry is no archive.
    WriteIndexEntry(f, MakeEntry(1, 2, 3, 4, 5, "n"));
  }
  const Bytes expected = RawBytes{}.U8(9).U8(9).Entry(1, 2, 3, 4, 5, 2).Text("n").U8(0).bytes;
  EXPECT_EQ(ReadFileBytes(path), expected);
}

}  // namespace
}  // namespace quarvel
