// A name's round trip through gzp: added from a file name of the locale, stored in
// Windows-1252, listed in each form, extracted under its name in the locale, and deleted by
// name and by pattern, both typed in the locale. In the C locale every name passes byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ops/Listing.h"
#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

struct RoundTripCase {
  const char* label;
  const char* locale;
  std::string file;         // the file name added, in the locale's character set
  std::string stored;       // the entry's name in the archive
  std::string table;        // the Name cell of the table
  std::string json;         // the JSON name: the stored bytes decoded from Windows-1252
  std::string pattern;      // a pattern that takes the entry, typed in the locale
  std::string listed = {};  // what -1 prints and extract writes, when not the file's own name
  std::string Listed() const { return listed.empty() ? file : listed; }
};
void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.label;
}

class NameRoundTrip : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  void SetUp() override {
    WriteFileText(dir_.File(GetParam().file), GetParam().label);
    ASSERT_EQ(Gzp({"new", "a.gzp"}).status, 0);
  }
  GzpResult Gzp(const std::vector<std::string>& args) const {
    return RunGzpInLocale(args, dir_.Path(), GetParam().locale);
  }
  std::vector<IndexEntry> Entries() const { return ListEntries(dir_.File("a.gzp")).entries; }
  void Add() const {
    const GzpResult added = Gzp({"add", "a.gzp", GetParam().file});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  void ExpectExtractedInto(const std::string& folder) const {
    const std::filesystem::path written = dir_.Path() / folder / GetParam().Listed();
    EXPECT_TRUE(std::filesystem::is_regular_file(written)) << folder;
    EXPECT_EQ(std::filesystem::file_size(written), std::string(GetParam().label).size());
  }
  TempDir dir_;
};

TEST_P(NameRoundTrip, AddStoresTheNameInWindows1252) {
  Add();
  const std::vector<IndexEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, GetParam().stored);
}

TEST_P(NameRoundTrip, EachListingFormShowsTheName) {
  Add();
  const std::string table = Gzp({"list", "a.gzp"}).out;
  const std::string row = table.substr(table.find('\n') + 1);
  EXPECT_EQ(row.substr(0, GetParam().table.size() + 1), GetParam().table + ' ') << table;
  EXPECT_EQ(Gzp({"list", "-1", "a.gzp"}).out, GetParam().Listed() + '\n');
  const std::string tsv = Gzp({"list", "--tsv", "a.gzp"}).out;
  EXPECT_EQ(tsv.substr(0, tsv.find('\t')), GetParam().Listed());
  const std::string json = Gzp({"list", "--json", "a.gzp"}).out;
  EXPECT_NE(json.find("{\"name\": \"" + GetParam().json + "\""), std::string::npos) << json;
}

TEST_P(NameRoundTrip, ExtractWritesTheListedName) {
  Add();
  const GzpResult all = Gzp({"extract", "-C", "all", "a.gzp"});
  EXPECT_EQ(all.status, 0) << all.err;
  ExpectExtractedInto("all");
  // The piped -1 line given back as a NAME.
  std::string listed = Gzp({"list", "-1", "a.gzp"}).out;
  listed.pop_back();
  const GzpResult named = Gzp({"extract", "-C", "named", "a.gzp", "--", listed});
  EXPECT_EQ(named.status, 0) << named.err;
  ExpectExtractedInto("named");
  const GzpResult matched = Gzp({"extract", "-C", "matched", "a.gzp", "--", GetParam().pattern});
  EXPECT_EQ(matched.status, 0) << matched.err;
  ExpectExtractedInto("matched");
}

TEST_P(NameRoundTrip, DeleteTakesTheNameAndThePattern) {
  Add();
  const GzpResult byName = Gzp({"delete", "a.gzp", "--", GetParam().Listed()});
  EXPECT_EQ(byName.status, 0) << byName.err;
  EXPECT_TRUE(Entries().empty());
  Add();
  const GzpResult byPattern = Gzp({"delete", "a.gzp", "--", GetParam().pattern});
  EXPECT_EQ(byPattern.status, 0) << byPattern.err;
  EXPECT_TRUE(Entries().empty());
}

