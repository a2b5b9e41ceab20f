// Add: the bytes it writes, the layouts it must not damage and the failures that must
// leave the archive as it was.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>

#include "core/Error.h"
#include "core/Text.h"
#include "ops/Interrupt.h"
#include "tests/rewrite/RewriteFixture.h"
#include "tests/support/ReferenceLzss.h"
#include "view/AddToArchive.h"

namespace quarvel::test {
namespace {

std::string Repetitive(size_t n) {
  std::string s;
  while (s.size() < n) s += "The quick brown fox jumps over the lazy dog. ";
  s.resize(n);
  return s;
}

// The block Add must write: the reference coder's stream when it is strictly shorter
// than the data, the data stored otherwise.
void AppendExpectedBlock(ArchiveBuilder& b, const std::string& name, const std::string& data,
                         int level) {
  if (level <= 2) {
    Bytes stream(data.size() + 20);
    const size_t m = ReferenceCompress(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                       level, stream.data());
    if (m < data.size()) {
      stream.resize(m);
      b.Block(name, BlockHeader{int32_t(m + 16), int32_t(data.size()), 0, kMethodCompressed},
              stream, kMethodCompressed);
      return;
    }
  }
  b.Stored(name, data);
}

ArchiveBuilder TwoEntryArchive() {
  ArchiveBuilder b;
  b.Compressed("first.txt", Repetitive(700), 0).Stored("second.bin", "stored bytes", 0x5A8F6C21);
  b.PreservedWord(0x12345678);
  return b;
}

// ---------------------------------------------------------------------------
// One file at every level: what gets stored and how
// ---------------------------------------------------------------------------

struct DataCase {
  const char* label;
  std::string data;
  bool shrinks;  // the reference stream is shorter than the data
};
void PrintTo(const DataCase& c, std::ostream* os) {
  *os << c.label;
}

const DataCase kDataCases[] = {
    // label      data                        shrinks
    {"empty", "", false},
    {"one_byte", "x", false},
    {"two_bytes", "xy", false},
    {"text", Repetitive(5000), true},
    {"random", Noise(3000, 20261222), false},
};

class AddOneFile : public RewriteTest,
                   public ::testing::WithParamInterface<std::tuple<DataCase, int>> {};

TEST_P(AddOneFile, WritesBlockAndIndexByteForByte) {
  const auto& [c, level] = GetParam();
  const ArchiveBuilder old = TwoEntryArchive();
  old.WriteTo(archive);
  const Bytes oldBytes = ArchiveBytes();
  Add({MakeFile("new.dat", c.data)}, level);

  ArchiveBuilder expected = old;
  AppendExpectedBlock(expected, "new.dat", c.data, level);
  const Bytes bytes = ArchiveBytes();
  EXPECT_EQ(bytes, expected.Build());

  const IndexEntry added = expected.Entries().back();
  const uint8_t method = c.shrinks && level <= 2 ? kMethodCompressed : kMethodStored;
  EXPECT_EQ(added.method, method);
  if (method == kMethodStored) {
    EXPECT_EQ(added.packedSize, int32_t(c.data.size() + 16));
  }
  EXPECT_EQ(added.startOffset, LoadI32At(oldBytes, 4));
  EXPECT_EQ(LoadI32At(bytes, 4), LoadI32At(oldBytes, 4) + added.packedSize);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"first.txt", "second.bin", "new.dat"}));
}

