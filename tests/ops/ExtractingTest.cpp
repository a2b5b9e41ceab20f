// Extraction of list rows into a folder, on real archives in a temporary folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "core/Error.h"
#include "core/File.h"
#include "core/Lzss.h"
#include "ops/Extracting.h"
#include "ops/Interrupt.h"
#include "ops/ListedRows.h"
#include "ops/Listing.h"
#include "ops/MultiSource.h"
#include "ops/Reading.h"
#include "tests/ops/OpsTestSupport.h"
#include "view/ExtractRows.h"
#include "view/Opening.h"
#include "view/Sorting.h"

namespace quarvel::test {
namespace {

namespace fs = std::filesystem;

BlockHeader Header(int32_t packedSize, int32_t originalSize, int32_t method) {
  return BlockHeader{packedSize, originalSize, 0, method};
}

// A payload of p bytes with its block header's packedSize.
BlockHeader HeaderFor(const Bytes& payload, int32_t originalSize, int32_t method) {
  return Header(static_cast<int32_t>(payload.size() + 16), originalSize, method);
}

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string FileText(const fs::path& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// What a path names, links not followed: "none", "link TARGET", "file "CONTENTS"",
// "fifo" or "folder [NAME...]".
std::string Describe(const fs::path& path) {
  switch (fs::symlink_status(path).type()) {
    case fs::file_type::not_found:
      return "none";
    case fs::file_type::symlink:
      return "link " + fs::read_symlink(path).string();
    case fs::file_type::regular:
      return "file \"" + FileText(path) + "\"";
    case fs::file_type::fifo:
      return "fifo";
    case fs::file_type::directory: {
      std::string names = "folder [";
      for (const std::string& name : FilesIn(path)) names += name + " ";
      return names + "]";
    }
    default:
      return "other";
  }
}

// Every path below folder with what it names.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    all[e.path().string()] = Describe(e.path());
  return all;
}

// The 32-bit field at `field` (0: packedSize, 4: originalSize) of index entry number
// `entry` made to say value.
void SetIndexField(const std::string& path, size_t entry, size_t field, int32_t value) {
  const Bytes bytes = ReadFileBytes(path);
  size_t at = kIndexHeaderSize;
  for (int i = 0; i < 4; ++i) at += static_cast<size_t>(bytes.at(4 + i)) << (8 * i);
  for (size_t i = 0; i < entry; ++i) at += kEntryFixedSize + bytes.at(at + kEntryFixedSize - 1);
  PatchFile(path, at + field, LittleEndian(value));
}

// The index entry number `entry` made to say packedSize, as the block header does.
void SetIndexPackedSize(const std::string& path, size_t entry, int32_t packedSize) {
  SetIndexField(path, entry, 0, packedSize);
}

// The n-th name the run tries for its work folder.
std::string WorkFolderName(int n) {
  return ".gzp-extract-" + std::to_string(getpid()) + "-" + std::to_string(n);
}

class ExtractingTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(Out()); }
  void TearDown() override { SignalStop().Forget(); }
  fs::path Out() const { return dir.Path() / "out"; }
  // Lists the archive into the window, as the Open command would.
  std::string List(const ArchiveBuilder& archive, const std::string& name = "a.gzp") {
    const std::string path = WriteArchive(dir, name, archive);
    GZPOpenMain(window, session, path);
    return path;
  }
  // Stopped as gzp is: by what a signal asks.
  ExtractReport Extract(bool allFiles = true, bool overwrite = false) {
    return ExtractRows(window, ExtractOptions{Out().string(), allFiles, overwrite}, SignalStop());
  }
  TempDir dir;
  MemoryWindow window;
  Session session;
};

// Blocks that extract: name, block header method and originalSize, payload (packedSize
// is the payload's size + 16), the file's expected contents.
struct GoodBlock {
  const char* name;
  int32_t method;
  int32_t originalSize;
  Bytes payload;
  std::string content;
};

const Bytes kAbc = ToBytes("abc");
const Bytes kLiteralAndMatch = {0x01, 'A', 0xEE, 0xFF};  // A, then 18 bytes 1 back
const Bytes kAllMatches = {0x00, 0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF,
                           0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF};  // 8 x 18 spaces
// clang-format off
const std::vector<GoodBlock> kGood = {
    {"STORED",       2,   3,   kAbc,                   "abc"},
    {"STORED.HEAD",  2,   2,   kAbc,                   "ab"},
    {"STORED.ZERO",  2,   0,   kAbc,                   ""},
    {"PACKED.ZERO",  1,   0,   kAbc,                   ""},
    {"PACKED.4",     1,   4,   {0x01, 'A', 0xEE, 0xF0}, "AAAA"},
    {"PACKED.SPACE", 1,   18,  {0x00, 0xDC, 0xFF},     std::string(18, ' ')},
    {"PACKED.CUT",   1,   4,   kLiteralAndMatch,       "AAAA"},
    {"PACKED.19",    1,   19,  kLiteralAndMatch,       std::string(19, 'A')},
    {"PACKED.144",   1,   144, kAllMatches,            std::string(144, ' ')},
    {"METHOD.7",     7,   3,   kAbc,                   ""},
    {"METHOD.0",     0,   3,   kAbc,                   ""},
};
// clang-format on

TEST_F(ExtractingTest, WritesEveryKindOfBlock) {
  ArchiveBuilder archive;
  for (const GoodBlock& b : kGood)
    archive.Block(b.name, HeaderFor(b.payload, b.originalSize, b.method), b.payload,
                  static_cast<uint8_t>(b.method));
  const std::string text = "the quick brown fox, the quick brown fox, the quick brown fox";
  archive.Compressed("ROUND.TXT", text);
  List(archive);
  ASSERT_NE(window.RowAt(kGood.size()).Text(kColCompression), "none");

  const ExtractReport report = Extract();
  EXPECT_EQ(report.written, kGood.size() + 1);
  EXPECT_TRUE(report.passedOver.empty());
  for (const GoodBlock& b : kGood) EXPECT_EQ(FileText(Out() / b.name), b.content) << b.name;
  EXPECT_EQ(FileText(Out() / "ROUND.TXT"), text);
}

TEST_F(ExtractingTest, OddMethodEmptiesAnExistingFileWhenOverwriting) {
  List(ArchiveBuilder().Block("ODD", HeaderFor(ToBytes("xyz"), 3, 9), ToBytes("xyz"), 9));
  WriteFileText(Out() / "ODD", "old contents");
  Extract(true, true);
  EXPECT_EQ(FileText(Out() / "ODD"), "");
}

