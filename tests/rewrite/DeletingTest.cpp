// Delete: the compacted archive byte for byte, the selection rules, the layouts this
// program never writes, and the refusals that leave the archive untouched.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <random>

#include "core/Error.h"
#include "ops/ListedRows.h"
#include "ops/MultiSource.h"
#include "tests/rewrite/RewriteFixture.h"
#include "tests/support/Seed.h"
#include "view/DeleteRows.h"
#include "view/Opening.h"
#include "view/Sorting.h"

namespace quarvel::test {
namespace {

std::string Repetitive(size_t n, const std::string& unit) {
  std::string s;
  while (s.size() < n) s += unit;
  s.resize(n);
  return s;
}

std::string Noise(size_t n, std::mt19937& rng) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Block sizes vary so that both kinds of move occur: a small gap before a big block
// (its new place overlaps its old one) and a big gap before small blocks.
struct Piece {
  std::string name;
  std::string data;
  bool compressed;
};

std::vector<Piece> FourPieces() {
  std::mt19937 rng(7);
  return {{"a.txt", "ten bytes!", false},
          {"b.dat", Repetitive(2000, "compressible text, "), true},
          {"c.wav", Noise(300, rng), false},
          {"d.bin", Repetitive(90, "xyz"), true}};
}

ArchiveBuilder BuildOf(const std::vector<Piece>& pieces, const std::set<std::string>& without) {
  ArchiveBuilder b;
  b.PreservedWord(0x0BADF00D);
  for (const Piece& p : pieces) {
    if (without.count(p.name)) continue;
    if (p.compressed) {
      b.Compressed(p.name, p.data, 0);
    } else {
      b.Stored(p.name, p.data, 0x4A2B3C4D);
    }
  }
  return b;
}

struct Tunings {
  const char* label;
  RewriteTuning tuning;
};
void PrintTo(const Tunings& c, std::ostream* os) {
  *os << c.label;
}

const Tunings kTunings[] = {
    {"default", RewriteTuning{}},
    {"tiny_batches", RewriteTuning{64, 7}},
    {"small_batches", RewriteTuning{700, 256}},
};

// ---------------------------------------------------------------------------
// Which entries go, byte for byte
// ---------------------------------------------------------------------------

struct DeleteCase {
  const char* label;
  std::set<std::string> selected;
};
void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.label;
}

const DeleteCase kDeleteCases[] = {
    // label        selected names
    {"first", {"a.txt"}},
    {"second", {"b.dat"}},
    {"third", {"c.wav"}},
    {"last", {"d.bin"}},
    {"first_and_third", {"a.txt", "c.wav"}},
    {"all_but_last", {"a.txt", "b.dat", "c.wav"}},
    {"all", {"a.txt", "b.dat", "c.wav", "d.bin"}},
};

class DeleteSelected : public RewriteTest,
                       public ::testing::WithParamInterface<std::tuple<DeleteCase, Tunings>> {};

TEST_P(DeleteSelected, LeavesTheCompactArchiveOfTheRest) {
  const auto& [c, t] = GetParam();
  Tuning() = t.tuning;
  BuildOf(FourPieces(), {}).WriteTo(archive);
  DeleteNames(c.selected);
  const ArchiveBuilder expected = BuildOf(FourPieces(), c.selected);
  EXPECT_EQ(ArchiveBytes(), expected.Build());
  std::vector<std::string> names;
  for (const IndexEntry& e : expected.Entries()) names.push_back(e.name);
  EXPECT_EQ(RowNames(), names);
  EXPECT_EQ(window.StatusText(), "\"" + archive + "\"");
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteSelected,
                         ::testing::Combine(::testing::ValuesIn(kDeleteCases),
                                            ::testing::ValuesIn(kTunings)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) + "_" +
                                  std::get<1>(info.param).label;
                         });

using DeleteRules = RewriteTest;

