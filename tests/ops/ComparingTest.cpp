// Contents of two archives' entries compared as they decode: parts of different sizes on the
// two sides, entries of several parts, more pairs than the queue between the streams holds,
// and the first entry that cannot be read ending the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/Comparing.h"
#include "ops/ListedRows.h"
#include "tests/ops/OpsTestSupport.h"

namespace quarvel::test {
namespace {

// Bytes that compress, several parts long, with a byte to change near the end.
std::string Long(char last) {
  std::string s;
  // The running length put into each line varies the text, and the loop may pass its bound by part
  // of a line. Each call builds the same bytes, so two calls can differ only in the last one.
  while (s.size() < (size_t{3} << 20) + 5)
    s += "a line of a mission script " + std::to_string(s.size() % 89);
  // Overwrites instead of appending, so Long('x') and Long('y') have equal sizes.
  s.back() = last;
  return s;
}

// The pairs of the entries at the same positions of two archives.
std::vector<EntryPair> PairsOf(const std::string& a, const ArchiveBuilder& archiveA,
                               const std::string& b, const ArchiveBuilder& archiveB) {
  const std::vector<IndexEntry> ea = archiveA.Entries(), eb = archiveB.Entries();
  std::vector<EntryPair> pairs;
  // Stops at the shorter list: an entry with no partner at its position gets no pair.
  for (size_t i = 0; i < ea.size() && i < eb.size(); ++i) {
    pairs.push_back({{a, ChosenOf(ea[i], i)}, {b, ChosenOf(eb[i], i)}});
  }
  return pairs;
}

class ComparingTest : public ::testing::Test {
 protected:
  // Each call writes the same two names in dir_, so a test's second Compare reuses the paths of
  // its first.
  ContentComparison Compare(const ArchiveBuilder& a, const ArchiveBuilder& b) {
    return CompareContents(
        PairsOf(WriteArchive(dir_, "a.gzp", a), a, WriteArchive(dir_, "b.gzp", b), b), NoStop());
  }
  TempDir dir_;
};

TEST_F(ComparingTest, DecodedBytesDecideWhateverTheMethodAndParts) {
  const std::string same = Long('x');
  const ArchiveBuilder a = ArchiveBuilder()
                               .Stored("same-long", same)
                               .Stored("last-byte", Long('x'))
                               .Compressed("first-byte", "abcdef abcdef abcdef")
                               .Stored("longer", "abc")
                               .Stored("empty", "")
                               .Compressed("small", "kabuto kabuto kabuto");
  const ArchiveBuilder b = ArchiveBuilder()
                               .Compressed("same-long", same)
                               .Compressed("last-byte", Long('y'))
                               .Compressed("first-byte", "Abcdef abcdef abcdef")
                               .Stored("longer", "abcd")
                               .Compressed("empty", "")
                               .Stored("small", "kabuto kabuto kabuto");
  const ContentComparison r = Compare(a, b);
  ASSERT_TRUE(r.failure.Ok()) << r.failure.message;
  // One flag per pair, in list order. "longer" differs only in length, as "abc" begins "abcd";
  // "same-long", "empty" and "small" are stored on one side and compressed on the other, yet count
  // as equal.
  EXPECT_EQ(r.differ, (std::vector<bool>{false, true, true, true, false, false}));
}

TEST_F(ComparingTest, MorePairsThanTheQueueHoldsKeepTheirOwnResults) {
  ArchiveBuilder a, b;
  std::vector<bool> expected;
  for (int i = 0; i < 40; ++i) {
    const std::string text = "entry " + std::to_string(i) + std::string(size_t(i) * 50, 'q');
    // True for 1, 4, 7 up to 37, 13 of the 40 pairs, so results shifted by one place would not
    // match.
    const bool differs = i % 3 == 1;
    a.Stored("e" + std::to_string(i), text);
    // Dropping the first character and adding "!" keeps the length, so the sizes cannot give the
    // difference away: "entry 1q..." becomes "ntry 1q...!".
    b.Compressed("e" + std::to_string(i), differs ? text.substr(1) + "!" : text);
    expected.push_back(differs);
  }
  const ContentComparison r = Compare(a, b);
  ASSERT_TRUE(r.failure.Ok()) << r.failure.message;
  EXPECT_EQ(r.differ, expected);
}

TEST_F(ComparingTest, AnEntryThatCannotBeReadEndsTheRunNamingItsSide) {
  const Bytes payload = ToBytes("short");
  // Declares nine bytes of content over a payload of five, so reading the entry runs out of bytes.
  // The first field is 5 + 16 = 21.
  const BlockHeader cut{static_cast<int32_t>(payload.size() + 16), 9, 0, kMethodStored};
  for (const bool inB : {false, true}) {
    SCOPED_TRACE(inB ? "damaged in b" : "damaged in a");
    ArchiveBuilder good = ArchiveBuilder().Stored("one", "1").Stored("two", "123456789");
    ArchiveBuilder bad =
        ArchiveBuilder().Stored("one", "1").Block("two", cut, payload, kMethodStored);
    const ContentComparison r = inB ? Compare(good, bad) : Compare(bad, good);
    EXPECT_FALSE(r.failure.Ok());
    // Entry 0 reads well on both sides, so the failure belongs to position 1 whichever archive
    // holds the cut block.
    EXPECT_EQ(r.failure.entry, 1u);
    EXPECT_EQ(r.failureInB, inB);
    EXPECT_EQ(r.failure.message, "Read beyond end of file");
  }
}

}  // namespace
}  // namespace quarvel::test
