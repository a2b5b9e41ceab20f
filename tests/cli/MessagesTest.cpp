// Failures told as "gzp: COMMAND: FILE: message", with a hint where the fix is known,
// and the exit status of each kind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Runs gzp commands that must fail and compares the whole of stderr and the exit status, so any
// change of wording shows up here. One fixture lays out files, folders and a named pipe for a
// table of cases; each case gives the arguments and the expected message. A second fixture checks
// the folder that extract writes into: it is made with its parents on success and not at all when
// the archive cannot be listed.
struct MessageCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  const char* err;
};
void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << c.label;
}

class Messages : public ::testing::TestWithParam<MessageCase> {
 protected:
  // Runs before each case in a new folder, so a command that did change a file could not disturb
  // the next case. The cases rely on these exact names, and also on gone.gzp, new.gzp and nofolder
  // being absent.
  void SetUp() override {
    WriteArchive(dir_, "a.gzp", ArchiveBuilder().Stored("one", "1"));
    WriteFileText(dir_.File("text.gzp"), "not an archive");
    WriteFileText(dir_.File("x.tga"), "pixels");
    // On POSIX systems a backslash is an ordinary character in a file name, so this makes one file
    // and no folder.
    WriteFileText(dir_.File("a\\b.txt"), "a path on the game's platform");
    std::filesystem::create_directories(dir_.File("textures"));
    // A folder with an archive's extension shows that the kind of file is tested, not its name.
    std::filesystem::create_directories(dir_.File("folder.gzp"));
    // Opening a pipe for reading normally waits for a writer, and none exists here, so gzp has to
    // look at the file type before it opens the file. A failed ASSERT in SetUp keeps the test body
    // from running.
    ASSERT_EQ(mkfifo(dir_.File("ff").c_str(), 0600), 0);
  }
  TempDir dir_;
};

TEST_P(Messages, NameTheCommandTheFileAndTheCause) {
  const GzpResult r = RunGzp(GetParam().args, dir_.Path());
  EXPECT_EQ(r.status, GetParam().status);
  // Compares the full text, including the final newline, so nothing else may be printed to stderr.
  EXPECT_EQ(r.err, GetParam().err);
}

