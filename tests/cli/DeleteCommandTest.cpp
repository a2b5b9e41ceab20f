// gzp delete: entries removed by exact name, names the archive lacks reported, and the
// archive untouched when it holds none of them or cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Runs gzp delete on one archive of four stored entries: a name held twice with another entry
// between, and a name in capitals to show that letter case counts.
class DeleteCommandTest : public ::testing::Test {
 protected:
  // Blocks: one 8..24, TWO 24..41, one 41..59, three 59..78.
  void SetUp() override {
    // A stored block is 16 bytes longer than its text, so the four take 16, 17, 18 and 19 bytes.
    WriteArchive(dir_, "a.gzp",
                 ArchiveBuilder()
                     .Stored("one", "")
                     .Stored("TWO", "2")
                     .Stored("one", "11")
                     .Stored("three", "333"));
  }
  GzpResult Run(const std::vector<std::string>& args) { return RunGzp(args, dir_.Path()); }
  std::string Names() {
    std::string names;
    const std::string tsv = Run({"list", "--tsv", "a.gzp"}).out;
    // Relies on a newline after each line, the last one too: the next start then equals the size
    // and the loop ends. Without it find gives npos, and npos + 1 is 0, the start of the text
    // again.
    for (size_t begin = 0; begin < tsv.size(); begin = tsv.find('\n', begin) + 1) {
      names += tsv.substr(begin, tsv.find('\t', begin) - begin) + ' ';
    }
    return names;
  }
  Bytes Archive() const { return ReadFileBytes(dir_.File("a.gzp")); }

  TempDir dir_;
};

TEST_F(DeleteCommandTest, RemovesEveryEntryOfTheName) {
  const GzpResult r = Run({"delete", "a.gzp", "one"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The blocks that stay move down to close the gaps: TWO from 24 to 8, and three from 59 to 25,
  // which is 8 + 17.
  EXPECT_EQ(Run({"list", "--tsv", "a.gzp"}).out,
            "TWO\tTWO\ta.gzp\t1\t17\tnone\tunknown\ta.gzp\t8\n"
            "three\tree\ta.gzp\t3\t19\tnone\tunknown\ta.gzp\t25\n");
  EXPECT_EQ(Run({"verify", "a.gzp"}).status, 0);
}

TEST_F(DeleteCommandTest, RemovesSeveralNamesInOneRun) {
  EXPECT_EQ(Run({"delete", "a.gzp", "three", "TWO"}).status, 0);
  EXPECT_EQ(Names(), "one one ");
}

// Status 1 does not mean an unchanged archive here: "two" does not match TWO and is reported,
// while three is removed all the same.
TEST_F(DeleteCommandTest, ReportsNamesItDoesNotHoldAndRemovesTheOthers) {
  const GzpResult r = Run({"delete", "a.gzp", "two", "three"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gzp: delete: a.gzp: no entry named \"two\"\n");
  EXPECT_EQ(Names(), "one TWO one ");
}

// Without the "--" the name -v would be taken for an option.
TEST_F(DeleteCommandTest, NamesAfterDashesMayBeginWithADash) {
  WriteArchive(dir_, "a.gzp", ArchiveBuilder().Stored("-v", "x").Stored("keep", "y"));
  EXPECT_EQ(Run({"delete", "a.gzp", "--", "-v"}).status, 0);
  EXPECT_EQ(Names(), "keep ");
}

// Runs that must leave the archive byte for byte as it was.
struct UntouchedCase {
  const char* label;
  std::function<void(const TempDir&)> damage;  // applied to a.gzp first, if any
  std::vector<std::string> names;
  const char* err;
};
void PrintTo(const UntouchedCase& c, std::ostream* os) {
  *os << c.label;
}

class DeleteUntouched : public DeleteCommandTest,
                        public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(DeleteUntouched, LeavesTheArchiveAsItWas) {
  // An empty std::function throws when called, so the case without damage has to skip the call.
  if (GetParam().damage) GetParam().damage(dir_);
  // Read after the damage, as the damaged archive is what must stay the same.
  const Bytes before = Archive();
  std::vector<std::string> args{"delete", "a.gzp"};
  args.insert(args.end(), GetParam().names.begin(), GetParam().names.end());
  const GzpResult r = Run(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(Archive(), before);
}

// The blocks end at 78, so a cut at 100 leaves them whole and falls in the index. Names not held
// are reported in the order given, one line each.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteUntouched,
    ::testing::Values(UntouchedCase{"noNameHeld",
                                    nullptr,
                                    {"ONE", "Two"},
                                    "gzp: delete: a.gzp: no entry named \"ONE\"\n"
                                    "gzp: delete: a.gzp: no entry named \"Two\"\n"},
                      UntouchedCase{
                          "notArchive",
                          [](const TempDir& d) { WriteFileText(d.File("a.gzp"), "plain text"); },
                          {"one"},
                          "gzp: delete: a.gzp: Error: invalid signature in file\n"},
                      UntouchedCase{"cutIndex",
                                    [](const TempDir& d) { Truncate(d.File("a.gzp"), 100); },
                                    {"one"},
                                    "gzp: delete: a.gzp: Read beyond end of file.\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DeleteCommandTest, MissingArchive) {
  const GzpResult r = Run({"delete", "missing.gzp", "one"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gzp: delete: missing.gzp: File not found.\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.gzp")));
}

}  // namespace
}  // namespace quarvel::test
