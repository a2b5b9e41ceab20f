// The multi-source view through MemoryWindow: merge, order, Source texts, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "core/Error.h"
#include "core/Text.h"
#include "ops/Listing.h"
#include "ops/MultiSource.h"
#include "tests/ops/OpsTestSupport.h"
#include "tests/support/Seed.h"
#include "view/Opening.h"

namespace quarvel::test {
namespace {

// Checks how several archives become one list with one row for each name, letter case ignored. The
// fixture's tests write small archives into a temporary folder, merge them through
// GZPMultiSourceExecute, and then compare rows, status texts, session.ArchivePath and the recorded
// update bracket. The sizes and letter case of the stored entries differ on purpose, so a row
// shows which archive it was taken from. Further tests call MergeArchives directly, without a
// window, and the last two compare the merge with a plain scan over random names and check the
// name hash.
const std::string kSignatureError = "Error: invalid signature in file";

// Records the update bracket with the number of rows at each end of it, and can turn the
// path order round to show that the window's comparison decides it.
class RecordingWindow : public MemoryWindow {
 public:
  // The count is taken before the base call. "begin 0" followed by "end 1" therefore shows that
  // the row arrived inside the bracket, not after it.
  void BeginUpdate() override {
    events.push_back("begin " + std::to_string(RowCount()));
    MemoryWindow::BeginUpdate();
  }
  void EndUpdate() override {
    events.push_back("end " + std::to_string(RowCount()));
    MemoryWindow::EndUpdate();
  }
  // Swapping the arguments reverses the order but keeps it consistent, and equal paths still
  // compare equal.
  int ComparePaths(const std::string& a, const std::string& b) const override {
    return reversed ? MemoryWindow::ComparePaths(b, a) : MemoryWindow::ComparePaths(a, b);
  }
  std::vector<std::string> events;
  bool reversed = false;
};

class MultiSourceTest : public ::testing::Test {
 protected:
  // The name matters twice: it decides the place in the reading order, and it is the text expected
  // in the Source column.
  std::string Archive(const std::string& name, const ArchiveBuilder& archive) {
    return WriteArchive(dir, name, archive);
  }
  // A list passed here always counts as a choice made; the cancelled case needs std::nullopt and
  // so calls GZPMultiSourceExecute itself.
  void Merge(const std::vector<std::string>& paths) {
    GZPMultiSourceExecute(window, session, paths);
  }
  // GoogleTest builds a new fixture object for each test, so events starts empty and no row or
  // path carries over.
  TempDir dir;
  RecordingWindow window;
  Session session;
};

// An archive is listed first so that there are rows and a path to lose. The empty events cover
// both calls: neither the plain listing nor the cancelled choice opens an update bracket.
TEST_F(MultiSourceTest, CancelOnlySaysSo) {
  const std::string listed = Archive("l.gzp", ArchiveBuilder().Stored("A", "").Stored("B", ""));
  GZPOpenMain(window, session, listed);
  GZPMultiSourceExecute(window, session, std::nullopt);
  EXPECT_EQ(window.StatusText(), "No multiple sources selected");
  EXPECT_EQ(window.RowCount(), 2u);
  EXPECT_EQ(session.ArchivePath, listed);
  EXPECT_TRUE(window.AddingEnabled());
  EXPECT_TRUE(window.events.empty());
}

// By byte value "B" (0x42) comes before "a" (0x61), so reading a.gzp first needs a comparison that
// ignores case. The paths are also passed in the opposite order, so the order of choice cannot
// give this result either.
TEST_F(MultiSourceTest, ArchivesAreReadInOrderRegardlessOfCase) {
  const std::string upper = Archive("B.GZP", ArchiveBuilder().Stored("X", "from B"));
  const std::string lower = Archive("a.gzp", ArchiveBuilder().Stored("X", "from a!"));
  Merge({upper, lower});
  ASSERT_EQ(window.RowCount(), 1u);
  EXPECT_EQ(window.RowAt(0).Source(), "a.gzp B.GZP");
  EXPECT_EQ(window.RowAt(0).FullSourcePath(), lower);
  // "from a!" has 7 bytes and "from B" has 6, so the size proves whose entry the row describes.
  EXPECT_EQ(window.RowAt(0).Text(kColSize), "7");
  EXPECT_EQ(window.StatusHistory(),
            (std::vector<std::string>{"Multiple Sources selected", lower, upper}));
  // ArchivePath moves along with the reading and ends on the last archive, while the row's
  // FullSourcePath stays with the first holder.
  EXPECT_EQ(session.ArchivePath, upper);
  EXPECT_FALSE(window.AddingEnabled());
  EXPECT_EQ(window.events, (std::vector<std::string>{"begin 0", "end 1"}));
}

TEST_F(MultiSourceTest, TheWindowsComparisonDecidesTheOrder) {
  const std::string a = Archive("a.gzp", ArchiveBuilder().Stored("X", "a"));
  const std::string b = Archive("b.gzp", ArchiveBuilder().Stored("X", "bb"));
  window.reversed = true;
  Merge({a, b});
  ASSERT_EQ(window.RowCount(), 1u);
  EXPECT_EQ(window.RowAt(0).Source(), "b.gzp a.gzp");
  EXPECT_EQ(window.RowAt(0).FullSourcePath(), b);
  EXPECT_EQ(session.ArchivePath, a);
}

// X comes first in a.gzp so that the winning entry has a start position of its own: blocks begin
// at 8, and 8 + 16 = 24.
TEST_F(MultiSourceTest, FirstArchiveWinsWithItsLetterCase) {
  const std::string a =
      Archive("a.gzp", ArchiveBuilder().Stored("X", "").Stored("TREE.TGA", "first!"));
  const std::string b = Archive("b.gzp", ArchiveBuilder().Stored("tree.tga", "2nd"));
  Merge({b, a});
  ASSERT_EQ(window.RowCount(), 2u);
  const Row& tree = window.RowAt(1);
  EXPECT_EQ(tree.Name(), "TREE.TGA");
  EXPECT_EQ(tree.Text(kColType), "TGA");
  EXPECT_EQ(tree.Text(kColSize), "6");
  EXPECT_EQ(tree.Source(), "a.gzp b.gzp");
  EXPECT_EQ(tree.FullSourcePath(), a);
  EXPECT_EQ(tree.Startpos(), "24");  // after X's 16-byte block
}

// Source gets one name for each matching entry, not for each archive: c.gzp holds both "x" and "X"
// and is therefore named twice.
TEST_F(MultiSourceTest, SourceNamesEveryHolderInReadingOrder) {
  const std::string a = Archive("a.gzp", ArchiveBuilder().Stored("X", ""));
  const std::string b = Archive("b.gzp", ArchiveBuilder().Stored("Y", ""));
  const std::string c = Archive("c.gzp", ArchiveBuilder().Stored("x", "").Stored("X", ""));
  Merge({c, b, a});
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(ColumnTexts(window, kColSource),
            (std::vector<std::string>{"a.gzp c.gzp c.gzp", "b.gzp"}));
}

TEST_F(MultiSourceTest, OneArchiveMergesItsOwnDuplicates) {
  const std::string a =
      Archive("a.gzp", ArchiveBuilder().Stored("A", "1").Stored("B", "").Stored("a", "22"));
  Merge({a});
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ColumnTexts(window, kColSource), (std::vector<std::string>{"a.gzp a.gzp", "a.gzp"}));
  EXPECT_EQ(window.RowAt(0).Text(kColSize), "1");
  EXPECT_EQ(window.StatusText(), a);

