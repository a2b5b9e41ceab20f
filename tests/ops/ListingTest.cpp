// Opening and listing one archive through MemoryWindow.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/Error.h"
#include "ops/Listing.h"
#include "tests/ops/OpsTestSupport.h"
#include "view/Opening.h"
#include "view/Sorting.h"

namespace quarvel::test {
namespace {

const std::string kSignatureError = "Error: invalid signature in file";

// An archive of three entries: stored, compressed (64 x: one literal and four matches, a
// 10-byte stream) and stored again; blocks at 8, 29 and 55.
ArchiveBuilder ThreeEntries() {
  return ArchiveBuilder()
      .Stored("DATA.GB2", "hello")
      .Compressed("README", std::string(64, 'x'))
      .Stored("ab", "");
}

class ListingTest : public ::testing::Test {
 protected:
  TempDir dir;
  MemoryWindow window;
  Session session;
};

// Without a window: the outcome and the entries, each handed over as it is read.
TEST_F(ListingTest, EntriesWithoutAWindow) {
  const std::string good = WriteArchive(dir, "a.gzp", ThreeEntries());
  const std::string bad = dir.File("bad.gzp");
  WriteFileText(bad, "not an archive");
  const ArchiveEntries listed = ListEntries(good);
  EXPECT_EQ(listed.outcome, ArchiveEntries::Outcome::Listed);
  EXPECT_EQ(listed.entries, ThreeEntries().Entries());
  EXPECT_EQ(ListEntries(bad).outcome, ArchiveEntries::Outcome::BadSignature);
  EXPECT_EQ(ListEntries(dir.File("missing.gzp")).outcome, ArchiveEntries::Outcome::CannotOpen);

  Bytes bytes = ReadFileBytes(good);
  bytes.resize(bytes.size() - 2);  // into the last entry's name
  WriteFileBytes(good, bytes);
  std::vector<std::string> handed;
  bool wasOpened = false;
  EXPECT_THROW(ReadEntries(good, {[&](bool) { wasOpened = true; },
                                  [&](const IndexEntry& e) { handed.push_back(e.name); }}),
               IoError);
  EXPECT_TRUE(wasOpened);
  EXPECT_EQ(handed, (std::vector<std::string>{"DATA.GB2", "README"}));
}

TEST_F(ListingTest, ListsEveryEntryWithAllNineTexts) {
  const std::string path = WriteArchive(dir, "a.gzp", ThreeEntries());
  window.SetAddingEnabled(false);
  GZPOpenMain(window, session, path);

  // Name, Type, Source, Size, Packed Size, Compression, Date, FullSourcePath, Startpos
  const std::vector<std::array<std::string, 9>> expected = {
      {"DATA.GB2", "GB2", "a.gzp", "5", "21", "none", "unknown", path, "8"},
      {"README", "DME", "a.gzp", "64", "26", "40.63 %", "unknown", path, "29"},
      {"ab", "ab", "a.gzp", "0", "16", "none", "unknown", path, "55"},
  };
  ASSERT_EQ(window.RowCount(), expected.size());
  for (size_t r = 0; r < expected.size(); ++r) {
    for (int c = 0; c < kColumnCount; ++c)
      EXPECT_EQ(window.RowAt(r).Text(c), expected[r][c]) << "row " << r << " column " << c;
    EXPECT_FALSE(window.IsSelected(r));
  }
  EXPECT_EQ(window.StatusHistory(), std::vector<std::string>{"\"" + path + "\""});
  EXPECT_EQ(session.ArchivePath, path);
  EXPECT_TRUE(window.AddingEnabled());
}

TEST_F(ListingTest, EmptyArchiveListsNoRows) {
  const std::string path = WriteArchive(dir, "empty.gzp", ArchiveBuilder());
  ASSERT_EQ(ReadFileBytes(path).size(), 16u);
  GZPOpenMain(window, session, path);
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_EQ(window.StatusText(), "\"" + path + "\"");
}

TEST_F(ListingTest, ClearsTheRowsOfTheListBefore) {
  const std::string first = WriteArchive(dir, "first.gzp", ThreeEntries());
  const std::string second = WriteArchive(dir, "second.gzp", ArchiveBuilder().Stored("ONE", "1"));
  GZPOpenMain(window, session, first);
  GZPOpenMain(window, session, second);
  EXPECT_EQ(ColumnTexts(window, kColName), std::vector<std::string>{"ONE"});
}

// True when a child process can run as a user that a file's mode applies to: any user
// but root, or root that may give itself up for the unprivileged user 65534.
bool ChildCanBeUnprivileged() {
  if (geteuid() != 0) return true;
  const pid_t child = fork();
  if (child == 0) _exit(setuid(65534) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Root ignores a file's mode, so as root the listing runs in a child that gives root up.
TEST_F(ListingTest, ReadOnlyFileIsListedAndSaysSo) {
  if (!ChildCanBeUnprivileged()) GTEST_SKIP() << "running as root and cannot give root up";
  const std::string path = WriteArchive(dir, "ro.gzp", ThreeEntries());
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
        MemoryWindow child;
        Session childSession;
        GZPOpenMain(child, childSession, path);
        const bool ok = child.StatusHistory() == std::vector<std::string>{path + " (read only)"} &&
                        child.RowCount() == 3 && childSession.ArchivePath == path;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ListingTest, MissingFileLeavesArchivePathAndEnablesAdding) {
  GZPOpenMain(window, session, WriteArchive(dir, "old.gzp", ThreeEntries()));
  const std::string old = session.ArchivePath;
  window.SetAddingEnabled(false);
  const std::string missing = dir.File("missing.gzp");
  GZPOpenMain(window, session, missing);
  EXPECT_EQ(window.StatusText(), "Unable to open archive \"" + missing + "\"");
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_EQ(session.ArchivePath, old);
  EXPECT_TRUE(window.AddingEnabled());
}

TEST_F(ListingTest, FolderCannotBeOpened) {
  const std::string folder = dir.File("sub");
  std::filesystem::create_directory(folder);
  GZPOpenMain(window, session, folder);
  EXPECT_EQ(window.StatusText(), "Unable to open archive \"" + folder + "\"");
  EXPECT_EQ(session.ArchivePath, "");
}

TEST_F(ListingTest, NonArchiveIsRejectedAfterArchivePathIsSet) {
  const std::string path = dir.File("text.gzp");
  WriteFileText(path, "This is no archive at all.");
  GZPOpenMain(window, session, path);
  EXPECT_EQ(window.StatusHistory(),
            (std::vector<std::string>{"\"" + path + "\"", kSignatureError}));
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_EQ(session.ArchivePath, path);
}

// Damaged archives: the failure propagates and the rows read before it stay.
struct DamageCase {
  const char* what;
  int cutBytes;         // bytes cut off the end of the three-entry archive (0: none)
  int32_t entryCount;   // written over entryCount (0: left alone)
  int32_t indexOffset;  // written over indexOffset (0: left alone)
  size_t rowsLeft;      // rows listed before the failure
};
// clang-format off
const DamageCase kDamage[] = {
    {"last name cut short",                1,  0,       0,   2},
    {"last entry's fixed part cut short",  20, 0,       0,   2},
    {"entryCount beyond the file",         0,  1000000, 0,   3},
    {"indexOffset at the end of the file", 0,  0,       152, 0},
    {"indexOffset negative",               0,  0,       -8,  0},
};
// clang-format on

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.what;
}

class ListingDamageTest : public ListingTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ListingDamageTest, FailsWithTheRowsReadSoFar) {
  const DamageCase& c = GetParam();
  const std::string path = WriteArchive(dir, "bad.gzp", ThreeEntries());
  Bytes bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 152u);  // index at 71, then 8 + (18+9) + (18+7) + (18+3)
  bytes.resize(bytes.size() - static_cast<size_t>(c.cutBytes));
  WriteFileBytes(path, bytes);
  if (c.entryCount != 0) PatchFile(path, 71 + 4, LittleEndian(c.entryCount));
  if (c.indexOffset != 0) PatchFile(path, 4, LittleEndian(c.indexOffset));