INSTANTIATE_TEST_SUITE_P(Levels, AddOneFile,
                         ::testing::Combine(::testing::ValuesIn(kDataCases),
                                            ::testing::Range(0, 4)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) + "_level" +
                                  std::to_string(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// Rules and edge cases
// ---------------------------------------------------------------------------

using AddRules = RewriteTest;

TEST_F(AddRules, FirstFileOfTheEmptyArchiveGoesAtEight) {
  WriteFileBytes(archive, Bytes{0x01, 0xF1, 0x08, 0x66, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Add({MakeFile("hello.txt", "hello")}, 2);
  const Bytes expected = {
      0x01, 0xF1, 0x08, 0x66, 29,  0,   0,   0,  // header: index at 8 + 21
      21,   0,    0,    0,    5,   0,   0,   0,   0,   0, 0, 0, 2, 0, 0, 0,  // block header, stored
      'h',  'e',  'l',  'l',  'o',                                           // the file
      0,    0,    0,    0,    1,   0,   0,   0,                              // index header
      21,   0,    0,    0,    5,   0,   0,   0,   0,   0, 0, 0, 8, 0, 0, 0, 2, 10,  // entry
      'h',  'e',  'l',  'l',  'o', '.', 't', 'x', 't', 0};
  EXPECT_EQ(ArchiveBytes(), expected);
  EXPECT_EQ(window.StatusText(), "\"" + archive + "\"");
  ASSERT_EQ(window.RowCount(), 1u);
  EXPECT_EQ(window.RowAt(0).Text(kColDate), "unknown");
}

TEST_F(AddRules, SeveralFilesFollowTheOldEntriesInChosenOrder) {
  const ArchiveBuilder old = TwoEntryArchive();
  old.WriteTo(archive);
  const std::vector<std::string> paths = {MakeFile("b.txt", Repetitive(900)),
                                          MakeFile("a.txt", "tiny"), MakeFile("c.txt", "")};
  Add(paths, 1);
  ArchiveBuilder expected = old;
  AppendExpectedBlock(expected, "b.txt", Repetitive(900), 1);
  AppendExpectedBlock(expected, "a.txt", "tiny", 1);
  AppendExpectedBlock(expected, "c.txt", "", 1);
  const Bytes bytes = ArchiveBytes();
  EXPECT_EQ(bytes, expected.Build());
  EXPECT_EQ(RowNames(),
            (std::vector<std::string>{"first.txt", "second.bin", "b.txt", "a.txt", "c.txt"}));
  for (size_t i = 2; i < window.RowCount(); ++i)
    EXPECT_EQ(window.RowAt(i).Text(kColDate), "unknown");
  // The size follows from indexOffset and the names alone.
  int64_t names = 0;
  for (const std::string& n : RowNames()) names += 18 + int64_t(n.size()) + 1;
  EXPECT_EQ(int64_t(bytes.size()), LoadI32At(bytes, 4) + 8 + names);
}

// Without a window: what was done, and the index the add wrote, as a listing reads it.
TEST_F(AddRules, AddFilesReportsTheIndexItWrote) {
  TwoEntryArchive().WriteTo(archive);
  const std::vector<std::string> files = {MakeFile("b.txt", Repetitive(900)), MakeFile("c", "")};
  const AddResult result = AddFiles(
      archive, files, [] { return 1; }, NoStop());
  EXPECT_FALSE(result.badSignature);
  EXPECT_EQ(result.added, 2u);
  const ArchiveEntries listed = ListEntries(archive);
  ASSERT_EQ(listed.entries.size(), 4u);
  EXPECT_EQ(result.index, listed.entries);
  const std::string_view notAnArchive = "not an archive at all";
  WriteFileText(archive, notAnArchive);
  EXPECT_TRUE(AddFiles(
                  archive, files, [] { return 1; }, NoStop())
                  .badSignature);
  EXPECT_EQ(ArchiveBytes(), Bytes(notAnArchive.begin(), notAnArchive.end()));
}

TEST_F(AddRules, NameTheArchiveHoldsAlreadyGivesASecondEntry) {
  TwoEntryArchive().WriteTo(archive);
  Add({MakeFile("second.bin", "other bytes")});
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"first.txt", "second.bin", "second.bin"}));
  const ArchiveContent content = ReadContent(archive);
  EXPECT_EQ(content.files[1].data, ToBytes("stored bytes"));
  EXPECT_EQ(content.files[2].data, ToBytes("other bytes"));
}

TEST_F(AddRules, NameIsThePathAfterItsLastSlashInItsOwnCase) {
  ArchiveBuilder().WriteTo(archive);
  std::filesystem::create_directories(dir.Path() / "Sub" / "deeper");
  const std::string deep = MakeFile("Sub/deeper/MiXed.TGA", "pixels");
  // Only "/" separates folders here, so a backslash would be part of the name; the game
  // would take it for a folder, so such a file is refused, and nothing is added.
  const std::string backslashed = MakeFile("back\\slash.wav", "sound");
  EXPECT_THROW(Add({deep, backslashed}), Error);
  EXPECT_EQ(RowNames(), std::vector<std::string>{});
  Add({deep});
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"MiXed.TGA"}));
}

