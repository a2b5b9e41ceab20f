// Add and Delete on a real archive of compressed and stored entries while the file seam
// fails a write or a sync, stops writing as a crash would, or fails a read. After each the
// archive must list and read as the old archive or the new one, never as a mixture.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>

#include "core/Error.h"
#include "ops/Folders.h"
#include "ops/Renaming.h"
#include "ops/Replacing.h"
#include "ops/Verifying.h"
#include "tests/rewrite/RewriteFixture.h"
#include "tests/support/Seed.h"
#include "view/AddToArchive.h"
#include "view/DeleteRows.h"
#include "view/Opening.h"
#include "view/ReplaceInArchive.h"
#include "view/UndoStore.h"

namespace quarvel::test {
namespace {

std::string Text(size_t n, const std::string& unit) {
  std::string s;
  while (s.size() < n) s += unit + std::to_string(s.size() % 97) + " ";
  s.resize(n);
  return s;
}

ArchiveBuilder SeveralEntries() {
  ArchiveBuilder b;
  b.PreservedWord(0x7E57);
  b.Stored("tiny.txt", "a small stored file", 0x5A8F6C21);
  b.Compressed("speech.txt", Text(4000, "citizen kabuto says"), 0);
  b.Stored("noise.bin", Noise(1500, 1));
  b.Compressed("big.txt", Text(9000, "a long mission script line"), 2);
  b.Stored("small1.wav", Noise(100, 2));
  b.Compressed("small2.tga", Text(600, "pixels"), 1);
  return b;
}

// One step of a rewrite as the writer made it.
struct Step {
  RewriteStep::Kind kind;
  int64_t position;
  Bytes data;   // written
  size_t size;  // written or reserved
};

std::vector<Step> Record(const std::function<void()>& command) {
  std::vector<Step> steps;
  RewriteObserver() = [&](const RewriteStep& s) {
    const Bytes data = s.data ? Bytes(s.data, s.data + s.size) : Bytes();
    steps.push_back(Step{s.kind, s.position, data, s.size});
  };
  command();
  RewriteObserver() = nullptr;
  return steps;
}

void Replay(Bytes& disk, const Step& step) {
  const size_t at = static_cast<size_t>(step.position);
  if (step.kind == RewriteStep::Kind::Truncate) {
    disk.resize(at, 0);
  } else if (step.kind == RewriteStep::Kind::Reserve) {
    disk.resize(std::max(disk.size(), at + step.size), 0);
  } else if (step.kind == RewriteStep::Kind::Write) {
    if (disk.size() < at + step.data.size()) disk.resize(at + step.data.size(), 0);
    std::copy(step.data.begin(), step.data.end(), disk.begin() + at);
  }
}

// Which of n steps reached the disk: none, all, each alone, all but each.
std::vector<std::vector<bool>> Subsets(size_t n) {
  std::vector<std::vector<bool>> subsets = {std::vector<bool>(n, false),
                                            std::vector<bool>(n, true)};
  for (size_t k = 0; k < n; ++k) {
    subsets.emplace_back(n, false);
    subsets.back()[k] = true;
    subsets.emplace_back(n, true);
    subsets.back()[k] = false;
  }
  return subsets;
}

// Power loss: the steps of a clean run replayed onto the old bytes, where any step
// after the last completed sync may or may not have reached the disk. For each span
// between two syncs: none of its steps, all, each alone, and all but each. All steps
// must give lastContent, the new archive unless told otherwise.
::testing::AssertionResult SurvivesPowerLoss(const std::string& path, const Bytes& oldBytes,
                                             const std::vector<Step>& steps,
                                             const ArchiveContent& oldContent,
                                             const ArchiveContent& newContent,
                                             const ArchiveContent* lastContent = nullptr) {
  Bytes synced = oldBytes;
  std::vector<Step> span;
  int spans = 0;
  for (size_t i = 0; i <= steps.size(); ++i) {
    if (i < steps.size() && steps[i].kind != RewriteStep::Kind::Sync) {
      span.push_back(steps[i]);
      continue;
    }
    ++spans;
    for (const std::vector<bool>& reached : Subsets(span.size())) {
      Bytes disk = synced;
      for (size_t k = 0; k < span.size(); ++k)
        if (reached[k]) Replay(disk, span[k]);
      WriteFileBytes(path, disk);
      ::testing::AssertionResult whole = IsOldOrNew(path, oldContent, newContent);
      if (!whole) return whole << " (power lost before sync " << spans << ")";
    }
    for (const Step& step : span) Replay(synced, step);
    span.clear();
  }
  WriteFileBytes(path, synced);
  if (ReadContent(path) != (lastContent ? *lastContent : newContent)) {
    return ::testing::AssertionFailure() << "all steps: not the content expected last";
  }
  return ::testing::AssertionSuccess() << spans << " spans";
}

// One command run under every fault in turn. prepare sets up the window before the
// fault is armed; run gives the command.
class FaultSweep : public RewriteTest {
 protected:
  void SetUp() override {
    WriteFileBytes(archive, OldArchive());
    oldBytes = ArchiveBytes();
    oldContent = ReadContent(archive);
  }