TEST_F(DeleteRules, EveryEntryGoneLeaves16BytesWithThePreservedWord) {
  BuildOf(FourPieces(), {}).WriteTo(archive);
  DeleteNames({"a.txt", "b.dat", "c.wav", "d.bin"});
  EXPECT_EQ(ArchiveBytes(),
            (Bytes{0x01, 0xF1, 0x08, 0x66, 8, 0, 0, 0, 0x0D, 0xF0, 0xAD, 0x0B, 0, 0, 0, 0}));
  EXPECT_EQ(window.RowCount(), 0u);
}

// Another writer deletes b1 between the listing and the delete of b2: every later block
// has moved, so the old rows' Startpos texts point into other blocks. Deleting through
// them would remove by a list that no longer describes the file.
TEST_F(DeleteRules, AnArchiveRewrittenSinceTheListingIsListedAgainUntouched) {
  ArchiveBuilder()
      .Stored("b1", "first")
      .Stored("b2", "second")
      .Stored("b3", "third")
      .WriteTo(archive);
  List();
  {
    MemoryWindow other;
    Session otherSession;
    GZPOpenMain(other, otherSession, archive);
    other.SetSelected(0, true);
    Delete1Click(other, otherSession, NoStop());
  }
  const Bytes afterOther = ArchiveBytes();
  window.SetSelected(1, true);  // b2, as listed before

  EXPECT_THROW(Delete1Click(window, session, NoStop()), ArchiveChanged);

  EXPECT_EQ(ArchiveBytes(), afterOther);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"b2", "b3"}));
  EXPECT_EQ(window.RowAt(0).Startpos(), "8");
}

// A selected row that no entry of the archive matches was listed before another program
// rewrote the archive: nothing is written, and the list shows the archive as it is. Here
// the index begins inside the archive header and holds no entry at all.
TEST_F(DeleteRules, ARowOfAnEmptyIndexInsideTheHeaderIsAChangedArchive) {
  for (int32_t indexAt : {0, 4}) {
    SCOPED_TRACE("index at " + std::to_string(indexAt));
    Bytes file = RawHeader(indexAt);
    file.resize(size_t(indexAt) + 8, 0);  // entryCount 0 ends the file
    WriteFileBytes(archive, file);
    SelectOnlyRowNamed("x");
    const long writes = faults::WritesSoFar();

    EXPECT_THROW(Delete1Click(window, session, NoStop()), ArchiveChanged);

    EXPECT_EQ(faults::WritesSoFar(), writes);
    EXPECT_EQ(ArchiveBytes(), file);
    EXPECT_EQ(window.RowCount(), 0u);
  }
}

// A row stands for its own entry: the other entries of its name stay, whichever of them
// was chosen and however the list is sorted.
TEST_F(DeleteRules, OneOfTwoRowsOfANameRemovesOnlyItsOwnEntry) {
  const ArchiveBuilder both =
      ArchiveBuilder().Stored("x", "one").Stored("y", "keep").Stored("x", "two");
  both.WriteTo(archive);
  List();
  window.SetSelected(0, true);
  Delete1Click(window, session, NoStop());
  EXPECT_EQ(ArchiveBytes(), ArchiveBuilder().Stored("y", "keep").Stored("x", "two").Build());

  both.WriteTo(archive);
  List();
  window.SortRows(CompareRows, 3);  // by Name, descending: y first
  ASSERT_EQ(window.RowAt(0).Name(), "y");
  for (size_t i = 0; i < window.RowCount(); ++i)
    window.SetSelected(i, window.RowAt(i).Startpos() == "47");  // x "two"
  Delete1Click(window, session, NoStop());
  EXPECT_EQ(ArchiveBytes(), ArchiveBuilder().Stored("x", "one").Stored("y", "keep").Build());
}

