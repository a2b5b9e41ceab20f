// The New command through MemoryWindow.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <ostream>

#include "core/Error.h"
#include "core/File.h"
#include "ops/Creating.h"
#include "ops/Listing.h"
#include "tests/ops/OpsTestSupport.h"
#include "view/NewArchive.h"
#include "view/Opening.h"

namespace quarvel::test {
namespace {

// Tests compare a file with this whole, so anything left after the sixteenth byte fails them too.
const Bytes kEmptyArchive = {0x01, 0xF1, 0x08, 0x66, 0x08, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

class CreatingTest : public ::testing::Test {
 protected:
  // A listed archive, so that the test sees what New clears.
  void SetUp() override {
    listed = WriteArchive(dir, "listed.gzp", ArchiveBuilder().Stored("A", "a").Stored("B", "b"));
    GZPOpenMain(window, session, listed);
    // Turned off so that a test can tell New turning it on from New leaving it alone.
    window.SetAddingEnabled(false);
  }
  TempDir dir;
  MemoryWindow window;
  Session session;
  std::string listed;
};

TEST_F(CreatingTest, CancelOnlySaysSo) {
  // An empty optional stands for a cancelled choice of name: the rows, the session's path and the
  // adding state must all stay as SetUp left them.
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
  // Only the last two texts are compared, because opening the archive in SetUp may have added
  // earlier ones. Stepping back by two needs a history of at least two texts.
  EXPECT_EQ(
      std::vector<std::string>(window.StatusHistory().end() - 2, window.StatusHistory().end()),
      texts);
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_EQ(session.ArchivePath, path);
  EXPECT_TRUE(window.AddingEnabled());
}

TEST_F(CreatingTest, ReplacesAnExistingFile) {
  const std::string path = dir.File("old.gzp");
  // Far longer than an empty archive, so a file written over without being cut short would keep a
  // tail of 'z'.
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
  // The missing folder makes the create fail, which New reports in the status text and does not
  // throw. By then the old rows are gone, the session names the new path and adding is enabled,
  // just as after a success.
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

// ---------------------------------------------------------------------------
// Failures: nothing left that this run made, nothing removed that it did not make
// ---------------------------------------------------------------------------

std::vector<std::string> NamesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(e.path().filename());
  }
  // A directory iterator gives names in no set order, so they are sorted before being compared
  // with a list.
  std::sort(names.begin(), names.end());
  return names;
}

// Fails the nth write, counted from 1, with the given errno.
FaultPlan WriteFails(long n, int err) {
  return FaultPlan{0, n, FaultPlan::Action::Fail, err};
}
// Fails the nth sync and leaves the plan's other fields at their defaults, so the writes before it
// go through.
FaultPlan SyncFails(long n, int err) {
  FaultPlan plan;
  plan.failSyncAt = n;
  plan.errnoValue = err;
  return plan;
}

// New writes the archive header (write 1) and the index header (write 2), syncs the file
// (sync 1), renames it over an old file if there is one, and syncs the folder (sync 2).
struct CreateFailure {
  const char* label;
  FaultPlan plan;
  const char* message;
};
// GoogleTest finds this by argument type and prints the label for a failing case; without it the
// struct would be shown as raw bytes.
void PrintTo(const CreateFailure& c, std::ostream* os) {
  *os << c.label;
}

// clang-format off
const CreateFailure kCreateFailures[] = {
    // label                 plan                      message
    {"disk full at write 1", WriteFails(1, ENOSPC),    "Disk full"},
    {"disk full at write 2", WriteFails(2, ENOSPC),    "Disk full"},
    {"write 2 I/O error",   WriteFails(2, EIO),       "I/O error 5"},
    {"file sync full",       SyncFails(1, ENOSPC),     "Disk full"},
    {"file sync I/O error", SyncFails(1, EIO),        "I/O error 5"},
    {"folder sync fails",    SyncFails(2, EIO),        "I/O error 5"},
};
// clang-format on

class CreateFailures : public ::testing::TestWithParam<CreateFailure> {
 protected:
  // The plan outlives the call that set it. If a test leaves early, as on an exception FailingNew
  // does not catch, this keeps the faults out of the next test.
  void TearDown() override { faults::Clear(); }

  // Runs New under the plan; the failure must name the path as given.
  void FailingNew(const std::string& path, ExistingFile existing) {
    faults::Set(GetParam().plan);
    try {
      CreateEmptyArchive(path, existing);
      ADD_FAILURE() << "no failure";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), GetParam().message);
      // The error must carry the caller's path, not the name of some file used on the way to it.
      EXPECT_EQ(e.Path(), path);
    }
    // Cleared before returning, so that the caller's own file reads and its next create meet no
    // faults.
    faults::Clear();
  }
  TempDir dir;
};