  virtual Bytes OldArchive() const { return SeveralEntries().Build(); }

  void Restore() {
    faults::Clear();
    WriteFileBytes(archive, oldBytes);
    window = MemoryWindow();
    session = Session();
    prepare();
    Tuning() = RewriteTuning{1000, 300};
  }

  // A clean run: the new content and the numbers of writes and reads it takes.
  void CleanRun() {
    Restore();
    faults::Set(FaultPlan{});
    run();
    writes = faults::WritesSoFar();
    reads = faults::ReadsSoFar();
    syncs = faults::SyncsSoFar();
    faults::Clear();
    newContent = ReadContent(archive);
    ASSERT_NE(newContent, oldContent);
    std::cout << "clean run: " << writes << " writes, " << reads << " reads, "
              << LastRewriteStats().syncs << " syncs\n";
  }

  // Runs under plan; returns "old" or "new" and whether the command threw.
  std::string RunUnder(const FaultPlan& plan, bool& threw) {
    Restore();
    faults::Set(plan);
    threw = false;
    try {
      run();
    } catch (const Error&) {
      threw = true;
    }
    faults::Clear();
    std::string which;
    EXPECT_TRUE(IsOldOrNew(archive, oldContent, newContent, &which));
    return which;
  }

  void FailEachWrite() {
    std::map<std::string, int> seen;
    for (long n = 1; n <= writes; ++n) {
      SCOPED_TRACE("write " + std::to_string(n) + " fails");
      bool threw = false;
      const std::string which = RunUnder(FaultPlan{0, n, FaultPlan::Action::Fail, ENOSPC}, threw);
      EXPECT_TRUE(threw);
      if (which == "old") {
        EXPECT_EQ(ArchiveBytes(), oldBytes);
      }
      ++seen[which];
    }
    EXPECT_GT(seen["old"], 0);
  }

  void StopAfterEachWrite() {
    std::map<std::string, int> seen;
    for (long n = 0; n <= writes; ++n) {
      SCOPED_TRACE("writing stops after write " + std::to_string(n));
      bool threw = false;
      ++seen[RunUnder(FaultPlan{0, n + 1, FaultPlan::Action::Stop}, threw)];
    }
    EXPECT_GT(seen["old"], 0);
    EXPECT_GT(seen["new"], 0);
  }

  void FailEachRead() {
    for (long k = 1; k <= reads; ++k) {
      SCOPED_TRACE("read " + std::to_string(k) + " fails");
      bool threw = false;
      const std::string which = RunUnder(FaultPlan{k, 0, FaultPlan::Action::Fail, EIO}, threw);
      EXPECT_TRUE(threw);
      if (which == "old") {
        EXPECT_EQ(ArchiveBytes(), oldBytes);
      }
    }
  }

  // Each sync fails in turn, those right after a header switch included: the failure rules
  // are those of a failing write, and the archive lists as the old one or the new one.
  void FailEachSync() {
    ASSERT_GT(syncs, 0);
    std::map<std::string, int> seen;
    for (long n = 1; n <= syncs; ++n) {
      SCOPED_TRACE("sync " + std::to_string(n) + " fails");
      FaultPlan plan;
      plan.failSyncAt = n;
      plan.errnoValue = EIO;
      bool threw = false;
      const std::string which = RunUnder(plan, threw);
      EXPECT_TRUE(threw);
      if (which == "old") {
        EXPECT_EQ(ArchiveBytes(), oldBytes);
      }
      ++seen[which];
    }
    EXPECT_GT(seen["old"], 0);
  }

  void LosePowerBetweenEachTwoSyncs() {
    Restore();
    const std::vector<Step> steps = Record(run);
    EXPECT_TRUE(SurvivesPowerLoss(archive, oldBytes, steps, oldContent, newContent));
  }

