// gzp extract -O/--stdout: the contents of the entries on standard output, in the
// listing's order, and nothing written to disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

const std::string kBinary("\x00\x01\xFF\n\r\x7F", 6);
const std::string kLong = std::string(3000, 'q') + "end";

struct StdoutCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::string out;
  const char* err;
};
void PrintTo(const StdoutCase& c, std::ostream* os) {
  *os << c.label;
}

class Stdout : public ::testing::TestWithParam<StdoutCase> {
 protected:
  void SetUp() override {
    WriteArchive(dir_, "a.gzp",
                 ArchiveBuilder()
                     .Stored("bin.dat", kBinary)
                     .Compressed("long.txt", kLong)
                     .Stored("b.tga", "tga"));
  }
  TempDir dir_;
};

TEST_P(Stdout, WritesTheContentsAndNoFile) {
  const GzpResult r = RunGzp(GetParam().args, dir_.Path());
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, GetParam().err);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
    files += e.path().filename() != "a.gzp" ? 1 : 0;
  }
  EXPECT_EQ(files, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stdout,
    ::testing::Values(
        StdoutCase{"one", {"extract", "-O", "a.gzp", "--", "bin.dat"}, 0, kBinary, ""},
        StdoutCase{"compressed", {"extract", "--stdout", "a.gzp", "--", "long.txt"}, 0, kLong, ""},
        StdoutCase{"listingOrder",
                   {"extract", "-O", "a.gzp", "--", "b.tga", "bin.dat"},
                   0,
                   kBinary + "tga",
                   ""},
        StdoutCase{"all", {"extract", "-O", "a.gzp"}, 0, kBinary + kLong + "tga", ""},
        StdoutCase{"pattern", {"extract", "-O", "a.gzp", "--", "*.TGA"}, 0, "tga", ""},
        StdoutCase{"verbose",
                   {"extract", "-O", "-v", "a.gzp", "--", "b.tga"},
                   0,
                   "tga",
                   "gzp: extract: b.tga: extracted\n"},
        StdoutCase{"missingName",
                   {"extract", "-O", "a.gzp", "--", "gone", "b.tga"},
                   1,
                   "tga",
                   "gzp: extract: no entry named \"gone\"\n"},
        StdoutCase{"withFolder",
                   {"extract", "-O", "-C", "out", "a.gzp"},
                   2,
                   "",
                   "gzp: extract: -O writes to standard output; -C and --overwrite do not go with "
                   "it\nusage: gzp extract [-v] [--overwrite] [-C DIR | -O] ARCHIVE... [-- "
                   "NAME...]\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(StdoutDamage, ADamagedEntryEndsTheRunWithItsMessage) {
  TempDir dir;
  WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("one", "1").Stored("two", "2"));
  // The second entry's block said to start beyond the end of the file.
  PatchI32(dir.File("a.gzp"), 8 + 17 + 17 + 8 + (18 + 4) + 12, 100000);
  const GzpResult r = RunGzp({"extract", "-O", "a.gzp"}, dir.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "1");
  EXPECT_EQ(r.err.rfind("gzp: extract: a.gzp: ", 0), 0u) << r.err;
}

}  // namespace
}  // namespace quarvel::test