const std::string kCafe = "caf\xC3\xA9 \xE2\x82\xAC.txt";
const std::string kStrasse =
    "Stra\xC3\x9F"
    "e.tga";
const std::string kNaive = "na\xC3\xAFve.wav";
const std::string kUndefined = "u\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D.bin";
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC.txt";

INSTANTIATE_TEST_SUITE_P(
    Table, NameRoundTrip,
    ::testing::Values(
        RoundTripCase{"cafeUtf8", "C.UTF-8", kCafe, "caf\xE9 \x80.txt", kCafe, kCafe, "CAF? ?.TXT"},
        RoundTripCase{"strasseUtf8", "C.UTF-8", kStrasse,
                      "Stra\xDF"
                      "e.tga",
                      kStrasse, kStrasse, "stra?e.*"},
        RoundTripCase{"naiveUtf8", "C.UTF-8", kNaive, "na\xEFve.wav", kNaive, kNaive, "NA?VE.wav"},
        RoundTripCase{"undefinedUtf8", "C.UTF-8", kUndefined, "u\x81\x8D\x8F\x90\x9D.bin",
                      "u\\x81\\x8D\\x8F\\x90\\x9D.bin", kUndefined, "u?????.bin"},
        // A file name that is no UTF-8 is taken as it is, and comes back in UTF-8.
        RoundTripCase{"oldNameUtf8", "C.UTF-8", "caf\xE9.txt", "caf\xE9.txt", "caf\xC3\xA9.txt",
                      "caf\xC3\xA9.txt", "caf?.txt", "caf\xC3\xA9.txt"},
        RoundTripCase{"cafeC", "C", kCafe, kCafe, "caf\\xC3\\xA9 \\xE2\\x82\\xAC.txt",
                      "caf\xC3\x83\xC2\xA9 \xC3\xA2\xE2\x80\x9A\xC2\xAC.txt", "CAF?? ???.TXT"},
        RoundTripCase{"strasseC", "C", kStrasse, kStrasse,
                      "Stra\\xC3\\x9F"
                      "e.tga",
                      "Stra\xC3\x83\xC5\xB8"
                      "e.tga",
                      "stra??e.*"},
        RoundTripCase{"naiveC", "C", kNaive, kNaive, "na\\xC3\\xAFve.wav",
                      "na\xC3\x83\xC2\xAFve.wav", "na??ve.wav"},
        RoundTripCase{"undefinedC", "C", kUndefined, kUndefined,
                      "u\\xC2\\x81\\xC2\\x8D\\xC2\\x8F\\xC2\\x90\\xC2\\x9D.bin",
                      "u\xC3\x82\xC2\x81\xC3\x82\xC2\x8D\xC3\x82\xC2\x8F\xC3\x82\xC2\x90\xC3\x82"
                      "\xC2\x9D.bin",
                      "u??????????.bin"},
        RoundTripCase{"japaneseC", "C", kJapanese, kJapanese, "\\xE6\\x97\\xA5\\xE6\\x9C\\xAC.txt",
                      "\xC3\xA6\xE2\x80\x94\xC2\xA5\xC3\xA6\xC5\x93\xC2\xAC.txt", "??????.TXT"}));

// A name that Windows-1252 cannot hold is refused, naming its first such character, and the
// archive is left as it was.
TEST(NameWithoutWindows1252Form, IsRefusedWithNothingWritten) {
  TempDir dir;
  WriteFileText(dir.File(kJapanese), "x");
  WriteFileText(dir.File("ok.txt"), "y");
  ASSERT_EQ(RunGzp({"new", "a.gzp"}, dir.Path()).status, 0);
  const Bytes before = ReadFileBytes(dir.File("a.gzp"));
  const GzpResult r = RunGzpInLocale({"add", "a.gzp", "ok.txt", kJapanese}, dir.Path(), "C.UTF-8");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gzp: add: a.gzp: Cannot add \"" + kJapanese + "\": \"\xE6\x97\xA5\" (U+65E5)" +
                       " has no Windows-1252 form, the code page of the game's names.\n");
  EXPECT_EQ(ReadFileBytes(dir.File("a.gzp")), before);
}

}  // namespace
}  // namespace quarvel::test