  std::function<void()> prepare = [] {};
  std::function<void()> run;
  Bytes oldBytes;
  ArchiveContent oldContent, newContent;
  long writes = 0, reads = 0, syncs = 0;
};

// ---------------------------------------------------------------------------
// Add
// ---------------------------------------------------------------------------

// The archive of several entries as this program writes it, and one with a block after
// its index, for which the new blocks go after the end of the file.
Bytes BlockAfterIndex() {
  const ArchiveBuilder before = SeveralEntries();
  Bytes file = before.Build();
  file.resize(size_t(LoadI32At(file, 4)));
  const Bytes late = StoredBlock(Noise(300, 4));
  std::vector<IndexEntry> entries = before.Entries();
  entries.push_back(
      IndexEntry{int32_t(late.size()), int32_t(late.size() - 16), 0, 0, kMethodStored, "late.bin"});
  entries.back().startOffset = int32_t(file.size() + EncodedIndexSize(entries));
  const Bytes index = EncodeIndex(0x7E57, entries);
  file.insert(file.end(), index.begin(), index.end());
  file.insert(file.end(), late.begin(), late.end());
  return file;
}

class AddFaults : public FaultSweep, public ::testing::WithParamInterface<bool> {
 protected:
  Bytes OldArchive() const override {
    return GetParam() ? BlockAfterIndex() : FaultSweep::OldArchive();
  }

  void SetUp() override {
    FaultSweep::SetUp();
    chosen = {MakeFile("orders.txt", Text(3000, "orders of the day")),
              MakeFile("static.raw", Noise(500, 3)), MakeFile("empty.dat", "")};
    prepare = [this] {
      window.SetCompressionLevel(0);
      session.ArchivePath = archive;
    };
    run = [this] { GZPAddExecute(window, session, chosen, NoStop()); };
    CleanRun();
  }
  std::vector<std::string> chosen;
};

TEST_P(AddFaults, FailingWriteLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachWrite();
}

TEST_P(AddFaults, CrashAfterAnyWriteLeavesTheOldOrTheNewArchive) {
  StopAfterEachWrite();
}

TEST_P(AddFaults, PowerLossBetweenAnyTwoSyncsLeavesTheOldOrTheNewArchive) {
  LosePowerBetweenEachTwoSyncs();
}

// A failed write and the undo after it, with the power lost anywhere on the way: the
// undo's own steps are ordered by syncs as well, and it ends on the old archive. Only
// the cut of the old index's copy, the last write in place, comes after the switch to
// the new index and is not undone.
TEST_P(AddFaults, PowerLossDuringTheUndoAfterAFailedWrite) {
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    Restore();
    faults::Set(FaultPlan{0, n, FaultPlan::Action::Fail, ENOSPC});
    const std::vector<Step> steps = Record([&] { EXPECT_THROW(run(), Error); });
    faults::Clear();
    const bool cutFailed = !GetParam() && n == writes;
    EXPECT_TRUE(SurvivesPowerLoss(archive, oldBytes, steps, oldContent, newContent,
                                  cutFailed ? &newContent : &oldContent));
  }
}

TEST_P(AddFaults, FailingSyncLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachSync();
}

TEST_P(AddFaults, FailingReadLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachRead();
}

// The window gives the level once per chosen file, right before that file is read; this
// one arms a read fault there, so exactly that file's read fails.
class FileReadFailingWindow : public MemoryWindow {
 public:
  explicit FileReadFailingWindow(int failingFile) : failingFile_(failingFile) {}
  int CompressionLevel() const override {
    if (++calls_ == failingFile_) faults::Set(FaultPlan{1, 0, FaultPlan::Action::Fail, EIO});
    return 0;
  }

 private:
  int failingFile_;
  mutable int calls_ = 0;
};

TEST_P(AddFaults, ChosenFileFailingToReadLeavesTheArchiveByteForByte) {
  for (int file = 1; file <= 2; ++file) {  // the third is empty: nothing to read
    SCOPED_TRACE("chosen file " + std::to_string(file));
    Restore();
    FileReadFailingWindow failing(file);
    EXPECT_THROW(GZPAddExecute(failing, session, chosen, NoStop()), IoError);
    EXPECT_GE(faults::ReadsSoFar(), 1);  // the armed fault struck
    faults::Clear();
    EXPECT_EQ(ArchiveBytes(), oldBytes);
    EXPECT_EQ(failing.RowCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AddFaults, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "block_after_index" : "as_written");
});

// A folder given to add, with a subfolder: its files, expanded before the archive is opened,
// go in as any chosen files do, so every fault leaves the old archive or the new one.
class FolderAddFaults : public FaultSweep, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FaultSweep::SetUp();
    std::filesystem::create_directories(dir.Path() / "mod" / "sub");
    MakeFile("mod/orders.txt", Text(3000, "orders of the day"));
    MakeFile("mod/static.raw", Noise(500, 3));
    MakeFile("mod/empty.dat", "");
    MakeFile("mod/sub/below.txt", Text(800, "below"));
    const bool recursive = GetParam();
    run = [this, recursive] {
      AddFiles(
          archive, FilesOfFolders({dir.File("mod")}, recursive), [] { return 0; }, NoStop());
    };
    CleanRun();
    ASSERT_EQ(newContent.files.size(), oldContent.files.size() + (recursive ? 4 : 3));
  }
};

