#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/Error.h"
#include "core/File.h"
#include "tests/support/ArchiveBuilder.h"

namespace quarvel {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileText;

class FaultSeamTest : public ::testing::Test {
 protected:
  // The plan belongs to no single File, so one left behind by a test that ended early would strike
  // the next test's files.
  void TearDown() override { faults::Clear(); }
  TempDir dir_;
};

// The script every write case runs, one step at a time; writes are numbered from 1 and a
// truncation counts as a write:
//   1: "AAAA" at 0   2: "BBBB" at 4   3: cut at 2   4: "C" at 3
struct WriteFaultCase {
  const char* what;
  // Counting starts at 1, so a 0 in the read or write place plans no fault of that kind.
  FaultPlan plan;
  int failingStep;      // 0: no step throws
  const char* message;  // of the failing step
  Bytes onDisk;         // the file after the script
};
using A = FaultPlan::Action;
// clang-format off
const WriteFaultCase kWriteFaultCases[] = {
    // what                   plan {read, write, action, errno}  step  message         on disk
    {"no plan",               {0, 0, A::Fail, ENOSPC},           0,    "",            {'A', 'A', 0, 'C'}},
    {"first write full",      {0, 1, A::Fail, ENOSPC},           1,    "Disk full",   {0, 0, 0, 'C'}},
    {"second write I/O",      {0, 2, A::Fail, EIO},              2,    "I/O error 5", {'A', 'A', 0, 'C'}},
    {"truncation fails",      {0, 3, A::Fail, EIO},              3,    "I/O error 5", {'A', 'A', 'A', 'C', 'B', 'B', 'B', 'B'}},
    {"last write fails",      {0, 4, A::Fail, ENOSPC},           4,    "Disk full",   {'A', 'A'}},
    {"stop from write 1",     {0, 1, A::Stop, 0},                0,    "",            {}},
    {"stop from write 2",     {0, 2, A::Stop, 0},                0,    "",            {'A', 'A', 'A', 'A'}},
    {"stop from truncation",  {0, 3, A::Stop, 0},                0,    "",            {'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B'}},
    {"stop from write 4",     {0, 4, A::Stop, 0},                0,    "",            {'A', 'A'}},
    {"stop after the script", {0, 9, A::Stop, 0},                0,    "",            {'A', 'A', 0, 'C'}},
};
// clang-format on

// Runs one step; returns the message it throws, "" when it succeeds.
std::string RunStep(File& f, int step) {
  try {
    switch (step) {
      case 1:
        // Each step seeks for itself, so a step that failed before it does not shift where this
        // one lands. If write 1 fails, "BBBB" still goes to 4, the cut leaves two zero bytes, and
        // "C" at 3 gives 0 0 0 C.
        f.Seek(0), f.Write("AAAA", 4);
        break;
      case 2:
        f.Seek(4), f.Write("BBBB", 4);
        break;
      case 3:
        f.Seek(2), f.Truncate();
        break;
      case 4:
        f.Seek(3), f.Write("C", 1);
        break;
    }
  } catch (const IoError& e) {
    return e.what();
  }
  return "";
}

TEST_F(FaultSeamTest, WriteFaultsStrikeTheirWriteOnly) {
  for (const WriteFaultCase& c : kWriteFaultCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File("script.bin");
    File f = File::Create(path);
    faults::Set(c.plan);
    for (int step = 1; step <= 4; ++step) {
      const std::string message = RunStep(f, step);
      // Steps run from 1 to 4, so a failingStep of 0 matches none of them and expects four empty
      // messages.
      EXPECT_EQ(message, step == c.failingStep ? c.message : "") << "step " << step;
    }
    f.Sync();
    f.Close();
    // Failed and dropped operations count too, so the total is 4 whatever the plan did. Sync and
    // Close add nothing to it.
    EXPECT_EQ(faults::WritesSoFar(), 4);
    faults::Clear();
    EXPECT_EQ(ReadFileBytes(path), c.onDisk);
  }
}

TEST_F(FaultSeamTest, StopReachesEveryFileAndKeepsPositions) {
  const std::string first = dir_.File("first.bin");
  const std::string second = dir_.File("second.bin");
  File a = File::Create(first);
  File b = File::Create(second);
  // The count runs across both files: "kept" is write 1, the first "lost" is write 2, and the
  // write to b is number 3, dropped although b had no write before it.
  faults::Set({0, 2, A::Stop, 0});
  a.Write("kept", 4);
  a.Write("lost", 4);
  EXPECT_EQ(a.Position(), 8);  // the program goes on as if the bytes were written
  b.Write("lost", 4);
  EXPECT_NO_THROW(b.Sync());
  faults::Clear();
  EXPECT_EQ(ReadFileBytes(first), test::ToBytes("kept"));
  EXPECT_EQ(ReadFileBytes(second), Bytes{});
}

TEST_F(FaultSeamTest, ReadFaultFailsOnlyThePlannedReadAndLeavesTheBufferAlone) {
  WriteFileText(dir_.File("data.bin"), "0123456789");
  File f = File::Open(dir_.File("data.bin"), OpenMode::ReadOnly);
  faults::Set({2, 0, A::Fail, EIO});
  char buffer[3] = {'?', '?', '?'};
  f.Read(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "012");
  buffer[0] = buffer[1] = buffer[2] = '?';
  try {
    f.Read(buffer, 3);
    FAIL() << "read 2 did not fail";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "I/O error 5");
    EXPECT_EQ(e.Code(), EIO);
  }
  EXPECT_EQ(std::string(buffer, 3), "???");
  EXPECT_EQ(f.Position(), 3);
  f.Read(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "345");
  EXPECT_EQ(faults::ReadsSoFar(), 3);
}

TEST_F(FaultSeamTest, SetRestartsTheCountsAndClearEndsThePlan) {
  const std::string path = dir_.File("count.bin");
  File f = File::Create(path);
  f.Write("x", 1);
  faults::Set({0, 1, A::Fail, ENOSPC});
  EXPECT_EQ(faults::WritesSoFar(), 0);
  EXPECT_EQ(faults::ReadsSoFar(), 0);
  EXPECT_THROW(f.Write("y", 1), IoError);
  faults::Set({0, 1, A::Stop, 0});
  f.Write("z", 1);
  faults::Clear();
  // The dropped "z" still moved the position on, so without this seek "w" would land one byte
  // further and leave a gap.
  f.Seek(1);
  f.Write("w", 1);  // no plan: written
  EXPECT_EQ(ReadFileBytes(path), test::ToBytes("xw"));
}

// Syncs are counted apart from writes; the planned one throws and leaves the file as the
// writes made it, the others go ahead.
TEST_F(FaultSeamTest, SyncFaultFailsOnlyThePlannedSync) {
  const std::string path = dir_.File("sync.bin");
  File f = File::Create(path);
  FaultPlan plan;
  plan.failSyncAt = 2;
  plan.errnoValue = EIO;
  faults::Set(plan);
  f.Write("ab", 2);
  EXPECT_NO_THROW(f.Sync());
  try {
    f.Sync();
    ADD_FAILURE() << "sync 2 did not fail";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "I/O error 5");
    EXPECT_EQ(e.Code(), EIO);
  }
  EXPECT_NO_THROW(f.Sync());
  EXPECT_EQ(faults::SyncsSoFar(), 3);
  EXPECT_EQ(faults::WritesSoFar(), 1);
  faults::Set({});
  EXPECT_EQ(faults::SyncsSoFar(), 0);
  f.Close();
  EXPECT_EQ(ReadFileBytes(path), test::ToBytes("ab"));
}

}  // namespace
}  // namespace quarvel
