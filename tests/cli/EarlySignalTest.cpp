// A SIGINT or SIGTERM that comes before gzp has begun its command stops it with 130 or 143, as a
// later one does, and nothing is changed; it never takes the default action.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Starts gzp with a signal already pending and checks that each command gives up before it changes
// the archive or makes a folder. A case holds a command line, the signal and the exact error text.
// SetUp writes a fresh two-entry archive; the test keeps its bytes, runs the command through
// RunGzpWithPendingSignal, and then compares status, output and archive bytes.
struct SignalCase {
  const char* label;
  int signal;
  std::vector<std::string> args;
  const char* err;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.label;
}

class EarlySignal : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    WriteArchive(dir_, "a.gzp", ArchiveBuilder().Stored("one", "1").Stored("two", "22"));
    WriteFileText(dir_.File("x"), "x");
  }
  TempDir dir_;
};

TEST_P(EarlySignal, StopsTheCommandBeforeItChangesAnything) {
  const Bytes before = ReadFileBytes(dir_.File("a.gzp"));
  const GzpResult r = RunGzpWithPendingSignal(GetParam().args, dir_.Path(), GetParam().signal);
  // SIGINT is 2 and SIGTERM is 15, which gives 130 and 143. A gzp killed by the signal's default
  // action would come back from the helper as -1, so this check also tells a handled stop from a
  // kill.
  EXPECT_EQ(r.status, 128 + GetParam().signal) << r.err;
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFileBytes(dir_.File("a.gzp")), before);
  // SetUp makes no "out", so a folder found here could only come from the extract case.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EarlySignal,
    ::testing::Values(SignalCase{"addTerm",
                                 SIGTERM,
                                 {"add", "a.gzp", "x"},
                                 "gzp: add: Stopped by a termination request.\n"},
                      SignalCase{
                          "addInt", SIGINT, {"add", "a.gzp", "x"}, "gzp: add: Interrupted.\n"},
                      SignalCase{"deleteTerm",
                                 SIGTERM,
                                 {"delete", "a.gzp", "one"},
                                 "gzp: delete: Stopped by a termination request.\n"},
                      SignalCase{"extractTerm",
                                 SIGTERM,
                                 {"extract", "-C", "out", "a.gzp"},
                                 "gzp: extract: Stopped by a termination request.\n"},
                      SignalCase{"listTerm",
                                 SIGTERM,
                                 {"list", "a.gzp"},
                                 "gzp: list: Stopped by a termination request.\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::test