TEST_P(FolderAddFaults, FailingWriteLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachWrite();
}

TEST_P(FolderAddFaults, CrashAfterAnyWriteLeavesTheOldOrTheNewArchive) {
  StopAfterEachWrite();
}

INSTANTIATE_TEST_SUITE_P(Depths, FolderAddFaults, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "recursive" : "folder_only");
});

// Files large enough to stream into the archive: one whose stream pays, and one whose
// stream stops paying in its last chunk, so that it is read again and stored over it.
class StreamedAddFaults : public FaultSweep, public ::testing::WithParamInterface<bool> {
 protected:
  Bytes OldArchive() const override {
    return GetParam() ? BlockAfterIndex() : FaultSweep::OldArchive();
  }

  void SetUp() override {
    FaultSweep::SetUp();
    std::string late(700 * 1024, 'z');
    late += Noise(8 * 700 * 1024 - 20000, 77);
    chosen = {MakeFile("orders.txt", Text(size_t{4} << 20, "orders of the day")),
              MakeFile("late.bin", late)};
    prepare = [this] {
      window.SetCompressionLevel(0);
      session.ArchivePath = archive;
    };
    run = [this] { GZPAddExecute(window, session, chosen, NoStop()); };
    CleanRun();
  }
  std::vector<std::string> chosen;
};

TEST_P(StreamedAddFaults, FailingWriteLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachWrite();
}

TEST_P(StreamedAddFaults, CrashAfterAnyWriteLeavesTheOldOrTheNewArchive) {
  StopAfterEachWrite();
}

TEST_P(StreamedAddFaults, PowerLossBetweenAnyTwoSyncsLeavesTheOldOrTheNewArchive) {
  LosePowerBetweenEachTwoSyncs();
}

TEST_P(StreamedAddFaults, FailingSyncLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachSync();
}

TEST_P(StreamedAddFaults, FailingReadLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachRead();
}

INSTANTIATE_TEST_SUITE_P(Layouts, StreamedAddFaults, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "block_after_index" : "as_written");
});

// ---------------------------------------------------------------------------
// Delete
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Replace
// ---------------------------------------------------------------------------

// Files replacing two entries (one named in other letter case) beside a new one: the
// blocks and index go after the end, then the archive is compacted. Every fault leaves
// the old archive or the new one, never the old entries gone without the new ones.
class ReplaceFaults : public FaultSweep, public ::testing::WithParamInterface<bool> {
 protected:
  Bytes OldArchive() const override {
    return GetParam() ? BlockAfterIndex() : FaultSweep::OldArchive();
  }

  void SetUp() override {
    FaultSweep::SetUp();
    const std::string folder = dir.File("new");
    std::filesystem::create_directory(folder);
    chosen = {MakeFile("new/TINY.TXT", "a new small file"),
              MakeFile("new/big.txt", Text(5000, "the changed mission script")),
              MakeFile("new/fresh.bin", Noise(400, 9))};
    run = [this] {
      ReplaceFiles(
          archive, chosen, [] { return 0; }, NoStop());
    };
    CleanRun();
  }
  std::vector<std::string> chosen;
};

TEST_P(ReplaceFaults, FailingWriteLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachWrite();
}

TEST_P(ReplaceFaults, CrashAfterAnyWriteLeavesTheOldOrTheNewArchive) {
  StopAfterEachWrite();
}

TEST_P(ReplaceFaults, PowerLossBetweenAnyTwoSyncsLeavesTheOldOrTheNewArchive) {
  LosePowerBetweenEachTwoSyncs();
}

TEST_P(ReplaceFaults, FailingSyncLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachSync();
}

TEST_P(ReplaceFaults, FailingReadLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachRead();
}

// The last write belongs to the compaction, which comes once the files have replaced the
// entries: its failure is still the disk's, of the same code, and says what is left of a
// compaction, not of a delete.
TEST_P(ReplaceFaults, FailingCompactionIsToldAsOneAndStaysAnIoError) {
  Restore();
  FaultPlan plan;
  plan.writeAt = writes;
  plan.errnoValue = EIO;
  faults::Set(plan);
  try {
    run();
    ADD_FAILURE() << "the write did not fail";
  } catch (const IoError& e) {
    const std::string message = e.what();
    EXPECT_EQ(e.Code(), EIO);
    EXPECT_NE(message.find("but compacting the archive failed: "), std::string::npos) << message;
    EXPECT_NE(message.find("The archive is whole"), std::string::npos) << message;
    EXPECT_EQ(message.find("chosen entries"), std::string::npos) << message;
    EXPECT_EQ(message.find("Cannot delete"), std::string::npos) << message;
  }
  faults::Clear();
  EXPECT_EQ(ReadContent(archive), newContent);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReplaceFaults, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "block_after_index" : "as_written");
});

