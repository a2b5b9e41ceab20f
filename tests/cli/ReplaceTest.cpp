// gzp add --replace: byte for byte the archive of gzp delete and then gzp add; plain add
// keeps appending and warns of each name the archive held already.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Two identical archives are set up so that one can go through add --replace and the other through
// delete and then add, after which their bytes are compared. The other tests use only the first
// archive, to pin down what verbose mode tells, how a plain add differs, and that a failed replace
// changes nothing. The file mod/tex.tga differs from the held Tex.TGA in letter case and length,
// so a replacement has to match without regard to case and cannot just fill the old space.
class ReplaceCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const ArchiveBuilder old = ArchiveBuilder()
                                   .Stored("Tex.TGA", "old pixels")
                                   .Compressed("script.txt", std::string(2000, 'o'))
                                   .Stored("keep.wav", "sound");
    WriteArchive(dir_, "a.gzp", old);
    WriteArchive(dir_, "b.gzp", old);
    std::filesystem::create_directories(dir_.File("mod"));
    WriteFileText(dir_.File("mod/tex.tga"), "new pixels, longer than before");
    WriteFileText(dir_.File("mod/new.txt"), std::string(1500, 'n'));
  }
  GzpResult Run(const std::vector<std::string>& args) { return RunGzp(args, dir_.Path()); }
  TempDir dir_;
};

TEST_F(ReplaceCommand, IsADeleteThenAnAddByteForByte) {
  const GzpResult r = Run({"add", "--replace", "a.gzp", "mod/tex.tga", "mod/new.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // An exact NAME given to delete is case-sensitive, so it is spelled here as the archive holds
  // it, whereas --replace finds the entry from tex.tga.
  ASSERT_EQ(Run({"delete", "b.gzp", "Tex.TGA"}).status, 0);
  ASSERT_EQ(Run({"add", "b.gzp", "mod/tex.tga", "mod/new.txt"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("a.gzp")), ReadFileBytes(dir_.File("b.gzp")));
  // The replacement does not keep the old first place: it goes to the end with the other added
  // file, under the name of the file on disk without its folder.
  EXPECT_EQ(Run({"list", "-1", "a.gzp"}).out, "script.txt\nkeep.wav\ntex.tga\nnew.txt\n");
  EXPECT_EQ(Run({"verify", "a.gzp"}).status, 0);
}

TEST_F(ReplaceCommand, VerboseTellsWhatWasReplaced) {
  const GzpResult r = Run({"add", "-v", "--replace", "a.gzp", "mod/tex.tga"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "gzp: add: a.gzp: replaced 1 entry\n"
            "gzp: add: mod/tex.tga: added as \"tex.tga\"\n");
}

TEST_F(ReplaceCommand, PlainAddAppendsAndWarnsOfEachNameHeld) {
  const GzpResult r = Run({"add", "a.gzp", "mod/tex.tga", "mod/new.txt"});
  EXPECT_EQ(r.status, 0);
  // The warning gives the entry name, not the path typed, and new.txt draws none because the
  // archive did not hold it.
  EXPECT_EQ(r.err,
            "gzp: add: tex.tga: the archive already held an entry of this name; both are kept "
            "(give --replace to replace it)\n");
  EXPECT_EQ(Run({"list", "-1", "a.gzp"}).out, "Tex.TGA\nscript.txt\nkeep.wav\ntex.tga\nnew.txt\n");
}

TEST_F(ReplaceCommand, MissingFileLeavesTheArchiveAsItWas) {
  const Bytes before = ReadFileBytes(dir_.File("a.gzp"));
  // The good file comes first and has an entry to replace, so unchanged bytes show that the
  // missing second file stops the command before that replacement reaches the archive.
  const GzpResult r = Run({"add", "--replace", "a.gzp", "mod/tex.tga", "mod/gone.tga"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gzp: add: mod/gone.tga: File not found.\n");
  EXPECT_EQ(ReadFileBytes(dir_.File("a.gzp")), before);
}

}  // namespace
}  // namespace quarvel::test
