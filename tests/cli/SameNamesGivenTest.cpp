// Two files of one name (ASCII letter case ignored) on one command line: a plain add adds both and
// warns, as it does of a name the archive holds already; --replace refuses them before it writes
// anything, since nothing says which of the two is to stay.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Three files in separate folders share one name apart from letter case, and the archive already
// holds an entry of that name. A plain add is checked by its warnings and by the listed names,
// which show each copy in its place. For --replace, the archive's bytes are read before the
// command and compared after it, so a partial write would show.
class SameNamesGiven : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteArchive(dir_, "a.gzp", ArchiveBuilder().Stored("keep", "k").Stored("x.txt", "old"));
    std::filesystem::create_directories(dir_.File("d1"));
    std::filesystem::create_directories(dir_.File("d2"));
    std::filesystem::create_directories(dir_.File("d3"));
    WriteFileText(dir_.File("d1/x.txt"), "one");
    WriteFileText(dir_.File("d2/X.TXT"), "two");
    WriteFileText(dir_.File("d3/x.txt"), "three");
    WriteFileText(dir_.File("other"), "other");
    // Read only after the archive is written, since this is the state that a refused command must
    // leave behind.
    before_ = ReadFileBytes(dir_.File("a.gzp"));
  }
  // Gives one element per line of the listing, in listing order and with repeats kept, so that
  // several entries of one name can be told apart by place and spelling.
  std::vector<std::string> Names() {
    const GzpResult r = RunGzp({"list", "-1", "a.gzp"}, dir_.Path());
    std::vector<std::string> names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
  }
  TempDir dir_;
  Bytes before_;
};

TEST_F(SameNamesGiven, PlainAddWarnsOfEachLaterFileAndAddsThemAll) {
  const GzpResult r =
      RunGzp({"add", "a.gzp", "d1/x.txt", "other", "d2/X.TXT", "d3/x.txt"}, dir_.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "gzp: add: d2/X.TXT: has the same name as \"d1/x.txt\"; both are added, and the game "
            "and extraction take the first\n"
            "gzp: add: d3/x.txt: has the same name as \"d1/x.txt\"; both are added, and the game "
            "and extraction take the first\n"
            "gzp: add: x.txt: the archive already held an entry of this name; both are kept (give "
            "--replace to replace it)\n");
  // Two entries held and four added make six, in the order given on the command line, and X.TXT
  // keeps its capitals.
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"keep", "x.txt", "x.txt", "other", "X.TXT", "x.txt"}));
}

TEST_F(SameNamesGiven, PlainAddOfDistinctNamesDoesNotWarn) {
  const GzpResult r = RunGzp({"add", "a.gzp", "d2/X.TXT", "other"}, dir_.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  // Standard error need not be empty here, because the archive's own x.txt matches X.TXT when case
  // is ignored. Only the warning about files given together must be absent.
  EXPECT_EQ(r.err.find("has the same name"), std::string::npos) << r.err;
}

TEST_F(SameNamesGiven, ReplaceRefusesThemAndLeavesTheArchive) {
  // The file other clashes with nothing and comes first, so the unchanged archive shows that it
  // was not added before the clash was found.
  const GzpResult r =
      RunGzp({"add", "--replace", "a.gzp", "other", "d1/x.txt", "d2/X.TXT"}, dir_.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "gzp: add: d2/X.TXT: has the same name as \"d1/x.txt\", and --replace cannot tell "
            "which of the two is to stay; give one of them (nothing was changed)\n");
  EXPECT_EQ(ReadFileBytes(dir_.File("a.gzp")), before_);
}

TEST_F(SameNamesGiven, ReplaceRefusesThemEvenWhenTheArchiveHoldsNoneOfTheName) {
  // This archive has no x.txt, so there is nothing to replace and the refusal can come only from
  // the two names on the command line.
  WriteArchive(dir_, "b.gzp", ArchiveBuilder().Stored("keep", "k"));
  const Bytes b = ReadFileBytes(dir_.File("b.gzp"));
  const GzpResult r = RunGzp({"add", "--replace", "b.gzp", "d1/x.txt", "d3/x.txt"}, dir_.Path());
  EXPECT_EQ(r.status, 1);
  // Only the start of the message is compared, as the test above holds the full wording.
  EXPECT_NE(r.err.find("gzp: add: d3/x.txt: has the same name as \"d1/x.txt\""), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFileBytes(dir_.File("b.gzp")), b);
}

}  // namespace
}  // namespace quarvel::test
