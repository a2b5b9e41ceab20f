// Entries streamed in parts: the bytes ReadEntry gives, with its failures and messages, each
// archive read under one lock held to the end and one reading of its index; and blocks
// streamed as BlockContent decodes them whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "core/Lzss.h"
#include "ops/ListedRows.h"
#include "ops/Reading.h"
#include "ops/Streaming.h"
#include "ops/Verifying.h"
#include "tests/ops/OpsTestSupport.h"

namespace quarvel::test {
namespace {

BlockHeader HeaderFor(const Bytes& payload, int32_t originalSize, int32_t method) {
  return BlockHeader{static_cast<int32_t>(payload.size() + 16), originalSize, 0, method};
}

// Every entry of the archive at path, chosen as a listing of it would choose them.
std::vector<EntryToExtract> AllOf(const std::string& path, const ArchiveBuilder& archive) {
  std::vector<EntryToExtract> chosen;
  const std::vector<IndexEntry> entries = archive.Entries();
  for (size_t i = 0; i < entries.size(); ++i) chosen.push_back({path, ChosenOf(entries[i], i)});
  return chosen;
}

// What a stream handed out: all bytes, and where each entry ended in them.
struct Streamed {
  std::string bytes;
  std::vector<size_t> endedAt;  // per ended entry, in the order told
  std::vector<size_t> ended;
  StreamFailure failure;
};

Streamed Stream(const std::vector<EntryToExtract>& entries) {
  Streamed s;
  EntrySink sink;
  sink.bytes = [&](const uint8_t* bytes, size_t n) {
    s.bytes.append(reinterpret_cast<const char*>(bytes), n);
  };
  sink.ended = [&](size_t k) {
    s.ended.push_back(k);
    s.endedAt.push_back(s.bytes.size());
  };
  s.failure = StreamEntries(entries, sink, NoStop());
  return s;
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A text of about size bytes that compresses, though not to nothing.
std::string Script(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text += "SpawnUnit(\"Timmy\", " + std::to_string(i * 7 % 1000) + ");\r\n";
  }
  return text;
}

const Bytes kAbc = ToBytes("abc");
const Bytes kLiteralAndMatch = {0x01, 'A', 0xEE, 0xFF};  // A, then 18 bytes 1 back
const Bytes kEndsEarly = {0x00, 0xEE, 0xFF, 'A'};        // 18 spaces, then half a match

// Entries of every kind, from two archives whose entries alternate, read as ReadEntry reads
// each of them alone.
TEST(StreamEntries, HandsOutWhatReadEntryGivesInOrder) {
  TempDir dir;
  const ArchiveBuilder a = ArchiveBuilder()
                               .Stored("S", "stored")
                               .Compressed("C", Script(3 << 20), 2)
                               .Stored("EMPTY", "")
                               .Block("ODD", HeaderFor(kAbc, 3, 7), kAbc, 7);
  const ArchiveBuilder b =
      ArchiveBuilder().Block("CUT", HeaderFor(kLiteralAndMatch, 4, 1), kLiteralAndMatch, 1);
  const std::vector<EntryToExtract> inA = AllOf(WriteArchive(dir, "a.gzp", a), a);
  const std::vector<EntryToExtract> inB = AllOf(WriteArchive(dir, "b.gzp", b), b);
  const std::vector<EntryToExtract> entries = {inA[0], inB[0], inA[1], inA[2], inB[0], inA[3]};

  const Streamed s = Stream(entries);
  ASSERT_TRUE(s.failure.Ok()) << s.failure.message;
  std::string expected;
  std::vector<size_t> ends;
  for (const EntryToExtract& e : entries) {
    const EntryContent content = ReadEntry(e.archive, e.entry);
    ASSERT_TRUE(content.Ok()) << content.message;
    expected += Text(content.bytes);
    ends.push_back(expected.size());
  }
  EXPECT_TRUE(s.bytes == expected);
  EXPECT_EQ(s.endedAt, ends);
  EXPECT_EQ(s.ended, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
}

// A damaged block or a changed archive in the middle: the run ends there with ReadEntry's
// failure and message, after the entries before it, and nothing of it.
struct BadCase {
  const char* what;
  int32_t packedSize;  // 0: the payload's
  int32_t originalSize;
  int32_t method;
  Bytes payload;
  bool stale;        // the entry chosen at another position than the index holds it
  bool archiveGone;  // the entry's archive does not exist
};
// clang-format off
const BadCase kBad[] = {
    {"stored larger than payload", 0,  4,         2, kAbc,             false, false},
    {"stored size negative",       0,  -1,        2, kAbc,             false, false},
    {"compressed size absurd",     0,  INT32_MAX, 1, kLiteralAndMatch, false, false},
    {"compressed stream ends",     0,  19,        1, kEndsEarly,       false, false},
    {"header not the index's",     10, 3,         2, kAbc,             false, false},
    {"stale entry",                0,  3,         2, kAbc,             true,  false},
    {"archive missing",            0,  3,         2, kAbc,             false, true},
};
// clang-format on

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.what;
}

class StreamBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(StreamBad, EndsAtTheEntryWithReadEntrysFailure) {
  const BadCase& c = GetParam();
  TempDir dir;
  BlockHeader header = HeaderFor(c.payload, c.originalSize, c.method);
  if (c.packedSize != 0) header.packedSize = c.packedSize;
  const ArchiveBuilder archive = ArchiveBuilder()
                                     .Stored("FIRST", "first")
                                     .Block("E", header, c.payload, static_cast<uint8_t>(c.method))
                                     .Stored("LAST", "last");
  std::vector<EntryToExtract> entries = AllOf(WriteArchive(dir, "a.gzp", archive), archive);
  if (c.stale) entries[1].entry.position = 2;
  if (c.archiveGone) entries[1].archive = dir.File("gone.gzp");
  const EntryContent alone = ReadEntry(entries[1].archive, entries[1].entry);
  ASSERT_FALSE(alone.Ok());

