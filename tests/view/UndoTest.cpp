// Undo of the window's last delete, replace or rename: the blocks come back byte for byte under
// their names, and an archive that another program has changed since is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "ops/Adding.h"
#include "ops/Job.h"
#include "ops/Reading.h"
#include "tests/support/ArchiveBuilder.h"
#include "view/DeleteRows.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"
#include "view/RenameEntry.h"
#include "view/ReplaceInArchive.h"
#include "view/UndoStore.h"

namespace quarvel {
namespace {

using test::ArchiveBuilder;
using test::Bytes;
using test::ReadFileBytes;
using test::TempDir;

// Every entry of the listed rows, its name and what it reads as, in no order.
using Contents = std::multiset<std::pair<std::string, Bytes>>;
// Reads through the rows, so it compares what the window lists and not the raw archive. A multiset
// keeps both entries called same.bin, where a map would drop one, and ignores order, which an undo
// is free to change. A failed read is reported here without ending the test.
Contents ContentsOfRows(const MemoryWindow& window) {
  Contents contents;
  for (const Row& row : window.Rows()) {
    const EntryContent content = ReadEntry(row);
    EXPECT_TRUE(content.Ok()) << content.message;
    contents.emplace(std::string(row.Name()), content.bytes);
  }
  return contents;
}

// Sets every row, not just the matching ones, so a selection left by an earlier step is cleared. A
// name that two entries share selects both rows; a name with no row is passed over.
void SelectNamed(MemoryWindow& window, const std::vector<std::string>& names) {
  for (size_t i = 0; i < window.RowCount(); ++i) {
    const std::string name(window.RowAt(i).Name());
    window.SetSelected(i, std::find(names.begin(), names.end(), name) != names.end());
  }
}

// Five entries, the count the delete tests expect, both stored and compressed, with two under one
// name but different contents. The tag is in every content, so no two archives built with
// different tags read alike.
ArchiveBuilder Mixed(const std::string& tag) {
  ArchiveBuilder b;
  b.Stored("readme.txt", "stored text of " + tag, 0x5A8F6C21);
  b.Compressed("script.txt", std::string(3000, 's') + tag, 0);
  b.Stored("same.bin", tag + " first");
  b.Stored("same.bin", tag + " second");
  b.Compressed("map.dat", std::string(500, 'm') + tag + std::string(500, 'q'), 2);
  return b;
}

class UndoDelete : public ::testing::Test {
 protected:
  // The contents are read back through the window before anything changes, so later comparisons
  // use the same way of reading on both sides.
  void SetUp() override {
    Mixed("a").WriteTo(archive);
    GZPOpenMain(window, session, archive);
    before = ContentsOfRows(window);
  }

  // Handing over the store is what lets the command keep the blocks for a later UndoCommand.
  void Delete(const std::vector<std::string>& names) {
    SelectNamed(window, names);
    DeleteCommand(window, session, stop, {}, &undo);
  }

