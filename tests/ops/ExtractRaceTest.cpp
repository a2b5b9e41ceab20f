// Extraction while another thread keeps swapping the folder, and names inside it, for
// links that lead outside: once the run has opened the folder, every file it writes lands
// in that folder and nothing outside it changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "core/File.h"
#include "ops/Extracting.h"
#include "ops/Listing.h"
#include "tests/ops/OpsTestSupport.h"

namespace quarvel::test {
namespace {

namespace fs = std::filesystem;

// A run of few entries goes on its own thread; one of many makes its files ahead on a pool.
constexpr int kFewEntries = 12;
constexpr int kManyEntries = 40;
// Per mode: enough for the swaps to meet every step of a run many times over, few enough
// for a few seconds in all.
constexpr int kRuns = 200;

std::string EntryName(int k) {
  return "E" + std::to_string(k);
}
std::string LinkName(int k) {
  return "L" + std::to_string(k);
}
std::string Contents(int k) {
  return "entry " + std::to_string(k) + " from the archive";
}

std::string FileText(const fs::path& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// What a path names, links not followed.
std::string Describe(const fs::path& path) {
  switch (fs::symlink_status(path).type()) {
    case fs::file_type::symlink:
      return "link " + fs::read_symlink(path).string();
    case fs::file_type::regular:
      return "file \"" + FileText(path) + "\"";
    case fs::file_type::directory:
      return "folder";
    default:
      return "other";
  }
}

// Every path below folder with what it names.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    all[e.path().string()] = Describe(e.path());
  return all;
}

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Set by the run's first write, which comes after the folder has been opened.
std::atomic<bool> gArmed{false};
void Arm() {
  gArmed = true;
}

// Once armed, swaps base/out with base/link (a link to the secret folder), and each name
// Ek inside out with Lk, a link leading into the secret folder: exchanged where both
// exist, otherwise the one there moved to the other's name.
class Swapper {
 public:
  Swapper(const fs::path& base, int outFd, int entries)
      : out_((base / "out").string()),
        link_((base / "link").string()),
        outFd_(outFd),
        entries_(entries) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

  long Swaps() const { return swaps_; }

 private:
  void Run() {
    while (!stop_) {
      if (!gArmed) {
        std::this_thread::yield();
        continue;
      }
      Count(::renameat2(AT_FDCWD, out_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE));
      for (int k = 0; k < entries_; ++k) {
        const std::string e = EntryName(k);
        const std::string l = LinkName(k);
        if (Count(::renameat2(outFd_, e.c_str(), outFd_, l.c_str(), RENAME_EXCHANGE))) continue;
        if (Count(::renameat2(outFd_, l.c_str(), outFd_, e.c_str(), RENAME_NOREPLACE))) continue;
        Count(::renameat2(outFd_, e.c_str(), outFd_, l.c_str(), RENAME_NOREPLACE));
      }
    }
  }
  bool Count(int result) {
    if (result != 0) return false;
    ++swaps_;
    return true;
  }

  std::string out_;
  std::string link_;
  int outFd_;
  int entries_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

class ExtractRaceTest : public ::testing::TestWithParam<std::tuple<bool, int>> {
 protected:
  void SetUp() override {
    fs::create_directories(Secret() / "folder");
    WriteFileText(Secret() / "file", "secret");
    WriteFileText(Secret() / "folder" / "inner", "secret too");
    fs::create_directory_symlink(Secret(), Base() / "link");
    ArchiveBuilder archive;
    for (int k = 0; k < Entries(); ++k) archive.Stored(EntryName(k), Contents(k));
    archive_ = WriteArchive(dir_, "a.gzp", archive);
    const ArchiveEntries listed = ListEntries(archive_);
    ASSERT_EQ(listed.outcome, ArchiveEntries::Outcome::Listed);
    for (size_t p = 0; p < listed.entries.size(); ++p)
      entries_.push_back({archive_, ChosenOf(listed.entries[p], p)});
  }
  void TearDown() override { faults::Clear(); }

  int Entries() const { return std::get<1>(GetParam()); }
  fs::path Base() const { return dir_.Path(); }
  fs::path Out() const { return Base() / "out"; }
  fs::path Secret() const { return Base() / "secret"; }

