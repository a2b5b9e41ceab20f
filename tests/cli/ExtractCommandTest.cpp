// gzp extract: all rows or the named ones, into -C DIR or the current folder, from one
// archive or the merged listing; rows passed over reported without changing the status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Runs gzp extract on small archives and checks the exit status, the exact messages and the files
// left behind. The base fixture writes a.gzp with one stored and one compressed entry and an empty
// "out" folder, and two parameterised fixtures build on it: one for runs that must fail, one for
// what may already stand at the destination. Commands run with the temporary folder as current
// folder, so the paths in arguments and messages are relative to it. The text here is 2004 bytes
// with a distinct end, so a cut-off or repeated decompression shows.
const std::string kLong = std::string(2000, 'k') + "tail";

class ExtractCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteArchive(
        dir_, "a.gzp",
        ArchiveBuilder().Stored("plain.txt", "stored bytes").Compressed("long.bin", kLong));
    std::filesystem::create_directory(dir_.File("out"));
  }
  GzpResult Run(const std::vector<std::string>& args) { return RunGzp(args, dir_.Path()); }
  std::string Text(const std::string& relative) const {
    const Bytes b = ReadFileBytes(dir_.Path() / relative);
    return std::string(b.begin(), b.end());
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(dir_.Path() / relative);
  }

  TempDir dir_;
};

