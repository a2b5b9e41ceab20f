// The window's long commands as the window runs them: each ends with the status text that
// says what it changed, and a Cancel ends it quietly with the archive as it was.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ops/Job.h"
#include "tests/support/ArchiveBuilder.h"
#include "view/AddToArchive.h"
#include "view/DeleteRows.h"
#include "view/ExtractRows.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"

namespace quarvel {
namespace {

using test::ArchiveBuilder;
using test::Bytes;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileText;

// Every test starts from a fresh archive of two entries, already listed: row 0 is one.txt with 5
// bytes, row 1 is two.txt with 13. The expected row counts and progress totals below build on
// these sizes.
class WindowCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    archive = dir.File("a.gzp");
    ArchiveBuilder()
        .Stored("one.txt", "first")
        .Compressed("two.txt", "second second")
        .WriteTo(archive);
    GZPOpenMain(window, session, archive);
  }

  std::string Quoted(const std::string& path) const { return '"' + path + '"'; }

  TempDir dir;
  std::string archive;
  MemoryWindow window;
  Session session;
  StopRequest stop;  // asked by the Cancel of each test
};

TEST_F(WindowCommands, AddEndsWithTheListingAndWhatWasAdded) {
  const std::string a = dir.File("x.txt"), b = dir.File("y.txt");
  WriteFileText(a, "x");
  WriteFileText(b, "y");
  AddCommand(window, session, {a, b}, stop);
  EXPECT_EQ(window.StatusText(), Quoted(archive) + ": 2 files added");
  // The two rows of SetUp and the two files added.
  EXPECT_EQ(window.RowCount(), 4u);
}

TEST_F(WindowCommands, CancelledAddLeavesArchiveAndListAsTheyWere) {
  const Bytes before = ReadFileBytes(archive);
  const std::string a = dir.File("x.txt");
  WriteFileText(a, "x");
  // Asked before the command starts, so the outcome does not depend on timing. The bytes read
  // above then prove that nothing was written.
  stop.Ask(kCancelRequest);
  AddCommand(window, session, {a}, stop);
  EXPECT_EQ(window.StatusText(), "Add cancelled: the archive is as it was");
  EXPECT_EQ(ReadFileBytes(archive), before);
  EXPECT_EQ(window.RowCount(), 2u);
}

TEST_F(WindowCommands, AddToArchiveWithWrongSignatureSaysSo) {
  Bytes bytes = ReadFileBytes(archive);
  // Flipping all bits makes the first byte differ whatever it was. SetUp listed the archive while
  // it was still valid, so the error can only come from the command reading the file again.
  bytes[0] ^= 0xFF;
  test::WriteFileBytes(archive, bytes);
  const std::string a = dir.File("x.txt");
  WriteFileText(a, "x");
  AddCommand(window, session, {a}, stop);
  EXPECT_EQ(window.StatusText(), "Error: invalid signature in file");
}

TEST_F(WindowCommands, DeleteEndsWithTheListingAndWhatWasDeleted) {
  window.SetSelected(1, true);
  DeleteCommand(window, session, stop);
  EXPECT_EQ(window.StatusText(), Quoted(archive) + ": 1 file deleted");
  ASSERT_EQ(window.RowCount(), 1u);
  // Checks which row is left as well as how many, since deleting the wrong one would also leave
  // one.
  EXPECT_EQ(window.RowAt(0).Name(), "one.txt");
}

TEST_F(WindowCommands, DeleteWithoutSelectionDoesNothing) {
  // The number of texts is compared, not the last text, so that setting the same text again would
  // be noticed too.
  const size_t texts = window.StatusHistory().size();
  DeleteCommand(window, session, stop);
  EXPECT_EQ(window.StatusHistory().size(), texts);
}

TEST_F(WindowCommands, CancelledDeleteLeavesTheArchiveAsItWas) {
  const Bytes before = ReadFileBytes(archive);
  window.SetSelected(0, true);
  stop.Ask(kCancelRequest);
  DeleteCommand(window, session, stop);
  EXPECT_EQ(window.StatusText(), "Delete cancelled: every archive not yet compacted is as it was");
  EXPECT_EQ(ReadFileBytes(archive), before);
}