// ---------------------------------------------------------------------------
// Rename
// ---------------------------------------------------------------------------

// One entry renamed to a longer name: the index goes behind the end and is switched to, then,
// as written, back where the old one began. With a block after the index it stays behind the end.
class RenameFaults : public FaultSweep, public ::testing::WithParamInterface<bool> {
 protected:
  Bytes OldArchive() const override {
    return GetParam() ? BlockAfterIndex() : FaultSweep::OldArchive();
  }

  void SetUp() override {
    FaultSweep::SetUp();
    const std::vector<IndexEntry> entries = ReadContentEntries();
    run = [this, entries] {
      RenameEntry(archive, ChosenOf(entries[2], 2), "a much longer name for the noise.bin");
    };
    CleanRun();
  }

  std::vector<IndexEntry> ReadContentEntries() const {
    File file = File::Open(archive, OpenMode::ReadOnly);
    return ReadIndex(file, ReadIndexHeader(file, ReadArchiveHeader(file).indexOffset));
  }
};

TEST_P(RenameFaults, FailingWriteLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachWrite();
}

TEST_P(RenameFaults, CrashAfterAnyWriteLeavesTheOldOrTheNewArchive) {
  StopAfterEachWrite();
}

TEST_P(RenameFaults, PowerLossBetweenAnyTwoSyncsLeavesTheOldOrTheNewArchive) {
  LosePowerBetweenEachTwoSyncs();
}

TEST_P(RenameFaults, FailingSyncLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachSync();
}

TEST_P(RenameFaults, FailingReadLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachRead();
}

// A failed write and the undo after it, with the power lost anywhere on the way: the undo's steps
// are ordered by syncs too. Failures after the first switch leave the renamed archive.
TEST_P(RenameFaults, PowerLossDuringTheUndoAfterAFailedWrite) {
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    Restore();
    faults::Set(FaultPlan{0, n, FaultPlan::Action::Fail, ENOSPC});
    const std::vector<Step> steps = Record([&] { EXPECT_THROW(run(), Error); });
    faults::Clear();
    // Writes 1 and 2 are the index behind the end and the header switching to it.
    EXPECT_TRUE(SurvivesPowerLoss(archive, oldBytes, steps, oldContent, newContent,
                                  n <= 2 ? &oldContent : &newContent));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RenameFaults, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "block_after_index" : "as_written");
});

class DeleteFaults : public FaultSweep {
 protected:
  void SetUp() override {
    FaultSweep::SetUp();
    prepare = [this] {
      List();
      for (size_t i = 0; i < window.RowCount(); ++i) {
        const std::string name(window.RowAt(i).Name());
        window.SetSelected(i, name == "tiny.txt" || name == "big.txt");
      }
    };
    run = [this] { Delete1Click(window, session, NoStop()); };
    CleanRun();
  }
};

TEST_F(DeleteFaults, FailingWriteLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachWrite();
}

// Rows that outlive a failed delete must still name the blocks where they now lie, or a
// later extraction would read the wrong bytes.
TEST_F(DeleteFaults, RowsAfterAFailedWriteMatchTheArchiveOnDisk) {
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    bool threw = false;
    RunUnder(FaultPlan{0, n, FaultPlan::Action::Fail, ENOSPC}, threw);
    ASSERT_TRUE(threw);
    MemoryWindow fresh;
    Session freshSession;
    GZPOpenMain(fresh, freshSession, archive);
    ASSERT_EQ(window.RowCount(), fresh.RowCount());
    for (size_t i = 0; i < fresh.RowCount(); ++i) {
      EXPECT_EQ(window.RowAt(i).Name(), fresh.RowAt(i).Name());
      EXPECT_EQ(window.RowAt(i).Startpos(), fresh.RowAt(i).Startpos());
      EXPECT_EQ(window.RowAt(i).Text(kColPackedSize), fresh.RowAt(i).Text(kColPackedSize));
    }
  }
}

TEST_F(DeleteFaults, CrashAfterAnyWriteLeavesTheOldOrTheNewArchive) {
  StopAfterEachWrite();
}

TEST_F(DeleteFaults, PowerLossBetweenAnyTwoSyncsLeavesTheOldOrTheNewArchive) {
  LosePowerBetweenEachTwoSyncs();
}

TEST_F(DeleteFaults, FailingSyncLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachSync();
}

TEST_F(DeleteFaults, FailingReadLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachRead();
}