// Entries stored with an empty name of nameLength 0, and a last name byte that is not
// zero: both are written back in the form every writer uses.
TEST_F(AddRules, OldEntriesAreWrittenBackInTheWritersForm) {
  const Bytes blockA = StoredBlock("alpha");
  const Bytes blockB = StoredBlock("beta");
  RawEntry a = StoredEntry("", "alpha", 8);
  a.nameBytes.clear();  // nameLength 0
  RawEntry b = StoredEntry("", "beta", int32_t(8 + blockA.size()));
  b.nameBytes = {'n', 'a', 'm', 'X'};  // nameLength 4, last byte not zero
  b.fileDate = 0x12345678;
  const int32_t indexAt = int32_t(8 + blockA.size() + blockB.size());
  Bytes file = RawHeader(indexAt);
  Put(file, 8, blockA);
  Put(file, 8 + int64_t(blockA.size()), blockB);
  Put(file, indexAt, RawIndex(-77, {a, b}));
  WriteFileBytes(archive, file);

  Add({MakeFile("c", "gamma")});

  a.nameBytes = {0};
  b.nameBytes = {'n', 'a', 'm', 0};
  const Bytes blockC = StoredBlock("gamma");
  const RawEntry c = StoredEntry("c", "gamma", indexAt);
  Bytes expected(file.begin(), file.begin() + indexAt);
  Put(expected, 0, RawHeader(indexAt + int32_t(blockC.size())));
  Put(expected, indexAt, blockC);
  Put(expected, indexAt + int64_t(blockC.size()), RawIndex(-77, {a, b, c}));
  EXPECT_EQ(ArchiveBytes(), expected);
}

TEST_F(AddRules, WrongSignatureChangesNothing) {
  Bytes file = TwoEntryArchive().Build();
  file[0] = 0x02;
  WriteFileBytes(archive, file);
  EXPECT_NO_THROW(Add({MakeFile("x", "data")}));
  EXPECT_EQ(window.StatusText(), "Error: invalid signature in file");
  EXPECT_EQ(ArchiveBytes(), file);
  EXPECT_EQ(window.RowCount(), 0u);
}

TEST_F(AddRules, CancelledDialogChangesNothing) {
  TwoEntryArchive().WriteTo(archive);
  const Bytes before = ArchiveBytes();
  session.ArchivePath = archive;
  GZPAddExecute(window, session, std::nullopt, NoStop());
  EXPECT_EQ(ArchiveBytes(), before);
  EXPECT_TRUE(window.StatusHistory().empty());
}

TEST_F(AddRules, NoArchiveYetFailsWithoutWritingAnything) {
  const std::string chosen = MakeFile("x.txt", "data");
  session.ArchivePath.clear();
  window.SetCompressionLevel(0);
  EXPECT_THROW(GZPAddExecute(window, session, std::vector<std::string>{chosen}, NoStop()), IoError);
  EXPECT_EQ(ReadFileBytes(chosen), ToBytes("data"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  EXPECT_TRUE(window.StatusHistory().empty());
}

TEST_F(AddRules, ReadOnlyArchiveFailsUnchanged) {
  TwoEntryArchive().WriteTo(archive);
  const Bytes before = ArchiveBytes();
  std::filesystem::permissions(archive, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
  const std::string chosen = MakeFile("x", "data");
  const int code = RefusedAccessInChild([&] { Add({chosen}); });
  if (code == kCannotDropRoot) GTEST_SKIP() << "running as root and cannot give root up";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ArchiveBytes(), before);
}

// A failure before the first write: every chosen file is named, opened and sized first.
struct RefusedCase {
  const char* label;
  size_t nameLength;  // of the second chosen file; 0: that file does not exist
  const char* message;
  const char* name = nullptr;  // the second file's name instead of nameLength letters
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.label;
}

const RefusedCase kRefusedCases[] = {
    // label          nameLength  message part
    {"name_255", 255, "longer than 254 bytes"},
    {"missing_file", 0, "File not found"},
    {"backslash", 7, "\"\\\" separates folders on the game's platform", "a\\b.txt"},
};

class AddRefused : public RewriteTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AddRefused, BeforeAnythingIsWritten) {
  const RefusedCase& c = GetParam();
  TwoEntryArchive().WriteTo(archive);
  List();
  const Bytes before = ArchiveBytes();
  const std::string name = c.name         ? std::string(c.name)
                           : c.nameLength ? std::string(c.nameLength, 'n')
                                          : "missing";
  const std::string second = c.nameLength ? MakeFile(name, "data") : dir.File(name);
  const long writesBefore = faults::WritesSoFar();
  try {
    Add({MakeFile("fine.txt", Repetitive(3000)), second}, 0);
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    if (c.nameLength) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos);
    }
  }
  EXPECT_EQ(faults::WritesSoFar(), writesBefore);
  EXPECT_EQ(ArchiveBytes(), before);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"first.txt", "second.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, AddRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The window gives the level right before each chosen file is read; this one runs a