TEST_F(WindowCommands, CancelOnceBlocksMoveLetsTheDeleteFinishAndSaysSo) {
  window.SetSelected(0, true);
  // The request comes from the progress callback, so the delete is already under way when it
  // arrives. From then on the command has to finish, and the status text tells the user why the
  // Cancel had no effect.
  DeleteCommand(window, session, stop, [&](const JobProgress&) { stop.Ask(kCancelRequest); });
  EXPECT_EQ(window.StatusText(), Quoted(archive) + ": 1 file deleted (too far along to cancel)");
  ASSERT_EQ(window.RowCount(), 1u);
  EXPECT_EQ(window.RowAt(0).Name(), "two.txt");
}

TEST_F(WindowCommands, ExtractSaysWhatWasWritten) {
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  // No row is selected, and both entries are written.
  ExtractCommand(window, {out, true, false}, stop);
  EXPECT_EQ(window.StatusText(), "2 files extracted to " + Quoted(out));
  // two.txt is the compressed entry, so this also checks that extraction unpacks it.
  EXPECT_EQ(ReadFileBytes(out + "/two.txt"), test::ToBytes("second second"));
}

TEST_F(WindowCommands, CancelledExtractSaysWhatWasWrittenBeforeIt) {
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  ExtractCommand(window, {out, true, false}, stop, [&](const JobProgress& p) {
    // Waits until some bytes are done: after one.txt the count is 5, so that file is complete and
    // stays, while two.txt is the one given up. A request at 0 could stop the command before
    // anything was written.
    if (p.done > 0) stop.Ask(kCancelRequest);
  });
  EXPECT_EQ(
      window.StatusText(),
      "Extract cancelled, the file being written removed: 1 file extracted to " + Quoted(out));
  EXPECT_FALSE(std::filesystem::exists(out + "/two.txt"));
}

// Each long command reports after each item how far it is and what comes next, so that a
// progress display needs nothing of its own.
TEST_F(WindowCommands, ProgressNamesWhatComesNext) {
  const std::string a = dir.File("x.txt"), b = dir.File("y.txt");
  WriteFileText(a, "xx");
  WriteFileText(b, "yyy");
  std::vector<std::tuple<uint64_t, uint64_t, std::string, bool>> added;
  AddCommand(window, session, {a, b}, stop, [&](const JobProgress& p) {
    // The item is copied into a string of its own, so the record does not depend on p once the
    // callback has returned.
    added.emplace_back(p.done, p.total, std::string(p.item), p.itemIsEntryName);
  });
  // The files hold 2 and 3 bytes, so the total is 5. After x.txt the report stands at 2 and names
  // the path of y.txt; the last one reaches the total with nothing left to name. The flag is false
  // because adding names files on disk, not entries.
  const std::vector<std::tuple<uint64_t, uint64_t, std::string, bool>> expectedAdded = {
      {2, 5, b, false}, {5, 5, "", false}};
  EXPECT_EQ(added, expectedAdded);

  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  std::vector<std::tuple<uint64_t, uint64_t, std::string, bool>> extracted;
  ExtractCommand(window, {out, true, false}, stop, [&](const JobProgress& p) {
    extracted.emplace_back(p.done, p.total, std::string(p.item), p.itemIsEntryName);
  });
  // The add above left four entries, and each gives one report. Their sizes are 5 + 13 + 2 + 3 =
  // 23, the total expected below.
  ASSERT_EQ(extracted.size(), 4u);
  EXPECT_EQ(extracted[0], std::make_tuple(uint64_t{5}, uint64_t{23}, std::string("two.txt"), true));
  // The flag stays true in the last report although no item follows.
  EXPECT_EQ(extracted[3], std::make_tuple(uint64_t{23}, uint64_t{23}, std::string(), true));
}

}  // namespace
}  // namespace quarvel