TEST_F(ExtractCommandTest, AllRowsIntoTheFolder) {
  const GzpResult r = Run({"extract", "-C", "out", "a.gzp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Text("out/plain.txt"), "stored bytes");
  EXPECT_EQ(Text("out/long.bin"), kLong);
}

TEST_F(ExtractCommandTest, DefaultFolderIsTheCurrentOne) {
  std::filesystem::create_directory(dir_.File("cwd"));
  // The archive path is relative too, so it must be found from the folder gzp runs in, while the
  // output lands in that same folder.
  EXPECT_EQ(RunGzp({"extract", "../a.gzp"}, dir_.Path() / "cwd").status, 0);
  EXPECT_EQ(Text("cwd/plain.txt"), "stored bytes");
  EXPECT_EQ(Text("cwd/long.bin"), kLong);
}

TEST_F(ExtractCommandTest, OnlyTheNamedRows) {
  // Covers the option with its value attached, and "--", which ends the archives and begins the
  // entry names.
  EXPECT_EQ(Run({"extract", "-Cout", "a.gzp", "--", "long.bin"}).status, 0);
  EXPECT_EQ(Text("out/long.bin"), kLong);
  EXPECT_FALSE(Exists("out/plain.txt"));
}

TEST_F(ExtractCommandTest, NamesNotListedAreReportedAndTheOthersExtracted) {
  // Names are matched by exact case: "PLAIN.TXT" does not select plain.txt. The miss makes the
  // status 1 but does not keep long.bin from being written.
  const GzpResult r = Run({"extract", "-C", "out", "a.gzp", "--", "PLAIN.TXT", "long.bin"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gzp: extract: no entry named \"PLAIN.TXT\"\n");
  EXPECT_EQ(Text("out/long.bin"), kLong);
  EXPECT_FALSE(Exists("out/plain.txt"));
  EXPECT_FALSE(Exists("out/PLAIN.TXT"));
}

TEST_F(ExtractCommandTest, ExistingFilesArePassedOverUnlessOverwrite) {
  WriteFileText(dir_.File("out/plain.txt"), "mine");
  const GzpResult r = Run({"extract", "-C", "out", "a.gzp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "gzp: extract: plain.txt: passed over: a file of that name exists\n");
  EXPECT_EQ(Text("out/plain.txt"), "mine");
  EXPECT_EQ(Text("out/long.bin"), kLong);

  // The first run left both files in place, so an empty error text here shows that neither was
  // passed over.
  const GzpResult again = Run({"extract", "--overwrite", "-C", "out", "a.gzp"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(Text("out/plain.txt"), "stored bytes");
}

TEST_F(ExtractCommandTest, NameLeadingOutsideTheFolderIsPassedOver) {
  WriteArchive(dir_, "evil.gzp", ArchiveBuilder().Stored("../escaped", "x").Stored("ok", "y"));
  const GzpResult r = Run({"extract", "-C", "out", "evil.gzp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "gzp: extract: ../escaped: passed over: the name leads outside the folder\n");
  // "../escaped" taken from "out" would be this path, directly in the temporary folder.
  EXPECT_FALSE(Exists("escaped"));
  EXPECT_EQ(Text("out/ok"), "y");
}

TEST_F(ExtractCommandTest, MergedListingTakesEachRowFromItsArchive) {
  // The two names differ only in case, and the merged listing counts them as one row. The archives
  // are given with b.gzp first, so the result also shows that the order of the arguments does not
  // decide which one wins.
  WriteArchive(dir_, "b.gzp", ArchiveBuilder().Stored("PLAIN.TXT", "from b").Stored("b.only", "b"));
  EXPECT_EQ(Run({"extract", "-C", "out", "b.gzp", "a.gzp"}).status, 0);
  EXPECT_EQ(Text("out/plain.txt"), "stored bytes");  // a.gzp sorts first and wins
  EXPECT_FALSE(Exists("out/PLAIN.TXT"));
  EXPECT_EQ(Text("out/b.only"), "b");
  EXPECT_EQ(Text("out/long.bin"), kLong);
}

// Failures: exit status 1 with the window's message, nothing extracted after them.
struct ExtractFailureCase {
  const char* label;
  std::vector<std::string> args;
  const char* err;
};
void PrintTo(const ExtractFailureCase& c, std::ostream* os) {
  *os << c.label;
}

class ExtractFailure : public ExtractCommandTest,
                       public ::testing::WithParamInterface<ExtractFailureCase> {
 protected:
  void SetUp() override {
    // The base SetUp must run as well: it makes "out", and the folderUnderAFile case needs a.gzp
    // to be a regular file.
    ExtractCommandTest::SetUp();
    // The second entry's block said to start beyond the end of the file.
    ArchiveBuilder far = ArchiveBuilder().Stored("first", "1").Stored("second", "2");
    far.WriteTo(dir_.File("far.gzp"));
    // The sum is 86 and fits this exact pair of entries; two tests further down repeat it, so a
    // change to the names or contents has to be carried to all three places. The value patched in,
    // 100000, is far past the end of so small a file.
    const size_t secondStart = 8 + 17 + 17 + 8 + (18 + 6) + 12;
    PatchI32(dir_.File("far.gzp"), secondStart, 100000);
    WriteFileText(dir_.File("text.gzp"), "not an archive");
  }
};

TEST_P(ExtractFailure, ReportsTheWindowsMessage) {
  const GzpResult r = Run(GetParam().args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The whole text is compared, so a second message or a missing line feed fails the case.
  EXPECT_EQ(r.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ExtractFailure,
    ::testing::Values(ExtractFailureCase{"missingArchive",
                                         {"extract", "-C", "out", "missing.gzp"},
                                         "gzp: extract: missing.gzp: File not found.\n"},
                      ExtractFailureCase{
                          "notArchive",
                          {"extract", "-C", "out", "text.gzp"},
                          "gzp: extract: text.gzp: Error: invalid signature in file\n"},
                      ExtractFailureCase{"blockBeyondEnd",
                                         {"extract", "-C", "out", "far.gzp"},
                                         "gzp: extract: far.gzp: Read beyond end of file.\n"},
                      ExtractFailureCase{"folderUnderAFile",
                                         {"extract", "-C", "a.gzp/sub", "a.gzp"},
                                         "gzp: extract: a.gzp/sub: no such folder\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Extraction is not undone on failure: the first row is complete on disk when the second one's
// start turns out to be beyond the end, and it stays there.
TEST_F(ExtractCommandTest, RowsBeforeAFailureStayWritten) {
  ArchiveBuilder far = ArchiveBuilder().Stored("first", "1").Stored("second", "2");
  far.WriteTo(dir_.File("far.gzp"));
  PatchI32(dir_.File("far.gzp"), 8 + 17 + 17 + 8 + (18 + 6) + 12, 100000);
  ASSERT_EQ(Run({"extract", "-C", "out", "far.gzp"}).status, 1);
  EXPECT_EQ(Text("out/first"), "1");
  EXPECT_FALSE(Exists("out/second"));
}

// A row passed over before the failure is reported all the same, before the failure.
TEST_F(ExtractCommandTest, RowsPassedOverBeforeAFailureAreReported) {
  ArchiveBuilder far = ArchiveBuilder().Stored("first", "1").Stored("second", "2");
  far.WriteTo(dir_.File("far.gzp"));
  PatchI32(dir_.File("far.gzp"), 8 + 17 + 17 + 8 + (18 + 6) + 12, 100000);
  // With this file in the way and no --overwrite, the first row is passed over and the second one
  // fails, which yields both kinds of message in one run.
  WriteFileText(dir_.File("out/first"), "mine");
  const GzpResult r = Run({"extract", "-C", "out", "far.gzp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "gzp: extract: first: passed over: a file of that name exists\n"
            "gzp: extract: far.gzp: Read beyond end of file.\n");
  EXPECT_EQ(Text("out/first"), "mine");
}

// What is at out/plain.txt before the run (a link leads to ../victim, which holds
// "precious"), what gzp reports, and what is at out/plain.txt after it.
struct DestinationCase {
  const char* label;
  // Called by the test after SetUp, so the "out" folder that holds the path exists by then.
  void (*make)(const std::filesystem::path& at);
  bool overwrite;
  const char* err;
  const char* after;  // "folder", "fifo", "link" or the file's text
};
void PrintTo(const DestinationCase& c, std::ostream* os) {
  *os << c.label;
}

class ExtractDestination : public ExtractCommandTest,
                           public ::testing::WithParamInterface<DestinationCase> {};

std::string WhatIsAt(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  // symlink_status does not follow links, so a link is reported as a link and not as the file it
  // leads to. The type is settled before any reading, because opening a fifo to read would wait
  // for a writer.
  const fs::file_type type = fs::symlink_status(path).type();
  if (type == fs::file_type::directory) return "folder";
  if (type == fs::file_type::fifo) return "fifo";
  if (type == fs::file_type::symlink) return "link";
  const Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

// Each case sets up the destination, runs one extract and looks at three places: the destination
// itself, long.bin, which must be written whatever happened to plain.txt, and the victim, which
// must keep its text even when the link is overwritten.
TEST_P(ExtractDestination, PassesOverOrReplacesOnlyTheName) {
  const DestinationCase& c = GetParam();
  WriteFileText(dir_.File("victim"), "precious");
  c.make(dir_.Path() / "out" / "plain.txt");
  std::vector<std::string> args = {"extract", "-C", "out", "a.gzp"};
  // Goes in right after the command word, giving "extract --overwrite -C out a.gzp".
  if (c.overwrite) args.insert(args.begin() + 1, "--overwrite");
  const GzpResult r = Run(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(WhatIsAt(dir_.Path() / "out" / "plain.txt"), c.after);
  EXPECT_EQ(Text("out/long.bin"), kLong);
  EXPECT_EQ(Text("victim"), "precious");
}

const char* const kNotAFile = "gzp: extract: plain.txt: passed over: it is not a regular file\n";
// Also expected for a link without --overwrite: it counts as an existing file, while a folder or
// fifo is refused even with the option.
const char* const kExists = "gzp: extract: plain.txt: passed over: a file of that name exists\n";

void MakeFolder(const std::filesystem::path& at) {
  std::filesystem::create_directory(at);
}
void MakeFifo(const std::filesystem::path& at) {
  // A failed ASSERT leaves only this helper, not the test that called it, and it needs a function
  // returning void.
  ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
}
void MakeLink(const std::filesystem::path& at) {
  // The target is resolved from the folder holding the link, so out/plain.txt leads to the victim
  // file one level up.
  std::filesystem::create_symlink("../victim", at);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Destinations, ExtractDestination,
    ::testing::Values(
        DestinationCase{"folder",          MakeFolder, false, kNotAFile, "folder"},
        DestinationCase{"folderOverwrite", MakeFolder, true,  kNotAFile, "folder"},
        DestinationCase{"fifoOverwrite",   MakeFifo,   true,  kNotAFile, "fifo"},
        DestinationCase{"link",            MakeLink,   false, kExists,   "link"},
        DestinationCase{"linkOverwrite",   MakeLink,   true,  "",        "stored bytes"}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
}  // namespace quarvel::test