  // The same archive listed alone keeps all three rows, so folding duplicates belongs to the merge
  // and not to reading the index.
  MemoryWindow single;
  GZPOpenMain(single, session, a);
  EXPECT_EQ(single.RowCount(), 3u);
}

// The "x" of b.gzp joins row X and adds no row, so W directly follows Z.
TEST_F(MultiSourceTest, RowsStandInOrderOfFirstAppearance) {
  const std::string a = Archive("a.gzp", ArchiveBuilder().Stored("X", "").Stored("Y", ""));
  const std::string b =
      Archive("b.gzp", ArchiveBuilder().Stored("Z", "").Stored("x", "").Stored("W", ""));
  Merge({a, b});
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"X", "Y", "Z", "W"}));
  EXPECT_EQ(ColumnTexts(window, kColFullSourcePath), (std::vector<std::string>{a, a, b, b}));
}

// 0xC9 and 0xE9 differ by 0x20, as do "[" and "{", just like "A" and "a". Folding by that bit
// alone would join these names; the range check on letters keeps them as four rows.
TEST_F(MultiSourceTest, OnlyAToZFold) {
  const std::string a = Archive("a.gzp", ArchiveBuilder().Stored("\xE9.TGA", ""));
  const std::string b = Archive(
      "b.gzp", ArchiveBuilder().Stored("\xC9.TGA", "").Stored("[.TGA", "").Stored("{.tga", ""));
  Merge({a, b});
  EXPECT_EQ(ColumnTexts(window, kColName),
            (std::vector<std::string>{"\xE9.TGA", "\xC9.TGA", "[.TGA", "{.tga"}));
}

