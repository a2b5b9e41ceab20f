// The New command through MemoryWindow.
#include <gtest/gtest.h>

#include <filesystem>

#include "ops/Creating.h"
#include "ops/Listing.h"
#include "tests/ops/OpsTestSupport.h"
#include "view/NewArchive.h"
#include "view/Opening.h"

namespace quarvel::test {
namespace {

const Bytes kEmptyArchive = {0x01, 0xF1, 0x08, 0x66, 0x08, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

class CreatingTest : public ::testing::Test {
 protected:
  // A listed archive, so that the test sees what New clears.
  void SetUp() override {
    listed = WriteArchive(dir, "listed.gzp", ArchiveBuilder().Stored("A", "a").Stored("B", "b"));
    GZPOpenMain(window, session, listed);
    window.SetAddingEnabled(false);
  }
  TempDir dir;
  MemoryWindow window;
  Session session;
  std::string listed;
};

TEST_F(CreatingTest, CancelOnlySaysSo) {
  GZPNewExecute(window, session, std::nullopt);
  EXPECT_EQ(window.StatusText(), "No new archive created");
  EXPECT_EQ(window.RowCount(), 2u);
  EXPECT_EQ(session.ArchivePath, listed);
  EXPECT_FALSE(window.AddingEnabled());
}

TEST_F(CreatingTest, CreatesTheSixteenByteEmptyArchive) {
  const std::string path = dir.File("new.gzp");
  GZPNewExecute(window, session, path);
  EXPECT_EQ(ReadFileBytes(path), kEmptyArchive);
  const std::vector<std::string> texts = {"New archive created", "\"" + path + "\""};
  EXPECT_EQ(
      std::vector<std::string>(window.StatusHistory().end() - 2, window.StatusHistory().end()),
      texts);
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_EQ(session.ArchivePath, path);
  EXPECT_TRUE(window.AddingEnabled());
}

TEST_F(CreatingTest, ReplacesAnExistingFile) {
  const std::string path = dir.File("old.gzp");
  WriteFileText(path, std::string(1000, 'z'));
  GZPNewExecute(window, session, path);
  EXPECT_EQ(ReadFileBytes(path), kEmptyArchive);
}

TEST_F(CreatingTest, NameWithoutExtensionStaysWithout) {
  const std::string path = dir.File("plain");
  GZPNewExecute(window, session, path);
  EXPECT_EQ(ReadFileBytes(path), kEmptyArchive);
  EXPECT_FALSE(std::filesystem::exists(path + ".gzp"));
}

TEST_F(CreatingTest, UnwritablePlaceSaysSoAndKeepsThePath) {
  const std::string path = dir.File("no-such-folder/new.gzp");
  GZPNewExecute(window, session, path);
  EXPECT_EQ(window.StatusText(), "Unable to create archive \"" + path + "\"");
  EXPECT_EQ(session.ArchivePath, path);
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_TRUE(window.AddingEnabled());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CreatingTest, NewArchiveListsNoRows) {
  const std::string path = dir.File("new.gzp");
  GZPNewExecute(window, session, path);
  GZPOpenMain(window, session, path);
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_EQ(window.StatusText(), "\"" + path + "\"");
}

}  // namespace
}  // namespace quarvel::test