// Before the header leaves the old index nothing but bytes beyond the old end is
// written, and a failure there takes them away again.
// Nothing moved, so the list is not refreshed: the selection and the status text stay.
TEST_F(DeleteFaults, FailingFirstWriteLeavesTheArchiveByteForByte) {
  const auto markList = prepare;
  prepare = [&] {
    markList();
    window.SetStatusText("as before");
  };
  bool threw = false;
  EXPECT_EQ(RunUnder(FaultPlan{0, 1, FaultPlan::Action::Fail, ENOSPC}, threw), "old");
  EXPECT_TRUE(threw);
  EXPECT_EQ(ArchiveBytes(), oldBytes);
  EXPECT_EQ(window.StatusText(), "as before");
  size_t selected = 0;
  for (size_t i = 0; i < window.RowCount(); ++i) selected += window.IsSelected(i) ? 1 : 0;
  EXPECT_EQ(selected, 2u);
}

// Write numbers, as the fault seam counts them, in a recorded run: the first header
// write, and the first write or cut that reaches a byte of the old file past its header.
struct Landmarks {
  long headerMoves = 0;
  long oldBytesOverwritten = 0;
};

Landmarks FindLandmarks(const std::vector<Step>& steps, int64_t oldSize) {
  Landmarks found;
  long n = 0;
  for (const Step& s : steps) {
    if (s.kind == RewriteStep::Kind::Sync) continue;
    ++n;
    const bool header = s.kind == RewriteStep::Kind::Write && s.position == 0;
    if (header && found.headerMoves == 0) found.headerMoves = n;
    const bool overwrites = (s.kind == RewriteStep::Kind::Write && s.position < oldSize &&
                             s.position + int64_t(s.size) > 8) ||
                            (s.kind == RewriteStep::Kind::Truncate && s.position < oldSize);
    if (overwrites && found.oldBytesOverwritten == 0) found.oldBytesOverwritten = n;
  }
  return found;
}

// A failure of each kind at each write: while no old byte past the header has been
// overwritten the archive goes back byte for byte and the message is the failure's
// own; after that the kept entries stay, the file is cut behind what its index names,
// and the message says so and by how much it is longer than the compacted archive.
struct FailureCase {
  const char* label;
  int errnoValue;
  const char* message;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.label;
}

const FailureCase kFailureCases[] = {
    // label       errno  message
    {"disk_full", ENOSPC, "Disk full"},
    {"io_error", EIO, "I/O error 5"},
};

class DeleteFailures : public DeleteFaults, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void SetUp() override {
    DeleteFaults::SetUp();
    const Bytes compact = ArchiveBytes();  // left by the clean run
    compactSize = int64_t(compact.size());
    compactIndexAt = LoadI32At(compact, 4);
    Restore();
    landmarks = FindLandmarks(Record(run), int64_t(oldBytes.size()));
    // Both sides must hold writes for the sweeps to mean anything.
    ASSERT_GT(landmarks.oldBytesOverwritten, landmarks.headerMoves + 1);
    ASSERT_LE(landmarks.oldBytesOverwritten, writes);
  }

  // Runs with write n failing; the error must come back as IoError of the case's code.
  std::string FailWrite(long n) {
    Restore();
    const FailureCase& c = GetParam();
    faults::Set(FaultPlan{0, n, FaultPlan::Action::Fail, c.errnoValue});
    std::string message;
    try {
      run();
      ADD_FAILURE() << "no failure";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Code(), c.errnoValue);
      message = e.what();
    }
    faults::Clear();
    return message;
  }

  Landmarks landmarks;
  int64_t compactSize = 0;
  int32_t compactIndexAt = 0;
};

TEST_P(DeleteFailures, BeforeAnOldByteIsOverwrittenLeaveTheArchiveByteForByte) {
  for (long n = 1; n < landmarks.oldBytesOverwritten; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    EXPECT_EQ(FailWrite(n), GetParam().message);
    EXPECT_EQ(ArchiveBytes(), oldBytes);
    EXPECT_EQ(window.RowCount(), oldContent.files.size());
  }
}

