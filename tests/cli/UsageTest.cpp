// Wrong usage (exit status 2 with the reason and a one-line hint), help and version.
#include <gtest/gtest.h>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// A command line that must be refused, with the whole of the expected standard error.
struct UsageCase {
  const char* label;
  std::vector<std::string> args;
  std::string err;
};
void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.label;
}

// Rules the cases pin down: when --level is given twice the last one counts, so "best" followed by
// "max" is refused for "max"; "--" is never taken as the value of -C; and messages about the
// number of jobs say --jobs even when -j was typed. A suggestion names the option without its
// value, as --levl=best leads to --level.
class WrongUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(WrongUsage, ExitsWithTwoAndAHint) {
  TempDir dir;
  const GzpResult r = RunGzp(GetParam().args, dir.Path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  // Usage has to be checked before anything is written. With "new a.gzp b.gzp", for example, the
  // first archive must not be created before the second is found to be one too many.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "wrong usage created a file";
}

// The usage lines serve three tests: as the hint after an error, as the first line of a command's
// help, and, without their first word, as lines of the main help. Each must therefore end in
// exactly one line feed.
constexpr const char* kMain = "usage: gzp COMMAND [OPTION]... ARGUMENT...\n";
constexpr const char* kList = "usage: gzp list [--tsv | --json | -1] ARCHIVE... [-- NAME...]\n";
constexpr const char* kNew = "usage: gzp new [--force] ARCHIVE\n";
// The adjacent literals join into one line; the breaks are in the source alone.
constexpr const char* kAdd =
    "usage: gzp add [-v] [-q] [--replace] [-r] [--keep-dates] [--level "
    "best|medium|fast|none|0|1|2|3] [-j N] "
    "ARCHIVE "
    "FILE...\n";
constexpr const char* kDelete = "usage: gzp delete [-v] ARCHIVE [--] NAME...\n";
constexpr const char* kExtract =
    "usage: gzp extract [-v] [-q] [--overwrite] [--each] [--keep-dates] [-C DIR | -O] ARCHIVE... "
    "[-- NAME...]\n";
constexpr const char* kVerify = "usage: gzp verify ARCHIVE...\n";

// The reason must bring its own line feed, as nothing is put between the two parts.
std::string Hint(const char* reason, const char* usage) {
  return std::string(reason) + usage;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WrongUsage, ::testing::Values(
    UsageCase{"noCommand",      {},                                Hint("gzp: missing COMMAND\n", kMain)},
    UsageCase{"unknownCommand", {"frob"},                          Hint("gzp: unknown command \"frob\"\n", kMain)},
    UsageCase{"nearCommand",    {"extarct"},                       Hint("gzp: unknown command \"extarct\"; did you mean extract?\n", kMain)},
    UsageCase{"nearOption",     {"list", "--jsno", "a.gzp"},       Hint("gzp: list: unknown option --jsno; did you mean --json?\n", kList)},
    UsageCase{"nearValued",     {"add", "--levl=best", "a", "f"},  Hint("gzp: add: unknown option --levl=best; did you mean --level?\n", kAdd)},
    UsageCase{"unknownGlobal",  {"--frob"},                        Hint("gzp: unknown command \"--frob\"\n", kMain)},
    UsageCase{"listNoArchive",  {"list"},                          Hint("gzp: list: missing ARCHIVE\n", kList)},
    UsageCase{"listBadOption",  {"list", "--csv", "a.gzp"},        Hint("gzp: list: unknown option --csv; did you mean --tsv?\n", kList)},
    UsageCase{"newNoArchive",   {"new"},                           Hint("gzp: new: missing ARCHIVE\n", kNew)},
    UsageCase{"newTwo",         {"new", "a.gzp", "b.gzp"},         Hint("gzp: new: one ARCHIVE only\n", kNew)},
    UsageCase{"addNoFile",      {"add", "a.gzp"},                  Hint("gzp: add: missing FILE\n", kAdd)},
    UsageCase{"addBadLevel",    {"add", "--level", "max", "a", "f"}, Hint("gzp: add: unknown level \"max\"\n", kAdd)},
    UsageCase{"addLevelNoValue",{"add", "a", "f", "--level"},      Hint("gzp: add: option --level needs a value\n", kAdd)},
    UsageCase{"addJobsZero",    {"add", "-j", "0", "a", "f"},      Hint("gzp: add: --jobs needs a number from 1 to 1024, not \"0\"\n", kAdd)},
    UsageCase{"addJobsWord",    {"add", "--jobs=many", "a", "f"},  Hint("gzp: add: --jobs needs a number from 1 to 1024, not \"many\"\n", kAdd)},
    UsageCase{"addLastLevel",   {"add", "--level", "best", "--level=max", "a", "f"}, Hint("gzp: add: unknown level \"max\"\n", kAdd)},
    UsageCase{"digitOption",    {"list", "-3", "a.gzp"},           Hint("gzp: list: unknown option -3; did you mean -1?\n", kList)},
    UsageCase{"dirNotDashes",   {"extract", "a.gzp", "-C", "--", "x"}, Hint("gzp: extract: option -C needs a value\n", kExtract)},
    UsageCase{"globalAfterCmd", {"list", "--version"},             Hint("gzp: list: unknown option --version\n", kList)},
    UsageCase{"flagWithValue",  {"list", "--tsv=no", "a.gzp"},     Hint("gzp: list: unknown option --tsv=no; did you mean --tsv?\n", kList)},
    UsageCase{"emptyLevel",     {"add", "--level=", "a", "f"},     Hint("gzp: add: unknown level \"\"\n", kAdd)},
    UsageCase{"addJobsSigned",  {"add", "-j-3", "a", "f"},         Hint("gzp: add: --jobs needs a number from 1 to 1024, not \"-3\"\n", kAdd)},
    UsageCase{"deleteNoName",   {"delete", "a.gzp"},               Hint("gzp: delete: missing NAME\n", kDelete)},
    UsageCase{"deleteNothing",  {"delete"},                        Hint("gzp: delete: missing ARCHIVE\n", kDelete)},
    UsageCase{"extractNothing", {"extract", "--", "x"},            Hint("gzp: extract: missing ARCHIVE\n", kExtract)},
    UsageCase{"extractNoDir",   {"extract", "a.gzp", "-C"},        Hint("gzp: extract: option -C needs a value\n", kExtract)},
    UsageCase{"extractEmptyDir",{"extract", "-C", "", "a.gzp"},    Hint("gzp: extract: option -C needs a folder\n", kExtract)},
    UsageCase{"verifyNothing",  {"verify"},                        Hint("gzp: verify: missing ARCHIVE\n", kVerify)}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

// Help goes to standard output with status 0; each command's help starts with its usage.
struct HelpCase {
  // Has no label, unlike the other case structs, so the command line itself identifies a case when
  // it is printed.
  std::vector<std::string> args;
  // Includes the line feed at its end.
  const char* firstLine;
};
void PrintTo(const HelpCase& c, std::ostream* os) {
  *os << "gzp";
  // Prints the case as it would be typed, such as "gzp add a.gzp --help".
  for (const std::string& arg : c.args) *os << ' ' << arg;
}

// Run under the prefix Cases, as the suite Cases/Help, which keeps these tests apart from the
// plain TESTs below that also use the name Help.
class Help : public ::testing::TestWithParam<HelpCase> {};

TEST_P(Help, GoesToStandardOutput) {
  TempDir dir;
  const GzpResult r = RunGzp(GetParam().args, dir.Path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Adding 1 keeps the line feed. With no line feed in the output, npos + 1 wraps round to 0, the
  // text is empty and the comparison fails.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), GetParam().firstLine);
  // More than the usage line must follow, so a command that prints just its hint does not pass.
  EXPECT_GT(r.out.size(), std::string(GetParam().firstLine).size());
}

// Most of these lines lack an argument that the command needs, and "add a.gzp --help" has no FILE.
// Help must still win over the complaint about it.
INSTANTIATE_TEST_SUITE_P(Cases, Help,
                         ::testing::Values(HelpCase{{"--help"}, kMain}, HelpCase{{"-h"}, kMain},
                                           HelpCase{{"list", "--help"}, kList},
                                           HelpCase{{"new", "--help"}, kNew},
                                           HelpCase{{"add", "a.gzp", "--help"}, kAdd},
                                           HelpCase{{"delete", "--help"}, kDelete},
                                           HelpCase{{"extract", "--help"}, kExtract},
                                           HelpCase{{"verify", "--help"}, kVerify}));

// Ties the main help to the usage constants, so a command's synopsis cannot change in one place
// alone. A new command has to be added to this list by hand.
TEST(Help, MainHelpNamesEveryCommand) {
  TempDir dir;
  const std::string out = RunGzp({"--help"}, dir.Path()).out;
  for (const char* usage : {kList, kNew, kAdd, kDelete, kExtract, kVerify}) {
    // The line feed stays on, so the synopsis must also end its line in the help. For kNew the
    // search is for two spaces, "gzp new [--force] ARCHIVE" and a line feed.
    const std::string synopsis = std::string(usage).substr(7);  // after "usage: "
    EXPECT_NE(out.find("  " + synopsis), std::string::npos) << synopsis;
  }
}

// Compares the exact text, so the number here has to change together with the program's version.
TEST(Version, PrintsTheVersion) {
  TempDir dir;
  const GzpResult r = RunGzp({"--version"}, dir.Path());
  EXPECT_EQ(r.out, "gzp 0.05\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Both the archive and one entry begin with a dash, so the single "--" in the delete command has
// to cover the two arguments after it.
TEST(Dashes, EndTheOptionsSoAPathMayBeginWithADash) {
  TempDir dir;
  WriteArchive(dir, "-a.gzp", ArchiveBuilder().Stored("x", "x").Stored("-y", "y"));
  // The last column is where the entry's block starts. Each one-byte entry takes 17 bytes, so the
  // first starts at 8 and the second at 8 + 17 = 25.
  EXPECT_EQ(RunGzp({"list", "--tsv", "--", "-a.gzp"}, dir.Path()).out,
            "x\tx\t-a.gzp\t1\t17\tnone\tunknown\t-a.gzp\t8\n"
            "-y\t-y\t-a.gzp\t1\t17\tnone\tunknown\t-a.gzp\t25\n");
  EXPECT_EQ(RunGzp({"verify", "--", "-a.gzp"}, dir.Path()).out, "-a.gzp: 2 entries, 0 problems\n");
  EXPECT_EQ(RunGzp({"delete", "--", "-a.gzp", "-y"}, dir.Path()).status, 0);
  // Deleting the second entry leaves the first with its old values, still at 8.
  EXPECT_EQ(RunGzp({"list", "--tsv", "--", "-a.gzp"}, dir.Path()).out,
            "x\tx\t-a.gzp\t1\t17\tnone\tunknown\t-a.gzp\t8\n");
  EXPECT_EQ(RunGzp({"list", "-a.gzp"}, dir.Path()).status, 2);  // without "--": an option
}

TEST(Help, ExtractNamesAfterDashesAreNotOptions) {
  // "--help" after "--" is a name to extract, not a request for help.
  TempDir dir;
  WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("x", "x"));
  // The three outcomes can be told apart by status: help would give 0, a refused option 2, and a
  // name that is not in the archive gives 1.
  const GzpResult r = RunGzp({"extract", "a.gzp", "--", "--help"}, dir.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "gzp: extract: no entry named \"--help\"\n");
}

}  // namespace
}  // namespace quarvel::test
