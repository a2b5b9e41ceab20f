// Add and Delete on a real archive of compressed and stored entries while the file seam
// fails a write, stops writing as a crash would, or fails a read. After each the
// archive must list and read as the old archive or the new one, never as a mixture.
#include <functional>
#include <iostream>
#include <map>
#include <random>

#include "core/Error.h"
#include "tests/rewrite/RewriteFixture.h"

namespace quarvel::testing {
namespace {

std::string Text(size_t n, const std::string& unit) {
  std::string s;
  while (s.size() < n) s += unit + std::to_string(s.size() % 97) + " ";
  s.resize(n);
  return s;
}

std::string Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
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

// One command run under every fault in turn. prepare sets up the window before the
// fault is armed; run gives the command.
class FaultSweep : public RewriteTest {
 protected:
  void SetUp() override {
    SeveralEntries().WriteTo(archive);
    oldBytes = ArchiveBytes();
    oldContent = ReadContent(archive);
  }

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

  void FailEachWrite(bool oldMeansUnchanged) {
    std::map<std::string, int> seen;
    for (long n = 1; n <= writes; ++n) {
      SCOPED_TRACE("write " + std::to_string(n) + " fails");
      bool threw = false;
      const std::string which = RunUnder(FaultPlan{0, n, FaultPlan::Action::Fail, 28}, threw);
      EXPECT_TRUE(threw);
      if (oldMeansUnchanged && which == "old") {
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
      ++seen[RunUnder(FaultPlan{0, n + 1, FaultPlan::Action::Stop, 28}, threw)];
    }
    EXPECT_GT(seen["old"], 0);
    EXPECT_GT(seen["new"], 0);
  }

  void FailEachRead(bool oldMeansUnchanged) {
    for (long k = 1; k <= reads; ++k) {
      SCOPED_TRACE("read " + std::to_string(k) + " fails");
      bool threw = false;
      const std::string which = RunUnder(FaultPlan{k, 0, FaultPlan::Action::Fail, 5}, threw);
      EXPECT_TRUE(threw);
      if (oldMeansUnchanged && which == "old") {
        EXPECT_EQ(ArchiveBytes(), oldBytes);
      }
    }
  }

  std::function<void()> prepare = [] {};
  std::function<void()> run;
  Bytes oldBytes;
  ArchiveContent oldContent, newContent;
  long writes = 0, reads = 0;
};

// ---------------------------------------------------------------------------
// Add
// ---------------------------------------------------------------------------

class AddFaults : public FaultSweep {
 protected:
  void SetUp() override {
    FaultSweep::SetUp();
    chosen = {MakeFile("orders.txt", Text(3000, "orders of the day")),
              MakeFile("static.raw", Noise(500, 3)), MakeFile("empty.dat", "")};
    prepare = [this] {
      window.SetCompressionLevel(0);
      session.ArchivePath = archive;
    };
    run = [this] { GZPAddExecute(window, session, chosen); };
    CleanRun();
  }
  std::vector<std::string> chosen;
};

TEST_F(AddFaults, FailingWriteLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachWrite(true);
}

TEST_F(AddFaults, CrashAfterAnyWriteLeavesTheOldOrTheNewArchive) {
  StopAfterEachWrite();
}

TEST_F(AddFaults, FailingReadLeavesTheOldArchiveByteForByteOrTheNewOne) {
  FailEachRead(true);
}

// The window gives the level once per chosen file, right before that file is read; this
// one arms a read fault there, so exactly that file's read fails.
class FileReadFailingWindow : public MemoryWindow {
 public:
  explicit FileReadFailingWindow(int failingFile) : failingFile_(failingFile) {}
  int CompressionLevel() const override {
    if (++calls_ == failingFile_) faults::Set(FaultPlan{1, 0, FaultPlan::Action::Fail, 5});
    return 0;
  }

 private:
  int failingFile_;
  mutable int calls_ = 0;
};

TEST_F(AddFaults, ChosenFileFailingToReadLeavesTheArchiveByteForByte) {
  for (int file = 1; file <= 3; ++file) {
    SCOPED_TRACE("chosen file " + std::to_string(file));
    Restore();
    FileReadFailingWindow failing(file);
    EXPECT_THROW(GZPAddExecute(failing, session, chosen), IoError);
    EXPECT_GE(faults::ReadsSoFar(), 1);  // the armed fault struck
    faults::Clear();
    EXPECT_EQ(ArchiveBytes(), oldBytes);
    EXPECT_EQ(failing.RowCount(), 0u);
  }
}

// ---------------------------------------------------------------------------
// Delete
// ---------------------------------------------------------------------------

class DeleteFaults : public FaultSweep {
 protected:
  void SetUp() override {
    FaultSweep::SetUp();
    prepare = [this] {
      List();
      for (size_t i = 0; i < window.RowCount(); ++i) {
        const std::string& name = window.RowAt(i).name;
        window.SetSelected(i, name == "tiny.txt" || name == "big.txt");
      }
    };
    run = [this] { Delete1Click(window, session); };
    CleanRun();
  }
};

TEST_F(DeleteFaults, FailingWriteLeavesTheOldOrTheNewArchive) {
  FailEachWrite(false);
}

TEST_F(DeleteFaults, CrashAfterAnyWriteLeavesTheOldOrTheNewArchive) {
  StopAfterEachWrite();
}

TEST_F(DeleteFaults, FailingReadLeavesTheOldOrTheNewArchive) {
  FailEachRead(false);
}

// Before the header leaves the old index nothing but bytes beyond the old end is
// written, and a failure there takes them away again.
TEST_F(DeleteFaults, FailingFirstWriteLeavesTheArchiveByteForByte) {
  bool threw = false;
  EXPECT_EQ(RunUnder(FaultPlan{0, 1, FaultPlan::Action::Fail, 28}, threw), "old");
  EXPECT_TRUE(threw);
  EXPECT_EQ(ArchiveBytes(), oldBytes);
}

}  // namespace
}  // namespace quarvel::testing