// step there for the second chosen file, after the layout was planned.
class SecondFileWindow : public MemoryWindow {
 public:
  explicit SecondFileWindow(std::function<void()> step) : step_(std::move(step)) {}
  int CompressionLevel() const override {
    if (++calls_ == 2) step_();
    return 3;
  }

 private:
  std::function<void()> step_;
  mutable int calls_ = 0;
};

TEST_F(AddRules, ChosenFileThatChangesSizeLeavesTheArchiveByteForByte) {
  // clang-format off
  const struct { const char* label; const char* contents; } kChanges[] = {
      // label     contents when it is read
      {"grows",    "now a good deal longer than before"},
      {"shrinks",  "sh"},
      {"empties",  ""},
  };
  // clang-format on
  for (const auto& change : kChanges) {
    SCOPED_TRACE(change.label);
    TwoEntryArchive().WriteTo(archive);
    const Bytes before = ArchiveBytes();
    const std::string changed = MakeFile("changing.txt", "short");
    SecondFileWindow changing([&] { WriteFileText(changed, change.contents); });
    session.ArchivePath = archive;
    try {
      GZPAddExecute(changing, session, std::vector<std::string>{MakeFile("a", "a"), changed},
                    NoStop());
      ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), changed + " changed while it was being added");
    }
    EXPECT_EQ(ArchiveBytes(), before);
    EXPECT_EQ(changing.RowCount(), 0u);
  }
}

// Rewritten at the same size: the times or the file tell, as the size cannot.
TEST_F(AddRules, ChosenFileRewrittenAtItsSizeLeavesTheArchiveByteForByte) {
  // clang-format off
  const struct { const char* label; bool replaced; } kRewrites[] = {
      // label                         another file renamed to its name
      {"rewritten in place",           false},
      {"replaced by another file",     true},
  };
  // clang-format on
  for (const auto& rewrite : kRewrites) {
    SCOPED_TRACE(rewrite.label);
    TwoEntryArchive().WriteTo(archive);
    const Bytes before = ArchiveBytes();
    const std::string changed = MakeFile("changing.txt", "short");
    const std::string other = MakeFile("other.txt", "SHORT");
    SecondFileWindow changing([&] {
      if (rewrite.replaced) {
        std::filesystem::last_write_time(other, std::filesystem::last_write_time(changed));
        std::filesystem::rename(other, changed);
      } else {
        const auto sized = std::filesystem::last_write_time(changed);
        WriteFileText(changed, "SHORT");
        std::filesystem::last_write_time(changed, sized - std::chrono::seconds(10));
      }
    });
    session.ArchivePath = archive;
    try {
      GZPAddExecute(changing, session, std::vector<std::string>{MakeFile("a", "a"), changed},
                    NoStop());
      ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), changed + " changed while it was being added");
    }
    EXPECT_EQ(ArchiveBytes(), before);
  }
}

// A FIFO would hang the command for ever, a device give endless or no bytes: each is
// refused by name before anything is written.
TEST_F(AddRules, FilesThatAreNotRegularAreRefusedWithNothingWritten) {
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& special : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(special);
    TwoEntryArchive().WriteTo(archive);
    const Bytes before = ArchiveBytes();
    const long writes = faults::WritesSoFar();
    try {
      Add({MakeFile("fine.txt", "fine"), special});
      ADD_FAILURE() << "no failure";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), special + " is not a regular file");
    }
    EXPECT_EQ(faults::WritesSoFar(), writes);
    EXPECT_EQ(ArchiveBytes(), before);
  }
}

