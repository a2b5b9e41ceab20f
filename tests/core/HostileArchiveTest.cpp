// Damaged and hostile archives: each gives the entries it describes or a clean failure
// with the user's message, never a crash, an overrun or a huge allocation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Format.h"
#include "tests/core/RawBytes.h"

namespace quarvel {
namespace {

using test::Bytes;
using test::RawBytes;
using test::TempDir;
using test::WriteFileBytes;

// Kept in 64 bits because the builders below take int64_t; the value is stored as 32 bits. That
// lets a case write 0x80000000 as an offset and have it read back as the negative -2^31.
constexpr int64_t kMin = -2147483648LL;
constexpr int64_t kMax = 2147483647LL;
const char* const kBeyond = "Read beyond end of file";
const char* const kSeek = "I/O error 22";
// A marker of these tests, not a message the reader throws. ListNames returns it with Outcome::Ok,
// since a wrong signature is an answer and not a failed read.
const char* const kBadSignature = "(invalid signature)";

// How a reading step ended.
enum class Outcome { Ok, IoFailure, OtherFailure };
struct Result {
  // Ok with an empty message is the plain success that an empty {} returns.
  Outcome outcome = Outcome::Ok;
  std::string message;
};

// The 8-byte archive header alone. The offset is not checked against what a case appends, so it
// may point past the end or be negative.
RawBytes Archive(int64_t indexOffset) {
  return RawBytes{}.I32(kSignature).I32(indexOffset);
}
// Places the index straight after the archive header, so the entries a case appends begin at byte
// 16. The count is whatever the case claims, not the number of entries that follow.
RawBytes IndexAt8(int64_t count) {
  return Archive(8).I32(0).I32(count);
}

// What a listing reads: the archive header, then the index it points at.
Result ListNames(const std::string& path, std::vector<std::string>& names) {
  try {
    File f = File::Open(path, OpenMode::ReadOnly);
    const ArchiveHeader h = ReadArchiveHeader(f);
    // Leaves before the index offset is used, so an offset in a file of another kind is not
    // followed.
    if (!HasValidSignature(h)) return {Outcome::Ok, kBadSignature};
    // ReadIndex returns the complete list before the first name is stored. An index that breaks
    // off at its second entry therefore gives no names, not a partial list.
    for (const IndexEntry& e : ReadIndex(f, ReadIndexHeader(f, h.indexOffset)))
      names.push_back(e.name);
  } catch (const IoError& e) {
    // IoError is tested for first, to keep read and seek failures apart from the program's other
    // errors.
    return {Outcome::IoFailure, e.what()};
  } catch (const Error& e) {
    return {Outcome::OtherFailure, e.what()};
  }
  return {};
}

struct ListingCase {
  const char* what;
  Bytes file;
  const char* failure;  // IoError message, kBadSignature, or nullptr for a listing
  std::vector<std::string> names;
  // Compared just for cases whose failure is nullptr; the 0 in the other cases is a filler.
  long reads;  // File::Read calls of a listing that succeeds
};

std::vector<ListingCase> ListingCases() {
  const std::string n254(254, 'n');
  // A listing costs one read for the archive header, one for the index header, one for an entry's
  // 18 fixed bytes and one more for its name unless nameLength is 0. Lengths 0 and 3 give 2 + 1 +
  // 2 = 5 reads; lengths 1 and 2 give 2 + 2 + 2 = 6. The last name byte is dropped without a look
  // at it, so "ABZ" with length 3 lists as "AB". A count of zero or less reads no entries, even
  // with bytes after it.
  return {
      {"empty file", {}, kBeyond, {}, 0},
      {"seven bytes", RawBytes{}.I32(kSignature).U8(8).U8(0).U8(0).bytes, kBeyond, {}, 0},
      {"archive header only", Archive(8).bytes, kBeyond, {}, 0},
      {"index offset at the end", Archive(16).I32(0).I32(0).bytes, kBeyond, {}, 0},
      {"the 16-byte empty archive", IndexAt8(0).bytes, nullptr, {}, 2},
      {"index offset past the end", Archive(1000).I32(0).I32(0).bytes, kBeyond, {}, 0},
      {"index offset 2^31-1", Archive(kMax).I32(0).I32(0).bytes, kBeyond, {}, 0},
      {"index offset 2^31 (negative)", Archive(0x80000000).I32(0).I32(0).bytes, kSeek, {}, 0},
      {"index offset -1", Archive(-1).I32(0).I32(0).bytes, kSeek, {}, 0},
      {"index header cut", Archive(8).I32(0).bytes, kBeyond, {}, 0},
      {"count 0, garbage after", IndexAt8(0).Fill(40, 0xEE).bytes, nullptr, {}, 2},
      {"count -1, garbage after", IndexAt8(-1).Fill(40, 0xEE).bytes, nullptr, {}, 2},
      {"count -2^31", IndexAt8(kMin).bytes, nullptr, {}, 2},
      {"count 2^31-1 in 30 bytes", IndexAt8(kMax).Fill(14, 0).bytes, kBeyond, {}, 0},
      {"count 2^31-1, two entries",
       IndexAt8(kMax).Entry(16, 0, 0, 8, 2, 2).Text("A").U8(0).Entry(16, 0, 0, 8, 2, 1).U8(0).bytes,
       kBeyond,
       {},
       0},
      {"count 2, one entry",
       IndexAt8(2).Entry(16, 0, 0, 8, 2, 2).Text("A").U8(0).bytes,
       kBeyond,
       {},
       0},
      {"entry's fixed part cut", IndexAt8(1).Fill(17, 0).bytes, kBeyond, {}, 0},
      {"name cut", IndexAt8(1).Entry(16, 0, 0, 8, 2, 10).Text("ABCDE").bytes, kBeyond, {}, 0},
      {"nameLength 0 reads no name bytes",
       IndexAt8(2).Entry(16, 0, 0, 8, 2, 0).Entry(16, 0, 0, 8, 2, 3).Text("AB").U8(0).bytes,
       nullptr,
       {"", "AB"},
       5},
      {"nameLength 1 reads one byte, untested",
       IndexAt8(2)
           .Entry(16, 0, 0, 8, 2, 1)
           .Text("Q")
           .Entry(16, 0, 0, 8, 2, 2)
           .Text("Z")
           .U8(0)
           .bytes,
       nullptr,
       {"", "Z"},
       6},
      {"nameLength 255",
       IndexAt8(1).Entry(16, 0, 0, 8, 2, 255).Text(n254).U8(0).bytes,
       nullptr,
       {n254},
       4},
      {"zero bytes inside the name",
       IndexAt8(1).Entry(16, 0, 0, 8, 2, 6).Text(std::string("A\0B\0C", 5)).Text("X").bytes,
       nullptr,
       {std::string("A\0B\0C", 5)},
       4},
      {"last name byte not tested",
       IndexAt8(1).Entry(16, 0, 0, 8, 2, 3).Text("ABZ").bytes,
       nullptr,
       {"AB"},
       4},
      {"nonsense fields taken as they stand",
       IndexAt8(1).Entry(-5, kMin, 0xFFFFFFFF, -100, 7, 2).Text("N").U8(0).bytes,
       nullptr,
       {"N"},
       4},
      {"index anywhere the offset points",
       Archive(24)
           .Fill(16, 0xEE)
           .I32(0)
           .I32(1)
           .Entry(16, 0, 0, 8, 2, 2)
           .Text("M")
           .U8(0)
           .Fill(9, 1)
           .bytes,
       nullptr,
       {"M"},
       4},
      {"wrong signature",
       RawBytes{}.I32(0x6608F102).I32(8).I32(0).I32(0).bytes,
       kBadSignature,
       {},
       0},
      {"signature in the other byte order",
       RawBytes{}.I32(0x01F10866).I32(8).I32(0).I32(0).bytes,
       kBadSignature,
       {},
       0},
  };
}

TEST(HostileArchive, ListingGivesTheEntriesOrACleanFailure) {
  TempDir dir;
  for (const ListingCase& c : ListingCases()) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("hostile.gzp");
    WriteFileBytes(path, c.file);
    std::vector<std::string> names;
    // Strikes nothing, but restarts the read count for this case.
    faults::Set(FaultPlan{});
    const Result r = ListNames(path, names);
    const long reads = faults::ReadsSoFar();
    faults::Clear();
    if (c.failure == nullptr) {
      EXPECT_EQ(r.outcome, Outcome::Ok);
      EXPECT_EQ(r.message, "");
      EXPECT_EQ(names, c.names);
      EXPECT_EQ(reads, c.reads);
    } else {
      // Compares pointers, not text. That works because the table stores kBadSignature itself; a
      // case spelling out the same words could be a different pointer and would be expected to
      // fail as I/O.
      EXPECT_EQ(r.outcome, c.failure == kBadSignature ? Outcome::Ok : Outcome::IoFailure);
      EXPECT_EQ(r.message, c.failure);
    }
  }
}

// Every field of an entry is taken as it stands, whatever it says.
TEST(HostileArchive, NonsenseFieldsAreReadUnchanged) {
  TempDir dir;
  const std::string path = dir.File("odd.gzp");
  WriteFileBytes(path, IndexAt8(1).Entry(-5, kMin, 0xFFFFFFFF, -100, 7, 2).Text("N").U8(0).bytes);
  File f = File::Open(path, OpenMode::ReadOnly);
  // Goes straight to the index at 8 without reading the archive header first.
  const std::vector<IndexEntry> entries = ReadIndex(f, ReadIndexHeader(f, 8));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].packedSize, -5);
  EXPECT_EQ(entries[0].originalSize, INT32_MIN);
  EXPECT_EQ(entries[0].fileDate, 0xFFFFFFFFu);
  EXPECT_EQ(entries[0].startOffset, -100);
  EXPECT_EQ(entries[0].method, 7);
}