// A wrong signature ends the merge without an exception: c.gzp is not read, and the error text
// follows the path of b.gzp in the history.
TEST_F(MultiSourceTest, WrongSignatureKeepsTheRowsBeforeIt) {
  const std::string a = Archive("a.gzp", ArchiveBuilder().Stored("A", ""));
  const std::string b = dir.File("b.gzp");
  WriteFileText(b, "not an archive");
  const std::string c = Archive("c.gzp", ArchiveBuilder().Stored("C", ""));
  Merge({a, b, c});
  EXPECT_EQ(ColumnTexts(window, kColName), std::vector<std::string>{"A"});
  EXPECT_EQ(window.StatusHistory(),
            (std::vector<std::string>{"Multiple Sources selected", a, b, kSignatureError}));
  EXPECT_EQ(session.ArchivePath, b);
  EXPECT_EQ(window.events, (std::vector<std::string>{"begin 0", "end 1"}));
  EXPECT_EQ(window.UpdateDepth(), 0);
}

// ArchivePath already names the missing file while the status still shows a.gzp, so the path is
// set before the open and the text only after it succeeds. The bracket must close during the
// exception too, which is what the depth of 0 checks.
TEST_F(MultiSourceTest, FailingOpenThrowsAndNamesTheFailedArchive) {
  const std::string a = Archive("a.gzp", ArchiveBuilder().Stored("A", ""));
  const std::string missing = dir.File("b.gzp");
  EXPECT_THROW(Merge({a, missing}), IoError);
  EXPECT_EQ(ColumnTexts(window, kColName), std::vector<std::string>{"A"});
  EXPECT_EQ(session.ArchivePath, missing);
  EXPECT_EQ(window.StatusText(), a);
  EXPECT_EQ(window.events, (std::vector<std::string>{"begin 0", "end 1"}));
  EXPECT_EQ(window.UpdateDepth(), 0);
}

// The missing file sorts first, so b.gzp is never reached although it was chosen first.
TEST_F(MultiSourceTest, FailingOpenOfTheFirstArchive) {
  const std::string missing = dir.File("a.gzp");
  const std::string b = Archive("b.gzp", ArchiveBuilder().Stored("B", ""));
  EXPECT_THROW(Merge({b, missing}), IoError);
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_EQ(window.StatusText(), "Multiple Sources selected");
  EXPECT_EQ(session.ArchivePath, missing);
  EXPECT_EQ(window.UpdateDepth(), 0);
}

// Entries are merged as they are read. Before the cut name fails, C has become a row and "a" has
// added b.gzp to the Source of row A.
TEST_F(MultiSourceTest, IndexCutShortKeepsWhatWasMerged) {
  const std::string a = Archive("a.gzp", ArchiveBuilder().Stored("A", "").Stored("B", ""));
  const std::string b =
      Archive("b.gzp", ArchiveBuilder().Stored("C", "").Stored("a", "").Stored("DDD", ""));
  Bytes bytes = ReadFileBytes(b);
  bytes.resize(bytes.size() - 2);  // into DDD's name
  WriteFileBytes(b, bytes);
  EXPECT_THROW(Merge({a, b}), IoError);
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(window.RowAt(0).Source(), "a.gzp b.gzp");
  EXPECT_EQ(window.events, (std::vector<std::string>{"begin 0", "end 3"}));
}

// The merge without a window: which archive each entry comes from, which hold it too,
// and what a merge cut short leaves.
TEST(MergeArchivesTest, EntriesKnowTheirFirstHolderAndTheOthers) {
  TempDir dir;
  const std::string a =
      WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("TREE.TGA", "t").Stored("rock.wav", "r1"));
  const std::string c = WriteArchive(
      dir, "c.gzp",
      ArchiveBuilder().Stored("ROCK.wav", "r2").Stored("lic.txt", "l").Stored("tree.tga", "t2"));
  MergedListing merged;
  std::vector<std::string> opened;
  // MergeArchives keeps the order it is given, here c before a; sorting by path happens only on
  // the way through the window.
  MergeArchives({c, a}, merged, [&](const std::string& path) { opened.push_back(path); });
  EXPECT_EQ(opened, (std::vector<std::string>{c, a}));
  EXPECT_EQ(merged.archives, opened);
  EXPECT_FALSE(merged.badSignature);
  ASSERT_EQ(merged.entries.size(), 3u);
  const std::vector<std::string> names{merged.entries[0].entry.name, merged.entries[1].entry.name,
                                       merged.entries[2].entry.name};
  EXPECT_EQ(names, (std::vector<std::string>{"ROCK.wav", "lic.txt", "tree.tga"}));
  // Archives are referred to by their index in merged.archives: 0 is c.gzp, the first holder, and
  // the 1 in alsoIn is a.gzp.
  EXPECT_EQ(merged.entries[0].archive, 0u);
  EXPECT_EQ(merged.entries[0].alsoIn, std::vector<size_t>{1});
  EXPECT_TRUE(merged.entries[1].alsoIn.empty());
  EXPECT_EQ(merged.entries[2].entry.originalSize, 2);  // c's own entry, not a's
}