TEST_P(CreateFailures, NewNameIsLeftFree) {
  const std::string path = dir.File("n.gzp");
  FailingNew(path, ExistingFile::Keep);
  // Holds for the folder's sync too, where the file was already complete: a failed New under a
  // free name takes its file away again.
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{});
  // And the next New finds the name free.
  EXPECT_TRUE(CreateEmptyArchive(path, ExistingFile::Keep));
  EXPECT_EQ(ReadFileBytes(path), kEmptyArchive);
}

TEST_P(CreateFailures, ReplacedArchiveIsKeptAsItWasUntilTheRename) {
  const std::string path = dir.File("old.gzp");
  const Bytes old = ToBytes(std::string(1000, 'z'));
  WriteFileBytes(path, old);
  FailingNew(path, ExistingFile::Replace);
  // A single name also shows that nothing written beside the old archive stays behind.
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"old.gzp"});
  // Only the folder's sync comes after the rename, when the old file is gone already.
  const bool renamed = GetParam().plan.failSyncAt == 2;
  // With sync 2 failing the name already holds the new sixteen bytes; in the other five cases the
  // thousand old bytes must be untouched.
  EXPECT_EQ(ReadFileBytes(path), renamed ? kEmptyArchive : old);
}

TEST_P(CreateFailures, WindowLeavesNoFileAndKeepsTheArchiveNamed) {
  MemoryWindow window;
  Session session;
  const std::string path = dir.File("window.gzp");
  faults::Set(GetParam().plan);
  // Unlike a file that cannot be created, a failed write or sync leaves New as an exception. The
  // status has already been set to the quoted path and the session to the path, and both stay.
  EXPECT_THROW(GZPNewExecute(window, session, path), IoError);
  faults::Clear();
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{});
  EXPECT_EQ(window.StatusText(), "\"" + path + "\"");
  EXPECT_EQ(session.ArchivePath, path);
}

INSTANTIATE_TEST_SUITE_P(Points, CreateFailures, ::testing::ValuesIn(kCreateFailures),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "write 2
                           // I/O error" becomes "write_2_I_O_error". Labels must still differ
                           // after this, as GoogleTest refuses duplicate names.
                           std::string name = info.param.label;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Another program's file that got the name between the check for it and the create.
TEST_F(CreatingTest, KeepNeverTouchesAFileThatHasTheName) {
  const std::string path = dir.File("taken.gzp");
  WriteFileText(path, "someone else's");
  // A taken name is answered with false, not an exception, and the file keeps its bytes.
  EXPECT_FALSE(CreateEmptyArchive(path, ExistingFile::Keep));
  EXPECT_EQ(ReadFileBytes(path), ToBytes("someone else's"));
}

// A file another program renamed to the name while New wrote there survives New's failure.
std::string gForeignPath, gNewPath;
// Takes no arguments, so the paths come from the two globals, which must be set before the plan
// runs.
void PutForeignFileAtTheName() {
  std::filesystem::rename(gForeignPath, gNewPath);
}

TEST_F(CreatingTest, FailureNeverRemovesAFileThatReplacedTheNewOne) {
  gNewPath = dir.File("contested.gzp");
  gForeignPath = dir.File("foreign.txt");
  WriteFileText(gForeignPath, "another program's file");
  // Write 1 calls the function, which swaps the foreign file in, and sync 1 then fails. New
  // therefore cleans up when the name no longer leads to its own file, and removing by name alone
  // would delete the other program's.
  FaultPlan plan{0, 1, FaultPlan::Action::Call, 0, PutForeignFileAtTheName};
  plan.failSyncAt = 1;
  plan.errnoValue = EIO;
  faults::Set(plan);
  EXPECT_THROW(CreateEmptyArchive(gNewPath, ExistingFile::Keep), IoError);
  faults::Clear();
  EXPECT_EQ(ReadFileBytes(gNewPath), ToBytes("another program's file"));
}

TEST_F(CreatingTest, ReplacingKeepsThePermissionsAndReplacesThroughALink) {
  const std::string target = dir.File("target.gzp");
  const std::string link = dir.File("link.gzp");
  WriteFileText(target, std::string(100, 'o'));
  // A usual umask of 022 would give a new file 0644, so 0640 survives only if New carries it over.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  std::filesystem::create_symlink(target, link);
  EXPECT_TRUE(CreateEmptyArchive(link, ExistingFile::Replace));
  // Renaming onto the link's own name would turn it into a plain file and leave the target with
  // its old bytes.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(target), kEmptyArchive);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // SetUp made listed.gzp; the other two are the link and its target, with no working file left
  // beside them.
  EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"link.gzp", "listed.gzp", "target.gzp"}));
}

}  // namespace
}  // namespace quarvel::test