TEST_F(ExtractingTest, OverwriteOffPassesOverAnExistingFile) {
  List(ArchiveBuilder().Stored("NEW", "new").Stored("OLD", "from archive"));
  WriteFileText(Out() / "OLD", "kept");
  const ExtractReport report = Extract(true, false);
  EXPECT_EQ(FileText(Out() / "OLD"), "kept");
  EXPECT_EQ(FileText(Out() / "NEW"), "new");
  EXPECT_EQ(report.written, 1u);
  ASSERT_EQ(report.passedOver.size(), 1u);
  EXPECT_EQ(report.passedOver[0].row, 1u);
  EXPECT_EQ(report.passedOver[0].name, "OLD");
  EXPECT_EQ(report.passedOver[0].reason, PassedOver::Reason::FileExists);
}

TEST_F(ExtractingTest, OverwriteOnReplacesAnExistingFile) {
  List(ArchiveBuilder().Stored("OLD", "from archive"));
  WriteFileText(Out() / "OLD", "a much longer text that was there before");
  Extract(true, true);
  EXPECT_EQ(FileText(Out() / "OLD"), "from archive");
}

TEST_F(ExtractingTest, SameNameTwiceFirstWinsWithoutOverwrite) {
  List(ArchiveBuilder().Stored("TWICE", "first").Stored("TWICE", "second"));
  const ExtractReport report = Extract(true, false);
  EXPECT_EQ(FileText(Out() / "TWICE"), "first");
  ASSERT_EQ(report.passedOver.size(), 1u);
  EXPECT_EQ(report.passedOver[0].row, 1u);
}

TEST_F(ExtractingTest, SameNameTwiceLastWinsWithOverwrite) {
  List(ArchiveBuilder().Stored("TWICE", "first").Stored("TWICE", "second"));
  Extract(true, true);
  EXPECT_EQ(FileText(Out() / "TWICE"), "second");
}

// Sorted by Size, the second entry comes first and, without overwrite, wins the name.
TEST_F(ExtractingTest, SortedListIsExtractedInSortedOrder) {
  List(ArchiveBuilder().Stored("SAME", "longer").Stored("SAME", "short"));
  FilelistColumnClick(window, session, kColSize);
  const ExtractReport report = Extract(true, false);
  EXPECT_EQ(FileText(Out() / "SAME"), "short");
  ASSERT_EQ(report.passedOver.size(), 1u);
  EXPECT_EQ(report.passedOver[0].row, 1u);
}

TEST_F(ExtractingTest, RowsFromSeveralArchivesReadEachFromItsOwn) {
  const std::string a =
      WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("X", "a's X").Stored("Y", "a's Y"));
  const std::string b =
      WriteArchive(dir, "b.gzp", ArchiveBuilder().Stored("x", "b's x").Stored("Z", "b's Z"));
  GZPMultiSourceExecute(window, session, std::vector<std::string>{b, a});
  ASSERT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"X", "Y", "Z"}));
  // Interleave the archives so that each row reopens the other one.
  window.SortRows([](const Row& l, const Row& r,
                     int32_t) { return l.Name() == "Y" ? 1 : (r.Name() == "Y" ? -1 : 0); },
                  0);
  ASSERT_EQ(ColumnTexts(window, kColName), (std::vector<std::string>{"X", "Z", "Y"}));
  EXPECT_EQ(Extract().written, 3u);
  EXPECT_EQ(FileText(Out() / "X"), "a's X");
  EXPECT_EQ(FileText(Out() / "Y"), "a's Y");
  EXPECT_EQ(FileText(Out() / "Z"), "b's Z");
}

TEST_F(ExtractingTest, RelativeArchiveAndFolder) {
  ArchiveBuilder().Stored("REL", "relative").WriteTo(dir.Path() / "rel.gzp");
  ScopedCurrentPath here(dir.Path());
  GZPOpenMain(window, session, "rel.gzp");
  ASSERT_EQ(window.RowAt(0).FullSourcePath(), "rel.gzp");
  ExtractRows(window, ExtractOptions{"out", true, false}, NoStop());
  EXPECT_EQ(FileText(dir.Path() / "out" / "REL"), "relative");
}

TEST_F(ExtractingTest, FolderWithAndWithoutTrailingSeparator) {
  List(ArchiveBuilder().Stored("F", "f"));
  for (const std::string suffix : {"", "/", "//"}) {
    const fs::path target = dir.Path() / ("t" + std::to_string(suffix.size()));
    fs::create_directory(target);
    ExtractRows(window, ExtractOptions{target.string() + suffix, true, false}, NoStop());
    EXPECT_EQ(FilesIn(target), std::set<std::string>{"F"}) << "suffix '" << suffix << "'";
  }
}

TEST_F(ExtractingTest, SelectedOnlyWithNoneSelectedWritesNothing) {
  List(ArchiveBuilder().Stored("A", "a").Stored("B", "b"));
  const ExtractReport report = Extract(false);
  EXPECT_EQ(report.written, 0u);
  EXPECT_TRUE(FilesIn(Out()).empty());
}

TEST_F(ExtractingTest, SelectedOnlyTakesTheSelectedRows) {
  List(ArchiveBuilder().Stored("A", "a").Stored("B", "b").Stored("C", "c"));
  window.SetSelected(1, true);
  EXPECT_EQ(Extract(false).written, 1u);
  EXPECT_EQ(FilesIn(Out()), std::set<std::string>{"B"});
}

TEST_F(ExtractingTest, AllFilesTakesUnselectedRowsToo) {
  List(ArchiveBuilder().Stored("A", "a").Stored("B", "b"));
  window.SetSelected(1, true);
  EXPECT_EQ(Extract(true).written, 2u);
}

TEST_F(ExtractingTest, UnsafeNamesArePassedOverAndNothingLeavesTheFolder) {
  const std::vector<std::string> unsafe = {
      "", ".", "..", "../evil", "sub/x", "a\\b", std::string("x\0y", 3)};
  ArchiveBuilder archive;
  for (const std::string& name : unsafe) archive.Stored(name, "escaped");
  archive.Stored("GOOD", "good");
  List(archive);
  fs::create_directory(Out() / "sub");
  const std::set<std::string> outside = FilesIn(dir.Path());

  const ExtractReport report = Extract(true, true);
  EXPECT_EQ(report.written, 1u);
  ASSERT_EQ(report.passedOver.size(), unsafe.size());
  for (size_t i = 0; i < unsafe.size(); ++i) {
    EXPECT_EQ(report.passedOver[i].row, i);
    EXPECT_EQ(report.passedOver[i].name, unsafe[i]);
    EXPECT_EQ(report.passedOver[i].reason, PassedOver::Reason::UnsafeName);
  }
  EXPECT_EQ(FilesIn(Out()), (std::set<std::string>{"GOOD", "sub"}));
  EXPECT_TRUE(FilesIn(Out() / "sub").empty());
  EXPECT_EQ(FilesIn(dir.Path()), outside);
  EXPECT_EQ(FileText(Out() / "GOOD"), "good");
}

