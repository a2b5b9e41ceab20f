// Adding on several threads: the archive is byte for byte the one a single thread makes,
// whatever the number of threads, the levels and the sizes of the files.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/Lzss.h"
#include "ops/WorkerPool.h"
#include "tests/codec/CorpusFiles.h"
#include "tests/rewrite/RewriteFixture.h"

namespace quarvel::test {
namespace {

class ParallelAdd : public RewriteTest {
 protected:
  // The archive made from an archive holding one entry by adding paths on jobs threads,
  // the level of the k-th file being levels[k % levels.size()].
  Bytes AddedWith(size_t jobs, const std::vector<std::string>& paths,
                  const std::vector<int>& levels) {
    ArchiveBuilder().Stored("old.txt", "the entry that was there").WriteTo(archive);
    size_t asked = 0;
    AddFiles(
        archive, paths, [&] { return levels[asked++ % levels.size()]; }, NoStop(), {}, jobs);
    EXPECT_EQ(asked, paths.size());
    return ArchiveBytes();
  }

  void ExpectSameForEveryJobCount(const std::vector<std::string>& paths,
                                  const std::vector<int>& levels) {
    const Bytes single = AddedWith(1, paths, levels);
    EXPECT_EQ(ReadContent(archive).files.size(), paths.size() + 1);
    for (size_t jobs : {size_t{2}, size_t{7}, AllCores()}) {
      SCOPED_TRACE("jobs " + std::to_string(jobs));
      EXPECT_EQ(AddedWith(jobs, paths, levels), single);
    }
  }

  // Files from 0 bytes up: the lengths around the shortest and longest match, data that
  // does not pay (stored) and data that does, one of them 30 MB.
  std::vector<std::string> EdgeFiles() {
    std::mt19937 rng(18);
    std::vector<std::string> paths;
    for (size_t n : {0, 1, 2, 3, 17, 18, 19, 4095, 4096, 4097}) {
      paths.push_back(MakeFile("a" + std::to_string(n), std::string(n, 'a')));
      paths.push_back(MakeFile("noise" + std::to_string(n), Noise(n, rng())));
    }
    std::string big;
    while (big.size() < (size_t{30} << 20)) {
      big += Noise(1 + rng() % 3000, rng());
      big += std::string(rng() % 5000, char('a' + rng() % 26));
      big += "mission " + std::to_string(big.size()) + " objectives: hold the ridge; ";
    }
    big.resize(size_t{30} << 20);
    paths.push_back(MakeFile("big.bin", big));
    paths.push_back(MakeFile("last.txt", "after the big one"));
    return paths;
  }
};

TEST_F(ParallelAdd, EdgeFilesAtEachLevelAreByteIdentical) {
  const std::vector<std::string> paths = EdgeFiles();
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ExpectSameForEveryJobCount(paths, {level});
  }
}

TEST_F(ParallelAdd, CorpusInMixedLevelsIsByteIdentical) {
  const std::filesystem::path folder = CorpusFolder();
  ASSERT_FALSE(folder.empty()) << "the corpus is missing";
  std::vector<std::string> paths;
  for (const CorpusFile& f : ReadCorpus(folder)) {
    paths.push_back(MakeFile(f.name, std::string(f.bytes.begin(), f.bytes.end())));
  }
  ASSERT_GE(paths.size(), 5u);
  // Each level meets each file across the rounds, in an order no thread count shares.
  for (const std::vector<int>& levels :
       {std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 2, 0}, std::vector<int>{1, 0}}) {
    ExpectSameForEveryJobCount(paths, levels);
  }
}

// A failure in a file far ahead of the writer fails the command with the archive as it
// was, whichever thread read the file.
TEST_F(ParallelAdd, AFileThatChangedAheadOfTheWriterLeavesTheArchiveByteForByte) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) paths.push_back(MakeFile("f" + std::to_string(i), Noise(9000, i)));
  ArchiveBuilder().Stored("old.txt", "x").WriteTo(archive);
  const Bytes before = ArchiveBytes();
  size_t asked = 0;
  const LevelFn level = [&] {
    if (++asked == 9) WriteFileText(paths[8], "shorter now");
    return 0;
  };
  try {
    AddFiles(archive, paths, level, NoStop(), {}, 4);
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), paths[8] + " changed while it was being added");
  }
  EXPECT_EQ(ArchiveBytes(), before);
}

// ---------------------------------------------------------------------------
// Large files stream: the same blocks as compressing the whole file at once
// ---------------------------------------------------------------------------

constexpr size_t kMiB = size_t{1} << 20;

std::string Bytes2Text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// Pays in its first part and not in all: the stream reaches the file's length only in the
// last 1 MiB read.
std::string StopsPayingInTheLastChunk() {
  std::string data(700 * 1024, 'z');
  data += Noise(8 * 700 * 1024 - 20000, 77);
  return data;
}

