// Entries opened as copies and put back: an edited copy replaces exactly its entry, unless
// another program changed the archive since; the window's own changes do not count.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ops/Adding.h"
#include "ops/Job.h"
#include "ops/Reading.h"
#include "tests/support/ArchiveBuilder.h"
#include "view/DeleteRows.h"
#include "view/MemoryWindow.h"
#include "view/OpenCopies.h"
#include "view/Opening.h"

namespace quarvel {
namespace {

using test::ArchiveBuilder;
using test::Bytes;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileText;

Bytes BytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Reads the content of every listed row back from its archive, keyed by name, so a whole archive
// can be compared in one step. Two rows of the same name would leave one element, so the names
// have to differ.
std::map<std::string, Bytes> ContentsOfRows(const MemoryWindow& window) {
  std::map<std::string, Bytes> contents;
  for (const Row& row : window.Rows()) {
    const EntryContent content = ReadEntry(row);
    EXPECT_TRUE(content.Ok()) << content.message;
    contents[std::string(row.Name())] = content.bytes;
  }
  return contents;
}

size_t RowNamed(const MemoryWindow& window, const std::string& name) {
  for (size_t i = 0; i < window.RowCount(); ++i) {
    if (window.RowAt(i).Name() == name) return i;
  }
  // Fails the test without ending it. The 0 below only gives the caller a row to go on with.
  ADD_FAILURE() << "no row " << name;
  return 0;
}

// Lists an archive of three entries and makes copies of them in a separate folder. Tests then play
// three parts: the editor that writes to a copy, the window that changes its own archive, and
// another program that changes it unannounced.
class OpenAndPutBack : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(folder);
    ArchiveBuilder()
        .Stored("readme.txt", "the old readme")
        .Compressed("mission_scripts.txt", std::string(2000, 'm'), 0)
        .Stored("map.dat", "a map")
        .WriteTo(archive);
    GZPOpenMain(window, session, archive);
    window.SetCompressionLevel(3);
  }

  const OpenCopy& Open(const std::string& name) {
    const OpenCopy* copy = copies.Make(window, RowNamed(window, name));
    EXPECT_NE(copy, nullptr);
    return *copy;
  }

  // The order of these members matters: archive and folder are built from dir, and copies from
  // folder.
  TempDir dir;
  std::string archive = dir.File("mod.gzp");
  std::string folder = dir.File("copies");
  MemoryWindow window;
  Session session;
  OpenCopies copies{folder};
};

TEST_F(OpenAndPutBack, TheCopyHoldsTheEntryAndIsNotOfferedUntilItChanges) {
  const OpenCopy& copy = Open("readme.txt");
  EXPECT_EQ(ReadFileBytes(copy.file), BytesOf("the old readme"));
  EXPECT_EQ(std::filesystem::path(copy.file).filename(), "readme.txt");
  EXPECT_TRUE(copies.ToOffer().empty());
  // The new text has 6 bytes where the entry had 14, so the change shows in the size as well as in
  // the content.
  WriteFileText(copy.file, "edited");
  ASSERT_EQ(copies.ToOffer().size(), 1u);
  EXPECT_EQ(copies.ToOffer().front()->file, copy.file);
  // The copy still differs from the entry, but once answered it is not offered again for the same
  // change.
  copies.Answered(copy.file);
  EXPECT_TRUE(copies.ToOffer().empty());
}

// The copy is where extraction writes it: under the name in the locale's character set.
TEST_F(OpenAndPutBack, ACopyOfANameBeyondAsciiIsFoundUnderItsLocaleName) {
  const std::string other = dir.File("other.gzp");
  ArchiveBuilder().Stored("M\xFCll.txt", "a name beyond ASCII").WriteTo(other);
  // A second window and session, so the fixture's own stay on mod.gzp.
  MemoryWindow listed;
  Session listing;
  GZPOpenMain(listed, listing, other);
  // Kept as a string because the pointer setlocale returns may be overwritten by the next call.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const OpenCopy* made = copies.Make(listed, 0);
  // Put back before the assertion below, which could leave the test and pass the changed locale on
  // to later ones.
  std::setlocale(LC_ALL, previous.c_str());
  ASSERT_NE(made, nullptr);
  const OpenCopy& copy = *made;
  // The entry's byte FC becomes C3 BC, the same letter in UTF-8.
  EXPECT_EQ(std::filesystem::path(copy.file).filename(), "M\xC3\xBCll.txt");
  EXPECT_EQ(ReadFileBytes(copy.file), BytesOf("a name beyond ASCII"));
  EXPECT_TRUE(copy.settled.has_value());
}