// An entry named like its own archive, extracted into the archive's folder with overwrite
// on, would empty the archive while it is being read.
TEST_F(ExtractingTest, NeverReplacesAnArchiveTheRowsAreReadFrom) {
  const std::string path = List(
      ArchiveBuilder().Stored("same.gzp", "inner").Stored("after", "still read"), "out/same.gzp");
  const Bytes before = ReadFileBytes(path);

  const ExtractReport report = Extract(true, true);

  ASSERT_EQ(report.passedOver.size(), 1u);
  EXPECT_EQ(report.passedOver[0].name, "same.gzp");
  EXPECT_EQ(report.passedOver[0].reason, PassedOver::Reason::IsAnArchive);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(FileText(Out() / "after"), "still read");
}

// The same for an archive of the merged list that no taken row comes from.
TEST_F(ExtractingTest, NeverReplacesAnArchiveOfTheListThatNoTakenRowIsReadFrom) {
  const std::string a = WriteArchive(dir, "out/a.gzp", ArchiveBuilder().Stored("b.gzp", "inner"));
  const std::string b = WriteArchive(dir, "out/b.gzp", ArchiveBuilder().Stored("B", "b's"));
  GZPMultiSourceExecute(window, session, std::vector<std::string>{a, b});
  const Bytes before = ReadFileBytes(b);
  for (size_t i = 0; i < window.RowCount(); ++i)
    window.SetSelected(i, window.RowAt(i).Name() == "b.gzp");

  const ExtractReport report = Extract(false, true);

  ASSERT_EQ(report.passedOver.size(), 1u);
  EXPECT_EQ(report.passedOver[0].reason, PassedOver::Reason::IsAnArchive);
  EXPECT_EQ(ReadFileBytes(b), before);
}

// The archive "real.gzp" beside the folder holds an entry named like the name made in
// the folder, and is listed by `listed`. A name that is the archive's file, or the link
// the list reads it through, is passed over with overwrite on; another link to it is
// replaced itself, and the archive keeps its bytes either way.
struct ArchiveByName {
  const char* what;
  void (*make)(const fs::path& at, const fs::path& archive);
  bool listedThroughTheName;  // else listed as real.gzp
  bool passedOver;
};

// clang-format off
const ArchiveByName kArchiveByName[] = {
    {"hard link, listed beside",
     [](const fs::path& at, const fs::path& archive) { fs::create_hard_link(archive, at); },
     false, true},
    {"link, listed beside",
     [](const fs::path& at, const fs::path& archive) { fs::create_symlink(archive, at); },
     false, false},
    {"link, listed through it",
     [](const fs::path& at, const fs::path& archive) { fs::create_symlink(archive, at); },
     true, true},
};
// clang-format on

void PrintTo(const ArchiveByName& c, std::ostream* os) {
  *os << c.what;
}

class ExtractArchiveByNameTest : public ExtractingTest,
                                 public ::testing::WithParamInterface<ArchiveByName> {};

TEST_P(ExtractArchiveByNameTest, ReplacesNoArchiveNorTheNameTheListUses) {
  const ArchiveByName& c = GetParam();
  const std::string archive =
      WriteArchive(dir, "real.gzp", ArchiveBuilder().Stored("v.gzp", "inner"));
  const Bytes before = ReadFileBytes(archive);
  c.make(Out() / "v.gzp", archive);
  const std::string name = Describe(Out() / "v.gzp");
  GZPOpenMain(window, session, c.listedThroughTheName ? (Out() / "v.gzp").string() : archive);
  ASSERT_EQ(window.RowCount(), 1u);

  const ExtractReport report = Extract(true, true);

  EXPECT_EQ(ReadFileBytes(archive), before);
  if (c.passedOver) {
    ASSERT_EQ(report.passedOver.size(), 1u);
    EXPECT_EQ(report.passedOver[0].reason, PassedOver::Reason::IsAnArchive);
    EXPECT_EQ(Describe(Out() / "v.gzp"), name);
  } else {
    EXPECT_EQ(report.written, 1u);
    EXPECT_EQ(Describe(Out() / "v.gzp"), "file \"inner\"");
  }
}

INSTANTIATE_TEST_SUITE_P(Names, ExtractArchiveByNameTest, ::testing::ValuesIn(kArchiveByName),
                         CaseName<ArchiveByName>);

TEST_F(ExtractingTest, EmptyFolderTextRefusesAndWritesNothing) {
  List(ArchiveBuilder().Stored("A", "a"));
  ScopedCurrentPath here(Out());
  try {
    ExtractRows(window, ExtractOptions{"", true, true}, NoStop());
    FAIL() << "no failure";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "No folder to extract to");
  }
  EXPECT_TRUE(FilesIn(Out()).empty());
}

TEST_F(ExtractingTest, MissingTargetFolderFails) {
  List(ArchiveBuilder().Stored("A", "a"));
  EXPECT_THROW(ExtractRows(window, ExtractOptions{dir.File("missing"), true, false}, NoStop()),
               IoError);
  EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}

// The folder is moved after the first file: the run goes on writing into the folder it
// opened, wherever that is now, and nothing is made at the old path.
TEST_F(ExtractingTest, FolderMovedMidRunIsFollowed) {
  List(ArchiveBuilder().Stored("FIRST", "1").Stored("SECOND", "2"));
  const fs::path moved = dir.Path() / "moved";
  int calls = 0;
  auto moveAway = [&](const JobProgress&) {
    if (++calls == 1) fs::rename(Out(), moved);
  };
  EXPECT_EQ(
      ExtractRows(window, ExtractOptions{Out().string(), true, false}, NoStop(), moveAway).written,
      2u);
  EXPECT_FALSE(fs::exists(Out()));
  EXPECT_EQ(FilesIn(moved), (std::set<std::string>{"FIRST", "SECOND"}));
  EXPECT_EQ(FileText(moved / "FIRST"), "1");
  EXPECT_EQ(FileText(moved / "SECOND"), "2");
}

// The folder is removed after the first file and another made at its path: the run fails
// at the second row and writes nothing into the new folder.
TEST_F(ExtractingTest, FolderRemovedMidRunFailsAndTheNewOneStaysEmpty) {
  List(ArchiveBuilder().Stored("FIRST", "1").Stored("SECOND", "2"));
  int calls = 0;
  auto replace = [&](const JobProgress&) {
    if (++calls != 1) return;
    fs::remove_all(Out());
    fs::create_directory(Out());
  };
  EXPECT_THROW(ExtractRows(window, ExtractOptions{Out().string(), true, false}, NoStop(), replace),
               IoError);
  EXPECT_TRUE(FilesIn(Out()).empty());
  EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"a.gzp", "out"}));
}

