// Replace and Rename through the window's behaviour without Qt: each ends with the listing and
// what it changed, a Cancel of Replace leaves the archive as it was, and Rename works in the
// merged view on the row's own archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ops/Job.h"
#include "ops/ListedRows.h"
#include "tests/support/ArchiveBuilder.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"
#include "view/RenameEntry.h"
#include "view/ReplaceInArchive.h"

namespace quarvel {
namespace {

using test::ArchiveBuilder;
using test::Bytes;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileText;

// The second entry is named in capitals on purpose: Replace has to match it with a file named
// two.txt, and the listing then shows which spelling was kept.
class EntryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    archive = dir.File("a.gzp");
    ArchiveBuilder().Stored("one.txt", "first").Stored("TWO.TXT", "second").WriteTo(archive);
    GZPOpenMain(window, session, archive);
  }

  // The names come in list order and as the raw bytes of the entries, so an expected name outside
  // ASCII is written as a single byte.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Row& row : window.Rows()) names.emplace_back(row.Name());
    return names;
  }

  std::string Quoted(const std::string& path) const { return '"' + path + '"'; }

  TempDir dir;
  std::string archive;
  MemoryWindow window;
  Session session;
  StopRequest stop;
};

TEST_F(EntryCommands, ReplaceEndsWithTheListingAndTheFilesReplaced) {
  const std::string two = dir.File("two.txt");
  WriteFileText(two, "the new second");
  window.SetCompressionLevel(3);
  ReplaceCommand(window, session, {two}, stop);
  EXPECT_EQ(window.StatusText(), Quoted(archive) + ": 1 file replaced");
  // The entry is found although the case differs, keeps its place in the list and takes the
  // spelling of the file.
  EXPECT_EQ(Names(), (std::vector<std::string>{"one.txt", "two.txt"}));
}

TEST_F(EntryCommands, CancelledReplaceLeavesArchiveAndListAsTheyWere) {
  const Bytes before = ReadFileBytes(archive);
  const std::string two = dir.File("two.txt");
  WriteFileText(two, "the new second");
  // Set before the command runs, so the Cancel is there from its first check on.
  stop.Ask(kCancelRequest);
  ReplaceCommand(window, session, {two}, stop);
  EXPECT_EQ(window.StatusText(), "Replace cancelled: the archive is as it was");
  EXPECT_EQ(ReadFileBytes(archive), before);
  EXPECT_EQ(Names(), (std::vector<std::string>{"one.txt", "TWO.TXT"}));
}

TEST_F(EntryCommands, RenameEndsWithTheListingAndTheNewName) {
  window.SetSelected(1, true);
  const std::optional<size_t> row = RowToRename(window);
  // An assertion that stops the test, because the next step dereferences row.
  ASSERT_EQ(row, size_t{1});
  RenameCommand(window, session, *row, "caf\xE9.txt");
  // The new name holds the single byte E9, which the listing keeps. The status text shows the same
  // letter in UTF-8, as C3 A9.
  EXPECT_EQ(window.StatusText(), Quoted(archive) + ": renamed to caf\xC3\xA9.txt");
  EXPECT_EQ(Names(), (std::vector<std::string>{"one.txt", "caf\xE9.txt"}));
}

TEST_F(EntryCommands, RenameOfARowTheArchiveNoLongerHoldsListsAgainAndThrows) {
  const Bytes before = ReadFileBytes(archive);
  // Rewrites the archive behind the window's back: row 0 still describes the entry of 5 bytes,
  // while the file now holds one of 14.
  ArchiveBuilder().Stored("one.txt", "first, changed").Stored("TWO.TXT", "second").WriteTo(archive);
  EXPECT_THROW(RenameCommand(window, session, 0, "x.txt"), ArchiveChanged);
  // Reading 14 here shows that the window was listed again before the exception left the command,
  // so the user sees the present state and can try again.
  EXPECT_EQ(window.Rows()[0].Entry().originalSize, int32_t{14});  // listed again
  EXPECT_NE(ReadFileBytes(archive), before);
}

TEST_F(EntryCommands, RenameInTheMergedViewChangesTheRowsOwnArchive) {
  const std::string other = dir.File("b.gzp");
  ArchiveBuilder().Stored("three.txt", "third").WriteTo(other);
  const Bytes before = ReadFileBytes(archive);
  GZPMultiSourceExecute(window, session, std::vector<std::string>{archive, other});
  // The row count serves as "not found". The assertion after the loop then stops the test before
  // an invalid row reaches RenameCommand.
  size_t three = window.RowCount();
  for (size_t i = 0; i < window.RowCount(); ++i)
    if (window.RowAt(i).Name() == "three.txt") three = i;
  ASSERT_LT(three, window.RowCount());
  RenameCommand(window, session, three, "3.txt");
  // The row came from b.gzp, so the first archive must stay the same to the byte, and the new
  // listing must still be the merged one.
  EXPECT_EQ(ReadFileBytes(archive), before);
  EXPECT_TRUE(session.ListedMerged);
  std::vector<std::string> names = Names();
  EXPECT_NE(std::find(names.begin(), names.end(), "3.txt"), names.end());
  EXPECT_TRUE(window.StatusText().ends_with(": renamed to 3.txt")) << window.StatusText();
}

TEST_F(EntryCommands, NothingSelectedIsNothingToRename) {
  // An empty optional converts to false; row 0 would convert to true.
  EXPECT_FALSE(RowToRename(window));
}

}  // namespace
}  // namespace quarvel
