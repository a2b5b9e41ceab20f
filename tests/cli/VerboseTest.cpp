// -v/--verbose: one line on standard error per file added, extracted or deleted;
// nothing more on standard output.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// A successful command and the exact lines it must leave on standard error, empty where it should
// be silent.
struct VerboseCase {
  const char* label;
  std::vector<std::string> args;
  const char* err;
};
void PrintTo(const VerboseCase& c, std::ostream* os) {
  *os << c.label;
}

class Verbose : public ::testing::TestWithParam<VerboseCase> {
 protected:
  // Each part serves a case: the name "one" occurs twice, new.txt lies in a folder so that its
  // path and entry name differ, and out/two exists beforehand so that extraction meets a file in
  // its way.
  void SetUp() override {
    WriteArchive(dir_, "a.gzp",
                 ArchiveBuilder().Stored("one", "1").Stored("two", "22").Stored("one", "3"));
    // The folder must exist before a file can be written into it.
    std::filesystem::create_directories(dir_.File("mod"));
    WriteFileText(dir_.File("mod/new.txt"), "new");
    WriteFileText(dir_.File("top.txt"), "top");
    std::filesystem::create_directories(dir_.File("out"));
    WriteFileText(dir_.File("out/two"), "mine");
  }
  TempDir dir_;
};

TEST_P(Verbose, TellsEachFile) {
  const GzpResult r = RunGzp(GetParam().args, dir_.Path());
  // Passing over an existing file is not a failure, so the extract cases expect 0 as well.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
}

// In the extract case the first "one" creates out/one, and the second "one" is then passed over
// because of it. Lines about files passed over appear without -v too, as extractQuiet shows.
// Deleting "one" removes both entries of that name and gives a line for each.
INSTANTIATE_TEST_SUITE_P(
    Commands, Verbose,
    ::testing::Values(
        VerboseCase{"add",
                    {"add", "-v", "a.gzp", "mod/new.txt", "top.txt"},
                    "gzp: add: mod/new.txt: added as \"new.txt\"\ngzp: add: top.txt: added\n"},
        VerboseCase{
            "addLong", {"add", "--verbose", "a.gzp", "top.txt"}, "gzp: add: top.txt: added\n"},
        VerboseCase{"addQuiet", {"add", "a.gzp", "top.txt"}, ""},
        VerboseCase{"extract",
                    {"extract", "-v", "-C", "out", "a.gzp", "--", "one", "two"},
                    "gzp: extract: one: extracted\n"
                    "gzp: extract: two: passed over: a file of that name exists\n"
                    "gzp: extract: one: passed over: a file of that name exists\n"},
        VerboseCase{"extractQuiet",
                    {"extract", "-C", "out", "a.gzp", "--", "two"},
                    "gzp: extract: two: passed over: a file of that name exists\n"},
        VerboseCase{"delete",
                    {"delete", "--verbose", "a.gzp", "one"},
                    "gzp: delete: one: deleted\ngzp: delete: one: deleted\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::test
