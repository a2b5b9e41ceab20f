// -q leaves out the warnings and the lines about files passed over; errors are still told.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Each case runs one command twice, first as given and then with -q, and expects the same exit
// status both times. The first run must print the case's text exactly; the second must print it
// again if it is an error and nothing if it is a warning. The archive is written anew between the
// runs, so that the second meets what the first met.
struct QuietCase {
  const char* label;
  std::vector<std::string> args;  // without -q
  int status;
  const char* told;  // on standard error without -q; with -q only an error is left
  // The told text is kept or dropped as a whole, so a case cannot mix a warning with an error.
  bool isError;
};
void PrintTo(const QuietCase& c, std::ostream* os) {
  *os << c.label;
}

class Quiet : public ::testing::TestWithParam<QuietCase> {
 protected:
  // x.txt lies both in the archive and on disk, so add meets a name already held and extract meets
  // a file in its way. sub/x.txt gives a second file of the same name.
  void SetUp() override {
    WriteArchive(dir_, "a.gzp", ArchiveBuilder().Stored("x.txt", "old"));
    WriteFileText(dir_.File("x.txt"), "new");
    std::filesystem::create_directory(dir_.File("sub"));
    WriteFileText(dir_.File("sub/x.txt"), "other");
  }
  TempDir dir_;
};

TEST_P(Quiet, LeavesOutWarningsOnly) {
  const QuietCase& c = GetParam();
  std::vector<std::string> quiet = c.args;
  // The option goes right after the command word, so {"add", "a.gzp", "x.txt"} becomes add -q
  // a.gzp x.txt, and it stays ahead of any "--". The case's args must therefore hold at least the
  // command.
  quiet.insert(quiet.begin() + 1, "-q");
  const GzpResult told = RunGzp(c.args, dir_.Path());
  EXPECT_EQ(told.status, c.status);
  EXPECT_EQ(told.err, c.told);
  // A second run, on a fresh copy of the same state.
  WriteArchive(dir_, "a.gzp", ArchiveBuilder().Stored("x.txt", "old"));
  // Without the rewritten archive, nameHeld would start here with two entries named x.txt. The
  // loose files are not restored, so a case that changes them would have to put them back.
  const GzpResult silent = RunGzp(quiet, dir_.Path());
  EXPECT_EQ(silent.status, c.status);
  EXPECT_EQ(silent.err, c.isError ? c.told : "");
}

// sameNamesGiven expects two lines because two separate conditions are met: the files given share
// a name, and the archive holds that name as well.
INSTANTIATE_TEST_SUITE_P(
    Commands, Quiet,
    ::testing::Values(
        QuietCase{"nameHeld",
                  {"add", "a.gzp", "x.txt"},
                  0,
                  "gzp: add: x.txt: the archive already held an entry of this name; both are kept "
                  "(give --replace to replace it)\n",
                  false},
        QuietCase{"sameNamesGiven",
                  {"add", "a.gzp", "sub/x.txt", "x.txt"},
                  0,
                  "gzp: add: x.txt: has the same name as \"sub/x.txt\"; both are added, and the "
                  "game and extraction take the first\n"
                  "gzp: add: x.txt: the archive already held an entry of this name; both are kept "
                  "(give --replace to replace it)\n",
                  false},
        QuietCase{"passedOver",
                  {"extract", "a.gzp"},
                  0,
                  "gzp: extract: x.txt: passed over: a file of that name exists\n",
                  false},
        QuietCase{"missingFile",
                  {"add", "a.gzp", "gone.txt"},
                  1,
                  "gzp: add: gone.txt: File not found.\n",
                  true},
        QuietCase{"noSuchEntry",
                  {"extract", "-C", "out", "a.gzp", "--", "y.txt"},
                  1,
                  "gzp: extract: no entry named \"y.txt\"\n",
                  true}));

}  // namespace
}  // namespace quarvel::test
