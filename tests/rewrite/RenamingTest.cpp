// Renaming one entry: every block stays byte for byte, one name changes, and what add refuses is
// refused with nothing written.
#include <string>
#include <vector>

#include "core/Error.h"
#include "ops/ListedRows.h"
#include "ops/Renaming.h"
#include "ops/Restoring.h"
#include "tests/rewrite/RewriteFixture.h"

namespace quarvel::test {
namespace {

// Runs RenameEntry against a three-entry archive that SetUp writes anew for each test, and judges
// the outcome by what lies on disk afterwards. A test reads the index, turns one entry and its
// position into a ChosenEntry and passes it with the new name. An optional last argument, the
// index the caller expects to find, makes the call a rename back with its own rules. Refusals are
// checked against the bytes kept in before, so those must be taken ahead of any call that writes.
class RenameTest : public RewriteTest {
 protected:
  void SetUp() override {
    // KeepsEveryBlockAndChangesOneName repeats these three calls with one name changed, so a
    // change to the entries here has to be made there too.
    builder.Stored("tiny.txt", "a small stored file", 0x5A8F6C21)
        .Compressed("speech.txt", std::string(3000, 's'), 0)
        .Stored("noise.bin", Noise(700, 5));
    builder.WriteTo(archive);
    before = ArchiveBytes();
  }

  // Opens the file afresh and follows the header's offset to the index, so a call after a rename
  // sees what was written, independent of the index that RenameEntry returns.
  std::vector<IndexEntry> Index() const {
    File file = File::Open(archive, OpenMode::ReadOnly);
    return ReadIndex(file, ReadIndexHeader(file, ReadArchiveHeader(file).indexOffset));
  }

  ArchiveBuilder builder;
  Bytes before;
};

TEST_F(RenameTest, KeepsEveryBlockAndChangesOneName) {
  const std::vector<IndexEntry> old = Index();
  const RenameResult result = RenameEntry(archive, ChosenOf(old[1], 1), "orders of the day.txt");
  ASSERT_FALSE(result.badSignature);
  std::vector<IndexEntry> expected = old;
  expected[1].name = "orders of the day.txt";
  EXPECT_EQ(Index(), expected);
  EXPECT_EQ(result.index, expected);
  // The blocks, up to where the old index began, are untouched; the new index follows them and
  // nothing else, as the archive is written from scratch.
  const Bytes after = ArchiveBytes();
  // The last four bytes of the 8-byte header hold the index offset, so the blocks span from 8 to
  // here.
  const auto blocksEnd = static_cast<size_t>(LoadI32At(before, 4));
  // Stops the test before the comparison below could read past the end of a file that came out too
  // short.
  ASSERT_GE(after.size(), blocksEnd);
  EXPECT_TRUE(std::equal(before.begin() + 8, before.begin() + blocksEnd, after.begin() + 8));
  ArchiveBuilder renamed;
  renamed.Stored("tiny.txt", "a small stored file", 0x5A8F6C21)
      .Compressed("orders of the day.txt", std::string(3000, 's'), 0)
      .Stored("noise.bin", Noise(700, 5));
  EXPECT_EQ(after, renamed.Build());
}

TEST_F(RenameTest, ShorterNameShrinksTheFile) {
  const std::vector<IndexEntry> old = Index();
  RenameEntry(archive, ChosenOf(old[0], 0), "t");
  // The name goes from 8 bytes to 1, so the file must end exactly 7 bytes earlier, with no rest of
  // the longer index behind it.
  EXPECT_EQ(ArchiveBytes().size(), before.size() - std::string("tiny.txt").size() + 1);
  EXPECT_EQ(Index()[0].name, "t");
}

struct RefusedName {
  const char* label;
  // A std::string keeps all three bytes of the "zero byte" case, which a C string would cut after
  // the first.
  std::string name;
  const char* reason;
};

TEST_F(RenameTest, RefusesWhatAddRefusesWithNothingWritten) {
  const std::vector<RefusedName> cases = {
      {"empty", "", "a name cannot be empty"},
      {"backslash", "maps\\a.txt", "separates folders on the game's platform"},
      {"slash", "maps/a.txt", "\"/\" separates folders"},
      {"zero byte", std::string("a\0b", 3), "zero byte"},
      {"255 bytes", std::string(255, 'n'), "longer than 254 bytes"},
  };
  const std::vector<IndexEntry> old = Index();
  // The archive is not written again between cases, so each one relies on the refusal before it
  // having changed nothing.
  for (const RefusedName& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      RenameEntry(archive, ChosenOf(old[2], 2), c.name);
      ADD_FAILURE() << "not refused";
    } catch (const Error& refused) {
      EXPECT_NE(std::string(refused.what()).find("Cannot rename \"noise.bin\""), std::string::npos)
          << refused.what();
      EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos) << refused.what();
    }
    EXPECT_EQ(ArchiveBytes(), before);
  }
  // The other side of the limit: 254 bytes pass where 255 are refused above.
  EXPECT_FALSE(NameRefusal(std::string(254, 'n')));
}