TEST_F(ExtractingTest, ProgressCountsTheTakenRows) {
  List(ArchiveBuilder().Stored("A", "aaaa").Stored("B", "bb").Stored("C", "cccccc"));
  window.SetSelected(0, true);
  window.SetSelected(2, true);
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  ExtractRows(window, ExtractOptions{Out().string(), false, false}, NoStop(),
              [&](const JobProgress& p) { calls.emplace_back(p.done, p.total); });
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {{4, 10}, {10, 10}};
  EXPECT_EQ(calls, expected);
}

// Damaged blocks between two good ones: the run fails at the damaged row with the
// message, the file before it stays, and neither the damaged row's file nor the one
// after it is written. packedSize 0 stands for the payload's size + 16; the index entry
// says the payload's size + 16 too unless it agrees with the block header. A message
// after the archive follows the archive's path.
struct DamagedBlock {
  const char* what;
  int32_t packedSize;
  int32_t originalSize;
  int32_t method;  // the index entry's is its low byte
  Bytes payload;
  bool indexAgrees;      // the index entry's packedSize is the block header's
  const char* startpos;  // written over the row's Startpos text (nullptr: kept)
  const char* archive;   // written over its FullSourcePath, inside the folder (nullptr: kept)
  bool afterArchive;
  const char* message;
};

const char* const kBeyond = "Read beyond end of file";
const char* const kRange = "Range check error";
const char* const kChanged =
    " was changed by another program after it was listed; nothing was done through the old list";
const Bytes kEndsEarly = {0x00, 0xEE, 0xFF, 'A'};  // 18 spaces, then half a match
// clang-format off
const DamagedBlock kDamaged[] = {
    {"packedSize below 16",          10,   3,         2,   kAbc,             true,  nullptr,  nullptr,    false, kRange},
    {"stored larger than payload",   0,    4,         2,   kAbc,             false, nullptr,  nullptr,    false, kBeyond},
    {"stored size negative",         0,    -1,        2,   kAbc,             false, nullptr,  nullptr,    false, kRange},
    {"compressed size negative",     0,    -5,        1,   kAbc,             false, nullptr,  nullptr,    false, kRange},
    {"compressed size absurd",       0,    INT32_MAX, 1,   kLiteralAndMatch, false, nullptr,  nullptr,    false, kBeyond},
    {"compressed one past the most", 0,    20,        1,   kLiteralAndMatch, false, nullptr,  nullptr,    false, kBeyond},
    {"compressed stream ends early", 0,    19,        1,   kEndsEarly,       false, nullptr,  nullptr,    false, kBeyond},
    {"payload beyond the file",      1000, 984,       2,   kAbc,             true,  nullptr,  nullptr,    false, kBeyond},
    {"packedSize not the index's",   10,   3,         2,   kAbc,             false, nullptr,  nullptr,    false, kRange},
    {"Startpos beyond the file",     0,    3,         2,   kAbc,             false, "100000", nullptr,    true,  kChanged},
    {"Startpos negative",            0,    3,         2,   kAbc,             false, "-8",     nullptr,    true,  kChanged},
    {"archive missing",              0,    3,         2,   kAbc,             false, nullptr,  "gone.gzp", false, "File not found"},
};
// clang-format on

void PrintTo(const DamagedBlock& c, std::ostream* os) {
  *os << c.what;
}

class ExtractDamageTest : public ExtractingTest,
                          public ::testing::WithParamInterface<DamagedBlock> {};

TEST_P(ExtractDamageTest, FailsAtTheDamagedRow) {
  const DamagedBlock& c = GetParam();
  BlockHeader header = HeaderFor(c.payload, c.originalSize, c.method);
  if (c.packedSize != 0) header.packedSize = c.packedSize;
  const std::string path =
      WriteArchive(dir, "a.gzp",
                   ArchiveBuilder()
                       .Stored("FIRST", "first")
                       .Block("DAMAGED", header, c.payload, static_cast<uint8_t>(c.method))
                       .Stored("LAST", "last"));
  if (c.indexAgrees) SetIndexPackedSize(path, 1, header.packedSize);
  GZPOpenMain(window, session, path);
  std::vector<Row> rows = window.Rows();
  if (c.startpos) rows[1] = WithText(rows[1], kColStartpos, c.startpos);
  if (c.archive) rows[1] = WithText(rows[1], kColFullSourcePath, dir.File(c.archive));
  window.ClearRows();
  window.AppendRows(rows);
  WriteFileText(Out() / "DAMAGED", "kept");
  try {
    Extract(true, true);
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), (c.afterArchive ? path : "") + c.message);
    if (c.message == kChanged) {
      EXPECT_NE(dynamic_cast<const ArchiveChanged*>(&e), nullptr);
    }
  }
  if (c.startpos || c.archive) {
    // A row that its archive does not hold is found before anything is written: nothing
    // is done through a list gone stale.
    EXPECT_EQ(FilesIn(Out()), (std::set<std::string>{"DAMAGED"}));
    EXPECT_EQ(FileText(Out() / "DAMAGED"), "kept");
    return;
  }
  EXPECT_EQ(FileText(Out() / "FIRST"), "first");
  EXPECT_EQ(FileText(Out() / "DAMAGED"), "kept");
  EXPECT_FALSE(fs::exists(Out() / "LAST"));
  EXPECT_EQ(FilesIn(Out()), (std::set<std::string>{"FIRST", "DAMAGED"}));
}

INSTANTIATE_TEST_SUITE_P(Damage, ExtractDamageTest, ::testing::ValuesIn(kDamaged),
                         CaseName<DamagedBlock>);

// Where the block header disagrees with its index entry, the block header's packedSize,
// originalSize and method are followed; the index entry only locates the block, and the
// list shows the index's texts. Following the index instead would fail or give other
// bytes in each case.
struct Disagreement {
  const char* what;
  BlockHeader header;
  Bytes payload;
  uint8_t indexMethod;
  size_t indexField;  // 0: packedSize, 4: originalSize
  int32_t indexValue;
  std::string content;
};

const Bytes kTen = ToBytes("abcdefghij");
// clang-format off
const Disagreement kDisagreements[] = {
    {"originalSize 6, index 99",        {26, 6, 0, 2},   kTen,             2, 4, 99, "abcdef"},
    {"packedSize 26, index 19",         {26, 10, 0, 2},  kTen,             2, 0, 19, "abcdefghij"},
    {"stored, index says compressed",   {19, 3, 0, 2},   kAbc,             1, 4, 3,  "abc"},
    {"compressed, index says stored",   {20, 4, 0, 1},   kLiteralAndMatch, 2, 4, 4,  "AAAA"},
    {"method 257, index byte 1",        {19, 3, 0, 257}, kAbc,             1, 4, 3,  ""},
};
// clang-format on

void PrintTo(const Disagreement& c, std::ostream* os) {
  *os << c.what;
}

class ExtractDisagreementTest : public ExtractingTest,
                                public ::testing::WithParamInterface<Disagreement> {};