  EXPECT_THROW(GZPOpenMain(window, session, path), IoError);
  EXPECT_EQ(window.RowCount(), c.rowsLeft);
  EXPECT_EQ(window.StatusText(), "\"" + path + "\"");
  EXPECT_EQ(session.ArchivePath, path);
}

INSTANTIATE_TEST_SUITE_P(Damage, ListingDamageTest, ::testing::ValuesIn(kDamage),
                         CaseName<DamageCase>);

// A damaged archive of 48 MB whose index header at 8 claims 2^31-1 entries, followed by
// entries with 254-byte names up to 5 bytes before the end. Reserving a row for every
// 18 bytes of the file would take 16 times the file (768 MB); the rows really read take
// far less. With the address space capped at 512 MiB the listing still shows them and
// ends with the read failure, not with running out of memory.
TEST_F(ListingTest, HugeCountInALargeFileFailsOnTheReadNotOnMemory) {
#ifdef QUARVEL_ASAN
  GTEST_SKIP() << "the address space cap does not work under AddressSanitizer";
#else
  constexpr size_t kEntries = 48 * 1024 * 1024 / (18 + 255);
  Bytes bytes = {0x01, 0xF1, 0x08, 0x66, 8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  Bytes entry(18 + 255, 'n');
  std::fill(entry.begin(), entry.begin() + 17, 0);
  entry[17] = 255;
  for (size_t i = 0; i < kEntries; ++i) bytes.insert(bytes.end(), entry.begin(), entry.end());
  bytes.insert(bytes.end(), 5, 0);
  const std::string path = dir.File("huge.gzp");
  WriteFileBytes(path, bytes);
  bytes = Bytes();
  EXPECT_EXIT(
      {
        rlimit cap;
        cap.rlim_cur = cap.rlim_max = rlim_t{512} << 20;
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(2);
        try {
          GZPOpenMain(window, session, path);
        } catch (const IoError& e) {
          const bool ok =
              std::string(e.what()) == "Read beyond end of file" && window.RowCount() == kEntries;
          _exit(ok ? 0 : 3);
        } catch (...) {
          _exit(4);
        }
        _exit(5);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

// Keeps the rows and the size of each batch that brought them.
class BatchCountingWindow : public MemoryWindow {
 public:
  void AppendRows(std::vector<Row> rows) override {
    batches.push_back(rows.size());
    MemoryWindow::AppendRows(std::move(rows));
  }
  std::vector<size_t> batches;
};

// A window that writes rows out holds one batch at a time, however long the index; the
// rows still come in index order, also those read before a failure.
TEST_F(ListingTest, RowsReachTheWindowInBatchesOfAtMost4096) {
  constexpr size_t kEntries = 10000;
  struct Case {
    const char* what;
    bool cut;  // the index counts 2^31 - 1 entries and runs past the end after kEntries
  };
  for (const Case c : {Case{"whole", false}, Case{"cut", true}}) {
    SCOPED_TRACE(c.what);
    ArchiveBuilder archive;
    for (size_t i = 0; i < kEntries; ++i) archive.Stored(std::to_string(i), "");
    const std::string path = WriteArchive(dir, "many.gzp", archive);
    const int64_t countAt = 8 + 16 * int64_t{kEntries} + 4;
    if (c.cut) PatchFile(path, countAt, LittleEndian(INT32_MAX));
    BatchCountingWindow counting;
    try {
      GZPOpenMain(counting, session, path);
      EXPECT_FALSE(c.cut) << "no failure";
    } catch (const IoError&) {
      EXPECT_TRUE(c.cut);
    }
    ASSERT_EQ(counting.RowCount(), kEntries);
    EXPECT_GT(counting.batches.size(), 1u);
    for (size_t size : counting.batches) EXPECT_LE(size, 4096u);
    for (size_t i = 0; i < kEntries; ++i) {
      ASSERT_EQ(counting.RowAt(i).Name(), std::to_string(i));
    }
  }
}

TEST_F(ListingTest, FileShorterThanEightBytesFailsOnTheRead) {
  const std::string path = dir.File("short.gzp");
  WriteFileBytes(path, Bytes{0x01, 0xF1, 0x08, 0x66, 0x08});
  try {
    GZPOpenMain(window, session, path);
    FAIL() << "no failure";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "Read beyond end of file");
  }
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_EQ(window.StatusText(), "\"" + path + "\"");
}

TEST_F(ListingTest, NegativeEntryCountListsNothing) {
  const std::string path = WriteArchive(dir, "neg.gzp", ThreeEntries());
  PatchFile(path, 71 + 4, LittleEndian(INT32_MIN));
  GZPOpenMain(window, session, path);
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_EQ(window.StatusText(), "\"" + path + "\"");
}

TEST_F(ListingTest, RelativePathIsUsedUnchanged) {
  std::filesystem::create_directory(dir.Path() / "sub");
  ThreeEntries().WriteTo(dir.Path() / "sub" / "rel.gzp");
  ScopedCurrentPath here(dir.Path());
  GZPOpenMain(window, session, "sub/rel.gzp");
  EXPECT_EQ(window.StatusText(), "\"sub/rel.gzp\"");
  EXPECT_EQ(session.ArchivePath, "sub/rel.gzp");
  ASSERT_EQ(window.RowCount(), 3u);
  EXPECT_EQ(window.RowAt(0).Source(), "rel.gzp");
  EXPECT_EQ(window.RowAt(0).FullSourcePath(), "sub/rel.gzp");
}

TEST_F(ListingTest, BareFileNameGivesSourceAndFullSourcePathAlike) {
  ThreeEntries().WriteTo(dir.Path() / "bare.gzp");
  ScopedCurrentPath here(dir.Path());
  GZPOpenMain(window, session, "bare.gzp");
  ASSERT_EQ(window.RowCount(), 3u);
  EXPECT_EQ(window.RowAt(2).Source(), "bare.gzp");
  EXPECT_EQ(window.RowAt(2).FullSourcePath(), "bare.gzp");
}

TEST_F(ListingTest, TwoEntriesOfTheSameNameAreTwoRows) {
  const std::string path =
      WriteArchive(dir, "dup.gzp", ArchiveBuilder().Stored("A.TGA", "1").Stored("A.TGA", "22"));
  GZPOpenMain(window, session, path);
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"A.TGA", "A.TGA"}));
  EXPECT_EQ(ColumnTexts(window, kColSize), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ListingTest, ListingAgainGivesIndexOrderAfterASort) {
  const std::string path = WriteArchive(
      dir, "order.gzp", ArchiveBuilder().Stored("B", "").Stored("C", "").Stored("A", ""));
  GZPOpenMain(window, session, path);
  FilelistColumnClick(window, session, kColName);
  ASSERT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"A", "B", "C"}));
  GZPOpenMain(window, session, path);
  EXPECT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"B", "C", "A"}));
}

