// Delete of an archive that ends just short of 2 GiB, the most that 32-bit offsets name:
// the copies behind the end come in batches that fit below the limit, and only what
// cannot fit is refused, before anything is written. The archive is a sparse file whose
// first block, a run of zeros, takes almost all of it and never moves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "core/Error.h"
#include "tests/rewrite/RewriteFixture.h"

namespace quarvel::test {
namespace {

constexpr int64_t kLastPosition = 0x7FFFFFFF;
const std::string kGoneData(100, 'g');
constexpr int64_t kGoneBlock = 116;

Bytes I32Bytes(int32_t v) {
  Bytes out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
  return out;
}

// The filler at 8 (zeros, left a hole), "gone", the kept blocks k0, k1, ..., the index.
// Deleting "gone" moves every kept block down by less than its size, so each goes by way
// of a copy behind the end.
struct NearLimitArchive {
  int64_t size = 0;
  int32_t fillerSize = 0;
  bool fillerTwice = false;  // a second entry names the filler: each would get a copy
  std::vector<std::string> keptData;

  int64_t GoneAt() const { return 8 + int64_t{fillerSize}; }

  RawEntry Filler(const std::string& name) const {
    RawEntry e = StoredEntry(name, "", 8);
    e.packedSize = fillerSize;
    e.originalSize = fillerSize - 16;
    return e;
  }

  // In index order, where they lie with "gone" or after it went.
  std::vector<RawEntry> Entries(bool withGone) const {
    std::vector<RawEntry> entries = {Filler("filler")};
    if (fillerTwice) entries.push_back(Filler("filler again"));
    int64_t at = GoneAt();
    if (withGone) {
      entries.push_back(StoredEntry("gone", kGoneData, int32_t(at)));
      at += kGoneBlock;
    }
    for (size_t i = 0; i < keptData.size(); ++i) {
      entries.push_back(StoredEntry("k" + std::to_string(i), keptData[i], int32_t(at)));
      at += int64_t(keptData[i].size()) + 16;
    }
    return entries;
  }

  // The bytes from GoneAt() to the end, with "gone" or after it went.
  Bytes Tail(bool withGone) const {
    Bytes tail = withGone ? StoredBlock(kGoneData) : Bytes();
    for (const std::string& data : keptData) {
      const Bytes block = StoredBlock(data);
      tail.insert(tail.end(), block.begin(), block.end());
    }
    const Bytes index = RawIndex(0, Entries(withGone));
    tail.insert(tail.end(), index.begin(), index.end());
    return tail;
  }