  // Must stay first: archive and undo are initialised from dir, and members are built in order of
  // declaration and destroyed in reverse.
  TempDir dir;
  std::string archive = dir.File("a.gzp");
  MemoryWindow window;
  Session session;
  StopRequest stop;
  UndoStore undo{dir.Path().string()};
  Contents before;
};

TEST_F(UndoDelete, GivesBackEveryEntryByteForByteUnderItsName) {
  const std::vector<std::vector<std::string>> cases = {
      {"readme.txt"}, {"script.txt", "map.dat"}, {"same.bin"}};
  // The archive is not rebuilt between cases, so each delete works on what the last undo wrote. Of
  // the five rows the cases leave four, three and three, as same.bin stands for two.
  for (const auto& names : cases) {
    SCOPED_TRACE(names.front());
    Delete(names);
    ASSERT_TRUE(undo.CanUndo());
    EXPECT_LT(window.RowCount(), 5u);
    UndoCommand(window, session, undo);
    EXPECT_EQ(window.RowCount(), 5u);
    EXPECT_EQ(ContentsOfRows(window), before);
    EXPECT_EQ(window.StatusText(), '"' + archive + "\": undone");
    // An undo is used up once done; it cannot be run a second time.
    EXPECT_FALSE(undo.CanUndo());
  }
}

// Each block comes back as it was kept, its header and stream not made again.
TEST_F(UndoDelete, PutsBackTheKeptBlocksNotNewOnes) {
  const Bytes old = ReadFileBytes(archive);
  std::map<std::string, Bytes> blocks;
  for (const Row& row : window.Rows()) {
    const IndexEntry& e = row.Entry();
    // Offsets hold only for the file they were listed from, so these blocks are cut from the old
    // bytes and the later ones from the new bytes with the offsets listed after the undo. The
    // second same.bin overwrites the first here, which is why that name is skipped below.
    blocks[e.name] = Bytes(old.begin() + e.startOffset, old.begin() + e.startOffset + e.packedSize);
  }
  // Both are compressed entries, where packing the same contents again could give different bytes
  // that still read alike.
  Delete({"script.txt", "map.dat"});
  UndoCommand(window, session, undo);
  const Bytes now = ReadFileBytes(archive);
  for (const Row& row : window.Rows()) {
    const IndexEntry& e = row.Entry();
    if (e.name == "same.bin") continue;
    EXPECT_EQ(Bytes(now.begin() + e.startOffset, now.begin() + e.startOffset + e.packedSize),
              blocks[e.name])
        << e.name;
  }
  EXPECT_EQ(ContentsOfRows(window), before);
}

TEST_F(UndoDelete, RefusesAndWritesNothingOnceAnotherProgramChangedTheArchive) {
  Delete({"readme.txt"});
  const std::string other = dir.File("other.txt");
  test::WriteFileText(other, "written by another program");
  // Goes straight to the archive, past the window and the store, so neither is told of the change.
  AddFiles(
      archive, {other}, [] { return 3; }, NoStop());
  // Taken after the add and before the undo, so any write by the refused undo would show,
  // including one that put the old archive back.
  const Bytes changed = ReadFileBytes(archive);
  const std::string status = window.StatusText();
  EXPECT_THROW(UndoCommand(window, session, undo), NoLongerUndoable);
  EXPECT_EQ(ReadFileBytes(archive), changed);
  EXPECT_EQ(window.StatusText(), status);
}

TEST_F(UndoDelete, NothingToUndoDoesNothing) {
  const Bytes old = ReadFileBytes(archive);
  UndoCommand(window, session, undo);
  EXPECT_EQ(ReadFileBytes(archive), old);
  // The text is still the plain path from opening, without the undone suffix.
  EXPECT_EQ(window.StatusText(), '"' + archive + '"');
}

// Only the last delete can be undone; the one before it is gone for good.
TEST_F(UndoDelete, AnotherDeleteReplacesWhatCanBeUndone) {
  Delete({"readme.txt"});
  Delete({"map.dat"});
  UndoCommand(window, session, undo);
  std::vector<std::string> names;
  for (const Row& row : window.Rows()) names.push_back(std::string(row.Name()));
  EXPECT_EQ(std::count(names.begin(), names.end(), "map.dat"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "readme.txt"), 0);
}

TEST_F(UndoDelete, BlocksBeyondTheLimitAreNotKept) {
  int64_t selected = 0;
  for (const Row& row : window.Rows()) {
    if (row.Name() == "script.txt" || row.Name() == "map.dat") selected += row.Entry().packedSize;
  }
  // The limit is inclusive and applies to the packed sizes together. If the two blocks took 40 and
  // 60 bytes, a limit of 99 would keep nothing and 100 would keep both. The delete itself goes
  // ahead either way; only the status text tells that it cannot be undone.
  for (const int64_t limit : {selected - 1, selected}) {
    SCOPED_TRACE(limit);
    // The first pass deletes without a way back, so the second needs the archive built and opened
    // anew.
    Mixed("a").WriteTo(archive);
    GZPOpenMain(window, session, archive);
    undo = UndoStore(dir.Path().string(), limit);
    Delete({"script.txt", "map.dat"});
    const bool kept = limit >= selected;
    EXPECT_EQ(undo.CanUndo(), kept);
    const std::string deleted = '"' + archive + "\": 2 files deleted";
    EXPECT_EQ(window.StatusText(), kept ? deleted : deleted + " (too large to undo)");
  }
}

// The blocks are kept before the delete writes: where they cannot be, nothing is deleted.
TEST_F(UndoDelete, AFailureToKeepTheBlocksDeletesNothing) {
  const Bytes old = ReadFileBytes(archive);
  // Making the store with a missing folder does not fail; the error comes only when the delete
  // tries to keep blocks in it.
  undo = UndoStore(dir.File("no such folder"));
  EXPECT_THROW(Delete({"readme.txt"}), Error);
  EXPECT_EQ(ReadFileBytes(archive), old);
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_EQ(window.RowCount(), 5u);
}

// A merged view's delete is undone in every archive it removed from.
TEST_F(UndoDelete, MergedViewGetsBackTheEntriesOfEveryArchive) {
  const std::string second = dir.File("b.gzp");
  ArchiveBuilder()
      .Stored("extra.txt", "only in b")
      .Stored("readme.txt", "b's readme")
      .WriteTo(second);
  GZPMultiSourceExecute(window, session, std::vector<std::string>{archive, second});
  const Contents merged = ContentsOfRows(window);
  // One name is only in the second archive and the other only in the first, so the delete touches
  // both and the store holds one part for each.
  Delete({"extra.txt", "script.txt"});
  ASSERT_EQ(undo.Parts().size(), 2u);
  UndoCommand(window, session, undo);
  EXPECT_EQ(ContentsOfRows(window), merged);
  // A second window opened on the same pair supplies the merged view's own status text, so the
  // test need not spell it out.
  MemoryWindow fresh;
  Session freshSession;
  GZPMultiSourceExecute(fresh, freshSession, std::vector<std::string>{archive, second});
  EXPECT_EQ(window.StatusText(), fresh.StatusText() + ": undone");
}

// The bytes of each block, by the name of its entry; a name that appears twice is left out.
std::map<std::string, Bytes> BlocksByName(const std::string& archive) {
  // Opens a window of its own, so the offsets come from the archive on disk and the caller's
  // window is left as it was.
  const Bytes bytes = ReadFileBytes(archive);
  MemoryWindow window;
  Session session;
  GZPOpenMain(window, session, archive);
  std::map<std::string, Bytes> blocks;
  std::set<std::string> twice;
  for (const Row& row : window.Rows()) {
    const IndexEntry& e = row.Entry();
    const Bytes block(bytes.begin() + e.startOffset, bytes.begin() + e.startOffset + e.packedSize);
    // A repeated name is only noted here and erased after the loop. Erased at once, a third entry
    // of that name would be taken in again as if it were the only one.
    if (!blocks.emplace(e.name, block).second) twice.insert(e.name);
  }
  for (const std::string& name : twice) blocks.erase(name);
  return blocks;
}

class UndoReplaceAndRename : public UndoDelete {
 protected:
  // Files of these names, each with a text of its own, replace the entries of their names.
  void Replace(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
      // Does nothing when the folder is already there, so it can run for each name and each call.
      std::filesystem::create_directories(dir.Path() / "new");
      files.push_back(dir.File("new/" + name));
      test::WriteFileText(files.back(), "the new " + name + std::string(700, 'n'));
    }
    ReplaceCommand(window, session, files, stop, {}, &undo);
  }