// Status 1 means that a well-formed command failed, 2 that the command line was wrong. "File not
// found." is for a missing file in an existing folder; "no such folder" also covers a regular file
// used as a folder, as in x.tga/a.gzp. In "namesWithoutDashes" the archive does hold "one", but
// before "--" extract takes it for another archive, hence the hint. An empty name is shown as ""
// so that the message still has something in the file's place.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Messages,
    ::testing::Values(
        MessageCase{"missingFile",
                    {"add", "a.gzp", "textures/x.tga"},
                    1,
                    "gzp: add: textures/x.tga: File not found.\n"},
        MessageCase{"folderAsArchive",
                    {"add", "textures", "a.gzp"},
                    1,
                    "gzp: add: textures: is a folder\n"},
        MessageCase{"missingArchive",
                    {"add", "new.gzp", "x.tga"},
                    1,
                    "gzp: add: new.gzp: File not found. (create it with gzp new)\n"},
        MessageCase{"folderOnTheWay",
                    {"add", "x.tga/a.gzp", "x.tga"},
                    1,
                    "gzp: add: x.tga/a.gzp: no such folder\n"},
        MessageCase{
            "backslashName",
            {"add", "a.gzp", "a\\b.txt"},
            1,
            "gzp: add: a.gzp: Cannot add \"a\\b.txt\": \"\\\" separates folders on the game's "
            "platform.\n"},
        MessageCase{"notAnArchive",
                    {"add", "text.gzp", "x.tga"},
                    1,
                    "gzp: add: text.gzp: Error: invalid signature in file\n"},
        MessageCase{"namesWithoutDashes",
                    {"extract", "a.gzp", "one"},
                    1,
                    "gzp: extract: one: File not found. (names of entries go after --)\n"},
        MessageCase{
            "archiveIsAFolder", {"list", "folder.gzp"}, 1, "gzp: list: folder.gzp: is a folder\n"},
        MessageCase{
            "verifyMissing", {"verify", "gone.gzp"}, 1, "gzp: verify: gone.gzp: File not found.\n"},
        MessageCase{"deleteUnheld",
                    {"delete", "a.gzp", "two"},
                    1,
                    "gzp: delete: a.gzp: no entry named \"two\"\n"},
        MessageCase{"fifoAsFile",
                    {"add", "a.gzp", "ff"},
                    1,
                    "gzp: add: ff: is a FIFO (named pipe), not a regular file\n"},
        MessageCase{"fifoAsArchive",
                    {"list", "ff"},
                    1,
                    "gzp: list: ff: is a FIFO (named pipe), not a regular file\n"},
        MessageCase{
            "listMissing", {"list", "gone.gzp"}, 1, "gzp: list: gone.gzp: File not found.\n"},
        MessageCase{"missingFolderOfArchive",
                    {"list", "nofolder/a.gzp"},
                    1,
                    "gzp: list: nofolder/a.gzp: no such folder\n"},
        MessageCase{"missingFolderOfFile",
                    {"add", "a.gzp", "nofolder/x.tga"},
                    1,
                    "gzp: add: nofolder/x.tga: no such folder\n"},
        MessageCase{"newMissingFolder",
                    {"new", "nofolder/a.gzp"},
                    1,
                    "gzp: new: nofolder/a.gzp: no such folder\n"},
        MessageCase{
            "newFolder", {"new", "--force", "textures"}, 1, "gzp: new: textures: is a folder\n"},
        MessageCase{"extractIntoAFile",
                    {"extract", "-C", "x.tga", "a.gzp"},
                    1,
                    "gzp: extract: x.tga: is not a folder\n"},
        MessageCase{"emptyFile", {"add", "a.gzp", ""}, 1, "gzp: add: \"\": empty file name\n"},
        MessageCase{
            "emptyArchiveToAdd", {"add", "", "x.tga"}, 1, "gzp: add: \"\": empty file name\n"},
        MessageCase{
            "emptyArchiveToList", {"list", "a.gzp", ""}, 1, "gzp: list: \"\": empty file name\n"},
        MessageCase{"emptyArchiveToCreate", {"new", ""}, 1, "gzp: new: \"\": empty file name\n"},
        MessageCase{
            "emptyArchiveToVerify", {"verify", ""}, 1, "gzp: verify: \"\": empty file name\n"},
        MessageCase{"emptyArchiveToDelete",
                    {"delete", "", "one"},
                    1,
                    "gzp: delete: \"\": empty file name\n"},
        MessageCase{
            "emptyArchiveToExtract", {"extract", ""}, 1, "gzp: extract: \"\": empty file name\n"},
        MessageCase{"unknownOption",
                    {"list", "--tvs", "a.gzp"},
                    2,
                    "gzp: list: unknown option --tvs; did you mean --tsv?\nusage: gzp list [--tsv "
                    "| --json | -1] ARCHIVE... [-- NAME...]\n"}),
    [](const auto& info) { return std::string(info.param.label); });

class ExtractFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteArchive(dir_, "a.gzp", ArchiveBuilder().Stored("one", "1").Stored("two", "22"));
  }
  TempDir dir_;
};

// None of the three folders exists beforehand, so extract must create the whole chain before it
// writes the two entries.
TEST_F(ExtractFolder, IsCreatedWithItsParents) {
  const GzpResult r = RunGzp({"extract", "-C", "out/deep/er", "a.gzp"}, dir_.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFileBytes(dir_.File("out/deep/er/one")), ToBytes("1"));
  EXPECT_EQ(ReadFileBytes(dir_.File("out/deep/er/two")), ToBytes("22"));
}

// The archives must be listed before the folder is made; in the other order a mistyped archive
// name would leave an empty folder behind.
TEST_F(ExtractFolder, IsNotCreatedWhenTheListingFails) {
  const GzpResult r = RunGzp({"extract", "-C", "out", "gone.gzp"}, dir_.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out")));
}

}  // namespace
}  // namespace quarvel::test