// The operation without a window: entries by position, checked against what was seen.
TEST_F(DeleteRules, DeleteEntriesRemovesExactlyTheChosenPositions) {
  ArchiveBuilder().Stored("x", "one").Stored("y", "keep").Stored("x", "two").WriteTo(archive);
  // position  name  startOffset  packedSize  originalSize
  const ChosenEntry second{2, "x", 47, 19, 3};
  // clang-format off
  const struct { const char* label; ChosenEntry seen; } kStale[] = {
      {"position past the end", {3, "x", 47, 19, 3}},
      {"another name",          {2, "y", 47, 19, 3}},
      {"another offset",        {2, "x", 8, 19, 3}},
      {"another size",          {2, "x", 47, 19, 4}},
  };
  // clang-format on
  const Bytes before = ArchiveBytes();
  for (const auto& stale : kStale) {
    SCOPED_TRACE(stale.label);
    EXPECT_THROW(DeleteEntries(archive, {second, stale.seen}, NoStop()), ArchiveChanged);
    EXPECT_EQ(ArchiveBytes(), before);
  }
  const DeleteResult result = DeleteEntries(archive, {second}, NoStop());
  EXPECT_FALSE(result.badSignature);
  EXPECT_EQ(result.removed, 1u);
  EXPECT_EQ(ArchiveBytes(), ArchiveBuilder().Stored("x", "one").Stored("y", "keep").Build());
  EXPECT_EQ(result.index, ListEntries(archive).entries);
}

// Rows alike in every text are entries alike in every field: two of them chosen, two go.
TEST_F(DeleteRules, RowsAlikeInEveryTextRemoveAsManyEntries) {
  Bytes file = RawHeader(8 + 21);
  Put(file, 8, StoredBlock("twice"));
  const RawEntry twin = StoredEntry("t", "twice", 8);
  Put(file, 8 + 21, RawIndex(0, {twin, twin, twin}));
  WriteFileBytes(archive, file);
  List();
  window.SetSelected(0, true);
  window.SetSelected(2, true);
  Delete1Click(window, session, NoStop());
  EXPECT_EQ(ArchiveBytes(), ArchiveBuilder().Stored("t", "twice").Build());
}

// Entries that differ only where no row shows it (two dates that both read "unknown",
// two methods that both read "none"): rows listed in index order stay in it under a
// stable sort, so each row still removes its own entry.
TEST_F(DeleteRules, RowsAlikeRemoveTheirOwnEntriesInIndexOrder) {
  RawEntry first = StoredEntry("t", "twice", 8);
  RawEntry second = first;
  RawEntry third = first;
  second.fileDate = 1;  // month 0: "unknown", as 0 is
  third.method = 7;     // a stored block of an unknown method: "none" as well
  for (const size_t chosen : {size_t{1}, size_t{2}}) {
    SCOPED_TRACE("row " + std::to_string(chosen));
    Bytes file = RawHeader(8 + 21);
    Put(file, 8, StoredBlock("twice"));
    Put(file, 8 + 21, RawIndex(0, {first, second, third}));
    WriteFileBytes(archive, file);
    List();
    ASSERT_EQ(window.RowAt(1).Text(kColDate), window.RowAt(0).Text(kColDate));
    window.SortRows(CompareRows, 2);  // by Name: all alike, the order stays
    window.SetSelected(chosen, true);
    Delete1Click(window, session, NoStop());
    std::vector<RawEntry> kept = {first, second, third};
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(chosen));
    // Each kept entry gets a whole copy of the shared block; what tells them apart stays.
    File result = File::Open(archive, OpenMode::ReadOnly);
    const std::vector<IndexEntry> now =
        ReadIndex(result, ReadIndexHeader(result, ReadArchiveHeader(result).indexOffset));
    ASSERT_EQ(now.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(now[k].fileDate, kept[k].fileDate);
      EXPECT_EQ(now[k].method, kept[k].method);
    }
  }
}

TEST_F(DeleteRules, NamesMatchInTheirExactCase) {
  ArchiveBuilder().Stored("a.txt", "lower").Stored("A.TXT", "upper").WriteTo(archive);
  DeleteNames({"A.TXT"});
  EXPECT_EQ(ArchiveBytes(), ArchiveBuilder().Stored("a.txt", "lower").Build());
}