TEST_P(ExtractDisagreementTest, FollowsTheBlockHeader) {
  const Disagreement& c = GetParam();
  const std::string path = WriteArchive(
      dir, "a.gzp",
      ArchiveBuilder().Stored("FIRST", "first").Block("E", c.header, c.payload, c.indexMethod));
  SetIndexField(path, 1, c.indexField, c.indexValue);
  GZPOpenMain(window, session, path);
  if (c.indexField == 4) {
    ASSERT_EQ(window.RowAt(1).Text(kColSize), std::to_string(c.indexValue));
  }
  const ExtractReport report = Extract(true, true);
  EXPECT_EQ(report.written, 2u);
  EXPECT_EQ(FileText(Out() / "E"), c.content);
  const EntryContent viewed = ReadEntry(window.RowAt(1));
  ASSERT_TRUE(viewed.Ok()) << viewed.message;
  EXPECT_EQ(std::string(viewed.bytes.begin(), viewed.bytes.end()), c.content)
      << "the viewer shows what extraction writes";
}

INSTANTIATE_TEST_SUITE_P(Disagreements, ExtractDisagreementTest,
                         ::testing::ValuesIn(kDisagreements), CaseName<Disagreement>);

// The report given to the run holds what came before a failure: one row written, one
// passed over, then the damaged row.
TEST_F(ExtractingTest, ReportKeepsTheRowsBeforeAFailure) {
  List(ArchiveBuilder()
           .Stored("WRITTEN", "w")
           .Stored("EXISTS", "e")
           .Block("DAMAGED", HeaderFor(kAbc, 4, 2), kAbc, 2));
  WriteFileText(Out() / "EXISTS", "mine");
  ExtractReport report;
  EXPECT_THROW(ExtractRows(window, ExtractOptions{Out().string(), true, false}, report, NoStop()),
               IoError);
  EXPECT_EQ(report.written, 1u);
  ASSERT_EQ(report.passedOver.size(), 1u);
  EXPECT_EQ(report.passedOver[0].name, "EXISTS");
  EXPECT_EQ(report.passedOver[0].row, 1u);
}

// A compressed block that claims 2 GiB from a 4-byte stream fails before the output is
// allocated: with the address space capped at 1 GiB the run still ends with the read
// failure, not with running out of memory.
TEST_F(ExtractingTest, AbsurdCompressedSizeAllocatesNothing) {
#ifdef QUARVEL_ASAN
  GTEST_SKIP() << "the address space cap does not work under AddressSanitizer";
#else
  List(ArchiveBuilder().Block("HUGE", HeaderFor(kLiteralAndMatch, INT32_MAX, 1), kLiteralAndMatch,
                              1));
  EXPECT_EXIT(
      {
        rlimit cap;
        cap.rlim_cur = cap.rlim_max = rlim_t{1} << 30;
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(2);
        try {
          Extract(true, true);
        } catch (const IoError& e) {
          _exit(std::string(e.what()) == "Read beyond end of file" ? 0 : 3);
        } catch (...) {
          _exit(4);
        }
        _exit(5);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

// ---------------------------------------------------------------------------------------
// What the entry's name already names
// ---------------------------------------------------------------------------------------

// What is made at the entry's name in the folder before the run (links are relative, into
// the folder "outside" beside it), and why the row is passed over without and with
// overwrite; nothing: the file is written, the link itself replaced.
struct Destination {
  const char* what;
  void (*make)(const fs::path& at, const fs::path& outside);
  std::optional<PassedOver::Reason> withoutOverwrite;
  std::optional<PassedOver::Reason> withOverwrite;
};
void PrintTo(const Destination& c, std::ostream* os) {
  *os << c.what;
}

using Reason = PassedOver::Reason;
// clang-format off
const Destination kDestinations[] = {
    {"regular file",
     [](const fs::path& at, const fs::path&) { WriteFileText(at, "mine"); },
     Reason::FileExists, std::nullopt},
    {"dangling link",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("../outside/missing", at); },
     Reason::FileExists, std::nullopt},
    {"link to an outside file",
     [](const fs::path& at, const fs::path&) { fs::create_symlink("../outside/file", at); },
     Reason::FileExists, std::nullopt},
    {"link to an outside folder",
     [](const fs::path& at, const fs::path&) { fs::create_directory_symlink("../outside/folder", at); },
     Reason::FileExists, std::nullopt},
    {"hard link to an outside file",
     [](const fs::path& at, const fs::path& outside) { fs::create_hard_link(outside / "file", at); },
     Reason::FileExists, std::nullopt},
    {"FIFO",
     [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); },
     Reason::NotAFile, Reason::NotAFile},
    {"folder",
     [](const fs::path& at, const fs::path&) { fs::create_directory(at); WriteFileText(at / "inner", "in"); },
     Reason::NotAFile, Reason::NotAFile},
};
// clang-format on

class ExtractDestinationTest : public ExtractingTest,
                               public ::testing::WithParamInterface<std::tuple<Destination, bool>> {
};

TEST_P(ExtractDestinationTest, ReplacesOnlyTheNameNeverWhatItLeadsTo) {
  const auto& [c, overwrite] = GetParam();
  const fs::path outside = dir.Path() / "outside";
  fs::create_directories(outside / "folder");
  WriteFileText(outside / "file", "outside bytes");
  WriteFileText(outside / "folder" / "kept", "kept");
  List(ArchiveBuilder().Stored("E", "from archive"));
  c.make(Out() / "E", outside);
  const std::string before = Describe(Out() / "E");
  const auto outsideBefore = Snapshot(outside);
  const std::set<std::string> besideBefore = FilesIn(dir.Path());

  const ExtractReport report = Extract(true, overwrite);

  if (const auto reason = overwrite ? c.withOverwrite : c.withoutOverwrite) {
    EXPECT_EQ(report.written, 0u);
    ASSERT_EQ(report.passedOver.size(), 1u);
    EXPECT_EQ(report.passedOver[0].reason, *reason);
    EXPECT_EQ(Describe(Out() / "E"), before);
  } else {
    EXPECT_EQ(report.written, 1u);
    EXPECT_TRUE(report.passedOver.empty());
    EXPECT_EQ(Describe(Out() / "E"), "file \"from archive\"");
  }
  EXPECT_EQ(FilesIn(Out()), std::set<std::string>{"E"});
  EXPECT_EQ(Snapshot(outside), outsideBefore);
  EXPECT_EQ(FilesIn(dir.Path()), besideBefore);
}

INSTANTIATE_TEST_SUITE_P(Destinations, ExtractDestinationTest,
                         ::testing::Combine(::testing::ValuesIn(kDestinations), ::testing::Bool()),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param).what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name + (std::get<1>(info.param) ? "_overwrite" : "_keep");
                         });

