// Runs long enough that their files are made ahead on a pool keep every rule of the run on
// one thread: names taken in list order, the later of two entries of one name winning with
// overwrite, nothing written after a failing row or a stop, and nothing but the entries'
// files left in the folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "ops/Extracting.h"
#include "ops/Interrupt.h"
#include "ops/Listing.h"
#include "tests/ops/OpsTestSupport.h"

namespace quarvel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 40;  // well past the runs that go on one thread
constexpr int kSame = 35;     // named like entry 3
constexpr int kDamaged = 20;

std::string NameOf(int k) {
  if (k == kSame) return NameOf(3);
  return "F" + std::to_string(100 + k);
}

// Long enough for one entry that its stream is handed out in several parts.
std::string ContentOf(int k) {
  std::string text = "entry " + std::to_string(k) + ";";
  if (k == 7) {
    for (uint64_t i = 0; text.size() < (size_t{3} << 20); ++i)
      text += std::to_string(i * 7919) + " ";
  }
  return text;
}

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string FileText(const fs::path& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A compressed stream that ends before its originalSize of 19: 18 spaces, then half a token.
const Bytes kEndsEarly = {0x00, 0xEE, 0xFF, 'A'};

class ExtractAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(Out()); }
  void TearDown() override {
    SignalStop().Forget();
    faults::Clear();
  }
  fs::path Out() const { return dir_.Path() / "out"; }

  // Every entry stored or compressed in turn; `damaged` replaces entry kDamaged's block with
  // one whose stream ends early.
  std::vector<EntryToExtract> Entries(bool damaged = false) {
    ArchiveBuilder archive;
    for (int k = 0; k < kEntries; ++k) {
      if (damaged && k == kDamaged) {
        BlockHeader header{static_cast<int32_t>(16 + kEndsEarly.size()), 19, 0, 1};
        archive.Block(NameOf(k), header, kEndsEarly, 1);
      } else if (k % 2 == 0) {
        archive.Stored(NameOf(k), ContentOf(k));
      } else {
        archive.Compressed(NameOf(k), ContentOf(k), 2);
      }
    }
    const std::string path = WriteArchive(dir_, "a.gzp", archive);
    const ArchiveEntries listed = ListEntries(path);
    std::vector<EntryToExtract> entries;
    for (size_t p = 0; p < listed.entries.size(); ++p)
      entries.push_back({path, ChosenOf(listed.entries[p], p)});
    return entries;
  }

  ExtractReport Extract(const std::vector<EntryToExtract>& entries, bool overwrite,
                        const ProgressFn& progress = {}) {
    ExtractReport report;
    ExtractEntries(entries, ExtractOptions{Out().string(), true, overwrite}, report, SignalStop(),
                   progress);
    return report;
  }

  // The names of entries [0, end), and what each holds.
  void ExpectWrittenUpTo(int end, bool overwrite) {
    std::set<std::string> names;
    for (int k = 0; k < end; ++k) names.insert(NameOf(k));
    EXPECT_EQ(FilesIn(Out()), names);
    for (int k = 0; k < end; ++k) {
      if (k == kSame) continue;
      const bool replaced = k == 3 && overwrite && end > kSame;
      EXPECT_EQ(FileText(Out() / NameOf(k)), ContentOf(replaced ? kSame : k)) << NameOf(k);
    }
  }

  TempDir dir_;
};

// Run with overwrite on and off.
class ExtractAheadModeTest : public ExtractAheadTest, public ::testing::WithParamInterface<bool> {};

// With overwrite the later entry of a name wins; without, the earlier, the later passed over.
TEST_P(ExtractAheadModeTest, WritesEveryEntryInListOrder) {
  const bool overwrite = GetParam();
  const ExtractReport report = Extract(Entries(), overwrite);
  ExpectWrittenUpTo(kEntries, overwrite);
  EXPECT_EQ(report.written, static_cast<size_t>(overwrite ? kEntries : kEntries - 1));
  if (!overwrite) {
    ASSERT_EQ(report.passedOver.size(), 1u);
    EXPECT_EQ(report.passedOver[0].row, size_t{kSame});
    EXPECT_EQ(report.passedOver[0].reason, PassedOver::Reason::FileExists);
  }
}

// What was made ahead of the failing row is removed: only the rows before it are written.
TEST_P(ExtractAheadModeTest, NothingAfterAFailingRow) {
  const bool overwrite = GetParam();
  ExtractReport report;
  try {
    report = Extract(Entries(true), overwrite);
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Read beyond end of file");
  }
  ExpectWrittenUpTo(kDamaged, overwrite);
}

// A row passed over is not read: its stream's end, met ahead, is no failure.
TEST_F(ExtractAheadTest, ARowPassedOverDoesNotFailTheRun) {
  WriteFileText(Out() / NameOf(kDamaged), "kept");
  const ExtractReport report = Extract(Entries(true), false);
  EXPECT_EQ(FileText(Out() / NameOf(kDamaged)), "kept");
  EXPECT_EQ(FilesIn(Out()).size(), size_t{kEntries - 1});
  ASSERT_EQ(report.passedOver.size(), 2u);
  EXPECT_EQ(report.passedOver[0].row, size_t{kDamaged});
  EXPECT_EQ(report.passedOver[1].row, size_t{kSame});
}

// A stop asked after row 10 leaves rows 0 to 10 and nothing else.
TEST_P(ExtractAheadModeTest, AStopLeavesTheRowsBeforeIt) {
  const bool overwrite = GetParam();
  const std::vector<EntryToExtract> entries = Entries();
  size_t rows = 0;
  const auto afterRow = [&](const JobProgress&) {
    if (++rows == 11) SignalStop().Ask(SIGINT);
  };
  EXPECT_THROW(Extract(entries, overwrite, afterRow), Interrupted);
  ExpectWrittenUpTo(11, overwrite);
}

// Only a file that replaces another is synced: every other name here holds a file.
TEST_P(ExtractAheadModeTest, OneSyncPerReplacedFile) {
  const bool overwrite = GetParam();
  const std::vector<EntryToExtract> entries = Entries();
  for (int k = 0; k < kEntries; k += 2) WriteFileText(Out() / NameOf(k), "old");
  faults::Set({});
  const ExtractReport report = Extract(entries, overwrite);
  // Entry 3's name is replaced once by kSame, whose own name is odd.
  EXPECT_EQ(faults::SyncsSoFar(), overwrite ? kEntries / 2 + 1 : 0);
  faults::Clear();
  EXPECT_EQ(report.written, static_cast<size_t>(overwrite ? kEntries : kEntries / 2 - 1));
  for (int k = 0; k < kEntries; k += 2) {
    EXPECT_EQ(FileText(Out() / NameOf(k)), overwrite ? ContentOf(k) : "old") << NameOf(k);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ExtractAheadModeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "overwrite" : "keep"; });

}  // namespace
}  // namespace quarvel::test
