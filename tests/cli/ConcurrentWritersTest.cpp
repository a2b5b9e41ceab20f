// Two writers on one archive at once, as processes (and one of them through the
// operations in this process, as the window runs them): each either does all it reports
// or is refused and changes nothing; no entry that neither touched changes; the archive
// always verifies. Interleavings differ from run to run, so each pair runs many times;
// every outcome of every run is checked, and the counts are printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Error.h"
#include "ops/Adding.h"
#include "ops/Verifying.h"
#include "tests/cli/GzpProcess.h"
#include "view/AddToArchive.h"
#include "view/MemoryWindow.h"

namespace quarvel::test {
namespace {

// A writer's change, if it reports success: a file added, or an entry removed.
struct Change {
  enum class Kind { Add, Delete } kind;
  std::string name;
};

// One writer: through gzp, or through the operations in this process.
struct Writer {
  Change change;
  bool inProcess = false;
};

struct PairCase {
  const char* label;
  Writer first, second;
};

void PrintTo(const PairCase& c, std::ostream* out) {
  *out << c.label;
}

using Kind = Change::Kind;
// clang-format off
const PairCase kPairs[] = {
    // label              first writer                        second writer
    {"add_add",           {{Kind::Add,    "A"}},              {{Kind::Add,    "B"}}},
    {"delete_delete",     {{Kind::Delete, "b1"}},             {{Kind::Delete, "b3"}}},
    {"add_delete",        {{Kind::Add,    "A"}},              {{Kind::Delete, "b1"}}},
    {"window_add_delete", {{Kind::Add,    "A"}, true},        {{Kind::Delete, "b2"}}},
};
// clang-format on
constexpr int kRuns = 25;

// Compressible but not trivial, so that each rewrite takes a little while.
std::string Contents(const std::string& name, size_t size) {
  std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(name)));
  std::string text;
  while (text.size() < size) text += name + std::to_string(random() % 1000) + ' ';
  text.resize(size);
  return text;
}

// The outcome of one writer: true when it reports success, false when it was refused
// for the reasons another writer gives; anything else fails the test.
bool Succeeded(int status, const std::string& message) {
  if (status == 0) return true;
  EXPECT_EQ(status, 1) << message;
  const bool inUse = message.find("in use by another program") != std::string::npos;
  const bool changed = message.find("was changed by another program") != std::string::npos;
  EXPECT_TRUE(inUse || changed) << message;
  return false;
}

class ConcurrentWriters : public ::testing::TestWithParam<PairCase> {
 protected:
  void SetUp() override {
    ArchiveBuilder archive;
    for (const char* name : {"b1", "b2", "b3", "b4"}) {
      contents_[name] = Contents(name, 150'000);
      archive.Compressed(name, contents_[name]);
    }
    archive_ = archive.Build();
    for (const char* name : {"A", "B"}) {
      contents_[name] = Contents(name, 400'000);
      const Bytes bytes(contents_[name].begin(), contents_[name].end());
      WriteFileBytes(dir_.File(name), bytes);
    }
  }

  std::string ArchivePath() const { return dir_.File("a.gzp"); }

  bool RunWriter(const Writer& writer) {
    if (writer.inProcess) return RunInProcess(writer.change);
    const bool add = writer.change.kind == Kind::Add;
    const GzpResult result = RunGzp(
        {add ? "add" : "delete", "a.gzp", add ? dir_.File(writer.change.name) : writer.change.name},
        dir_.Path());
    return Succeeded(result.status, result.err);
  }

  bool RunInProcess(const Change& change) {
    MemoryWindow window;
    Session session;
    session.ArchivePath = ArchivePath();
    try {
      GZPAddExecute(window, session, std::vector<std::string>{dir_.File(change.name)}, NoStop());
    } catch (const Error& e) {
      return Succeeded(1, e.what());
    }
    return Succeeded(0, "");
  }

  // The names and contents the archive must hold after the changes that succeeded.
  std::map<std::string, std::string> Expected(const std::vector<Change>& done) const {
    std::map<std::string, std::string> expected;
    for (const char* name : {"b1", "b2", "b3", "b4"}) expected[name] = contents_.at(name);
    for (const Change& change : done) {
      if (change.kind == Kind::Add) expected[change.name] = contents_.at(change.name);
      if (change.kind == Kind::Delete) expected.erase(change.name);
    }
    return expected;
  }

  // Every entry extracted, name and bytes, after the archive verified.
  std::map<std::string, std::string> Held() {
    const VerifyReport report = VerifyArchive(ArchivePath());
    for (const VerifyProblem& p : report.problems) ADD_FAILURE() << p.name << ": " << p.text;
    const std::filesystem::path out = dir_.Path() / "out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const GzpResult result = RunGzp({"extract", "-C", out.string(), "a.gzp"}, dir_.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::string> held;
    for (const auto& file : std::filesystem::directory_iterator(out)) {
      const Bytes bytes = ReadFileBytes(file.path());
      held[file.path().filename().string()] = std::string(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(held.size(), report.entries) << "two entries of one name";
    return held;
  }

  TempDir dir_;
  Bytes archive_;
  std::map<std::string, std::string> contents_;
};

TEST_P(ConcurrentWriters, EachDoesAllItReportsOrNothing) {
  const PairCase& c = GetParam();
  std::map<std::string, int> outcomes;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    WriteFileBytes(ArchivePath(), archive_);
    bool firstDone = false, secondDone = false;
    std::thread first([&] { firstDone = RunWriter(c.first); });
    std::thread second([&] { secondDone = RunWriter(c.second); });
    first.join();
    second.join();
    std::vector<Change> done;
    if (firstDone) done.push_back(c.first.change);
    if (secondDone) done.push_back(c.second.change);
    ++outcomes[std::string(firstDone ? "done" : "refused") + "+" +
               (secondDone ? "done" : "refused")];
    const auto held = Held();
    const auto expected = Expected(done);
    ASSERT_EQ(held.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      ASSERT_EQ(held.count(name), 1u) << name << " is missing";
      EXPECT_TRUE(held.at(name) == bytes) << name << " changed";
    }
  }
  for (const auto& [outcome, count] : outcomes)
    std::printf("%s: %d runs\n", outcome.c_str(), count);
}

INSTANTIATE_TEST_SUITE_P(Pairs, ConcurrentWriters, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.label); });

// A writer that finds the archive locked changes nothing and says which archive.
TEST(LockedArchive, WritersAreRefusedAtOnceAndChangeNothing) {
  TempDir dir;
  WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("b1", "one").Stored("b2", "two"));
  WriteFileText(dir.File("x"), "x");
  const Bytes before = ReadFileBytes(dir.File("a.gzp"));
  File holder = File::Open(dir.File("a.gzp"), OpenMode::ReadWrite);
  holder.Lock(LockKind::Exclusive);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add", "a.gzp", "x"}, {"delete", "a.gzp", "b1"}, {"new", "--force", "a.gzp"}}) {
    SCOPED_TRACE(args[0]);
    const GzpResult result = RunGzp(args, dir.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("a.gzp: in use by another program; try again when it has finished"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFileBytes(dir.File("a.gzp")), before);
  }
}

}  // namespace
}  // namespace quarvel::test
