// gzp extract --each: every archive into a folder of its own inside DIR, named after it, and
// two archives of one such name refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Checks that extract --each keeps archives apart by giving each one its own folder, and that a
// run which cannot do so is refused as a whole. The fixture's archives are chosen to collide: two
// hold an a.txt, two are called base.gzp in different folders, one has a second dot in its name
// and one has no ending. No "out" folder is made beforehand, so its absence after a refused run
// proves that nothing was written.
class ExtractEachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteArchive(dir_, "base.gzp", ArchiveBuilder().Stored("a.txt", "base a").Stored("b.txt", "b"));
    WriteArchive(dir_, "patch.v2.gzp", ArchiveBuilder().Stored("a.txt", "patched a"));
    std::filesystem::create_directories(dir_.Path() / "other");
    WriteArchive(dir_, "other/base.gzp", ArchiveBuilder().Stored("c.txt", "c"));
    WriteArchive(dir_, "noending", ArchiveBuilder().Stored("d.txt", "d"));
  }
  GzpResult Run(const std::vector<std::string>& args) { return RunGzp(args, dir_.Path()); }
  std::string Text(const std::string& path) const {
    const Bytes b = ReadFileBytes(dir_.File(path));
    return std::string(b.begin(), b.end());
  }
  bool Exists(const std::string& path) const { return std::filesystem::exists(dir_.File(path)); }

  TempDir dir_;
};

// Only the last ending is dropped: patch.v2.gzp goes to patch.v2, and noending keeps its full
// name. Both levels of out/deeper are made by the run.
TEST_F(ExtractEachTest, WritesEachArchiveIntoAFolderNamedAfterIt) {
  const GzpResult r =
      Run({"extract", "--each", "-C", "out/deeper", "base.gzp", "patch.v2.gzp", "noending"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Text("out/deeper/base/a.txt"), "base a");
  EXPECT_EQ(Text("out/deeper/base/b.txt"), "b");
  EXPECT_EQ(Text("out/deeper/patch.v2/a.txt"), "patched a");
  EXPECT_EQ(Text("out/deeper/noending/d.txt"), "d");
  EXPECT_FALSE(Exists("out/deeper/a.txt"));
}

// A name has to match in at least one archive. a.txt is taken from both, while "A.TXT" differs in
// case and "none.txt" is in neither; each miss is reported once, not once per archive, and sets
// status 1 without holding back the rest.
TEST_F(ExtractEachTest, NamesChooseInEveryArchiveAndOneTakingNoneFails) {
  const GzpResult r = Run({"extract", "--each", "-C", "out", "base.gzp", "patch.v2.gzp", "--",
                           "A.TXT", "a.txt", "none.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "gzp: extract: no entry named \"A.TXT\"\ngzp: extract: no entry named "
            "\"none.txt\"\n");
  EXPECT_EQ(Text("out/base/a.txt"), "base a");
  EXPECT_EQ(Text("out/patch.v2/a.txt"), "patched a");
  EXPECT_FALSE(Exists("out/base/b.txt"));
}

TEST_F(ExtractEachTest, TwoArchivesOfOneFolderNameAreRefusedWithNothingWritten) {
  const GzpResult r =
      Run({"extract", "--each", "-C", "out", "base.gzp", "patch.v2.gzp", "other/base.gzp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "gzp: extract: other/base.gzp: goes into the folder \"out/base\" as \"base.gzp\" "
            "does; give archives of other names (nothing was written)\n");
  // The clash comes with the third archive, yet the first two have left nothing either, so the
  // folder names are compared before extraction begins.
  EXPECT_FALSE(Exists("out"));
}

TEST_F(ExtractEachTest, ANameThatLeavesNoFolderOfItsOwnIsRefused) {
  // Without ".gzp" this name leaves "..", and out/in/.. is "out" itself, not a folder of the
  // archive's own.
  WriteArchive(dir_, "...gzp", ArchiveBuilder().Stored("up.txt", "would land beside out"));
  const GzpResult r = Run({"extract", "--each", "-C", "out/in", "base.gzp", "...gzp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "gzp: extract: ...gzp: its name without its ending names no folder of its own; "
            "rename it (nothing was written)\n");
  EXPECT_FALSE(Exists("out"));
}

TEST_F(ExtractEachTest, AnArchiveThatCannotBeListedStopsTheRunBeforeAnythingIsWritten) {
  WriteFileText(dir_.File("broken.gzp"), "not an archive at all");
  // The good archive comes first on purpose: if archives were listed and extracted one by one,
  // out/base would exist by the time broken.gzp failed.
  const GzpResult r = Run({"extract", "--each", "-C", "out", "base.gzp", "broken.gzp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("broken.gzp"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists("out"));
}

TEST_F(ExtractEachTest, DoesNotGoWithStandardOutput) {
  const GzpResult r = Run({"extract", "--each", "-O", "base.gzp"});
  // Status 2 marks a command line that is refused, as opposed to 1 for a run that failed.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--each"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quarvel::test