TEST_F(DeleteRules, NoSelectionDoesNotEvenOpenTheFile) {
  BuildOf(FourPieces(), {}).WriteTo(archive);
  List();
  const Bytes before = ArchiveBytes();
  const size_t statusTexts = window.StatusHistory().size();
  std::filesystem::remove(archive);  // an open would now fail
  const long reads = faults::ReadsSoFar();
  EXPECT_NO_THROW(Delete1Click(window, session, NoStop()));
  EXPECT_EQ(faults::ReadsSoFar(), reads);
  EXPECT_EQ(window.RowCount(), 4u);
  EXPECT_EQ(window.StatusHistory().size(), statusTexts);
  EXPECT_FALSE(std::filesystem::exists(archive));
}

// Rows of two archives, as the merged view shows them: the archive of the last selected
// row loses every entry named by any selected row, and is listed alone afterwards.
// In the merged view each archive loses exactly the entries of its selected rows, and the
// view is the merged view again. y, shown from other.gzp, stays in both.
TEST_F(DeleteRules, EachMergedArchiveLosesExactlyItsSelectedRows) {
  const std::string other = dir.File("other.gzp");
  ArchiveBuilder().Stored("x", "x of other").Stored("y", "y of other").WriteTo(other);
  ArchiveBuilder().Stored("y", "y of test").Stored("z", "z of test").WriteTo(archive);
  MemoryWindow merged;
  GZPMultiSourceExecute(merged, session, std::vector<std::string>{archive, other});
  ASSERT_EQ(merged.RowCount(), 3u);  // x, y from other.gzp; z from test.gzp
  merged.SetSelected(0, true);
  merged.SetSelected(2, true);

  Delete1Click(merged, session, NoStop());

  EXPECT_EQ(ReadFileBytes(other), ArchiveBuilder().Stored("y", "y of other").Build());
  EXPECT_EQ(ArchiveBytes(), ArchiveBuilder().Stored("y", "y of test").Build());
  ASSERT_EQ(merged.RowCount(), 1u);
  EXPECT_EQ(merged.RowAt(0).Name(), "y");
  EXPECT_EQ(merged.RowAt(0).Source(), "other.gzp test.gzp");
  EXPECT_EQ(merged.StatusText(), archive);  // the last archive merged
  EXPECT_TRUE(session.ListedMerged);
}

// A selected row whose name the archive does not hold was listed before the archive
// changed: nothing is rewritten, not even the gap and the stray tail.
TEST_F(DeleteRules, ARowNoEntryMatchesIsAChangedArchive) {
  const Bytes blockA = StoredBlock("aaaa"), blockB = StoredBlock("bbbbbb");
  const int32_t bAt = int32_t(8 + blockA.size() + 30);
  const int32_t indexAt = bAt + int32_t(blockB.size());
  Bytes file = RawHeader(indexAt);
  Put(file, 8, blockA);
  Put(file, bAt, blockB);
  Put(file, indexAt, RawIndex(3, {StoredEntry("a", "aaaa", 8), StoredEntry("b", "bbbbbb", bAt)}));
  Put(file, int64_t(file.size()), Bytes(17, 0x55));
  WriteFileBytes(archive, file);
  SelectOnlyRowNamed("not there");
  EXPECT_THROW(Delete1Click(window, session, NoStop()), ArchiveChanged);
  EXPECT_EQ(ArchiveBytes(), file);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DeleteRules, OldEntriesAreWrittenBackInTheWritersForm) {
  const Bytes blockA = StoredBlock("alpha"), blockB = StoredBlock("beta"),
              blockC = StoredBlock("gone");
  RawEntry a = StoredEntry("", "alpha", 8);
  a.nameBytes.clear();  // nameLength 0
  RawEntry b = StoredEntry("", "beta", int32_t(8 + blockA.size()));
  b.nameBytes = {'n', 'a', 'm', 'X'};  // last byte not zero
  const RawEntry c = StoredEntry("gone", "gone", int32_t(8 + blockA.size() + blockB.size()));
  const int32_t indexAt = c.startOffset + int32_t(blockC.size());
  Bytes file = RawHeader(indexAt);
  Put(file, 8, blockA);
  Put(file, a.packedSize + 8, blockB);
  Put(file, c.startOffset, blockC);
  Put(file, indexAt, RawIndex(-5, {a, b, c}));
  WriteFileBytes(archive, file);

  DeleteNames({"gone"});

  a.nameBytes = {0};
  b.nameBytes = {'n', 'a', 'm', 0};
  Bytes expected(file.begin(), file.begin() + c.startOffset);
  Put(expected, 0, RawHeader(c.startOffset));
  Put(expected, c.startOffset, RawIndex(-5, {a, b}));
  EXPECT_EQ(ArchiveBytes(), expected);
}

