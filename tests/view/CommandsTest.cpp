// The window's long commands as the window runs them: each ends with the status text that
// says what it changed, and a Cancel ends it quietly with the archive as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/Interrupt.h"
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

class WindowCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearInterrupt();
    archive = dir.File("a.gzp");
    ArchiveBuilder()
        .Stored("one.txt", "first")
        .Compressed("two.txt", "second second")
        .WriteTo(archive);
    GZPOpenMain(window, session, archive);
  }
  void TearDown() override { ClearInterrupt(); }

  std::string Quoted(const std::string& path) const { return '"' + path + '"'; }

  TempDir dir;
  std::string archive;
  MemoryWindow window;
  Session session;
};

TEST_F(WindowCommands, AddEndsWithTheListingAndWhatWasAdded) {
  const std::string a = dir.File("x.txt"), b = dir.File("y.txt");
  WriteFileText(a, "x");
  WriteFileText(b, "y");
  AddCommand(window, session, {a, b});
  EXPECT_EQ(window.StatusText(), Quoted(archive) + ": 2 files added");
  EXPECT_EQ(window.RowCount(), 4u);
}

TEST_F(WindowCommands, CancelledAddLeavesArchiveAndListAsTheyWere) {
  const Bytes before = ReadFileBytes(archive);
  const std::string a = dir.File("x.txt");
  WriteFileText(a, "x");
  RequestInterrupt(kCancelRequest);
  AddCommand(window, session, {a});
  EXPECT_EQ(window.StatusText(), "Add cancelled: the archive is as it was");
  EXPECT_EQ(ReadFileBytes(archive), before);
  EXPECT_EQ(window.RowCount(), 2u);
}

TEST_F(WindowCommands, AddToArchiveWithWrongSignatureSaysSo) {
  Bytes bytes = ReadFileBytes(archive);
  bytes[0] ^= 0xFF;
  test::WriteFileBytes(archive, bytes);
  const std::string a = dir.File("x.txt");
  WriteFileText(a, "x");
  AddCommand(window, session, {a});
  EXPECT_EQ(window.StatusText(), "Error: invalid signature in file");
}

TEST_F(WindowCommands, DeleteEndsWithTheListingAndWhatWasDeleted) {
  window.SetSelected(1, true);
  DeleteCommand(window, session);
  EXPECT_EQ(window.StatusText(), Quoted(archive) + ": 1 file deleted");
  ASSERT_EQ(window.RowCount(), 1u);
  EXPECT_EQ(window.RowAt(0).Name(), "one.txt");
}

TEST_F(WindowCommands, DeleteWithoutSelectionDoesNothing) {
  const size_t texts = window.StatusHistory().size();
  DeleteCommand(window, session);
  EXPECT_EQ(window.StatusHistory().size(), texts);
}

TEST_F(WindowCommands, CancelledDeleteLeavesTheArchiveAsItWas) {
  const Bytes before = ReadFileBytes(archive);
  window.SetSelected(0, true);
  RequestInterrupt(kCancelRequest);
  DeleteCommand(window, session);
  EXPECT_EQ(window.StatusText(), "Delete cancelled: every archive not yet compacted is as it was");
  EXPECT_EQ(ReadFileBytes(archive), before);
}

TEST_F(WindowCommands, CancelOnceBlocksMoveLetsTheDeleteFinishAndSaysSo) {
  window.SetSelected(0, true);
  DeleteCommand(window, session, [](uint64_t, uint64_t) { RequestInterrupt(kCancelRequest); });
  EXPECT_EQ(window.StatusText(), Quoted(archive) + ": 1 file deleted (too far along to cancel)");
  ASSERT_EQ(window.RowCount(), 1u);
  EXPECT_EQ(window.RowAt(0).Name(), "two.txt");
}

TEST_F(WindowCommands, ExtractSaysWhatWasWritten) {
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  ExtractCommand(window, {out, true, false});
  EXPECT_EQ(window.StatusText(), "2 files extracted to " + Quoted(out));
  EXPECT_EQ(ReadFileBytes(out + "/two.txt"), test::ToBytes("second second"));
}

TEST_F(WindowCommands, CancelledExtractSaysWhatWasWrittenBeforeIt) {
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  ExtractCommand(window, {out, true, false}, [](uint64_t done, uint64_t) {
    if (done > 0) RequestInterrupt(kCancelRequest);
  });
  EXPECT_EQ(
      window.StatusText(),
      "Extract cancelled, the file being written removed: 1 file extracted to " + Quoted(out));
  EXPECT_FALSE(std::filesystem::exists(out + "/two.txt"));
}

}  // namespace
}  // namespace quarvel