TEST_F(ExtractingTest, TheFolderMayBeALink) {
  List(ArchiveBuilder().Stored("E", "e"));
  fs::create_directory_symlink(Out(), dir.Path() / "via");
  ExtractRows(window, ExtractOptions{(dir.Path() / "via").string(), true, false}, NoStop());
  EXPECT_EQ(Describe(Out() / "E"), "file \"e\"");
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "via"));
}

// Files and links already named like the run's work folder are never touched: a name
// that is taken is passed for the next.
TEST_F(ExtractingTest, NamesForTheWorkFolderThatAreTakenAreLeftAlone) {
  List(ArchiveBuilder().Stored("A", "a").Stored("B", "b"));
  std::map<std::string, std::string> expected = {{"A", "file \"a\""}, {"B", "file \"b\""}};
  for (int n = 0; n < 4; ++n) {
    WriteFileText(Out() / WorkFolderName(n), "mine");
    expected[WorkFolderName(n)] = "file \"mine\"";
  }
  fs::create_symlink("../lured", Out() / WorkFolderName(4));
  expected[WorkFolderName(4)] = "link ../lured";

  EXPECT_EQ(Extract().written, 2u);

  std::map<std::string, std::string> found;
  for (const std::string& name : FilesIn(Out())) found[name] = Describe(Out() / name);
  EXPECT_EQ(found, expected);
  EXPECT_FALSE(fs::exists(dir.Path() / "lured"));
}

// The work folder is never named like the file it is made for; a later entry named like
// it finds a folder there.
TEST_F(ExtractingTest, EntriesNamedLikeTheWorkFolder) {
  List(ArchiveBuilder()
           .Stored(WorkFolderName(0), "x")
           .Stored(WorkFolderName(1), "y")
           .Stored(WorkFolderName(2), "z"));
  const ExtractReport report = Extract();
  EXPECT_EQ(report.written, 2u);
  ASSERT_EQ(report.passedOver.size(), 1u);
  EXPECT_EQ(report.passedOver[0].name, WorkFolderName(1));
  EXPECT_EQ(report.passedOver[0].reason, PassedOver::Reason::NotAFile);
  EXPECT_EQ(FilesIn(Out()), (std::set<std::string>{WorkFolderName(0), WorkFolderName(2)}));
  EXPECT_EQ(FileText(Out() / WorkFolderName(0)), "x");
  EXPECT_EQ(FileText(Out() / WorkFolderName(2)), "z");
}

// ---------------------------------------------------------------------------------------
// Archives that changed, or are in use
// ---------------------------------------------------------------------------------------

// The second entry of a stored block holding, one byte into its payload, what reads as
// the block header of a 4-byte stored file "evil".
Bytes PayloadWithABlockInside() {
  Bytes payload = {'-'};
  for (const int32_t word : {20, 4, 0, 2}) {
    const Bytes le = LittleEndian(word);
    payload.insert(payload.end(), le.begin(), le.end());
  }
  for (const char ch : std::string("evil and more filler")) payload.push_back(ch);
  return payload;
}

// After the list was made of ONE ("1") and TWO ("2"), another program rewrites the
// archive. The list's TWO says Startpos 25.
struct Rewritten {
  const char* what;
  void (*rewrite)(const std::string& path);
};

// clang-format off
const Rewritten kRewritten[] = {
    {"Startpos into another block", [](const std::string& path) {
       const Bytes p = PayloadWithABlockInside();
       ArchiveBuilder().Block("BIG", HeaderFor(p, static_cast<int32_t>(p.size()), 2), p, 2)
                       .Stored("TWO", "2").WriteTo(path); }},
    {"entry renamed in place",      [](const std::string& path) {
       ArchiveBuilder().Stored("ONE", "1").Stored("TWX", "2").WriteTo(path); }},
    {"size changed in place",       [](const std::string& path) {
       ArchiveBuilder().Stored("ONE", "1").Stored("TWO", "22").WriteTo(path); }},
    {"not an archive any more",     [](const std::string& path) {
       WriteFileText(path, "just some text, long enough to hold a header and more"); }},
};
// clang-format on

void PrintTo(const Rewritten& c, std::ostream* os) {
  *os << c.what;
}

class ExtractRewrittenTest : public ExtractingTest,
                             public ::testing::WithParamInterface<Rewritten> {};

TEST_P(ExtractRewrittenTest, ThrowsBeforeAnythingIsWrittenForTheRow) {
  const std::string path = List(ArchiveBuilder().Stored("ONE", "1").Stored("TWO", "2"));
  ASSERT_EQ(window.RowAt(1).Startpos(), "25");
  window.SetSelected(1, true);
  GetParam().rewrite(path);
  try {
    Extract(false, true);
    ADD_FAILURE() << "no failure";
  } catch (const ArchiveChanged& e) {
    EXPECT_EQ(e.Archive(), path);
  }
  EXPECT_TRUE(FilesIn(Out()).empty());
}

INSTANTIATE_TEST_SUITE_P(Rewrites, ExtractRewrittenTest, ::testing::ValuesIn(kRewritten),
                         CaseName<Rewritten>);

TEST_F(ExtractingTest, ArchiveHeldByAWriterThrowsAndWritesNothing) {
  const std::string path = List(ArchiveBuilder().Stored("A", "a"));
  File writer = File::Open(path, OpenMode::ReadWrite);
  writer.Lock(LockKind::Exclusive);
  try {
    Extract();
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), path + " is in use by another program");
  }
  EXPECT_TRUE(FilesIn(Out()).empty());

  writer.Close();
  File reader = File::Open(path, OpenMode::ReadOnly);
  reader.Lock(LockKind::Shared);
  EXPECT_EQ(Extract().written, 1u) << "readers share the archive";
}

// ---------------------------------------------------------------------------------------
// Failures and stops while a file is written
// ---------------------------------------------------------------------------------------

// E1, E2 and E3, of 1, 2 and 3 bytes, are extracted with overwrite on by a process whose
// files may not grow beyond `limit` bytes, so that the write of the first entry longer
// than that fails (EFBIG), part of it written. That entry's name held "old" before the
// run, or nothing.
struct WriteFault {
  const char* what;
  int limit;
  bool existing;
};

// clang-format off
const WriteFault kWriteFaults[] = {
    {"first, new",        0, false},
    {"middle, replacing", 1, true},
    {"last, new",         2, false},
    {"last, replacing",   2, true},
};
// clang-format on

void PrintTo(const WriteFault& c, std::ostream* os) {
  *os << c.what;
}

class ExtractWriteFaultTest : public ExtractingTest,
                              public ::testing::WithParamInterface<WriteFault> {};

