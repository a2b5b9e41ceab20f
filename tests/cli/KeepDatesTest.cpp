// --keep-dates: add stores each file's modification time as the entry's MS-DOS date in local
// time, seconds rounded down to even and 0 outside 1980 to 2107; extract gives each file
// written a valid date as its modification time. Without the option, dates stay as they were.
// Run two hours ahead of UTC, so that local time is seen to be used.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// Checks the dates that add --keep-dates stores and those that extract --keep-dates sets, using
// files whose times are fixed in UTC and archives whose dates are packed with DosDate. Most runs
// use a zone two hours ahead of UTC, so a mix-up of local time and UTC shows as an error of 7200
// seconds. In TZ notation the sign is reversed, which is why "-2" means ahead, and no daylight
// rule is given, so the distance is the same all year.
const std::string kZone = "XST-2";
constexpr int64_t kTwoHours = 7200;

void SetModified(const std::string& path, int64_t seconds) {
  // The first element is the access time and the second the modification time; both get the same
  // whole second.
  const struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                    {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

int64_t ModifiedOf(const std::string& path) {
  struct stat st {};
  // EXPECT and not ASSERT, because the function returns a value. If stat fails, the zeroed struct
  // makes the result 0.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mtim.tv_sec;
}

uint32_t U32At(const Bytes& bytes, size_t at) {
  // Little-endian, with each byte widened to 32 bits before its shift so that the top one cannot
  // overflow an int. A5 6D 6E 32 gives 0x326E6DA5.
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

// A file's time, as UTC fields, and the date add stores for it.
struct DateCase {
  const char* label;
  int64_t utcSeconds;
  uint32_t stored;
  const char* isoDate;  // as list --json shows the stored date; "null" when none
};
void PrintTo(const DateCase& c, std::ostream* os) {
  *os << c.label;
}

// Seconds since the epoch of a UTC time.
int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0. timegm reads the fields as UTC whatever zone
  // the test runs in, where mktime would read them as local time.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(::timegm(&t));
}

class AddKeepingDates : public ::testing::TestWithParam<DateCase> {
 protected:
  TempDir dir_;
};

// Adds one dated file to an empty archive and checks the date twice: in the raw bytes of the block
// header, and as list reports it. list runs without the zone, since the stored fields are already
// local time and are shown as they stand.
TEST_P(AddKeepingDates, StoresTheLocalMsDosTimeInBlockAndIndex) {
  WriteArchive(dir_, "a.gzp", ArchiveBuilder());
  WriteFileText(dir_.File("file.txt"), "dated");
  SetModified(dir_.File("file.txt"), GetParam().utcSeconds);
  const GzpResult r =
      RunGzpInTimeZone({"add", "--keep-dates", "a.gzp", "file.txt"}, dir_.Path(), kZone);
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes archive = ReadFileBytes(dir_.File("a.gzp"));
  EXPECT_EQ(U32At(archive, 8 + 8), GetParam().stored);  // the block header's fileDate
  const std::string json = RunGzp({"list", "--json", "a.gzp"}, dir_.Path()).out;
  // A stored 0 is shown as null without quotes, and the case's isoDate is then not used.
  const std::string date = GetParam().stored == 0
                               ? std::string("\"date\": null")
                               : "\"date\": \"" + std::string(GetParam().isoDate) + "\"";
  EXPECT_NE(json.find(date), std::string::npos) << json;
  EXPECT_EQ(RunGzp({"verify", "a.gzp"}, dir_.Path()).status, 0);
}

// The edges are local ones. Midnight of 1 January 1980 in the zone is 22:00 UTC the day before,
// hence the subtraction of two hours; one second earlier is still 1979 and stores 0. At the other
// end 23:59:59 in 2107 is stored as :58, and the next second is out of range.
INSTANTIATE_TEST_SUITE_P(
    Times, AddKeepingDates,
    ::testing::Values(DateCase{"oddSecondRoundsDown", Utc(2005, 3, 14, 11, 45, 11),
                               DosDate(2005, 3, 14, 13, 45, 10), "2005-03-14T13:45:10"},
                      DateCase{"firstSecondOf1980", Utc(1980, 1, 1, 0, 0, 0) - kTwoHours,
                               DosDate(1980, 1, 1, 0, 0, 0), "1980-01-01T00:00:00"},
                      DateCase{"lastSecondOf1979", Utc(1980, 1, 1, 0, 0, 0) - kTwoHours - 1, 0, ""},
                      DateCase{"lastSecondOf2107", Utc(2108, 1, 1, 0, 0, 0) - kTwoHours - 1,
                               DosDate(2107, 12, 31, 23, 59, 58), "2107-12-31T23:59:58"},
                      DateCase{"firstSecondOf2108", Utc(2108, 1, 1, 0, 0, 0) - kTwoHours, 0, ""}),
    [](const auto& info) { return std::string(info.param.label); });

class KeepDatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One valid date, one entry with none, and one whose fields name a day that does not exist.
    WriteArchive(dir_, "a.gzp",
                 ArchiveBuilder()
                     .Stored("dated.txt", "d", DosDate(2005, 3, 14, 13, 45, 10))
                     .Stored("undated.txt", "u", 0)
                     .Stored("invalid.txt", "i", DosDate(2005, 2, 30, 10, 0, 0)));
    WriteFileText(dir_.File("file.txt"), "dated");
    SetModified(dir_.File("file.txt"), Utc(2005, 3, 14, 11, 45, 11));
    // Taken before the test's first run, so a file that got no date from the archive must have a
    // time no earlier than this.
    started_ = static_cast<int64_t>(std::time(nullptr));
  }
  GzpResult Run(const std::vector<std::string>& args) {
    return RunGzpInTimeZone(args, dir_.Path(), kZone);
  }
  TempDir dir_;
  int64_t started_ = 0;
};