  const Streamed s = Stream(entries);
  EXPECT_EQ(s.failure.failure, alone.failure);
  EXPECT_EQ(s.failure.message, alone.message);
  EXPECT_EQ(s.failure.entry, 1u);
  EXPECT_EQ(s.bytes, "first");
  EXPECT_EQ(s.ended, std::vector<size_t>{0});
}

INSTANTIATE_TEST_SUITE_P(Damage, StreamBad, ::testing::ValuesIn(kBad), CaseName<BadCase>);

// True when another open file can take the archive's exclusive lock now, as a rewrite would.
bool RewriteCouldStart(const std::string& path) {
  File other = File::Open(path, OpenMode::ReadOnly);
  try {
    other.Lock(LockKind::Exclusive);
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("is in use by another program"), std::string::npos);
    return false;
  }
  return true;
}

// No rewrite can start between the entries or during one, whichever archive is being read.
TEST(StreamEntries, HoldsEveryArchivesLockToTheEnd) {
  TempDir dir;
  const ArchiveBuilder archive =
      ArchiveBuilder().Stored("A", "alpha").Compressed("B", Script(100000)).Stored("C", "gamma");
  const std::string a = WriteArchive(dir, "a.gzp", archive);
  const std::string b = WriteArchive(dir, "b.gzp", archive);
  std::vector<EntryToExtract> entries = AllOf(a, archive);
  entries.push_back(AllOf(b, archive)[1]);
  int looks = 0;
  EntrySink sink;
  sink.bytes = [&](const uint8_t*, size_t) {
    EXPECT_FALSE(RewriteCouldStart(a));
    ++looks;
  };
  sink.ended = [&](size_t k) {
    EXPECT_FALSE(RewriteCouldStart(a)) << "after entry " << k;
    if (k == 3) {
      EXPECT_FALSE(RewriteCouldStart(b));
    }
    ++looks;
  };
  ASSERT_TRUE(StreamEntries(entries, sink, NoStop()).Ok());
  EXPECT_GE(looks, 8);
  EXPECT_TRUE(RewriteCouldStart(a));
  EXPECT_TRUE(RewriteCouldStart(b));
}

// The reads of the fault seam, counted over a run of `work`.
template <class Work>
long ReadsOf(const Work& work) {
  faults::Set(FaultPlan{});
  work();
  const long reads = faults::ReadsSoFar();
  faults::Clear();
  return reads;
}

// Streaming many entries costs one reading of the index and the same reads per entry: a
// reading of the index per entry would grow with the square of their number.
TEST(StreamEntries, ReadsTheIndexOnceForManyEntries) {
  TempDir dir;
  ArchiveBuilder archive;
  constexpr size_t kEntries = 300;
  for (size_t i = 0; i < kEntries; ++i) archive.Stored("E" + std::to_string(i), "x");
  const std::string path = WriteArchive(dir, "a.gzp", archive);
  const std::vector<EntryToExtract> all = AllOf(path, archive);

  const long index = ReadsOf([&] {
    File file = File::Open(path, OpenMode::ReadOnly);
    CurrentIndex read(file);
  });
  const long one = ReadsOf([&] { ASSERT_TRUE(Stream({all[0]}).failure.Ok()); });
  const long many = ReadsOf([&] { ASSERT_TRUE(Stream(all).failure.Ok()); });
  const long perEntry = one - index;
  EXPECT_GT(perEntry, 0);
  EXPECT_LT(perEntry, index);
  EXPECT_EQ(many, index + static_cast<long>(kEntries) * perEntry);
}

// Blocks of every kind and size streamed in parts as BlockContent decodes them whole; what
// each refuses, refused alike.
struct BlockCase {
  const char* what;
  int32_t originalSize;  // -2: the source's size
  int32_t method;
  std::string source;  // compressed for method 1 unless raw
  bool raw;            // the payload is the source as it stands
};

void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.what;
}