  void Rename(const std::string& from, const std::string& to) {
    // RowToRename is given only the window, so the selection has to be set first to tell it which
    // row is meant.
    SelectNamed(window, {from});
    RenameCommand(window, session, *RowToRename(window), to, &undo);
  }

  // What another program does: an add.
  void ChangeElsewhere() {
    const std::string other = dir.File("other.txt");
    test::WriteFileText(other, "written by another program");
    AddFiles(
        archive, {other}, [] { return 3; }, NoStop());
  }
};

TEST_F(UndoReplaceAndRename, ReplaceUndoneGivesBackEveryEntryAndEveryOldBlock) {
  const std::map<std::string, Bytes> blocks = BlocksByName(archive);
  // A single entry, a name held by two entries, replaced entries together with a new one, and a
  // new one alone. In the last case no old block is removed, and the undo has to take the added
  // entry away.
  const std::vector<std::vector<std::string>> cases = {
      {"readme.txt"}, {"same.bin"}, {"script.txt", "map.dat", "added.txt"}, {"added.txt"}};
  for (const auto& names : cases) {
    SCOPED_TRACE(names.front());
    Replace(names);
    ASSERT_TRUE(undo.CanUndo());
    // Without this a replace that did nothing would pass every check below.
    ASSERT_NE(ContentsOfRows(window), before);
    UndoCommand(window, session, undo);
    EXPECT_EQ(ContentsOfRows(window), before);
    EXPECT_EQ(window.StatusText(), '"' + archive + "\": undone");
    EXPECT_FALSE(undo.CanUndo());
    // The same contents packed again would pass the checks on the rows but not this one. An added
    // entry left behind would also make the maps differ.
    EXPECT_EQ(BlocksByName(archive), blocks);
    // What another window lists from the disk, not this window's rows.
    MemoryWindow fresh;
    Session freshSession;
    GZPOpenMain(fresh, freshSession, archive);
    EXPECT_EQ(ContentsOfRows(fresh), before);
  }
}

TEST_F(UndoReplaceAndRename, RenameUndoneGivesBackTheOldNameAndTheArchiveAsItWas) {
  const Bytes old = ReadFileBytes(archive);
  for (const std::string from : {"readme.txt", "same.bin"}) {
    SCOPED_TRACE(from);
    // The new name has 34 characters against 10 and 8, so the undo has to bring the file back to
    // its old length as well as its old name.
    Rename(from, "a much longer name than before.txt");
    ASSERT_TRUE(undo.CanUndo());
    UndoCommand(window, session, undo);
    EXPECT_EQ(ContentsOfRows(window), before);
    EXPECT_EQ(window.StatusText(), '"' + archive + "\": undone");
    // Stricter than for a replace, where only entries and blocks are compared: here the whole file
    // must match.
    EXPECT_EQ(ReadFileBytes(archive), old);
    EXPECT_FALSE(undo.CanUndo());
  }
}

// Each change ends what could be undone before it: only the last is undone.
TEST_F(UndoReplaceAndRename, OnlyTheLastOfDeleteReplaceAndRenameIsUndone) {
  Delete({"readme.txt"});
  Replace({"script.txt"});
  Rename("map.dat", "terrain.dat");
  const Contents renamed = ContentsOfRows(window);
  UndoCommand(window, session, undo);
  // Only the rename is taken back: readme.txt stays deleted and script.txt keeps its new text.
  Contents expected;
  for (const auto& [name, bytes] : renamed)
    expected.emplace(name == "terrain.dat" ? "map.dat" : name, bytes);
  EXPECT_EQ(ContentsOfRows(window), expected);
  EXPECT_FALSE(undo.CanUndo());

  Replace({"script.txt"});
  Delete({"map.dat"});
  UndoCommand(window, session, undo);
  Contents replaced;
  for (const auto& [name, bytes] : ContentsOfRows(window)) replaced.emplace(name, bytes);
  // The new text is still there, so undoing the delete did not reach back to the replace before
  // it.
  EXPECT_EQ(replaced.count({"script.txt", ReadFileBytes(dir.File("new/script.txt"))}), 1u);
  EXPECT_EQ(std::count_if(replaced.begin(), replaced.end(),
                          [](const auto& c) { return c.first == "map.dat"; }),
            1);
}

TEST_F(UndoReplaceAndRename, RefusedAndNothingWrittenOnceAnotherProgramChangedTheArchive) {
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"replace",
       [&] {
         Replace({"readme.txt", "added.txt"});
       }},
      {"rename", [&] { Rename("script.txt", "other name.txt"); }}};
  // The second change starts from what the first left, with its replace still in place. It renames
  // script.txt, which the first does not touch.
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    ASSERT_TRUE(undo.CanUndo());
    ChangeElsewhere();
    const Bytes changed = ReadFileBytes(archive);
    const std::string status = window.StatusText();
    EXPECT_THROW(UndoCommand(window, session, undo), NoLongerUndoable);
    EXPECT_EQ(ReadFileBytes(archive), changed);
    EXPECT_EQ(window.StatusText(), status);
  }
}