// The block the whole file gives: Compress's stream when it is shorter, else stored.
void AppendWholeFileBlock(ArchiveBuilder& b, const std::string& name, const std::string& data,
                          int level) {
  if (level <= 2) {
    Bytes stream(CompressRoom(data.size()));
    const size_t m =
        Compress(reinterpret_cast<const uint8_t*>(data.data()), data.size(), level, stream.data());
    if (m < data.size()) {
      stream.resize(m);
      b.Block(name, BlockHeader{int32_t(m + 16), int32_t(data.size()), 0, kMethodCompressed},
              stream, kMethodCompressed);
      return;
    }
  }
  b.Stored(name, data);
}

TEST_F(ParallelAdd, TheLastChunkFixtureStopsPayingOnlyThere) {
  const std::string data = StopsPayingInTheLastChunk();
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  for (int level = 0; level <= 2; ++level) {
    Bytes stream(CompressRoom(data.size()));
    EXPECT_GE(Compress(bytes, data.size(), level, stream.data()), data.size());
    LzssEncoder encoder(data.size(), level);
    std::vector<uint8_t> out;
    const size_t beforeLast = (data.size() - 1) / kMiB * kMiB;
    encoder.Feed(bytes, beforeLast, out);
    EXPECT_FALSE(encoder.GaveUp()) << "level " << level;
  }
}

TEST_F(ParallelAdd, LargeFilesStreamTheBlocksOfTheWholeFile) {
  std::mt19937 rng(4);
  std::string text;
  while (text.size() < 9 * kMiB) text += "line " + std::to_string(rng() % 100000) + " of orders; ";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"text.txt", text},
      {"last_chunk.bin", StopsPayingInTheLastChunk()},
      {"noise.bin", Noise(4 * kMiB, 9)},
      {"exactly.bin", std::string(4 * kMiB, 'e')},
      {"small.txt", text.substr(0, 5000)},
  };
  std::vector<std::string> paths;
  for (const auto& [name, data] : files) paths.push_back(MakeFile(name, data));
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ArchiveBuilder expected;
    expected.Stored("old.txt", "the entry that was there");
    for (const auto& [name, data] : files) AppendWholeFileBlock(expected, name, data, level);
    for (size_t jobs : {size_t{1}, AllCores()}) {
      SCOPED_TRACE("jobs " + std::to_string(jobs));
      const Bytes added = AddedWith(jobs, paths, {level});
      ASSERT_TRUE(added == expected.Build());
    }
  }
}

// Many files, sized on the pool a run at a time while the first runs are already read: the
// archive is the one a single thread makes.
TEST_F(ParallelAdd, ManyFilesReadWhileOthersAreSizedGiveTheArchiveOfOneThread) {
  std::mt19937 rng(27);
  std::vector<std::string> paths;
  for (int i = 0; i < 700; ++i) {
    const size_t n = rng() % 3000;
    const std::string data =
        i % 3 == 0 ? Noise(n, rng()) : std::string(n, char('a' + i % 26)) + Noise(n % 50, rng());
    paths.push_back(MakeFile("m" + std::to_string(i), data));
  }
  ExpectSameForEveryJobCount(paths, {0, 3, 2, 1});
}

// Among many files sized on the pool, with the first ones read meanwhile, the first file in
// order that cannot be added is told, whichever thread sized it, and nothing is written.
TEST_F(ParallelAdd, TheFirstRefusedOfManyFilesIsToldWithNothingWritten) {
  std::vector<std::string> paths;
  for (int i = 0; i < 700; ++i) paths.push_back(MakeFile("m" + std::to_string(i), Noise(500, i)));
  paths[450] = dir.File("missing450");
  paths[620] = MakeFile(std::string(255, 'n'), "refused later: its name is too long");
  ArchiveBuilder().Stored("old.txt", "x").WriteTo(archive);
  const Bytes before = ArchiveBytes();
  for (size_t jobs : {size_t{1}, size_t{7}, AllCores()}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const long writesBefore = faults::WritesSoFar();
    try {
      AddFiles(
          archive, paths, [] { return 0; }, NoStop(), {}, jobs);
      ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("File not found"), std::string::npos) << e.what();
    }
    EXPECT_EQ(faults::WritesSoFar(), writesBefore);
    EXPECT_EQ(ArchiveBytes(), before);
  }
}