TEST_P(ExtractWriteFaultTest, LeavesNoPartialFileAndNamesTheEntry) {
  const WriteFault& c = GetParam();
  List(ArchiveBuilder().Stored("E1", "1").Stored("E2", "22").Stored("E3", "333"));
  const std::string failing = "E" + std::to_string(c.limit + 1);
  if (c.existing) WriteFileText(Out() / failing, "old");
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit cap;
        cap.rlim_cur = cap.rlim_max = static_cast<rlim_t>(c.limit);
        if (setrlimit(RLIMIT_FSIZE, &cap) != 0) _exit(2);
        try {
          Extract(true, true);
        } catch (const IoError& e) {
          _exit(e.what() == failing + ": I/O error 27" && e.Code() == EFBIG ? 0 : 3);
        } catch (...) {
          _exit(4);
        }
        _exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  std::map<std::string, std::string> expected;
  for (int i = 1; i <= c.limit; ++i) expected["E" + std::to_string(i)] = std::string(i, '0' + i);
  if (c.existing) expected[failing] = "old";
  std::map<std::string, std::string> found;
  for (const std::string& name : FilesIn(Out())) found[name] = FileText(Out() / name);
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExtractWriteFaultTest, ::testing::ValuesIn(kWriteFaults),
                         CaseName<WriteFault>);

// NEW1 and NEW2 take free names; FILE and LINK replace a file and a link with overwrite
// on. Only a replaced file is synced, once, before it takes its name.
struct SyncCount {
  const char* what;
  bool overwrite;
  long syncs;
  size_t written;
};

const SyncCount kSyncCounts[] = {
    {"overwrite", true, 2, 4},
    {"keep", false, 0, 2},
};

void PrintTo(const SyncCount& c, std::ostream* os) {
  *os << c.what;
}

class ExtractSyncCountTest : public ExtractingTest,
                             public ::testing::WithParamInterface<SyncCount> {};

TEST_P(ExtractSyncCountTest, OneSyncPerReplacedFileAndNoneForANewName) {
  const SyncCount& c = GetParam();
  List(ArchiveBuilder()
           .Stored("NEW1", "n1")
           .Stored("FILE", "f")
           .Stored("LINK", "l")
           .Stored("NEW2", "n2"));
  WriteFileText(Out() / "FILE", "old");
  fs::create_symlink("../missing", Out() / "LINK");
  faults::Set({});
  const ExtractReport report = Extract(true, c.overwrite);
  EXPECT_EQ(faults::SyncsSoFar(), c.syncs);
  faults::Clear();
  EXPECT_EQ(report.written, c.written);
  EXPECT_EQ(Describe(Out() / "FILE"), c.overwrite ? "file \"f\"" : "file \"old\"");
  EXPECT_EQ(Describe(Out() / "LINK"), c.overwrite ? "file \"l\"" : "link ../missing");
}

INSTANTIATE_TEST_SUITE_P(Syncs, ExtractSyncCountTest, ::testing::ValuesIn(kSyncCounts),
                         CaseName<SyncCount>);

// The sync of the first or the second replaced file fails: the run ends there with the
// entry's name in the message, that name holds its old file, and no partial file is
// left under any name, the run's own folder included.
struct SyncFault {
  const char* what;
  long failSyncAt;
  const char* failing;
  std::map<std::string, std::string> after;
};

// clang-format off
const SyncFault kSyncFaults[] = {
    {"first replaced", 1, "OLD1", {{"NEW", "n"}, {"OLD1", "old 1"}, {"OLD2", "old 2"}}},
    {"second replaced", 2, "OLD2", {{"NEW", "n"}, {"OLD1", "new 1"}, {"OLD2", "old 2"}}},
};
// clang-format on

void PrintTo(const SyncFault& c, std::ostream* os) {
  *os << c.what;
}

class ExtractSyncFaultTest : public ExtractingTest,
                             public ::testing::WithParamInterface<SyncFault> {};

TEST_P(ExtractSyncFaultTest, KeepsTheOldFileUnderTheName) {
  const SyncFault& c = GetParam();
  List(ArchiveBuilder().Stored("NEW", "n").Stored("OLD1", "new 1").Stored("OLD2", "new 2"));
  WriteFileText(Out() / "OLD1", "old 1");
  WriteFileText(Out() / "OLD2", "old 2");
  FaultPlan plan;
  plan.failSyncAt = c.failSyncAt;
  plan.errnoValue = EIO;
  faults::Set(plan);
  try {
    Extract(true, true);
    ADD_FAILURE() << "no failure";
  } catch (const IoError& e) {
    EXPECT_EQ(e.what(), std::string(c.failing) + ": I/O error 5");
    EXPECT_EQ(e.Code(), EIO);
  }
  EXPECT_EQ(faults::SyncsSoFar(), c.failSyncAt);
  faults::Clear();
  std::map<std::string, std::string> found;
  for (const std::string& name : FilesIn(Out())) found[name] = FileText(Out() / name);
  EXPECT_EQ(found, c.after);
}

INSTANTIATE_TEST_SUITE_P(Syncs, ExtractSyncFaultTest, ::testing::ValuesIn(kSyncFaults),
                         CaseName<SyncFault>);

// Where the fault seam's call puts another program's file, right before the first write.
fs::path gTakenPath;
void TakeTheName() {
  WriteFileText(gTakenPath, "theirs");
}

// TAKEN's name is free when it is looked at, and another program's file gets there while
// TAKEN's file is being made: that file is kept as it is and the row passed over, with
// overwrite on or off; the rows after it are written.
class ExtractNameTakenTest : public ExtractingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExtractNameTakenTest, KeepsTheFileThatGotThereAndPassesOver) {
  List(ArchiveBuilder().Stored("TAKEN", "from archive").Stored("AFTER", "after"));
  gTakenPath = Out() / "TAKEN";
  FaultPlan plan;
  plan.writeAt = 1;
  plan.writeAction = FaultPlan::Action::Call;
  plan.call = &TakeTheName;
  faults::Set(plan);
  const ExtractReport report = Extract(true, GetParam());
  EXPECT_EQ(faults::SyncsSoFar(), 0);
  faults::Clear();
  EXPECT_EQ(report.written, 1u);
  ASSERT_EQ(report.passedOver.size(), 1u);
  EXPECT_EQ(report.passedOver[0].row, 0u);
  EXPECT_EQ(report.passedOver[0].name, "TAKEN");
  EXPECT_EQ(report.passedOver[0].reason, PassedOver::Reason::FileExists);
  EXPECT_EQ(FilesIn(Out()), (std::set<std::string>{"AFTER", "TAKEN"}));
  EXPECT_EQ(FileText(Out() / "TAKEN"), "theirs");
  EXPECT_EQ(FileText(Out() / "AFTER"), "after");
}

INSTANTIATE_TEST_SUITE_P(Modes, ExtractNameTakenTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "overwrite" : "keep"; });

// A window that asks the run to stop when row `at` is read once it has been armed.
void AskToStop() {
  SignalStop().Ask(SIGINT);
}