TEST_F(DeleteRules, WrongSignatureChangesNothing) {
  Bytes file = BuildOf(FourPieces(), {}).Build();
  WriteFileBytes(archive, file);
  List();
  file[3] = 0x67;
  WriteFileBytes(archive, file);
  window.SetSelected(1, true);
  EXPECT_NO_THROW(Delete1Click(window, session, NoStop()));
  EXPECT_EQ(window.StatusText(), "Error: invalid signature in file");
  EXPECT_EQ(ArchiveBytes(), file);
  EXPECT_EQ(window.RowCount(), 4u);
}

TEST_F(DeleteRules, ReadOnlyArchiveFailsUnchanged) {
  BuildOf(FourPieces(), {}).WriteTo(archive);
  List();
  const Bytes before = ArchiveBytes();
  std::filesystem::permissions(archive, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
  window.SetSelected(0, true);
  const int code = RefusedAccessInChild([&] { Delete1Click(window, session, NoStop()); });
  if (code == kCannotDropRoot) GTEST_SKIP() << "running as root and cannot give root up";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ArchiveBytes(), before);
}

TEST_F(DeleteRules, RelativePathIsOpenedFromTheCurrentFolder) {
  BuildOf(FourPieces(), {}).WriteTo(archive);
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  GZPOpenMain(window, session, "test.gzp");
  window.SetSelected(0, true);
  Delete1Click(window, session, NoStop());
  std::filesystem::current_path(home);
  EXPECT_EQ(ArchiveBytes(), BuildOf(FourPieces(), {"a.txt"}).Build());
  EXPECT_EQ(window.StatusText(), "\"test.gzp\"");
}

// ---------------------------------------------------------------------------
// Layouts this program never writes
// ---------------------------------------------------------------------------

// The index lists c, a, b while the blocks lie a, b, c: blocks keep their order of
// position, the index its own order.
TEST_F(DeleteRules, EntriesOutOfPositionOrderAreCompacted) {
  const std::string dataA(50, 'a'), dataB(200, 'b'), dataC(400, 'c');
  const int32_t bAt = 8 + 66, cAt = bAt + 216, indexAt = cAt + 416;
  Bytes file = RawHeader(indexAt);
  Put(file, 8, StoredBlock(dataA));
  Put(file, bAt, StoredBlock(dataB));
  Put(file, cAt, StoredBlock(dataC));
  Put(file, indexAt,
      RawIndex(0, {StoredEntry("c", dataC, cAt), StoredEntry("a", dataA, 8),
                   StoredEntry("b", dataB, bAt)}));
  WriteFileBytes(archive, file);
  Tuning() = RewriteTuning{100, 33};

  DeleteNames({"a"});

  Bytes expected = RawHeader(8 + 216 + 416);
  Put(expected, 8, StoredBlock(dataB));
  Put(expected, 8 + 216, StoredBlock(dataC));
  Put(expected, 8 + 216 + 416,
      RawIndex(0, {StoredEntry("c", dataC, 8 + 216), StoredEntry("b", dataB, 8)}));
  EXPECT_EQ(ArchiveBytes(), expected);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"c", "b"}));
}

