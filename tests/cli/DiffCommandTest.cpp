// gzp diff A B: one line per name that differs, names as the game looks them up, contents
// compared as they decode; exit status 0 same, 1 differ, 2 trouble.
#include <gtest/gtest.h>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Long and repetitive, so that its stored and compressed blocks differ widely while decoding to
// the same bytes.
const std::string kScript(5000, 's');

// The tests share four archives and a text file: a.gzp and b.gzp differ in each way that diff
// reports, while copy.gzp and b-again.gzp hold the same names and contents in unlike form.
class DiffCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each way of differing, beside names held alike: "same.txt" stored in one and compressed
    // in the other, "Case.TGA" in other letter case, "twice.wav" held twice in A, its first
    // entry the same as B's.
    WriteArchive(dir_, "a.gzp",
                 ArchiveBuilder()
                     .Stored("same.txt", kScript)
                     .Stored("gone.bin", "only in a")
                     .Stored("Case.TGA", "pixels")
                     .Stored("twice.wav", "first")
                     .Stored("changed.txt", "old words")
                     .Stored("caf\xe9.txt", "coffee")
                     .Stored("TWICE.WAV", "second"));
    // \xc9 and \xe9 are É and é as single bytes. The dot after them matters: a hex escape takes in
    // all the hex digits that follow it.
    WriteArchive(dir_, "b.gzp",
                 ArchiveBuilder()
                     .Stored("new.bin", "only in b")
                     .Compressed("same.txt", kScript)
                     .Stored("case.tga", "pixels")
                     .Stored("changed.txt", "new words")
                     .Stored("twice.wav", "first")
                     .Stored("CAF\xc9.TXT", "tea"));
    WriteArchive(dir_, "copy.gzp",
                 ArchiveBuilder().Compressed("SAME.TXT", kScript).Stored("new.bin", "only in b"));
    WriteFileText(dir_.File("text.txt"), "not an archive at all");
    WriteArchive(dir_, "b-again.gzp",
                 ArchiveBuilder().Stored("same.txt", kScript).Stored("new.bin", "only in b"));
  }
  // The locale is fixed because the expected texts hold é and É in UTF-8, while the archives hold
  // one byte for each.
  GzpResult Run(const std::vector<std::string>& args) {
    return RunGzpInLocale(args, dir_.Path(), "C.UTF-8");
  }
  TempDir dir_;
};

// Names from A come first, in A's index order with removed and changed ones mixed; names held by B
// alone follow in B's order.
TEST_F(DiffCommandTest, OneLinePerNameThatDiffersInEachWay) {
  const GzpResult r = Run({"diff", "a.gzp", "b.gzp"});
  EXPECT_EQ(r.status, 1);
  // "CAFÉ.TXT" is not the same name to the game: only ASCII letters fold.
  EXPECT_EQ(r.out,
            "- gone.bin\n"
            "* changed.txt\n"
            "- café.txt\n"
            "+ new.bin\n"
            "+ CAFÉ.TXT\n");
  // TWICE.WAV folds to twice.wav, which makes two entries. The first holds "first" like the one in
  // B, so no line is printed; comparing "second" would give "* twice.wav".
  EXPECT_EQ(r.err,
            "gzp: diff: a.gzp: \"twice.wav\" is held by 2 entries; the first in index order is "
            "compared\n");
}

TEST_F(DiffCommandTest, JsonGivesOneArrayOfNameAndChange) {
  const GzpResult r = Run({"diff", "--json", "-q", "a.gzp", "b.gzp"});
  EXPECT_EQ(r.status, 1);
  // -q drops the notice about twice.wav that the same pair gives without it.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "[\n"
            "  {\"name\": \"gone.bin\", \"change\": \"removed\"},\n"
            "  {\"name\": \"changed.txt\", \"change\": \"changed\"},\n"
            "  {\"name\": \"café.txt\", \"change\": \"removed\"},\n"
            "  {\"name\": \"new.bin\", \"change\": \"added\"},\n"
            "  {\"name\": \"CAFÉ.TXT\", \"change\": \"added\"}\n"
            "]\n");
}

// Exit statuses and what is written, as diff(1) has them.
struct StatusCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string errStart;
};
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.label;
}

class DiffStatus : public DiffCommandTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(DiffStatus, IsThatOfDiff) {
  const GzpResult r = Run(GetParam().args);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.out, GetParam().out);
  // Just the start is compared, so an empty errStart accepts any text. substr from 0 cannot throw,
  // even when err is the shorter one.
  EXPECT_EQ(r.err.substr(0, GetParam().errStart.size()), GetParam().errStart) << r.err;
}

// No difference still gives a whole JSON array, "[]". A wrong number of archives is trouble,
// status 2, like an archive that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffStatus,
    ::testing::Values(
        StatusCase{"same", {"diff", "copy.gzp", "b-again.gzp"}, 0, "", ""},
        StatusCase{"sameJson", {"diff", "--json", "copy.gzp", "b-again.gzp"}, 0, "[]\n", ""},
        StatusCase{"itself", {"diff", "b.gzp", "b.gzp"}, 0, "", ""},
        StatusCase{"differ",
                   {"diff", "copy.gzp", "b.gzp"},
                   1,
                   "+ case.tga\n+ changed.txt\n+ twice.wav\n+ CAFÉ.TXT\n",
                   ""},
        StatusCase{"missing",
                   {"diff", "a.gzp", "none.gzp"},
                   2,
                   "",
                   "gzp: diff: none.gzp: File not found."},
        StatusCase{"notAnArchive", {"diff", "a.gzp", "text.txt"}, 2, "", "gzp: diff: text.txt"},
        StatusCase{"oneArchive", {"diff", "a.gzp"}, 2, "", "gzp: diff: diff needs two archives"},
        StatusCase{"three",
                   {"diff", "a.gzp", "b.gzp", "copy.gzp"},
                   2,
                   "",
                   "gzp: diff: diff compares two archives"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DiffCommandTest, AnEntryThatCannotBeReadIsTroubleNamingIt) {
  const Bytes payload = ToBytes("cut");
  // The header claims 5000 stored bytes but the block holds 3, so reading the contents runs past
  // the end of the file. packedSize agrees with the payload: 3 + 16 = 19.
  const BlockHeader cut{static_cast<int32_t>(payload.size() + 16), int32_t(kScript.size()), 0,
                        kMethodStored};
  WriteArchive(dir_, "cut.gzp", ArchiveBuilder().Block("same.txt", cut, payload, kMethodStored));
  const GzpResult r = Run({"diff", "b-again.gzp", "cut.gzp"});
  EXPECT_EQ(r.status, 2);
  // new.bin is not in cut.gzp either, yet no line is printed for it when an entry cannot be read.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "gzp: diff: cut.gzp: \"same.txt\": Read beyond end of file.\n");
}

}  // namespace
}  // namespace quarvel::test