TEST_F(OpenAndPutBack, PutBackReplacesExactlyThatEntry) {
  // Taken before the edit and changed below in one element only, so the comparison also catches
  // damage to the other two entries.
  std::map<std::string, Bytes> expected = ContentsOfRows(window);
  const OpenCopy& copy = Open("mission_scripts.txt");
  WriteFileText(copy.file, "the edited mission script");
  copies.PutBack(window, session, copy.file, NoStop());
  expected["mission_scripts.txt"] = BytesOf("the edited mission script");
  EXPECT_EQ(window.RowCount(), 3u);
  EXPECT_EQ(ContentsOfRows(window), expected);
  EXPECT_EQ(window.StatusText(), '"' + archive + "\": 1 file replaced");
}

TEST_F(OpenAndPutBack, RefusesOnceAnotherProgramChangedTheArchive) {
  const OpenCopy& copy = Open("readme.txt");
  WriteFileText(copy.file, "edited");
  const std::string other = dir.File("other.txt");
  WriteFileText(other, "another program's file");
  // Writes to the archive directly, without the window or copies being told, as another program
  // would.
  AddFiles(
      archive, {other}, [] { return 3; }, NoStop());
  // Read after that change, so equal bytes below mean that the refused PutBack wrote nothing.
  const Bytes changed = ReadFileBytes(archive);
  EXPECT_THROW(copies.PutBack(window, session, copy.file, NoStop()), ChangedSinceCopied);
  EXPECT_EQ(ReadFileBytes(archive), changed);
}

// Also when the window changed the archive afterwards: what the other program did stays seen.
TEST_F(OpenAndPutBack, AnotherProgramsChangeIsNotHiddenByALaterOwnChange) {
  const OpenCopy& copy = Open("readme.txt");
  WriteFileText(copy.file, "edited");
  const std::string other = dir.File("other.txt");
  WriteFileText(other, "another program's file");
  AddFiles(
      archive, {other}, [] { return 3; }, NoStop());
  // Listing again brings the window up to date with the other program's change, so the rows alone
  // no longer give it away. Only what copies remembers from the time of the copy can.
  GZPOpenMain(window, session, archive);
  // The archive already differs from what was copied at this point. The pair of calls around the
  // delete must not take that state as the known one, or PutBack would overwrite the other
  // program's work unnoticed.
  copies.BeforeOwnChange();
  window.SetSelected(RowNamed(window, "map.dat"), true);
  DeleteCommand(window, session, NoStop());
  copies.AfterOwnChange();
  EXPECT_THROW(copies.PutBack(window, session, copy.file, NoStop()), ChangedSinceCopied);
}

TEST_F(OpenAndPutBack, TheWindowsOwnChangesDoNotCount) {
  const OpenCopy& copy = Open("readme.txt");
  WriteFileText(copy.file, "edited");
  // The two calls enclose the window's own change. They let copies tell this delete from a foreign
  // one, so the PutBack that follows is accepted.
  copies.BeforeOwnChange();
  window.SetSelected(RowNamed(window, "map.dat"), true);
  DeleteCommand(window, session, NoStop());
  copies.AfterOwnChange();
  copies.PutBack(window, session, copy.file, NoStop());
  const std::map<std::string, Bytes> now = ContentsOfRows(window);
  EXPECT_EQ(now.size(), 2u);
  // The edit reaches readme.txt although the delete rewrote the archive after the copy was made.
  EXPECT_EQ(now.at("readme.txt"), BytesOf("edited"));
}

TEST_F(OpenAndPutBack, OnCloseOnlyChangedCopiesNotPutBackStay) {
  const OpenCopy& untouched = Open("map.dat");
  const OpenCopy& putBack = Open("readme.txt");
  const OpenCopy& changed = Open("mission_scripts.txt");
  // The paths are copied out because the files are still checked after RemoveSettled, when the
  // references may no longer be valid.
  const std::string untouchedFile = untouched.file, putBackFile = putBack.file,
                    changedFile = changed.file;
  WriteFileText(putBackFile, "edited and put back");
  copies.PutBack(window, session, putBackFile, NoStop());
  WriteFileText(changedFile, "edited, never put back");
  // The result names the files left on disk. The untouched copy and the one put back hold nothing
  // that the archive lacks, so they are deleted; the third holds the only instance of the user's
  // edit.
  EXPECT_EQ(copies.RemoveSettled(), std::vector<std::string>{changedFile});
  EXPECT_FALSE(std::filesystem::exists(untouchedFile));
  EXPECT_FALSE(std::filesystem::exists(putBackFile));
  EXPECT_EQ(ReadFileBytes(changedFile), BytesOf("edited, never put back"));
}

}  // namespace
}  // namespace quarvel