// Entries that share one block, and one whose block lies inside another's payload:
// each ends up with an intact copy of its own.
TEST_F(DeleteRules, SharedAndOverlappingBlocksEachKeepAnIntactCopy) {
  for (const Tunings& t : kTunings) {
    SCOPED_TRACE(t.label);
    Tuning() = t.tuning;
    const std::string inner = "inner block data";
    const Bytes innerBlock = StoredBlock(inner);
    const std::string outer = "outer:" + std::string(innerBlock.begin(), innerBlock.end()) + ":end";
    const std::string gone(100, 'g');
    const int32_t goneAt = 8, outerAt = 8 + 116, innerAt = outerAt + 16 + 6;
    const int32_t indexAt = outerAt + int32_t(outer.size()) + 16;
    Bytes file = RawHeader(indexAt);
    Put(file, goneAt, StoredBlock(gone));
    Put(file, outerAt, StoredBlock(outer));
    Put(file, indexAt,
        RawIndex(9,
                 {StoredEntry("shared1", outer, outerAt), StoredEntry("gone", gone, goneAt),
                  StoredEntry("inner", inner, innerAt), StoredEntry("shared2", outer, outerAt)}));
    WriteFileBytes(archive, file);
    ArchiveContent expected = ReadContent(archive);
    expected.files.erase(expected.files.begin() + 1);

    DeleteNames({"gone"});

    EXPECT_EQ(ReadContent(archive), expected);
    const Bytes bytes = ArchiveBytes();
    const int32_t blocks = 2 * (int32_t(outer.size()) + 16) + int32_t(inner.size()) + 16;
    EXPECT_EQ(LoadI32At(bytes, 4), 8 + blocks);
    EXPECT_EQ(bytes.size(), size_t(8 + blocks + 8 + 3 * 18 + 8 + 6 + 8));
  }
}

// A kept block that begins inside the archive header (bytes 4 to 8 are both the index
// offset and the block's packedSize) and ends inside the index header: its copy holds the
// header bytes as they were, not those of an index the command switched to on the way.
TEST_F(DeleteRules, BlockOverlappingTheArchiveHeaderKeepsItsBytes) {
  for (const Tunings& t : kTunings) {
    SCOPED_TRACE(t.label);
    Tuning() = t.tuning;
    const std::string payload = std::string(44, 'p') + "ABCD";  // ends with preservedWord
    const int32_t indexAt = int32_t(payload.size()) + 16;
    Bytes file = RawHeader(indexAt);
    Put(file, 4, StoredBlock(payload));
    Put(file, indexAt,
        RawIndex(0x44434241, {StoredEntry("hdr", payload, 4), StoredEntry("gone", payload, 4)}));
    WriteFileBytes(archive, file);
    ArchiveContent expected = ReadContent(archive);
    expected.files.pop_back();

    DeleteNames({"gone"});

    EXPECT_EQ(ReadContent(archive), expected);
    const Bytes bytes = ArchiveBytes();
    EXPECT_TRUE(std::equal(file.begin() + 4, file.begin() + 4 + indexAt, bytes.begin() + 8));
  }
}

// A kept block that does not lie wholly inside the file: refused before anything moves.
struct OutsideCase {
  const char* label;
  int32_t startOffset;  // of the kept entry "bad"; the file is 8 + 26 + 26 + index long
  int32_t packedSize;
};
void PrintTo(const OutsideCase& c, std::ostream* os) {
  *os << c.label;
}

const OutsideCase kOutsideCases[] = {
    // label             startOffset   packedSize
    {"negative_start", -4, 26},    {"short_block", 34, 15},           {"negative_size", 34, -26},
    {"ends_beyond_end", 34, 5000}, {"starts_beyond_end", 100000, 26},
};