// FIRST is written, then a stop is asked for: before the next row, or while SECOND's
// file is being made (it held "old"), so that its content is written but never takes
// the name.
struct Stop {
  const char* what;
  bool whileMaking;
};

const Stop kStops[] = {
    {"before a row", false},
    {"before the rename", true},
};

void PrintTo(const Stop& c, std::ostream* os) {
  *os << c.what;
}

class ExtractStopTest : public ExtractingTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(ExtractStopTest, LeavesNothingPartial) {
  const Stop& c = GetParam();
  GZPOpenMain(
      window, session,
      WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("FIRST", "1").Stored("SECOND", "2")));
  WriteFileText(Out() / "SECOND", "old");
  auto afterRow = [&](const JobProgress&) {
    if (!c.whileMaking) {
      SignalStop().Ask(SIGINT);
      return;
    }
    // The next write is SECOND's content.
    FaultPlan plan;
    plan.writeAt = 1;
    plan.writeAction = FaultPlan::Action::Call;
    plan.call = &AskToStop;
    faults::Set(plan);
  };
  try {
    ExtractRows(window, ExtractOptions{Out().string(), true, true}, SignalStop(), afterRow);
    ADD_FAILURE() << "no stop";
  } catch (const Interrupted& e) {
    EXPECT_EQ(e.Signal(), SIGINT);
  }
  EXPECT_GE(faults::WritesSoFar(), 1);
  faults::Clear();
  EXPECT_EQ(FilesIn(Out()), (std::set<std::string>{"FIRST", "SECOND"}));
  EXPECT_EQ(FileText(Out() / "FIRST"), "1");
  EXPECT_EQ(FileText(Out() / "SECOND"), "old");
}

INSTANTIATE_TEST_SUITE_P(Stops, ExtractStopTest, ::testing::ValuesIn(kStops), CaseName<Stop>);

TEST_F(ExtractingTest, StopAskedBeforeTheRunWritesNothing) {
  List(ArchiveBuilder().Stored("A", "a"));
  SignalStop().Ask(SIGTERM);
  EXPECT_THROW(Extract(), Interrupted);
  EXPECT_TRUE(FilesIn(Out()).empty());
}

}  // namespace
}  // namespace quarvel::test

namespace quarvel::test {
namespace {

// The operation without a window: entries by position, as ListEntries gives them.
std::vector<EntryToExtract> Chosen(const std::string& archive,
                                   const std::vector<IndexEntry>& entries,
                                   const std::vector<size_t>& positions) {
  std::vector<EntryToExtract> chosen;
  for (size_t p : positions) {
    const IndexEntry& e = entries.at(p);
    chosen.push_back({archive, {p, e.name, e.startOffset, e.packedSize, e.originalSize}});
  }
  return chosen;
}

TEST(ExtractEntriesTest, WritesTheChosenEntryOfANameAndReportsByPosition) {
  TempDir dir;
  const std::string archive = WriteArchive(
      dir, "a.gzp",
      ArchiveBuilder().Stored("x", "first x").Compressed("x", "second x").Stored("y", "y"));
  const fs::path out = dir.Path() / "out";
  fs::create_directory(out);
  const ArchiveEntries listed = ListEntries(archive);
  ASSERT_EQ(listed.outcome, ArchiveEntries::Outcome::Listed);
  ExtractOptions options{out.string(), false, false};
  ExtractReport report;
  ExtractEntries(Chosen(archive, listed.entries, {1, 2, 0}), options, report, NoStop());
  EXPECT_EQ(FileText(out / "x"), "second x");  // the chosen one, not the first of the name
  EXPECT_EQ(FileText(out / "y"), "y");
  EXPECT_EQ(report.written, 2u);
  ASSERT_EQ(report.passedOver.size(), 1u);
  EXPECT_EQ(report.passedOver[0].row, 2u);  // the third entry given
  EXPECT_EQ(report.passedOver[0].reason, PassedOver::Reason::FileExists);
}

// Blocks of several payload parts: the files hold what the whole-block decoding gives, and
// a payload that ends early in its last part fails with its message and leaves no file.
TEST_F(ExtractingTest, LargeBlocksExtractInPartsAsTheyDecodeWhole) {
  std::string text;
  for (int i = 0; text.size() < (size_t{5} << 20); ++i)
    text += "order " + std::to_string(i * 7 % 1000) + "; ";
  Bytes noise(size_t{3} << 20);
  uint32_t x = 1;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  const Bytes stream = [&] {
    Bytes s(CompressRoom(text.size()));
    s.resize(Compress(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0, s.data()));
    return s;
  }();
  const Bytes cut(stream.begin(), stream.end() - 3);
  struct Case {
    const char* name;
    BlockHeader header;
    Bytes payload;
  };
  const std::vector<Case> cases = {
      {"TEXT", HeaderFor(stream, int32_t(text.size()), 1), stream},
      {"NOISE", HeaderFor(noise, int32_t(noise.size()), 2), noise},
      {"NOISE.HEAD", HeaderFor(noise, int32_t(noise.size() - 1000), 2), noise},
      {"TEXT.HEAD", HeaderFor(stream, int32_t(text.size() / 3), 1), stream},
  };
  ArchiveBuilder archive;
  for (const Case& c : cases) archive.Block(c.name, c.header, c.payload, uint8_t(c.header.method));
  List(archive);
  EXPECT_EQ(Extract().written, cases.size());
  for (const Case& c : cases) {
    EXPECT_TRUE(ReadFileBytes(Out() / c.name) == BlockContent(c.header, c.payload)) << c.name;
  }

  fs::remove_all(Out());
  fs::create_directory(Out());
  List(ArchiveBuilder().Block("CUT", HeaderFor(cut, int32_t(text.size()), 1), cut, 1));
  EXPECT_THROW(BlockContent(HeaderFor(cut, int32_t(text.size()), 1), cut), IoError);
  try {
    Extract();
    ADD_FAILURE() << "no failure";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(msg::kReadBeyondEnd));
  }
  EXPECT_TRUE(fs::is_empty(Out()));
}

TEST(ExtractEntriesTest, AnEntryTheArchiveNoLongerHoldsWritesNothing) {
  TempDir dir;
  const std::string archive =
      WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("b1", "one").Stored("b2", "two"));
  const fs::path out = dir.Path() / "out";
  fs::create_directory(out);
  const std::vector<EntryToExtract> chosen = Chosen(archive, ListEntries(archive).entries, {1});
  ArchiveBuilder().Stored("b2", "two").WriteTo(archive);  // another program removed b1
  ExtractReport report;
  EXPECT_THROW(ExtractEntries(chosen, ExtractOptions{out.string(), false, false}, report, NoStop()),
               ArchiveChanged);
  EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
}  // namespace quarvel::test
