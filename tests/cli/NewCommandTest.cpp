// gzp new: the 16-byte empty archive, and an existing file left alone without --force.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// The tests run gzp new in a temporary directory of their own and judge it by exit status, printed
// text and the bytes left on disk. One byte sequence serves as the expected file both for a fresh
// path and for a forced replacement. The refusal tests check that the target stays as it was, the
// parameterised one checks the message for each cause, and the last hands the new file to gzp
// list.
const Bytes kEmptyArchive = {0x01, 0xF1, 0x08, 0x66, 0x08, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(NewCommand, WritesTheEmptyArchive) {
  TempDir dir;
  const GzpResult r = RunGzp({"new", "fresh"}, dir.Path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFileBytes(dir.File("fresh")), kEmptyArchive);  // no extension appended
}

TEST(NewCommand, RefusesAnExistingFileAndLeavesItUntouched) {
  TempDir dir;
  WriteFileText(dir.File("old.gzp"), "precious");
  const GzpResult r = RunGzp({"new", "old.gzp"}, dir.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "gzp: new: old.gzp: exists; give --force to replace it with an empty archive\n");
  EXPECT_EQ(ReadFileBytes(dir.File("old.gzp")), ToBytes("precious"));
}

TEST(NewCommand, RefusesALinkToAMissingFile) {
  TempDir dir;
  // The target is never created, so a check that follows the link finds nothing at link.gzp. If
  // gzp relied on such a check, it would write through the link and make nowhere.
  std::filesystem::create_symlink(dir.File("nowhere"), dir.File("link.gzp"));
  EXPECT_EQ(RunGzp({"new", "link.gzp"}, dir.Path()).status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));
}

TEST(NewCommand, ForceReplacesAnExistingFile) {
  TempDir dir;
  // The old archive holds an entry, so its bytes differ from the expected ones and a file left
  // alone would fail the comparison.
  WriteArchive(dir, "old.gzp", ArchiveBuilder().Stored("x", "data"));
  const GzpResult r = RunGzp({"new", "--force", "old.gzp"}, dir.Path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFileBytes(dir.File("old.gzp")), kEmptyArchive);
}

// Paths that cannot be created report the cause.
struct CreateFailure {
  const char* label;
  const char* path;
  const char* cause;
};
void PrintTo(const CreateFailure& c, std::ostream* os) {
  *os << c.label;
}

class NewFailure : public ::testing::TestWithParam<CreateFailure> {};

TEST_P(NewFailure, ReportsTheCause) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  // With --force, the refusal for an existing file cannot hide the cause under test. For "folder"
  // the whole message is "gzp: new: folder: is a folder".
  const GzpResult r = RunGzp({"new", "--force", GetParam().path}, dir.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("gzp: new: ") + GetParam().path + ": " + GetParam().cause + "\n");
}

INSTANTIATE_TEST_SUITE_P(Paths, NewFailure,
                         ::testing::Values(CreateFailure{"missingFolder", "nofolder/a.gzp",
                                                         "no such folder"},
                                           CreateFailure{"isFolder", "folder", "is a folder"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(NewCommand, ThenListShowsNoRows) {
  TempDir dir;
  ASSERT_EQ(RunGzp({"new", "a.gzp"}, dir.Path()).status, 0);
  const GzpResult r = RunGzp({"list", "--tsv", "a.gzp"}, dir.Path());
  // The tab-separated form has no header line, so an archive without entries prints nothing at
  // all.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace quarvel::test