// A data block read at an offset: header, then packedSize - 16 payload bytes.
Result ReadBlock(const std::string& path, int64_t offset, Bytes& payload) {
  try {
    File f = File::Open(path, OpenMode::ReadOnly);
    // The header is read first and leaves the file at the payload. The assignment happens after
    // both reads have succeeded, so a failure leaves payload as the caller passed it.
    payload = ReadBlockPayload(f, ReadBlockHeader(f, offset));
  } catch (const IoError& e) {
    return {Outcome::IoFailure, e.what()};
  } catch (const Error& e) {
    // Reached by the "Range check error" cases, where packedSize is smaller than the block's own
    // header.
    return {Outcome::OtherFailure, e.what()};
  }
  return {};
}

struct BlockCase {
  const char* what;
  Bytes file;
  // Where the block header is looked for. With 4 in a 16-byte file, 12 bytes remain of the 16
  // needed.
  int64_t offset;
  Outcome outcome;
  const char* message;
  Bytes payload;
};

// A 16-byte block header without payload. The packed size counts these 16 bytes as well, so 20
// announces the 4 bytes of "abcd"; the original size stays 4 whatever packed says.
RawBytes Block(int64_t packed) {
  return RawBytes{}.I32(packed).I32(4).I32(0).I32(2);
}