TEST_P(DeleteFailures, AfterAnOldByteIsOverwrittenSayWhatIsLeft) {
  for (long n = landmarks.oldBytesOverwritten; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    const std::string message = FailWrite(n);
    EXPECT_EQ(message.rfind(std::string(GetParam().message) +
                                ". The chosen entries were removed; the archive is whole",
                            0),
              0u)
        << message;
    EXPECT_EQ(ReadContent(archive), newContent);
    EXPECT_TRUE(VerifyArchive(archive).problems.empty());
    const int64_t size = int64_t(ArchiveBytes().size());
    EXPECT_EQ(size, EndOfNamedBytes(archive));
    const bool compacted = LoadI32At(ArchiveBytes(), 4) == compactIndexAt;
    EXPECT_EQ(message.find("not yet compacted") == std::string::npos, compacted) << message;
    const std::string longer = std::to_string(size - compactSize) + " bytes longer than needed";
    EXPECT_EQ(message.find(longer) != std::string::npos, size > compactSize) << message;
    EXPECT_EQ(window.RowCount(), newContent.files.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteFailures, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A failed write and the clean-up after it, with the power lost anywhere on the way:
// the clean-up ends on the old archive while no old byte was overwritten, on the new
// content after that.
TEST_F(DeleteFaults, PowerLossDuringTheCleanUpAfterAFailedWrite) {
  Restore();
  const Landmarks landmarks = FindLandmarks(Record(run), int64_t(oldBytes.size()));
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    Restore();
    faults::Set(FaultPlan{0, n, FaultPlan::Action::Fail, ENOSPC});
    const std::vector<Step> steps = Record([&] { EXPECT_THROW(run(), IoError); });
    faults::Clear();
    const bool before = n < landmarks.oldBytesOverwritten;
    EXPECT_TRUE(SurvivesPowerLoss(archive, oldBytes, steps, oldContent, newContent,
                                  before ? &oldContent : &newContent));
  }
}

// Everything the rewrite writes beyond the old end is reserved by its first write, so
// that a full disk fails there, before the header moves.
struct ReserveCase {
  const char* label;
  RewriteTuning tuning;
  std::set<std::string> gone;
};
void PrintTo(const ReserveCase& c, std::ostream* os) {
  *os << c.label;
}

const ReserveCase kReserveCases[] = {
    // label              batch, chunk  gone
    {"default", {}, {"tiny.txt", "big.txt"}},
    {"small_batches", {1000, 300}, {"tiny.txt", "big.txt"}},
    {"tiny_batches", {64, 7}, {"tiny.txt"}},
    {"direct_moves_only", {}, {"big.txt"}},
    {"no_moves", {}, {"small2.tga"}},
};

class DeleteReserves : public RewriteTest, public ::testing::WithParamInterface<ReserveCase> {};

TEST_P(DeleteReserves, AllItWritesBeyondTheEndFirst) {
  const ReserveCase& c = GetParam();
  SeveralEntries().WriteTo(archive);
  const int64_t oldSize = int64_t(ArchiveBytes().size());
  Tuning() = c.tuning;
  const std::vector<Step> steps = Record([&] { DeleteNames(c.gone); });
  ASSERT_FALSE(steps.empty());
  ASSERT_EQ(steps[0].kind, RewriteStep::Kind::Reserve);
  EXPECT_EQ(steps[0].position, oldSize);
  const int64_t reservedEnd = steps[0].position + int64_t(steps[0].size);
  long writes = 0;
  for (const Step& s : steps) {
    if (s.kind == RewriteStep::Kind::Sync) continue;
    ++writes;
    if (s.kind == RewriteStep::Kind::Write) {
      EXPECT_LE(s.position + int64_t(s.data.size()), reservedEnd) << "at " << s.position;
    }
  }
  EXPECT_EQ(LastRewriteStats().writes, uint64_t(writes));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteReserves, ::testing::ValuesIn(kReserveCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Random archives, some with their index in another order than their blocks and some
// with entries sharing a block, random selections and batch sizes: power lost between
// any two syncs, writing stopped after every write and every write failed in turn.
TEST_F(RewriteTest, DeleteRandomArchivesCrashAfterAnyWrite) {
  const uint32_t seed = TestSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ArchiveBuilder b;
    const int count = 2 + int(rng() % 12);
    for (int i = 0; i < count; ++i) {
      const size_t n = rng() % 900;
      b.Stored("f" + std::to_string(i), Noise(n, rng()));
    }
    std::vector<IndexEntry> entries = b.Entries();
    if (rng() % 2) {
      IndexEntry shared = entries[rng() % entries.size()];
      shared.name = "shared";
      entries.push_back(shared);
    }
    if (rng() % 2) std::shuffle(entries.begin(), entries.end(), rng);
    Bytes file = b.Build();
    file.resize(size_t(LoadI32At(file, 4)));
    const Bytes index = EncodeIndex(0, entries);
    file.insert(file.end(), index.begin(), index.end());
    std::set<std::string> gone;
    for (const IndexEntry& e : entries)
      if (rng() % 3 == 0) gone.insert(e.name);
    const RewriteTuning tuning{int64_t(50 + rng() % 3000), int64_t(1 + rng() % 700)};

    auto run = [&](const FaultPlan& plan) {
      WriteFileBytes(archive, file);
      Tuning() = tuning;
      window = MemoryWindow();
      List();
      for (size_t i = 0; i < window.RowCount(); ++i)
        window.SetSelected(i, gone.count(std::string(window.RowAt(i).Name())) > 0);
      faults::Set(plan);
      try {
        Delete1Click(window, session, NoStop());
      } catch (const Error&) {
      }
      faults::Clear();
    };
    WriteFileBytes(archive, file);
    const ArchiveContent oldContent = ReadContent(archive);
    const std::vector<Step> steps = Record([&] { run(FaultPlan{}); });
    const long writes = faults::WritesSoFar();
    const ArchiveContent newContent = ReadContent(archive);
    const Bytes oldBytes = file;
    ASSERT_TRUE(SurvivesPowerLoss(archive, oldBytes, steps, oldContent, newContent));
    for (long n = 0; n < writes; ++n) {
      run(FaultPlan{0, n + 1, FaultPlan::Action::Stop});
      ASSERT_TRUE(IsOldOrNew(archive, oldContent, newContent)) << "stop after write " << n;
      run(FaultPlan{0, n + 1, FaultPlan::Action::Fail, ENOSPC});
      ASSERT_TRUE(IsOldOrNew(archive, oldContent, newContent)) << "write " << n + 1 << " fails";
    }
  }
}

// ---------------------------------------------------------------------------
// Undo of a delete or a replace: the kept blocks appended, then the header switch
// ---------------------------------------------------------------------------

// The files of an archive by name: an undo gives them back in another index order.
std::vector<StoredFile> FilesByName(const ArchiveContent& content) {
  std::vector<StoredFile> files = content.files;
  std::sort(files.begin(), files.end(),
            [](const StoredFile& a, const StoredFile& b) { return a.name < b.name; });
  return files;
}

// The undo of a replace drops the entries it wrote and puts the old blocks back in the same
// rewrite; its sweep is the delete's.
class UndoFaults : public FaultSweep, public ::testing::WithParamInterface<std::string> {
 protected:
  Bytes OldArchive() const override { return afterDelete_; }

  void Change() {
    if (GetParam() == "replace") {
      std::vector<std::string> files;
      for (const std::string name : {"tiny.txt", "big.txt", "added.txt"}) {
        files.push_back((dir.Path() / name).string());
        WriteFileText(files.back(), Noise(300 + files.size(), 7));
      }
      ReplaceCommand(window, session, files, NoStop(), {}, &undo_);
      return;
    }
    for (size_t i = 0; i < window.RowCount(); ++i) {
      const std::string name(window.RowAt(i).Name());
      window.SetSelected(i, name == "tiny.txt" || name == "big.txt" || name == "small1.wav");
    }
    DeleteCommand(window, session, NoStop(), {}, &undo_);
  }

  void SetUp() override {
    WriteFileBytes(archive, SeveralEntries().Build());
    beforeDelete_ = ReadContent(archive);
    List();
    Change();
    ASSERT_TRUE(undo_.CanUndo());
    afterDelete_ = ArchiveBytes();
    FaultSweep::SetUp();
    // Each run gets its own store, sharing the kept blocks: a clean undo forgets them.
    run = [this] {
      UndoStore undo = undo_;
      UndoCommand(window, session, undo);
    };
    CleanRun();
  }

  UndoStore undo_{dir.Path().string()};
  ArchiveContent beforeDelete_;
  Bytes afterDelete_;
};

TEST_P(UndoFaults, CleanUndoGivesBackEveryEntryAsBeforeTheChange) {
  EXPECT_EQ(FilesByName(newContent), FilesByName(beforeDelete_));
}

TEST_P(UndoFaults, FailingWriteLeavesTheArchiveByteForByteAsTheChangeLeftIt) {
  FailEachWrite();
  for (long n = 1; n <= writes; ++n) {
    bool threw = false;
    EXPECT_EQ(RunUnder(FaultPlan{0, n, FaultPlan::Action::Fail, ENOSPC}, threw), "old");
  }
}

TEST_P(UndoFaults, CrashAfterAnyWriteLeavesTheOldOrTheNewArchive) {
  StopAfterEachWrite();
}

TEST_P(UndoFaults, PowerLossBetweenAnyTwoSyncsLeavesTheOldOrTheNewArchive) {
  LosePowerBetweenEachTwoSyncs();
}

TEST_P(UndoFaults, PowerLossDuringThePutBackAfterAFailedWrite) {
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    Restore();
    faults::Set(FaultPlan{0, n, FaultPlan::Action::Fail, ENOSPC});
    const std::vector<Step> steps = Record([&] { EXPECT_THROW(run(), Error); });
    faults::Clear();
    EXPECT_TRUE(SurvivesPowerLoss(archive, oldBytes, steps, oldContent, newContent, &oldContent));
  }
}

TEST_P(UndoFaults, FailingSyncLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachSync();
}

// A read of the index after the switch may fail too: the archive is then the new one.
TEST_P(UndoFaults, FailingReadLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachRead();
}

INSTANTIATE_TEST_SUITE_P(Changes, UndoFaults, ::testing::Values("delete", "replace"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quarvel::test
