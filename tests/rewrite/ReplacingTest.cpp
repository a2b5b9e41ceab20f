// ReplaceFiles gives, byte for byte, the archive that deleting the entries of the files'
// names and then adding the files gives, and tells what it replaced.
#include <filesystem>

#include "core/Text.h"
#include "ops/Replacing.h"
#include "tests/rewrite/RewriteFixture.h"

namespace quarvel::test {
namespace {

// Brings two archives with the same starting bytes to what should be the same end, one through
// DeleteEntries and AddFiles, the other through ReplaceFiles, and compares them whole. A case
// supplies the files, which are written to disk first, and the test itself picks the entries to
// delete by comparing names without regard to ASCII case. Two tests outside the cases cover calls
// that must leave the archive alone.
struct ReplaceCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;  // stored name, contents
  // Counts entries that go, not files given: "bothCases" adds one file and takes out two entries.
  size_t replaced;
  bool blockAfterIndex = false;
};
void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << c.label;
}

// "Tex.TGA" and "tex.tga" differ only in case and have another entry between them, so one file can
// replace two entries that are not neighbours.
ArchiveBuilder Old() {
  ArchiveBuilder b;
  b.PreservedWord(0x1234);
  b.Stored("Tex.TGA", Noise(700, 1), 0x5A8F6C21);
  b.Compressed("script.txt", std::string(3000, 's') + "end", 0);
  b.Stored("tex.tga", "second copy, other case");
  b.Stored("keep.wav", Noise(300, 2));
  return b;
}

class Replacing : public RewriteTest, public ::testing::WithParamInterface<ReplaceCase> {
 protected:
  // The files lie in a subfolder, yet must match entries by their last path part: "mod/TEX.tga"
  // stands for "TEX.tga".
  std::vector<std::string> Files() {
    std::filesystem::create_directories(dir.File("mod"));
    std::vector<std::string> paths;
    for (const auto& [name, data] : GetParam().files)
      paths.push_back(MakeFile("mod/" + name, data));
    return paths;
  }
  Bytes OldBytes() const {
    Bytes file = Old().Build();
    if (!GetParam().blockAfterIndex) return file;
    // A stray block after the index: the add that follows the delete appends there.
    const Bytes late = StoredBlock("late");
    file.insert(file.end(), late.begin(), late.end());
    return file;
  }
};

TEST_P(Replacing, GivesTheArchiveOfADeleteThenAnAdd) {
  const std::vector<std::string> files = Files();
  const LevelFn level = [] { return 0; };

  // The reference: the entries of the names deleted, then the files added.
  const std::string reference = dir.File("reference.gzp");
  WriteFileBytes(reference, OldBytes());
  std::vector<ChosenEntry> chosen;
  const std::vector<IndexEntry> entries = ListEntries(reference).entries;
  // Going through the entries on the outside gives positions in index order. For "severalAndNew"
  // it picks 0, 2 and 3, leaves "script.txt" at 1, and "fresh.bin" matches nothing.
  for (size_t i = 0; i < entries.size(); ++i) {
    for (const auto& f : GetParam().files) {
      if (UpperAscii(entries[i].name) == UpperAscii(f.first)) {
        chosen.push_back(ChosenOf(entries[i], i));
        // One match is enough; going on could choose the same entry twice.
        break;
      }
    }
  }
  // In "nothingHeld" no entry matches, so the reference is a plain add.
  if (!chosen.empty()) DeleteEntries(reference, chosen, NoStop());
  AddFiles(reference, files, level, NoStop());

  WriteFileBytes(archive, OldBytes());
  const ReplaceResult result = ReplaceFiles(archive, files, level, NoStop());
  EXPECT_FALSE(result.badSignature);
  EXPECT_EQ(result.replaced, GetParam().replaced);
  EXPECT_EQ(result.added, files.size());
  EXPECT_EQ(result.index, ListEntries(archive).entries);
  EXPECT_EQ(ArchiveBytes(), ReadFileBytes(reference));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Replacing,
    ::testing::Values(
        ReplaceCase{"bothCases", {{"TEX.tga", "new pixels"}}, 2},
        ReplaceCase{"compressedOne", {{"script.txt", std::string(2000, 'n')}}, 1},
        ReplaceCase{"severalAndNew",
                    {{"keep.wav", "new sound"}, {"fresh.bin", Noise(200, 5)}, {"tex.tga", "t"}},
                    3},
        ReplaceCase{"nothingHeld", {{"fresh.bin", "only new"}}, 0},
        ReplaceCase{"afterAStrayBlock", {{"keep.wav", "again"}}, 1, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RewriteTest, ReplaceRefusesAWrongSignatureUntouched) {
  WriteFileText(archive, "not an archive at all");
  const std::string file = MakeFile("x.txt", "x");
  // A wrong signature comes back as a flag in the result, not as an exception, unlike the missing
  // file below.
  EXPECT_TRUE(ReplaceFiles(
                  archive, {file}, [] { return 0; }, NoStop())
                  .badSignature);
  EXPECT_EQ(ArchiveBytes(), ToBytes("not an archive at all"));
}

TEST_F(RewriteTest, ReplaceWithAMissingFileLeavesTheArchiveByteForByte) {
  WriteFileBytes(archive, Old().Build());
  const Bytes before = ArchiveBytes();
  // The path names no file on disk, but its name matches an entry. The old "keep.wav" must not be
  // lost when its replacement cannot be read.
  EXPECT_THROW(ReplaceFiles(
                   archive, {dir.File("keep.wav")}, [] { return 0; }, NoStop()),
               IoError);
  EXPECT_EQ(ArchiveBytes(), before);
}

}  // namespace
}  // namespace quarvel::test