// Files under /proc report a size of 0 but have contents: they are read to their end.
TEST_F(AddRules, AFileThatReportsNoSizeIsAddedWithItsContents) {
  if (!std::filesystem::exists("/proc/self/status")) GTEST_SKIP() << "no /proc";
  ArchiveBuilder().WriteTo(archive);
  Add({"/proc/self/status"});
  List();
  ASSERT_EQ(RowNames(), std::vector<std::string>{"status"});
  EXPECT_GT(window.RowAt(0).Entry().originalSize, 20);
  const Bytes bytes = ArchiveBytes();
  EXPECT_EQ(std::string(bytes.begin() + 8 + 16, bytes.begin() + 8 + 16 + 5), "Name:");
}

// A stop asked for while a file is added: the old archive comes back byte for byte, in
// place or appended, and nothing is listed.
TEST_F(AddRules, AStopAskedForDuringAnAddPutsTheOldArchiveBack) {
  // clang-format off
  const struct { const char* label; bool appended; } kLayouts[] = {
      // label              new blocks after the end of the file
      {"over_the_index",    false},
      {"after_the_end",     true},
  };
  // clang-format on
  for (const auto& layout : kLayouts) {
    SCOPED_TRACE(layout.label);
    TwoEntryArchive().WriteTo(archive);
    if (layout.appended) {
      Bytes file = ArchiveBytes();
      file.resize(file.size() + (2 << 20), 0x5A);  // a long tail is not written over
      WriteFileBytes(archive, file);
    }
    const Bytes before = ArchiveBytes();
    SecondFileWindow stopping([] { SignalStop().Ask(SIGINT); });
    session.ArchivePath = archive;
    try {
      GZPAddExecute(stopping, session,
                    std::vector<std::string>{MakeFile("a", Repetitive(5000)), MakeFile("b", "b")},
                    SignalStop());
      ADD_FAILURE() << "no stop";
    } catch (const Interrupted& e) {
      EXPECT_EQ(e.ExitStatus(), 130);
    }
    SignalStop().Forget();
    EXPECT_EQ(ArchiveBytes(), before);
    EXPECT_EQ(stopping.RowCount(), 0u);
  }
}

TEST_F(AddRules, NameOf254BytesIsStoredWithNameLength255) {
  ArchiveBuilder().WriteTo(archive);
  const std::string name(254, 'm');
  Add({MakeFile(name, "d")});
  const Bytes bytes = ArchiveBytes();
  const int32_t indexAt = LoadI32At(bytes, 4);
  EXPECT_EQ(bytes.at(indexAt + 8 + 17), 255);
  EXPECT_EQ(bytes.size(), size_t(indexAt + 8 + 18 + 255));
  EXPECT_EQ(RowNames(), std::vector<std::string>{name});
}

// Archives in which a block lies after the start of the index: Add leaves every old
// byte in place and writes the new blocks and index after the end of the file.
struct BeyondIndexCase {
  const char* label;
  int64_t indexInsideBlock;  // -1: the block follows the index; else its index offset
};
void PrintTo(const BeyondIndexCase& c, std::ostream* os) {
  *os << c.label;
}

const BeyondIndexCase kBeyondIndexCases[] = {
    {"block_after_index", -1},
    {"index_inside_block", 40},
};

class AddBeyondIndex : public RewriteTest, public ::testing::WithParamInterface<BeyondIndexCase> {};