  // A fresh out: half the names hold a file already, every Lk a link out of it.
  void MakeOut() {
    fs::remove_all(Out());
    fs::create_directory(Out());
    for (int k = 0; k < Entries(); ++k) {
      if (k % 2 == 0) WriteFileText(Out() / EntryName(k), "old " + std::to_string(k));
      fs::create_symlink(k % 3 == 0 ? Secret() : Secret() / "file", Out() / LinkName(k));
    }
  }

  // Runs one extraction with the swapper going once the first file is being written, and
  // puts out and link back where they were. Returns the swaps made.
  long RunOnce(bool overwrite, ExtractReport& report) {
    const int outFd = ::open(Out().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(outFd, 0);
    gArmed = false;
    FaultPlan plan;
    plan.writeAt = 1;
    plan.writeAction = FaultPlan::Action::Call;
    plan.call = &Arm;
    long swaps = 0;
    {
      Swapper swapper(Base(), outFd, Entries());
      faults::Set(plan);
      try {
        ExtractEntries(entries_, ExtractOptions{Out().string(), false, overwrite}, report,
                       NoStop());
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      faults::Clear();
      swaps = swapper.Swaps();
    }
    if (fs::is_symlink(Out())) {
      EXPECT_EQ(::renameat2(AT_FDCWD, Out().c_str(), AT_FDCWD, (Base() / "link").c_str(),
                            RENAME_EXCHANGE),
                0);
    }
    ::close(outFd);
    return swaps;
  }

  // What a run may leave in out: Ek and Lk only, links as they were made, and each file
  // written exactly once there, under either name.
  void CheckOut(const ExtractReport& report) {
    std::set<std::string> passed;
    for (const PassedOver& p : report.passedOver) {
      EXPECT_EQ(p.reason, PassedOver::Reason::FileExists) << p.name;
      passed.insert(p.name);
    }
    EXPECT_EQ(report.written + passed.size(), static_cast<size_t>(Entries()));
    std::set<std::string> allowed;
    for (int k = 0; k < Entries(); ++k) {
      allowed.insert(EntryName(k));
      allowed.insert(LinkName(k));
      const std::string link = (k % 3 == 0 ? Secret() : Secret() / "file").string();
      int copies = 0;
      for (const std::string& name : {EntryName(k), LinkName(k)}) {
        const std::string what = Describe(Out() / name);
        if (what == "file \"" + Contents(k) + "\"") ++copies;
        if (what.rfind("link ", 0) == 0) {
          EXPECT_EQ(what, "link " + link);
        }
      }
      EXPECT_EQ(copies, passed.count(EntryName(k)) ? 0 : 1) << EntryName(k);
    }
    for (const std::string& name : FilesIn(Out())) EXPECT_TRUE(allowed.count(name)) << name;
  }

  TempDir dir_;
  std::string archive_;
  std::vector<EntryToExtract> entries_;
};

TEST_P(ExtractRaceTest, NothingLandsOutsideTheFolderOpened) {
  const bool overwrite = std::get<0>(GetParam());
  const auto secretBefore = Snapshot(Secret());
  const std::set<std::string> baseBefore = {"a.gzp", "link", "out", "secret"};
  long swaps = 0;
  for (int run = 0; run < kRuns && !HasFailure(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    MakeOut();
    ExtractReport report;
    swaps += RunOnce(overwrite, report);
    EXPECT_EQ(Snapshot(Secret()), secretBefore);
    EXPECT_EQ(FilesIn(Base()), baseBefore);
    EXPECT_EQ(Describe(Base() / "link"), "link " + Secret().string());
    CheckOut(report);
  }
  EXPECT_GT(swaps, kRuns) << "the swaps never met the runs";
}

INSTANTIATE_TEST_SUITE_P(Modes, ExtractRaceTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(kFewEntries, kManyEntries)),
                         [](const auto& info) -> std::string {
                           const bool ahead = std::get<1>(info.param) != kFewEntries;
                           if (std::get<0>(info.param))
                             return ahead ? "overwrite_ahead" : "overwrite";
                           return ahead ? "keep_ahead" : "keep";
                         });

}  // namespace
}  // namespace quarvel::test