// Lowers the process's limit of open files for its lifetime and takes some of those left,
// as a program with many files open has them taken.
class FewDescriptorsLeft {
 public:
  FewDescriptorsLeft(rlim_t limit, int taken) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit low = saved_;
    low.rlim_cur = std::min(limit, saved_.rlim_cur);
    lowered_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    for (int i = 0; i < taken; ++i) taken_.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  }
  ~FewDescriptorsLeft() {
    for (const int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  bool Lowered() const { return lowered_; }

 private:
  struct rlimit saved_ {};
  bool lowered_ = false;
  std::vector<int> taken_;
};

// Beyond the descriptors the sizing may keep, files are opened again at their read: the
// archive is the same, and one that another file has replaced since its sizing is told.
TEST_F(ParallelAdd, FilesBeyondTheDescriptorsLeftAreOpenedAgainAtTheirRead) {
  std::vector<std::string> paths;
  for (int i = 0; i < 600; ++i) paths.push_back(MakeFile("d" + std::to_string(i), Noise(300, i)));
  const Bytes single = AddedWith(1, paths, {0, 3});
  const FewDescriptorsLeft few(450, 100);
  ASSERT_TRUE(few.Lowered());
  for (size_t jobs : {size_t{1}, size_t{4}}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    EXPECT_EQ(AddedWith(jobs, paths, {0, 3}), single);
  }
  const std::string other = MakeFile("other", Noise(300, 599));
  ArchiveBuilder().Stored("old.txt", "x").WriteTo(archive);
  const Bytes before = ArchiveBytes();
  size_t asked = 0;
  const LevelFn level = [&] {
    if (++asked == 590) std::filesystem::rename(other, paths[599]);
    return 0;
  };
  try {
    AddFiles(archive, paths, level, NoStop(), {}, 4);
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), paths[599] + " changed while it was being added");
  }
  EXPECT_EQ(ArchiveBytes(), before);
}

// A large file that changed since it was sized fails with the archive as it was.
TEST_F(ParallelAdd, ALargeFileThatChangedSinceItWasSizedLeavesTheArchiveByteForByte) {
  const std::string big = MakeFile("big.bin", std::string(5 * kMiB, 'b'));
  ArchiveBuilder().Stored("old.txt", "x").WriteTo(archive);
  const Bytes before = ArchiveBytes();
  const LevelFn level = [&] {
    WriteFileText(big, Bytes2Text(Bytes(6 * kMiB, 'c')));
    return 0;
  };
  try {
    AddFiles(archive, {big}, level, NoStop(), {}, 2);
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), big + " changed while it was being added");
  }
  EXPECT_EQ(ArchiveBytes(), before);
}

// Rewrites the file at its size with its modification time moved back, so that neither its
// size nor a clock too coarse to tell the rewrite apart can hide it.
void RewriteAtItsSize(const std::string& path, const std::string& contents) {
  const auto sized = std::filesystem::last_write_time(path);
  WriteFileText(path, contents);
  std::filesystem::last_write_time(path, sized - std::chrono::seconds(10));
}

// Read on the pool, ahead of the writer: a file rewritten at its size after it was sized.
TEST_F(ParallelAdd, AFileRewrittenAtItsSizeAheadOfTheWriterLeavesTheArchiveByteForByte) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) paths.push_back(MakeFile("f" + std::to_string(i), Noise(9000, i)));
  ArchiveBuilder().Stored("old.txt", "x").WriteTo(archive);
  const Bytes before = ArchiveBytes();
  size_t asked = 0;
  const LevelFn level = [&] {
    if (++asked == 9) RewriteAtItsSize(paths[8], Noise(9000, 99));
    return 0;
  };
  try {
    AddFiles(archive, paths, level, NoStop(), {}, 4);
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), paths[8] + " changed while it was being added");
  }
  EXPECT_EQ(ArchiveBytes(), before);
}

// A large file that changes while it streams, right after its first 1 MiB was read and
// written: stored at once, or compressed and then read a second time to be stored.
TEST_F(ParallelAdd, ALargeFileThatChangesWhileItStreamsLeavesTheArchiveByteForByte) {
  // clang-format off
  const struct { const char* label; int level; bool grows; } kChanges[] = {
      // label                              level  grows (else rewritten at its size)
      {"stored, rewritten at its size",     3,     false},
      {"stored, grows",                     3,     true},
      {"read twice, rewritten at its size", 0,     false},
      {"read twice, grows",                 0,     true},
  };
  // clang-format on
  for (const auto& change : kChanges) {
    SCOPED_TRACE(change.label);
    const std::string big = MakeFile("big.bin", Noise(5 * kMiB, 5));
    ArchiveBuilder().Stored("old.txt", "x").WriteTo(archive);
    const Bytes before = ArchiveBytes();
    bool changed = false;
    // The stored form is written 1 MiB at a time, each right after it was read.
    RewriteObserver() = [&](const RewriteStep& step) {
      if (changed || step.kind != RewriteStep::Kind::Write || step.size != kMiB) return;
      changed = true;
      if (change.grows) {
        std::ofstream(big, std::ios::binary | std::ios::app) << "more";
      } else {
        RewriteAtItsSize(big, Noise(5 * kMiB, 6));
      }
    };
    try {
      AddFiles(
          archive, {big}, [&] { return change.level; }, NoStop(), {}, 2);
      ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), big + " changed while it was being added");
    }
    RewriteObserver() = nullptr;
    EXPECT_TRUE(changed);
    EXPECT_EQ(ArchiveBytes(), before);
  }
}

}  // namespace
}  // namespace quarvel::test