TEST_P(AddBeyondIndex, AppendsAfterTheEnd) {
  const std::string first = "first block", late = Repetitive(120);
  const Bytes blockA = StoredBlock(first);
  const Bytes blockB = StoredBlock(late);
  const int32_t bAt = int32_t(8 + blockA.size());
  std::vector<RawEntry> entries = {StoredEntry("a", first, 8), StoredEntry("b", late, bAt)};
  const Bytes index = RawIndex(5, entries);
  const int64_t inside = GetParam().indexInsideBlock;
  const int32_t indexAt = inside < 0 ? bAt : bAt + int32_t(inside);
  Bytes file = RawHeader(indexAt);
  Put(file, 8, blockA);
  if (inside < 0) {
    Put(file, bAt + int64_t(index.size()), blockB);
    entries[1].startOffset = bAt + int32_t(index.size());
    Put(file, indexAt, RawIndex(5, entries));
  } else {
    Put(file, bAt, blockB);
    Put(file, indexAt, index);  // the index overwrites part of b's payload
  }
  WriteFileBytes(archive, file);
  const ArchiveContent old = ReadContent(archive);

  Add({MakeFile("c", "added")});

  const Bytes bytes = ArchiveBytes();
  ASSERT_GE(bytes.size(), file.size());
  EXPECT_TRUE(std::equal(file.begin() + 8, file.end(), bytes.begin() + 8));
  const ArchiveContent now = ReadContent(archive);
  ASSERT_EQ(now.files.size(), 3u);
  EXPECT_EQ(now.files[0], old.files[0]);
  EXPECT_EQ(now.files[1], old.files[1]);
  EXPECT_EQ(now.files[2].data, ToBytes("added"));
  EXPECT_EQ(now.preservedWord, 5);
  EXPECT_EQ(LoadI32At(bytes, 4), int32_t(file.size() + StoredBlock("added").size()));
}

// An index that begins inside the archive header: writing new blocks from its start
// would overwrite the header, so they go after the end of the file.
TEST_F(AddRules, IndexInsideTheHeaderIsNotWrittenOver) {
  for (int32_t indexAt : {0, 4}) {
    SCOPED_TRACE("index at " + std::to_string(indexAt));
    Bytes file = RawHeader(indexAt);
    file.resize(size_t(indexAt) + 8, 0);  // the index header ends the file; no entries
    file.resize(std::max<size_t>(file.size(), 8), 0);
    WriteFileBytes(archive, file);
    const int32_t preserved = LoadI32At(file, indexAt);

    Add({MakeFile("c", "added")});

    const Bytes bytes = ArchiveBytes();
    EXPECT_EQ(LoadI32At(bytes, 0), kSignature);
    EXPECT_TRUE(std::equal(file.begin() + 8, file.end(), bytes.begin() + 8));
    const ArchiveContent now = ReadContent(archive);
    ASSERT_EQ(now.files.size(), 1u);
    EXPECT_EQ(now.files[0].data, ToBytes("added"));
    EXPECT_EQ(now.preservedWord, preserved);
    EXPECT_EQ(RowNames(), std::vector<std::string>{"c"});
  }
}

// The archive chosen as a file to add, by its own path and by a second name of the same
// file: each new entry holds the archive as it was before the command, in both layouts.
TEST_F(AddRules, ArchiveItselfIsAddedAsItWasBefore) {
  Bytes blockAfterIndex = RawHeader(8);
  Put(blockAfterIndex, 8, RawIndex(3, {StoredEntry("late", "after the index", 8 + 8 + 22)}));
  Put(blockAfterIndex, 8 + 8 + 22, StoredBlock("after the index"));
  ArchiveBuilder b;
  b.Compressed("first.txt", Repetitive(700), 0).Stored("second.bin", "stored bytes");
  const std::string link = dir.File("same.gzp");
  for (const Bytes& before : {b.Build(), blockAfterIndex}) {
    WriteFileBytes(archive, before);
    std::filesystem::remove(link);
    std::filesystem::create_hard_link(archive, link);
    const size_t oldCount = ReadContent(archive).files.size();

    Add({archive, MakeFile("other", "other bytes"), link});

    const ArchiveContent now = ReadContent(archive);
    ASSERT_EQ(now.files.size(), oldCount + 3);
    EXPECT_EQ(now.files[oldCount].data, before);
    EXPECT_EQ(now.files[oldCount + 1].data, ToBytes("other bytes"));
    EXPECT_EQ(now.files[oldCount + 2].data, before);
    EXPECT_EQ(now.files[oldCount + 2].name, "same.gzp");
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AddBeyondIndex, ::testing::ValuesIn(kBeyondIndexCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quarvel::test
