// NAMEs holding *, ? or [ are shell-style patterns for extract and delete, ASCII letter
// case ignored; other NAMEs match exactly, as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Each case is run through both extract and delete, on an archive of five entries that is written
// anew for each test. The result is turned into one string of names, read from the output folder
// for extract and worked out from what the listing lacks for delete, so that both commands can be
// held to the same expected text. Status and error text come from the case as well, and after a
// delete the archive must still pass gzp verify.
struct PatternCase {
  const char* label;
  std::vector<std::string> names;
  const char* taken;  // the entries taken, by name, each followed by a blank
  int status;
  // The text after the command's own prefix, which is "gzp: extract: " or "gzp: delete: a.gzp: ".
  // An empty text means that standard error must be empty.
  const char* err;
};
void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << c.label;
}

class Patterns : public ::testing::TestWithParam<PatternCase> {
 protected:
  void SetUp() override {
    WriteArchive(dir_, "a.gzp",
                 ArchiveBuilder()
                     .Stored("Tex.TGA", "1")
                     .Stored("b.tga", "2")
                     .Stored("c.txt", "3")
                     .Stored("\xE9t\xE9.txt", "4")
                     .Stored("old.tga.bak", "5"));
  }
  // The files extracted into out, in name order.
  std::string Extracted() const {
    std::vector<std::string> names;
    // The iterator throws if out does not exist, so even a case that takes nothing, such as
    // exactIsExact, needs the folder to be there. Its order is unspecified, hence the sort below.
    for (const auto& e : std::filesystem::directory_iterator(dir_.File("out"))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& n : names) all += n + ' ';
    return all;
  }
  // The entries delete took: those that are gone from the listing.
  std::string Deleted() const {
    // The newline put in front lets the first row be found like the others, as newline, name, tab.
    // Both ends are needed so that only a whole first column counts as the name.
    const std::string left = "\n" + RunGzp({"list", "--tsv", "a.gzp"}, dir_.Path()).out;
    std::string gone;
    // Names come out in this order, while Extracted sorts by byte value. The two agree for the
    // cases below, but a case that takes both old.tga.bak and the name starting with 0xE9 would
    // get them in opposite orders.
    for (const char* name : {"Tex.TGA", "b.tga", "c.txt", "\xE9t\xE9.txt", "old.tga.bak"}) {
      if (left.find("\n" + std::string(name) + "\t") == std::string::npos) {
        gone += std::string(name) + ' ';
      }
    }
    return gone;
  }
  TempDir dir_;
};

TEST_P(Patterns, ExtractTakesTheMatchingEntries) {
  std::vector<std::string> args{"extract", "-C", "out", "a.gzp", "--"};
  args.insert(args.end(), GetParam().names.begin(), GetParam().names.end());
  const GzpResult r = RunGzp(args, dir_.Path());
  EXPECT_EQ(r.status, GetParam().status);
  if (GetParam().err[0] != '\0') {
    EXPECT_EQ(r.err, "gzp: extract: " + std::string(GetParam().err));
  } else {
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Extracted(), GetParam().taken);
}

TEST_P(Patterns, DeleteTakesTheMatchingEntries) {
  std::vector<std::string> args{"delete", "a.gzp", "--"};
  args.insert(args.end(), GetParam().names.begin(), GetParam().names.end());
  const GzpResult r = RunGzp(args, dir_.Path());
  EXPECT_EQ(r.status, GetParam().status);
  if (GetParam().err[0] != '\0') {
    EXPECT_EQ(r.err, "gzp: delete: a.gzp: " + std::string(GetParam().err));
  } else {
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Deleted(), GetParam().taken);
  // This holds for the failing cases too: noMatch exits with 1 and has still deleted b.tga.
  EXPECT_EQ(RunGzp({"verify", "a.gzp"}, dir_.Path()).status, 0);
}

// A pattern must cover the whole name: "*.tga" passes over old.tga.bak, which "*.tga*" takes.
// "?.t?t" takes c.txt but not b.tga, which ends in another letter. Case counts only without
// wildcards, so "*.TXT" takes c.txt and "C.TXT" finds nothing. In noMatch one NAME fails and the
// other is still carried out.
INSTANTIATE_TEST_SUITE_P(
    Names, Patterns,
    ::testing::Values(
        PatternCase{"star", {"*.tga"}, "Tex.TGA b.tga ", 0, ""},
        PatternCase{"upperPattern", {"*.TXT"}, "c.txt \xE9t\xE9.txt ", 0, ""},
        PatternCase{"question", {"?.t?t"}, "c.txt ", 0, ""},
        PatternCase{"bracket", {"[a-c].*"}, "b.tga c.txt ", 0, ""},
        PatternCase{"highByte", {"\xE9*"}, "\xE9t\xE9.txt ", 0, ""},
        PatternCase{"starInside", {"*.tga*"}, "Tex.TGA b.tga old.tga.bak ", 0, ""},
        PatternCase{"patternAndName", {"*.bak", "c.txt"}, "c.txt old.tga.bak ", 0, ""},
        PatternCase{"exactIsExact", {"C.TXT"}, "", 1, "no entry named \"C.TXT\"\n"},
        PatternCase{"noMatch", {"*.wav", "b.tga"}, "b.tga ", 1, "no entry matches \"*.wav\"\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::test