TEST_F(UndoReplaceAndRename, ReplacedBlocksBeyondTheLimitAreNotKept) {
  int64_t removed = 0;
  for (const Row& row : window.Rows()) {
    // Both blocks called same.bin count towards the limit, so three blocks are summed although the
    // status text speaks of two files, the number handed to the replace.
    if (row.Name() == "same.bin" || row.Name() == "map.dat") removed += row.Entry().packedSize;
  }
  for (const int64_t limit : {removed - 1, removed}) {
    SCOPED_TRACE(limit);
    Mixed("a").WriteTo(archive);
    GZPOpenMain(window, session, archive);
    undo = UndoStore(dir.Path().string(), limit);
    Replace({"same.bin", "map.dat"});
    const bool kept = limit >= removed;
    EXPECT_EQ(undo.CanUndo(), kept);
    const std::string replaced = '"' + archive + "\": 2 files replaced";
    EXPECT_EQ(window.StatusText(), kept ? replaced : replaced + " (too large to undo)");
  }
}

// The blocks are kept before the replace writes: where they cannot be, nothing is replaced.
TEST_F(UndoReplaceAndRename, AFailureToKeepTheBlocksReplacesNothing) {
  const Bytes old = ReadFileBytes(archive);
  undo = UndoStore(dir.File("no such folder"));
  EXPECT_THROW(Replace({"readme.txt"}), Error);
  EXPECT_EQ(ReadFileBytes(archive), old);
  EXPECT_FALSE(undo.CanUndo());
  // Contents and not the row count, since a replace can leave the count as it was.
  EXPECT_EQ(ContentsOfRows(window), before);
}

// In a merged view a rename is undone in the archive of its row.
TEST_F(UndoReplaceAndRename, MergedViewRenameIsUndoneInItsRowsArchive) {
  const std::string second = dir.File("b.gzp");
  ArchiveBuilder()
      .Stored("extra.txt", "only in b")
      .Stored("readme.txt", "b's readme")
      .WriteTo(second);
  // The renamed entry is only in the second archive, so that file is the one that must come back
  // byte for byte.
  const Bytes secondBytes = ReadFileBytes(second);
  GZPMultiSourceExecute(window, session, std::vector<std::string>{archive, second});
  const Contents merged = ContentsOfRows(window);
  Rename("extra.txt", "renamed.txt");
  UndoCommand(window, session, undo);
  EXPECT_EQ(ContentsOfRows(window), merged);
  EXPECT_EQ(ReadFileBytes(second), secondBytes);
}

}  // namespace
}  // namespace quarvel
