// gzp list ARCHIVE... -- NAME... lists the rows the NAMEs take, chosen as extract chooses them.
#include <gtest/gtest.h>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Runs gzp list on small archives with names after "--" and compares stdout, stderr and exit
// status with what the names should take. The table cases share a fixture that writes two archives
// into a new folder for each test, then list both with -1. A separate test checks the table form,
// whose totals must follow the chosen rows.
struct ChosenCase {
  const char* label;
  std::vector<std::string> names;
  const char* listed;  // list -1
  int status;
  const char* err;
};
// The suite below has no name generator, so its tests are only numbered; the label printed here
// tells a failing case apart.
void PrintTo(const ChosenCase& c, std::ostream* os) {
  *os << c.label;
}

class ListChosen : public ::testing::TestWithParam<ChosenCase> {
 protected:
  // Both archives hold c.txt, so the case "exact" also shows that a merged name is listed once.
  void SetUp() override {
    WriteArchive(dir_, "a.gzp",
                 ArchiveBuilder().Stored("Tex.TGA", "1").Stored("b.tga", "2").Stored("c.txt", "3"));
    WriteArchive(dir_, "b.gzp", ArchiveBuilder().Stored("d.tga", "4").Stored("c.txt", "5"));
  }
  TempDir dir_;
};

TEST_P(ListChosen, ListsTheRowsTheNamesTake) {
  std::vector<std::string> args = {"list", "-1", "a.gzp", "b.gzp", "--"};
  args.insert(args.end(), GetParam().names.begin(), GetParam().names.end());
  const GzpResult r = RunGzp(args, dir_.Path());
  EXPECT_EQ(r.out, GetParam().listed);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ListChosen,
    ::testing::Values(ChosenCase{"exact", {"c.txt"}, "c.txt\n", 0, ""},
                      ChosenCase{
                          "patternIgnoringCase", {"*.tga"}, "Tex.TGA\nb.tga\nd.tga\n", 0, ""},
                      ChosenCase{"exactKeepsCase",
                                 {"tex.tga", "b.tga"},
                                 "b.tga\n",
                                 1,
                                 "gzp: list: no entry named \"tex.tga\"\n"},
                      ChosenCase{"none", {"z*"}, "", 1, "gzp: list: no entry matches \"z*\"\n"}));

// The table's totals count the listed rows alone.
TEST(ListChosenTable, TotalsCountTheListedRows) {
  TempDir dir;
  WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("a.txt", "1").Stored("b.tga", "22"));
  const GzpResult r = RunGzp({"list", "a.gzp", "--", "b.tga"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("a.txt"), std::string::npos) << r.out;
  // The leading newline ties the match to the start of a line; counting the unlisted a.txt too
  // would give "2 entries".
  EXPECT_NE(r.out.find("\n1 entry "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quarvel::test
