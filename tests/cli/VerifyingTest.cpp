// The archive check on damaged input: whatever the bytes say, it reports problems and
// never fails a read, since it checks every offset and size against the file first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/Lzss.h"
#include "ops/Verifying.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/Seed.h"

namespace quarvel::test {
namespace {

Bytes Sample() {
  return ArchiveBuilder()
      .Stored("first.txt", "stored contents")
      .Compressed("second.bin", std::string(500, 'r') + "end")
      .Stored("", "")
      .Build();
}

// Changes one to eight random bytes, or cuts the file at a random length.
Bytes Mutated(Bytes bytes, std::mt19937& rng) {
  if (rng() % 8 == 0) {
    bytes.resize(rng() % (bytes.size() + 1));
    return bytes;
  }
  const int changes = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < changes; ++i) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
  return bytes;
}

TEST(Verifying, SampleIsClean) {
  TempDir dir;
  WriteFileBytes(dir.File("a.gzp"), Sample());
  const VerifyReport report = VerifyArchive(dir.File("a.gzp"));
  EXPECT_EQ(report.entries, 3u);
  EXPECT_EQ(report.problemCount, 0u);
  EXPECT_TRUE(report.problems.empty());
}

TEST(Verifying, DamagedArchivesNeverFailARead) {
  const unsigned seed = TestSeed();
  std::mt19937 rng(seed);
  TempDir dir;
  const std::string path = dir.File("a.gzp");
  const Bytes sample = Sample();
  for (int round = 0; round < 2000; ++round) {
    const Bytes bytes = Mutated(sample, rng);
    WriteFileBytes(path, bytes);
    VerifyReport report;
    ASSERT_NO_THROW(report = VerifyArchive(path)) << "seed " << seed << " round " << round;
    ASSERT_EQ(report.problems.size(), std::min(report.problemCount, VerifyReport::kHeldProblems));
    for (const VerifyProblem& p : report.problems) {
      ASSERT_LT(p.entry, static_cast<int64_t>(report.entries)) << p.text;
      ASSERT_FALSE(p.text.empty());
    }
    if (bytes == sample) {
      EXPECT_TRUE(report.problems.empty());
    }
  }
}

// The archive header with indexOffset 8, an index header counting 2^31 - 1 entries, then
// 18 zero bytes for each entry it really holds.
Bytes ZeroEntries(size_t entries) {
  Bytes bytes = {0x01, 0xF1, 0x08, 0x66, 8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  bytes.resize(bytes.size() + 18 * entries);
  return bytes;
}

// Each zero entry has five problems: its packed size of 0, and the archive header read as
// its block header (packed size, original size and method differing, the method unknown).
// The index running past the end of the file is one more.
struct FloodCase {
  size_t entries;
  size_t problems;
  size_t held;
};
// clang-format off
constexpr FloodCase kFloodCases[] = {
    // entries  problems  held
    {0,         1,        1},
    {10,        51,       51},
    {199,       996,      996},
    {200,       1001,     1000},
    {5000,      25001,    1000},
};
// clang-format on

TEST(Verifying, HoldsTheFirstProblemsAndCountsThemAll) {
  TempDir dir;
  const std::string path = dir.File("zeros.gzp");
  for (const FloodCase& c : kFloodCases) {
    SCOPED_TRACE(c.entries);
    WriteFileBytes(path, ZeroEntries(c.entries));
    const VerifyReport report = VerifyArchive(path);
    EXPECT_EQ(report.entries, c.entries);
    EXPECT_EQ(report.problemCount, c.problems);
    ASSERT_EQ(report.problems.size(), c.held);

    std::vector<VerifyProblem> streamed;
    File file = File::Open(path, OpenMode::ReadOnly);
    const VerifyCounts counts =
        VerifyArchive(file, [&](const VerifyProblem& p) { streamed.push_back(p); });
    EXPECT_EQ(counts.entries, c.entries);
    EXPECT_EQ(counts.problems, c.problems);
    ASSERT_EQ(streamed.size(), c.problems);
    for (size_t i = 0; i < c.held; ++i) {
      EXPECT_EQ(report.problems[i].entry, streamed[i].entry) << i;
      EXPECT_EQ(report.problems[i].text, streamed[i].text) << i;
    }
    // The index problem comes first, then the entries' in index order.
    EXPECT_EQ(streamed.front().entry, VerifyProblem::kWholeArchive);
    EXPECT_EQ(streamed.back().entry, static_cast<int64_t>(c.entries) - 1);
  }
}

// The bound must hold for the stream that expands most: one byte repeated, every token a
// match of 18 bytes. A bound below it would report sound blocks as damaged.
TEST(Verifying, ExpansionBoundHoldsForTheDensestStream) {
  const std::string run(100000, 'a');
  Bytes stream(run.size() + 2);
  const size_t m =
      Compress(reinterpret_cast<const uint8_t*>(run.data()), run.size(), 0, stream.data());
  ASSERT_LT(m, run.size());
  EXPECT_LE(static_cast<int64_t>(run.size()), MaxExpandedSize(static_cast<int64_t>(m)));
  EXPECT_GT(run.size(), 8 * m) << "the stream is not the densest kind";
}

// The exact bound, worked out by hand: a flag byte, then 2-byte matches of 18 bytes, an
// odd byte left over a literal; 17 bytes make one full group of 144.
struct BoundCase {
  int64_t payload;
  int64_t most;
};
// clang-format off
constexpr BoundCase kBoundCases[] = {
    // payload  most
    {-5,        0},
    {0,         0},
    {1,         0},     // a flag byte alone
    {2,         1},     // flag, literal
    {3,         18},    // flag, match
    {4,         19},    // flag, match, literal
    {16,        127},   // flag, seven matches, literal
    {17,        144},   // one full group
    {18,        144},   // and a flag byte alone
    {19,        145},
    {20,        162},
    {34,        288},
};
// clang-format on

TEST(Verifying, ExpansionBoundIsExact) {
  for (const BoundCase& c : kBoundCases) EXPECT_EQ(MaxExpandedSize(c.payload), c.most) << c.payload;
}

}  // namespace
}  // namespace quarvel::test