Bytes PayloadOf(const BlockCase& c) {
  const Bytes source = ToBytes(c.source);
  if (c.method != 1 || c.raw) return source;
  Bytes stream(CompressRoom(source.size()));
  stream.resize(Compress(source.data(), source.size(), 2, stream.data()));
  return stream;
}

class StreamBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(StreamBlock, HandsOutWhatBlockContentGives) {
  const BlockCase& c = GetParam();
  TempDir dir;
  const Bytes payload = PayloadOf(c);
  const int32_t size =
      c.originalSize == -2 ? static_cast<int32_t>(c.source.size()) : c.originalSize;
  const BlockHeader header = HeaderFor(payload, size, c.method);
  Bytes file(16 + payload.size(), 0);  // the header's bytes are not read
  std::copy(payload.begin(), payload.end(), file.begin() + 16);
  WriteFileBytes(dir.File("block"), file);

  std::string whole;
  std::string wholeError;
  try {
    whole = Text(BlockContent(header, payload));
  } catch (const Error& e) {
    wholeError = e.what();
  }
  File in = File::Open(dir.File("block"), OpenMode::ReadOnly);
  in.Seek(16);
  std::string streamed;
  std::string streamError;
  size_t parts = 0;
  try {
    StreamBlockContent(in, header, [&](const uint8_t* bytes, size_t n) {
      EXPECT_LE(n, size_t{2} << 20);
      streamed.append(reinterpret_cast<const char*>(bytes), n);
      ++parts;
    });
  } catch (const Error& e) {
    streamError = e.what();
  }
  EXPECT_EQ(streamError, wholeError);
  if (wholeError.empty()) {
    EXPECT_TRUE(streamed == whole);
    EXPECT_GE(parts, whole.size() >> 20);
  }
}

const std::string kBig = Script(5 << 20);
// clang-format off
const BlockCase kBlocks[] = {
    {"stored",                 -2,        2, "stored bytes",      false},
    {"stored head",            3,         2, "stored bytes",      false},
    {"stored beyond payload",  99,        2, "stored bytes",      false},
    {"stored big",             -2,        2, kBig,                false},
    {"compressed",             -2,        1, Script(5000),        false},
    {"compressed big",         -2,        1, kBig,                false},
    {"compressed big cut",     1 << 20,   1, kBig,                false},
    {"compressed asks more",   6 << 20,   1, kBig,                false},
    {"compressed ends early",  19,        1, std::string("\x00\xEE\xFF" "A", 4), true},
    {"compressed absurd size", INT32_MAX, 1, "\x01" "A\xEE\xFF",  true},
    {"negative size",          -1,        1, "abc",               false},
    {"odd method",             3,         7, "abc",               false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinds, StreamBlock, ::testing::ValuesIn(kBlocks), CaseName<BlockCase>);

#ifndef QUARVEL_ASAN  // the address space cap does not work under AddressSanitizer
// A compressed block of size spaces: references of 18 bytes into a history that holds nothing
// else, its payload an eighth and a half of size.
ArchiveBuilder SpacesArchive(int32_t size) {
  Bytes group = {0x00};  // the flag byte of eight references
  for (int k = 0; k < 8; ++k) group.insert(group.end(), {0x00, 0x0F});
  Bytes payload;
  payload.reserve(static_cast<size_t>(size) / 144 * 17 + 17);
  while (payload.size() / 17 * 144 < static_cast<size_t>(size)) {
    payload.insert(payload.end(), group.begin(), group.end());
  }
  return ArchiveBuilder().Block("SPACES", HeaderFor(payload, size, 1), payload, 1);
}
#endif

// With the address space capped below the block's size, the block is still verified whole
// and streamed whole: neither holds it in memory.
TEST(StreamEntries, ABlockLargerThanTheAddressSpaceCapIsVerifiedAndStreamed) {
#ifdef QUARVEL_ASAN
  GTEST_SKIP() << "the address space cap does not work under AddressSanitizer";
#else
  constexpr int32_t kSize = 320 << 20;
  TempDir dir;
  std::vector<EntryToExtract> entries;
  {
    const ArchiveBuilder archive = SpacesArchive(kSize);
    entries = AllOf(WriteArchive(dir, "a.gzp", archive), archive);
  }
  const std::string path = entries[0].archive;
  EXPECT_EXIT(
      {
        rlimit cap;
        cap.rlim_cur = cap.rlim_max = rlim_t{256} << 20;
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(2);
        try {
          if (VerifyArchive(path).problemCount != 0) _exit(3);
          size_t bytes = 0;
          bool spaces = true;
          EntrySink sink;
          sink.bytes = [&](const uint8_t* part, size_t n) {
            bytes += n;
            spaces = spaces && std::all_of(part, part + n, [](uint8_t b) { return b == ' '; });
          };
          if (!StreamEntries(entries, sink, NoStop()).Ok()) _exit(4);
          _exit(bytes == size_t{kSize} && spaces ? 0 : 5);
        } catch (...) {
          _exit(6);
        }
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace quarvel::test