class DeleteOutside : public RewriteTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(DeleteOutside, RefusesAndLeavesTheArchiveUntouched) {
  const OutsideCase& c = GetParam();
  Bytes file = RawHeader(8 + 26 + 26);
  Put(file, 8, StoredBlock("first data"));
  Put(file, 34, StoredBlock("other data"));
  RawEntry bad = StoredEntry("bad", "other data", c.startOffset);
  bad.packedSize = c.packedSize;
  Put(file, 60, RawIndex(0, {StoredEntry("first", "first data", 8), bad}));
  WriteFileBytes(archive, file);
  List();
  window.SetSelected(0, true);  // "first"
  const long writes = faults::WritesSoFar();
  try {
    Delete1Click(window, session, NoStop());
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("\"bad\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(faults::WritesSoFar(), writes);
  EXPECT_EQ(ArchiveBytes(), file);
  EXPECT_EQ(window.RowCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteOutside, ::testing::ValuesIn(kOutsideCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DeleteRules, DeletedEntryMayPointAnywhere) {
  Bytes file = RawHeader(8 + 26);
  Put(file, 8, StoredBlock("first data"));
  RawEntry bad = StoredEntry("bad", "whatever", 1 << 30);
  Put(file, 34, RawIndex(0, {StoredEntry("first", "first data", 8), bad}));
  WriteFileBytes(archive, file);
  DeleteNames({"bad"});
  EXPECT_EQ(ArchiveBytes(), ArchiveBuilder().Stored("first", "first data").Build());
}

// ---------------------------------------------------------------------------
// An index that cannot be read fails both commands before anything is written
// ---------------------------------------------------------------------------

struct DamageCase {
  const char* label;
  int32_t indexOffset;  // of a 66-byte archive whose index is at 34
  int32_t entryCount;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.label;
}

const DamageCase kDamageCases[] = {
    // label               indexOffset  entryCount
    {"negative_count", 34, -1},
    {"index_cut_short", 34, 2},
    {"index_beyond_end", 500, 1},
    {"negative_offset", -8, 1},
};

class UnreadableIndex : public RewriteTest,
                        public ::testing::WithParamInterface<std::tuple<DamageCase, bool>> {};

TEST_P(UnreadableIndex, FailsWithNothingWritten) {
  const auto& [c, adding] = GetParam();
  Bytes file = RawHeader(c.indexOffset);
  Put(file, 8, StoredBlock("first data"));
  RawEntry entry = StoredEntry("first", "first data", 8);
  Bytes index = RawIndex(0, {entry});
  Put(index, 4,
      Bytes{uint8_t(c.entryCount), uint8_t(c.entryCount >> 8), uint8_t(c.entryCount >> 16),
            uint8_t(c.entryCount >> 24)});
  Put(file, 34, index);
  WriteFileBytes(archive, file);
  const std::string chosen = MakeFile("x", "data");
  SelectOnlyRowNamed("first");
  const long writes = faults::WritesSoFar();
  if (adding) {
    EXPECT_THROW(Add({chosen}), Error);
  } else {
    EXPECT_THROW(Delete1Click(window, session, NoStop()), Error);
  }
  EXPECT_EQ(faults::WritesSoFar(), writes);
  EXPECT_EQ(ArchiveBytes(), file);
  EXPECT_EQ(window.RowCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableIndex,
                         ::testing::Combine(::testing::ValuesIn(kDamageCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) +
                                  (std::get<1>(info.param) ? "_add" : "_delete");
                         });

// ---------------------------------------------------------------------------
// Random archives: byte-exact when laid out as this program writes them, intact and
// without gaps when their index lists the blocks in another order.
// ---------------------------------------------------------------------------

TEST_F(DeleteRules, RandomArchivesAndSelections) {
  const uint32_t seed = TestSeed();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const int64_t batches[] = {40, 300, 5000, int64_t{1} << 26};
  for (int round = 0; round < 24; ++round) {
    std::vector<Piece> pieces;
    const int count = 1 + int(rng() % 30);
    for (int i = 0; i < count; ++i) {
      const size_t n = rng() % 4 == 0 ? rng() % 4000 : rng() % 200;
      pieces.push_back({"f" + std::to_string(i), Noise(n, rng), false});
    }
    std::set<std::string> gone;
    for (const Piece& p : pieces)
      if (rng() % 3 == 0) gone.insert(p.name);
    Tuning() = RewriteTuning{batches[rng() % 4], int64_t(1 + rng() % 5000)};

    const bool shuffled = rng() % 2 == 0;
    ArchiveBuilder b = BuildOf(pieces, {});
    Bytes file = b.Build();
    if (shuffled) {  // same blocks, index in another order
      std::vector<IndexEntry> entries = b.Entries();
      std::shuffle(entries.begin(), entries.end(), rng);
      const Bytes index = EncodeIndex(0x0BADF00D, entries);
      file.resize(size_t(LoadI32At(file, 4)));
      file.insert(file.end(), index.begin(), index.end());
    }
    WriteFileBytes(archive, file);
    ArchiveContent expected = ReadContent(archive);
    std::erase_if(expected.files, [&](const StoredFile& f) { return gone.count(f.name) > 0; });

    DeleteNames(gone);

    SCOPED_TRACE("round " + std::to_string(round));
    if (!shuffled) {
      ASSERT_EQ(ArchiveBytes(), BuildOf(pieces, gone).Build());
    } else {
      ASSERT_EQ(ReadContent(archive), expected);
      int64_t blocks = 0;
      for (const StoredFile& f : expected.files) blocks += f.packedSize;
      ASSERT_EQ(LoadI32At(ArchiveBytes(), 4), 8 + blocks);
    }
  }
}

// The safety must not cost a sync per block: a few per batch of many megabytes.
TEST_F(DeleteRules, SyncsStayFewAndBytesAtMostTwiceTheMoved) {
  std::mt19937 rng(11);
  std::vector<Piece> pieces;
  for (int i = 0; i < 200; ++i)
    pieces.push_back({"p" + std::to_string(i), Noise(20000, rng), false});
  BuildOf(pieces, {}).WriteTo(archive);
  DeleteNames({"p0"});
  ASSERT_EQ(ArchiveBytes(), BuildOf(pieces, {"p0"}).Build());
  const RewriteStats& stats = LastRewriteStats();
  const uint64_t moved = 199 * 20016;
  EXPECT_LE(stats.syncs, 12u);
  EXPECT_LE(stats.bytesWritten, 2 * moved + 64 * 1024);
}

// Adjacent blocks move as one copy: the writes follow the chunks moved, not the blocks.
TEST_F(DeleteRules, ManySmallBlocksMoveInChunksNotOneByOne) {
  std::mt19937 rng(5);
  std::vector<Piece> pieces;
  for (int i = 0; i < 3000; ++i)
    pieces.push_back({"s" + std::to_string(i), Noise(300 + rng() % 200, rng), false});
  for (const std::set<std::string>& gone :
       {std::set<std::string>{"s0"}, std::set<std::string>{"s0", "s1500", "s2999"}}) {
    BuildOf(pieces, {}).WriteTo(archive);
    Tuning() = RewriteTuning{int64_t{1} << 26, int64_t{1} << 16};
    DeleteNames(gone);
    ASSERT_EQ(ArchiveBytes(), BuildOf(pieces, gone).Build());
    const RewriteStats& stats = LastRewriteStats();
    const uint64_t chunks = stats.bytesWritten / (uint64_t{1} << 16) + 1;
    EXPECT_LE(stats.writes, 2 * chunks + 24) << "writes " << stats.writes;
  }
}

}  // namespace
}  // namespace quarvel::test