TEST_F(RenameTest, EntryNoLongerAtItsPositionIsRefused) {
  std::vector<IndexEntry> old = Index();
  // The entry is real but lies at position 2, not 1; below, the position is right and the packed
  // size is off by one. Either mismatch must refuse.
  ChosenEntry moved = ChosenOf(old[2], 1);
  EXPECT_THROW(RenameEntry(archive, moved, "x.bin"), ArchiveChanged);
  ChosenEntry resized = ChosenOf(old[2], 2);
  resized.packedSize += 1;
  EXPECT_THROW(RenameEntry(archive, resized, "x.bin"), ArchiveChanged);
  EXPECT_EQ(ArchiveBytes(), before);
}

TEST_F(RenameTest, SameNameWritesNothing) {
  const std::vector<IndexEntry> old = Index();
  const RenameResult result = RenameEntry(archive, ChosenOf(old[2], 2), "noise.bin");
  EXPECT_EQ(result.index, old);
  EXPECT_EQ(ArchiveBytes(), before);
}

// An undo's rename back: the whole index must be the one the rename left, not only the entry.
TEST_F(RenameTest, RenameBackRefusesAnyOtherIndexWithNothingWritten) {
  const std::vector<IndexEntry> old = Index();
  // Alters each entry in turn, also those at 0 and 1, which a rename of entry 2 would not touch.
  for (size_t changed = 0; changed < old.size(); ++changed) {
    SCOPED_TRACE(changed);
    std::vector<IndexEntry> expected = old;
    expected[changed].originalSize += 1;
    EXPECT_THROW(RenameEntry(archive, ChosenOf(old[2], 2), "x.bin", &expected), NoLongerUndoable);
    EXPECT_EQ(ArchiveBytes(), before);
  }
  // Its first three entries all match, so only a comparison that also looks at the length can
  // refuse it.
  std::vector<IndexEntry> longer = old;
  longer.push_back(old[0]);
  EXPECT_THROW(RenameEntry(archive, ChosenOf(old[2], 2), "x.bin", &longer), NoLongerUndoable);
  EXPECT_EQ(ArchiveBytes(), before);
}

// The name an entry had before a rename comes from the archive: add's refusals do not apply.
TEST_F(RenameTest, RenameBackTakesANameAddRefuses) {
  const std::vector<IndexEntry> old = Index();
  // Passing old, which equals the index on disk, lets a name with a backslash through; without
  // that argument such a name is refused.
  const RenameResult result = RenameEntry(archive, ChosenOf(old[2], 2), "maps\\a.bin", &old);
  std::vector<IndexEntry> expected = old;
  expected[2].name = "maps\\a.bin";
  EXPECT_EQ(Index(), expected);
  EXPECT_EQ(result.index, expected);
}

}  // namespace
}  // namespace quarvel::test
