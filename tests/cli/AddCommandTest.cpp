// gzp add: the files appended at the chosen level, and the archive unchanged when the
// command fails.
#include <gtest/gtest.h>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// 3000 bytes that every level shrinks well below their size.
const std::string kCompressible(3000, 'z');

// Each test gets a fresh folder with the same small archive and two files to add. gzp runs there
// as a process, so the tests can name files without a path.
class AddCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteArchive(dir_, "a.gzp", ArchiveBuilder().Stored("old", "kept"));
    WriteFileText(dir_.File("z.txt"), kCompressible);
    WriteFileText(dir_.File("tiny"), "ab");
  }
  GzpResult Run(const std::vector<std::string>& args) { return RunGzp(args, dir_.Path()); }
  Bytes Archive() const { return ReadFileBytes(dir_.File("a.gzp")); }

  TempDir dir_;
};

TEST_F(AddCommandTest, AppendsFilesAfterTheOldEntries) {
  const GzpResult r = Run({"add", "--level", "none", "a.gzp", "z.txt", "tiny"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");  // no progress: standard error is not a terminal
  // A stored block takes 16 bytes more than its file, and blocks follow one another: old starts at
  // 8 with 20 bytes and ends at 28, z.txt starts there with 3016 and ends at 3044, where tiny
  // starts. The second column is the last three characters of the name, with or without a dot, so
  // tiny gives "iny".
  const GzpResult list = Run({"list", "--tsv", "a.gzp"});
  EXPECT_EQ(list.out,
            "old\told\ta.gzp\t4\t20\tnone\tunknown\ta.gzp\t8\n"
            "z.txt\ttxt\ta.gzp\t3000\t3016\tnone\tunknown\ta.gzp\t28\n"
            "tiny\tiny\ta.gzp\t2\t18\tnone\tunknown\ta.gzp\t3044\n");
}

// Each spelling of a level, and the compression it leads to for kCompressible.
struct LevelCase {
  const char* label;
  std::vector<std::string> option;
  bool compressed;
};
// Found by googletest through the type's namespace; without it a failing case would be shown as
// raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.label;
}

class AddLevel : public AddCommandTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(AddLevel, CompressesUnlessNone) {
  std::vector<std::string> args{"add"};
  args.insert(args.end(), GetParam().option.begin(), GetParam().option.end());
  args.insert(args.end(), {"a.gzp", "z.txt"});
  // Has to stop the test on failure: without a z.txt row the search below finds nothing, and the
  // negated result would pass for a compressed entry.
  ASSERT_EQ(Run(args).status, 0);
  const std::string out = Run({"list", "--tsv", "a.gzp"}).out;
  const bool stored = out.find("z.txt\ttxt\ta.gzp\t3000\t3016\tnone\t") != std::string::npos;
  EXPECT_EQ(!stored, GetParam().compressed) << out;
  EXPECT_EQ(Run({"verify", "a.gzp"}).status, 0);
}

// A higher digit does not mean more compression: 0 to 2 compress and 3 stores. The empty option
// shows that the default compresses; DefaultLevelIsBest shows at which level.
INSTANTIATE_TEST_SUITE_P(Levels, AddLevel,
                         ::testing::Values(LevelCase{"default", {}, true},
                                           LevelCase{"best", {"--level", "best"}, true},
                                           LevelCase{"medium", {"--level", "medium"}, true},
                                           LevelCase{"fast", {"--level", "fast"}, true},
                                           LevelCase{"none", {"--level", "none"}, false},
                                           LevelCase{"zero", {"--level", "0"}, true},
                                           LevelCase{"one", {"--level=1"}, true},
                                           LevelCase{"two", {"--level", "2"}, true},
                                           LevelCase{"three", {"--level", "3"}, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// 300 letters from a fixed sequence, twice: only a window wider than 300 finds the repeat,
// so "fast" (64) and "best" (4095) write different streams.
std::string RepeatAt300() {
  std::string block;
  uint32_t x = 12345;
  for (int i = 0; i < 300; ++i) {
    // Unsigned arithmetic wraps at 2^32, so the sequence is the same on every platform. The letter
    // comes from the upper 16 bits, as the low bits of such a generator repeat after short
    // periods.
    x = x * 1103515245u + 12345u;
    block += static_cast<char>('a' + (x >> 16) % 26);
  }
  return block + block;
}

TEST_F(AddCommandTest, DefaultLevelIsBest) {
  WriteFileText(dir_.File("repeat"), RepeatAt300());
  // These two must start out equal to a.gzp, as whole archives are compared below.
  for (const char* name : {"fast.gzp", "best.gzp"}) {
    WriteArchive(dir_, name, ArchiveBuilder().Stored("old", "kept"));
  }
  ASSERT_EQ(Run({"add", "a.gzp", "repeat"}).status, 0);
  ASSERT_EQ(Run({"add", "--level", "fast", "fast.gzp", "repeat"}).status, 0);
  ASSERT_EQ(Run({"add", "--level", "best", "best.gzp", "repeat"}).status, 0);
  EXPECT_EQ(Archive(), ReadFileBytes(dir_.File("best.gzp")));
  // Guards the check above: if the level changed nothing, the default would equal best for any
  // input.
  EXPECT_NE(Archive(), ReadFileBytes(dir_.File("fast.gzp")));
}

// -j and --jobs change the threads, never the archive.
TEST_F(AddCommandTest, JobsGiveTheSameArchive) {
  std::vector<std::string> files;
  for (int i = 0; i < 9; ++i) {
    files.push_back("f" + std::to_string(i));
    // Sizes grow from 600 to 6200 bytes, so with several threads the files need not be finished in
    // the order they were given.
    WriteFileText(dir_.File(files.back()), RepeatAt300() + std::string(size_t(i) * 700, 'q'));
  }
  std::vector<Bytes> archives;
  for (const std::vector<std::string>& jobs :
       {std::vector<std::string>{"-j", "1"}, {"--jobs", "3"}, {"-j8"}, {"--jobs=2"}, {}}) {
    // Each round starts from the old archive again; otherwise it would add to the result of the
    // round before.
    WriteArchive(dir_, "a.gzp", ArchiveBuilder().Stored("old", "kept"));
    std::vector<std::string> args{"add", "--level", "best"};
    args.insert(args.end(), jobs.begin(), jobs.end());
    args.push_back("a.gzp");
    args.insert(args.end(), files.begin(), files.end());
    ASSERT_EQ(Run(args).status, 0);
    archives.push_back(Archive());
  }
  // The first archive was written with one thread and is the measure for the others, the run
  // without an option among them.
  for (const Bytes& a : archives) EXPECT_EQ(a, archives.front());
  EXPECT_EQ(Run({"verify", "a.gzp"}).status, 0);
}

// Failures: the message, and the archive byte for byte as it was.
struct AddFailureCase {
  const char* label;
  std::vector<std::string> args;
  const char* err;
};
void PrintTo(const AddFailureCase& c, std::ostream* os) {
  *os << c.label;
}

class AddFailure : public AddCommandTest, public ::testing::WithParamInterface<AddFailureCase> {};

// In the missingFile case z.txt can be read and comes first, yet it must not be added either: one
// missing file means that none goes in.
TEST_P(AddFailure, LeavesTheArchiveUnchanged) {
  WriteFileText(dir_.File("text.gzp"), "no archive here");
  const Bytes before = Archive();
  const GzpResult r = Run(GetParam().args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(Archive(), before);
  EXPECT_EQ(ReadFileBytes(dir_.File("text.gzp")), ToBytes("no archive here"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AddFailure,
    ::testing::Values(
        AddFailureCase{"missingArchive",
                       {"add", "missing.gzp", "z.txt"},
                       "gzp: add: missing.gzp: File not found. (create it with gzp new)\n"},
        AddFailureCase{"missingFile",
                       {"add", "a.gzp", "z.txt", "gone.txt"},
                       "gzp: add: gone.txt: File not found.\n"},
        AddFailureCase{"notArchive",
                       {"add", "text.gzp", "z.txt"},
                       "gzp: add: text.gzp: Error: invalid signature in file\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// AddFailure does not look for missing.gzp afterwards, so this checks that the failed run left no
// new file behind.
TEST_F(AddCommandTest, MissingArchiveIsNotCreated) {
  ASSERT_EQ(Run({"add", "missing.gzp", "z.txt"}).status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.gzp")));
}

}  // namespace
}  // namespace quarvel::test