TEST_F(ListingTest, OpenClickCancelledChangesNothing) {
  GZPOpenMain(window, session, WriteArchive(dir, "a.gzp", ThreeEntries()));
  window.SetAddingEnabled(false);
  const size_t statusCount = window.StatusHistory().size();
  GZPOpenClick(window, session, std::nullopt);
  EXPECT_EQ(window.RowCount(), 3u);
  EXPECT_EQ(window.StatusHistory().size(), statusCount);
  EXPECT_FALSE(window.AddingEnabled());
}

TEST_F(ListingTest, OpenClickListsTheChosenFile) {
  const std::string path = WriteArchive(dir, "a.gzp", ThreeEntries());
  GZPOpenClick(window, session, path);
  EXPECT_EQ(window.RowCount(), 3u);
  EXPECT_EQ(session.ArchivePath, path);
}

TEST_F(ListingTest, CommandLineListsOnlyTheFirstArgument) {
  const std::string first = WriteArchive(dir, "first.gzp", ThreeEntries());
  const std::string second = WriteArchive(dir, "second.gzp", ArchiveBuilder().Stored("X", ""));
  OpenFromCommandLine(window, session, {first, second});
  EXPECT_EQ(window.RowCount(), 3u);
  EXPECT_EQ(window.StatusHistory(), std::vector<std::string>{"\"" + first + "\""});
  EXPECT_EQ(session.ArchivePath, first);
}

TEST_F(ListingTest, CommandLineWithoutArgumentsSetsNoText) {
  OpenFromCommandLine(window, session, {});
  EXPECT_TRUE(window.StatusHistory().empty());
  EXPECT_EQ(session.ArchivePath, "");
}

}  // namespace
}  // namespace quarvel::test
