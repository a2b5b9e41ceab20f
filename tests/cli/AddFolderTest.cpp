// gzp add of a folder: the regular files inside it, in byte order of their names, each under
// its bare name; -r also those below it; two files of one name as two FILEs of one name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// The archive starts empty, so Names() shows just what a run added, in index order. The folder mod
// holds different things a folder walk can meet: files, nested folders, a FIFO, and links to a
// file and to a folder.
class AddFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteArchive(dir_, "a.gzp", ArchiveBuilder());
    std::filesystem::create_directories(dir_.Path() / "mod/sub/deep");
    WriteFileText(dir_.File("mod/b.txt"), "bee");
    WriteFileText(dir_.File("mod/B2"), "capital");
    WriteFileText(dir_.File("mod/a.wav"), "ay");
    WriteFileText(dir_.File("mod/sub/c.tga"), "sea");
    WriteFileText(dir_.File("mod/sub/deep/d.bin"), "dee");
    WriteFileText(dir_.File("mod/zz"), "last");
    // Opening a FIFO for reading waits for a writer, so an add that took it for a file would hang
    // here rather than fail.
    ASSERT_EQ(::mkfifo(dir_.File("mod/pipe").c_str(), 0600), 0);
    // Link targets are relative to the folder of the link: these two lead to mod/zz and mod/sub.
    std::filesystem::create_symlink("zz", dir_.Path() / "mod/link");
    std::filesystem::create_symlink("sub", dir_.Path() / "mod/linked-folder");
  }
  GzpResult Run(const std::vector<std::string>& args) { return RunGzp(args, dir_.Path()); }
  std::string Names() { return Run({"list", "-1", "a.gzp"}).out; }

  TempDir dir_;
};

// Byte order puts capitals before small letters: B is 66 and a is 97, so B2 comes before a.wav.
TEST_F(AddFolderTest, AddsTheRegularFilesDirectlyInsideInByteOrder) {
  const GzpResult r = Run({"add", "a.gzp", "mod"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The link to zz is followed; the FIFO, the subfolder and the link to it are left out.
  EXPECT_EQ(Names(), "B2\na.wav\nb.txt\nlink\nzz\n");
  EXPECT_EQ(Run({"extract", "-O", "a.gzp", "--", "link"}).out, "last");
}

TEST_F(AddFolderTest, RecursiveAddsTheFilesBelowAtTheirSubfoldersPlace) {
  const GzpResult r = Run({"add", "-r", "a.gzp", "mod/", "mod/sub/c.tga"});
  EXPECT_EQ(r.status, 0) << r.err;
  // sub sorts between link and zz, so its files stand there, c.tga before the one in deep. The
  // last c.tga is the one named on the command line.
  EXPECT_EQ(Names(), "B2\na.wav\nb.txt\nlink\nc.tga\nd.bin\nzz\nc.tga\n");
  EXPECT_NE(r.err.find("has the same name as \"mod/sub/c.tga\""), std::string::npos) << r.err;
}

TEST_F(AddFolderTest, TwoFilesOfOneNameAreBothAddedWithAWarning) {
  WriteFileText(dir_.File("mod/sub/b.txt"), "other bee");
  const GzpResult r = Run({"add", "--recursive", "a.gzp", "mod"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "gzp: add: mod/sub/b.txt: has the same name as \"mod/b.txt\"; both are added, and the "
            "game and extraction take the first\n");
  // With -O both entries are written one after the other with nothing between them: "bee", then
  // "other bee".
  EXPECT_EQ(Run({"extract", "-O", "a.gzp", "--", "b.txt"}).out, "beeother bee");
}

// B.TXT and b.txt count as one name here, since the comparison ignores letter case.
TEST_F(AddFolderTest, ReplaceRefusesTwoFilesOfOneNameWithNothingWritten) {
  WriteFileText(dir_.File("mod/sub/B.TXT"), "other bee");
  const Bytes before = ReadFileBytes(dir_.File("a.gzp"));
  const GzpResult r = Run({"add", "-r", "--replace", "a.gzp", "mod"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("mod/sub/B.TXT: has the same name as \"mod/b.txt\""), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFileBytes(dir_.File("a.gzp")), before);
}

TEST_F(AddFolderTest, AnEmptyFolderAddsNothingAndSaysSo) {
  std::filesystem::create_directories(dir_.Path() / "empty");
  const Bytes before = ReadFileBytes(dir_.File("a.gzp"));
  const GzpResult r = Run({"add", "a.gzp", "empty"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "gzp: add: the folders hold no files; nothing was added\n");
  EXPECT_EQ(ReadFileBytes(dir_.File("a.gzp")), before);
}

TEST_F(AddFolderTest, AFolderThatCannotBeReadFailsWithNothingWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  std::filesystem::create_directories(dir_.Path() / "closed");
  ASSERT_EQ(::chmod(dir_.File("closed").c_str(), 0), 0);
  const Bytes before = ReadFileBytes(dir_.File("a.gzp"));
  // mod can be read and comes first, so an unchanged archive shows that its files are not written
  // when a later folder fails.
  const GzpResult r = Run({"add", "a.gzp", "mod", "closed"});
  ::chmod(dir_.File("closed").c_str(), 0700);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("closed"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(dir_.File("a.gzp")), before);
}

}  // namespace
}  // namespace quarvel::test