  int32_t IndexAt(bool withGone) const {
    return int32_t(GoneAt() + int64_t(Tail(withGone).size()) -
                   int64_t(RawIndex(0, Entries(withGone)).size()));
  }
};

// Ends so that room bytes are left below 2 GiB behind the two copies of the index that a
// delete of "gone" writes after the end.
NearLimitArchive Plan(int64_t room, size_t blocks, size_t blockData, bool fillerTwice) {
  NearLimitArchive a;
  a.fillerTwice = fillerTwice;
  for (size_t i = 0; i < blocks; ++i) a.keptData.push_back(Noise(blockData, uint32_t(i)));
  const int64_t newIndexSize = int64_t(RawIndex(0, a.Entries(false)).size());
  a.size = kLastPosition - room - 2 * newIndexSize;
  a.fillerSize = int32_t(a.size - 8 - int64_t(a.Tail(true).size()));
  return a;
}

Bytes ReadAt(const std::string& path, int64_t at, int64_t n) {
  Bytes bytes(static_cast<size_t>(n));
  const int fd = open(path.c_str(), O_RDONLY);
  const ssize_t got = fd < 0 ? -1 : pread(fd, bytes.data(), bytes.size(), at);
  if (fd >= 0) close(fd);
  bytes.resize(got < 0 ? 0 : size_t(got));
  return bytes;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

bool PutAt(int fd, int64_t at, const Bytes& bytes) {
  return pwrite(fd, bytes.data(), bytes.size(), at) == ssize_t(bytes.size());
}

// Writes the archive with the filler's payload as a hole; false unless that worked.
bool WriteSparse(const std::string& path, const NearLimitArchive& a) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  Bytes fillerHeader = I32Bytes(a.fillerSize);
  for (int32_t word : {a.fillerSize - 16, 0, 2}) {
    const Bytes b = I32Bytes(word);
    fillerHeader.insert(fillerHeader.end(), b.begin(), b.end());
  }
  bool ok = ftruncate(fd, a.size) == 0 && PutAt(fd, 0, RawHeader(a.IndexAt(true))) &&
            PutAt(fd, 8, fillerHeader) && PutAt(fd, a.GoneAt(), a.Tail(true));
  struct stat st {};
  ok = ok && fstat(fd, &st) == 0 && int64_t(st.st_blocks) * 512 < (int64_t{64} << 20);
  close(fd);
  return ok;
}

struct NearLimitCase {
  const char* label;
  int64_t room;  // left below 2 GiB behind the two index copies
  size_t blocks;
  size_t blockData;
  bool fillerTwice;
  int batches;          // by way of copies behind the end, when it succeeds
  const char* refusal;  // a part of the message, when it is refused
};
void PrintTo(const NearLimitCase& c, std::ostream* os) {
  *os << c.label;
}

const NearLimitCase kNearLimitCases[] = {
    // label                           room    blocks data   twice  batches refusal
    {"room_for_all_blocks_at_once", 1 << 20, 6, 40000, false, 1, nullptr},
    {"room_for_two_blocks_at_a_time", 90000, 6, 40000, false, 3, nullptr},
    {"room_for_one_block_at_a_time", 50000, 6, 40000, false, 6, nullptr},
    {"a_block_larger_than_the_room", 30000, 6, 40000, false, 0,
     "the data block of \"k0\" can only move by way of a copy behind the archive"},
    {"no_room_for_the_index_copies", -100, 6, 40000, false, 0,
     "too close to 2 GiB for the two copies of its index"},
    {"a_result_of_2_gib_or_more", 1 << 20, 2, 1000, true, 0,
     "the archive that would remain reaches 2 GiB"},
};

class DeleteNearLimit : public RewriteTest, public ::testing::WithParamInterface<NearLimitCase> {
 protected:
  void SetUp() override {
    const NearLimitCase& c = GetParam();
    near = Plan(c.room, c.blocks, c.blockData, c.fillerTwice);
    if (!WriteSparse(archive, near)) GTEST_SKIP() << "no sparse file of 2 GiB here";
  }

  NearLimitArchive near;
};

TEST_P(DeleteNearLimit, MovesInBatchesBelowTheLimitOrRefusesUnchanged) {
  const NearLimitCase& c = GetParam();
  const Bytes headBefore = ReadAt(archive, 0, 24);
  int64_t furthest = 0;
  RewriteObserver() = [&](const RewriteStep& s) {
    if (s.kind == RewriteStep::Kind::Write || s.kind == RewriteStep::Kind::Reserve)
      furthest = std::max(furthest, s.position + int64_t(s.size));
  };
  const long writes = faults::WritesSoFar();
  std::string refusal;
  try {
    DeleteNames({"gone"});
  } catch (const Error& e) {
    refusal = e.what();
  }

  const bool withGone = c.refusal != nullptr;
  if (withGone) {
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("the archive was not changed"), std::string::npos) << refusal;
    EXPECT_EQ(faults::WritesSoFar(), writes);
  } else {
    EXPECT_EQ(refusal, "");
    EXPECT_LE(furthest, kLastPosition);
    EXPECT_EQ(LastRewriteStats().indexSwitches, uint64_t(2 + 2 * c.batches));
  }
  const Bytes tail = near.Tail(withGone);
  EXPECT_EQ(FileSize(archive), near.GoneAt() + int64_t(tail.size()));
  EXPECT_EQ(ReadAt(archive, 0, 8), RawHeader(near.IndexAt(withGone)));
  EXPECT_EQ(ReadAt(archive, 8, 16), Bytes(headBefore.begin() + 8, headBefore.end()));
  EXPECT_EQ(ReadAt(archive, near.GoneAt(), int64_t(tail.size())), tail);
  EXPECT_EQ(window.RowCount(), near.Entries(withGone).size());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteNearLimit, ::testing::ValuesIn(kNearLimitCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::test