TEST(MergeArchivesTest, AFailureLeavesWhatWasMergedBeforeIt) {
  TempDir dir;
  const std::string a = WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("A", ""));
  const std::string bad = dir.File("bad.gzp");
  WriteFileText(bad, "not an archive");
  const std::string missing = dir.File("missing.gzp");
  MergedListing quiet;
  // missing.gzp would throw if it were tried, so the quiet return shows that the merge stops at
  // the bad signature.
  MergeArchives({a, bad, missing}, quiet);
  EXPECT_TRUE(quiet.badSignature);
  EXPECT_EQ(quiet.archives, (std::vector<std::string>{a, bad}));
  EXPECT_EQ(quiet.entries.size(), 1u);
  MergedListing thrown;
  EXPECT_THROW(MergeArchives({a, missing, bad}, thrown), IoError);
  // The archive that failed to open is still the last in archives, so a caller can name it; opened
  // counts only a.gzp.
  EXPECT_EQ(thrown.archives, (std::vector<std::string>{a, missing}));
  EXPECT_EQ(thrown.opened, 1u);
  EXPECT_EQ(thrown.entries.size(), 1u);
}

// The merge as the plain scan of every row would do it, to check the lookup against.
std::vector<Row> ReferenceMerge(const std::vector<std::pair<std::string, ArchiveBuilder>>& sorted) {
  // The caller must pass the archives already in reading order, since nothing is sorted here.
  // Comparing each entry with every row is slow but plainly correct, and with 1200 entries at most
  // it is cheap enough.
  std::vector<Row> rows;
  for (const auto& [path, archive] : sorted) {
    for (const IndexEntry& e : archive.Entries()) {
      auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
        return UpperAscii(r.Name()) == UpperAscii(e.name);
      });
      if (same == rows.end()) {
        rows.push_back(BuildRow(e, path));
      } else {
        same->AddAlsoIn(std::make_shared<ListedArchive>(path));
      }
    }
  }
  return rows;
}

TEST_F(MultiSourceTest, LookupMatchesThePlainScan) {
  const unsigned seed = TestSeed();
  // The trace prints the seed with any failure, and mt19937 gives the same sequence for the same
  // seed, so the failing names can be produced again.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Letters that fold, and bytes beside a to z and A to Z that must not.
  const std::string letters = "aAbBzZ_\xE9\xC9@[`{";
  std::vector<std::pair<std::string, ArchiveBuilder>> archives;
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) {
    ArchiveBuilder archive;
    for (int n = 0; n < 200; ++n) {
      // One to three characters out of 13 make repeated names frequent, both within an archive and
      // across archives.
      std::string name(1 + random() % 3, ' ');
      for (char& ch : name) ch = letters[random() % letters.size()];
      if (random() % 4 == 0) name.insert(0, "LongStem");  // across eight bytes
      // Data of 0 to 4 bytes lets the size column often reveal a row built from the wrong
      // duplicate.
      archive.Stored(name, std::string(random() % 5, 'd'));
    }
    const std::string path = Archive("m" + std::to_string(i) + ".gzp", archive);
    archives.emplace_back(path, archive);
    // archives stays in the order m0 to m5, which is also the path order as the numbers have one
    // digit. The merge gets m5 first and has to restore that order.
    paths.insert(paths.begin(), path);  // chosen in reverse
  }
  Merge(paths);
  const std::vector<Row> expected = ReferenceMerge(archives);
  ASSERT_EQ(window.RowCount(), expected.size());
  for (size_t r = 0; r < expected.size(); ++r)
    for (int c = 0; c < kColumnCount; ++c)
      ASSERT_EQ(window.RowAt(r).Text(c), expected[r].Text(c)) << "row " << r << " column " << c;
}

// ---------------------------------------------------------------------------
// The name hash
// ---------------------------------------------------------------------------

TEST(FoldedNameHashTest, NamesEqualUpToCaseHashEqual) {
  // Every byte value at every place of a name that spans three words.
  const std::string base = "tex_0123.tga.bak";
  // The base has 16 bytes, so the inserted byte makes 17. The last round, at 16, appends it and
  // leaves it alone in the third word.
  for (size_t at = 0; at <= base.size(); ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string name = base;
      name.insert(name.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(byte));
      // Only this direction is required: names that are equal after folding must share a hash, or
      // the lookup would miss a duplicate. Different names may still collide.
      ASSERT_EQ(FoldedNameHash(name), FoldedNameHash(UpperAscii(name)))
          << "byte " << byte << " at " << at;
    }
  }
}

}  // namespace
}  // namespace quarvel::test