std::vector<BlockCase> BlockCases() {
  using O = Outcome;
  // The payload length is packedSize - 16. A size of 15 gives -1 and is a range error, 16 gives an
  // empty payload, and 21 asks for 5 bytes where 4 are left, which is a read beyond the end. In
  // the last case the 5 trailing bytes stay unread, since the length comes from the header and not
  // from the end of the file.
  return {
      {"offset -1", Block(20).Text("abcd").bytes, -1, O::IoFailure, kSeek, {}},
      {"offset -2^31", Block(20).Text("abcd").bytes, kMin, O::IoFailure, kSeek, {}},
      {"offset past the end", Block(20).Text("abcd").bytes, 1000, O::IoFailure, kBeyond, {}},
      {"block header cut", Block(20).bytes, 4, O::IoFailure, kBeyond, {}},
      {"packedSize 15", Block(15).Text("abcd").bytes, 0, O::OtherFailure, "Range check error", {}},
      {"packedSize -1", Block(-1).Text("abcd").bytes, 0, O::OtherFailure, "Range check error", {}},
      {"packedSize -2^31", Block(kMin).bytes, 0, O::OtherFailure, "Range check error", {}},
      {"packedSize 16: no payload", Block(16).bytes, 0, O::Ok, "", {}},
      {"payload up to the end", Block(20).Text("abcd").bytes, 0, O::Ok, "", {'a', 'b', 'c', 'd'}},
      {"payload one byte short", Block(21).Text("abcd").bytes, 0, O::IoFailure, kBeyond, {}},
      {"packedSize 2^31-1 in 20 bytes",
       Block(kMax).Text("abcd").bytes,
       0,
       O::IoFailure,
       kBeyond,
       {}},
      {"block at an odd offset, bytes after it",
       RawBytes{}.Fill(3, 9).I32(18).I32(2).I32(0).I32(2).Text("xy").Fill(5, 7).bytes,
       3,
       O::Ok,
       "",
       {'x', 'y'}},
  };
}

TEST(HostileArchive, BlocksGiveTheirPayloadOrACleanFailure) {
  TempDir dir;
  for (const BlockCase& c : BlockCases()) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("block.bin");
    WriteFileBytes(path, c.file);
    // Starts empty for each case, so the comparison below also shows that a failed read handed
    // over no bytes.
    Bytes payload;
    const Result r = ReadBlock(path, c.offset, payload);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(payload, c.payload);
  }
}

}  // namespace
}  // namespace quarvel
