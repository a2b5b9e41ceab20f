// Adding on several threads: the archive is byte for byte the one a single thread makes,
// whatever the number of threads, the levels and the sizes of the files.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ops/WorkerPool.h"
#include "tests/codec/CorpusFiles.h"
#include "tests/rewrite/RewriteFixture.h"

namespace quarvel::testing {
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
        archive, paths, [&] { return levels[asked++ % levels.size()]; }, {}, jobs);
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
    AddFiles(archive, paths, level, {}, 4);
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("f8\" changed"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ArchiveBytes(), before);
}

}  // namespace
}  // namespace quarvel::testing