TEST_F(KeepDatesTest, ExtractGivesAValidDateAsTheModificationTime) {
  const GzpResult r = Run({"extract", "--keep-dates", "-C", "out", "a.gzp"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 13:45:10 in the zone is 11:45:10 UTC.
  EXPECT_EQ(ModifiedOf(dir_.File("out/dated.txt")), Utc(2005, 3, 14, 11, 45, 10));
  EXPECT_GE(ModifiedOf(dir_.File("out/undated.txt")), started_);
  // A conversion that carries surplus days over would turn 30 February into 2 March 2005 and fail
  // here.
  EXPECT_GE(ModifiedOf(dir_.File("out/invalid.txt")), started_);
}

// Long runs make their files ahead on several threads; the date and the name in the locale's
// character set are given there too.
TEST(KeepDatesOnThePool, ManyEntriesTakeTheirDatesAndTheirNamesInTheLocale) {
  TempDir dir;
  ArchiveBuilder archive;
  for (int k = 0; k < 40; ++k) {
    // The archive holds the accented letter as the single byte E9, and the file names below expect
    // it in UTF-8 as C3 A9. Each entry has a length of its own, 100 to 139 bytes, so contents
    // given to the wrong name show up.
    archive.Stored("caf\xE9-" + std::to_string(k) + ".txt", std::string(100 + k, 'x'),
                   DosDate(2005, 3, 14, 13, 45, 10));
  }
  WriteArchive(dir, "many.gzp", archive);
  const GzpResult r =
      RunGzpInLocale({"extract", "--keep-dates", "-C", "out", "many.gzp"}, dir.Path(), "C.UTF-8");
  ASSERT_EQ(r.status, 0) << r.err;
  // gzp runs in this process's time zone.
  std::tm local{};
  local.tm_year = 2005 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 14;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 10;
  // -1 leaves it to mktime to find out whether daylight time applies on that date.
  local.tm_isdst = -1;
  const auto expected = static_cast<int64_t>(std::mktime(&local));
  for (int k = 0; k < 40; ++k) {
    const std::string name = dir.File("out/caf\xC3\xA9-" + std::to_string(k) + ".txt");
    EXPECT_EQ(ReadFileBytes(name).size(), static_cast<size_t>(100 + k)) << name;
    EXPECT_EQ(ModifiedOf(name), expected) << name;
  }
}

TEST_F(KeepDatesTest, ExtractWithoutTheOptionWritesTheTimeOfExtraction) {
  ASSERT_EQ(Run({"extract", "-C", "out", "a.gzp"}).status, 0);
  EXPECT_GE(ModifiedOf(dir_.File("out/dated.txt")), started_);
}

TEST_F(KeepDatesTest, ExtractOverAnExistingFileGivesItTheDate) {
  // The first run leaves files with the time of extraction, so the 2005 date found at the end must
  // come from the second one.
  ASSERT_EQ(Run({"extract", "-C", "out", "a.gzp"}).status, 0);
  ASSERT_EQ(Run({"extract", "--keep-dates", "--overwrite", "-C", "out", "a.gzp"}).status, 0);
  EXPECT_EQ(ModifiedOf(dir_.File("out/dated.txt")), Utc(2005, 3, 14, 11, 45, 10));
}

TEST_F(KeepDatesTest, AddWithoutTheOptionStoresNoDate) {
  // SetUp gave file.txt a time that could be stored, so the "none" in the listing is due to the
  // missing option alone.
  ASSERT_EQ(Run({"add", "a.gzp", "file.txt"}).status, 0);
  EXPECT_NE(RunGzp({"list", "--tsv", "a.gzp"}, dir_.Path())
                .out.find("file.txt\ttxt\ta.gzp\t5\t21\tnone\tunknown\t"),
            std::string::npos);
}

TEST_F(KeepDatesTest, ReplaceKeepsTheDatesToo) {
  WriteFileText(dir_.File("dated.txt"), "new");
  // 08:00 UTC is 10:00 in the zone. The replaced entry was dated 2005, so the 2010 date can only
  // come from the new file.
  SetModified(dir_.File("dated.txt"), Utc(2010, 6, 1, 8, 0, 0));
  ASSERT_EQ(Run({"add", "--replace", "--keep-dates", "a.gzp", "dated.txt"}).status, 0);
  const std::string json = RunGzp({"list", "--json", "a.gzp", "--", "dated.txt"}, dir_.Path()).out;
  EXPECT_NE(json.find("\"date\": \"2010-06-01T10:00:00\""), std::string::npos) << json;
}

TEST_F(KeepDatesTest, DoesNotGoWithStandardOutput) {
  const GzpResult r = Run({"extract", "-O", "--keep-dates", "a.gzp"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--keep-dates does not go with it"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quarvel::test
