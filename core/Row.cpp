/*
 * Derives the texts of the list's columns from index entries and converts MS-DOS dates to and from
 * text and time. RowText picks the column and passes the entry's raw fields to CompressionText,
 * DateText or TypeText, so a Row stores no formatted text. RatioText and WholePercentShown go
 * through the same rounding, which keeps the compared percent in step with the displayed one. Rows
 * hold their archive record by shared pointer, so it outlives the builder that made it. Date
 * fields are unpacked unchecked; IsValidDosDate decides whether they form a real date.
 */
#include "core/Row.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/Text.h"

namespace quarvel {

// ---------------------------------------------------------------------------
// Compression
// ---------------------------------------------------------------------------

namespace {

// The magnitude times 100, rounded to the nearest integer with halves going up. The work is
// done in integers on the exact binary value (a 53-bit mantissa and an exponent), so no
// floating-point rounding creeps in.
uint64_t HundredthsOf(double magnitude) {
  if (magnitude == 0) return 0;
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);  // in [0.5, 1)
  // The scaled fraction is a whole number from 2^52 up to just below 2^53, so the cast drops
  // nothing.
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  const uint64_t scaled = mantissa * 100;  // below 2^60
  const int shift = 53 - exponent;         // value = scaled / 2^shift
  // Reached from 2^53 upwards. RatioText clamps there, so the shift is by at most one bit and
  // still fits in 64 bits.
  if (shift <= 0) return scaled << -shift;
  if (shift > 60) return 0;  // below one half of a hundredth
  // Adding half the divisor before the shift rounds halves up: 0.125 gives 12.5 hundredths, which
  // becomes 13.
  return (scaled + (uint64_t{1} << (shift - 1))) >> shift;
}

}  // namespace

std::string RatioText(double r) {
  if (!std::isfinite(r)) return "?";
  // Ratios beyond 2^53 cannot come from 32-bit sizes; clamp so the shifts stay defined.
  const double magnitude = std::fmin(std::fabs(r), 9007199254740992.0);
  const uint64_t hundredths = HundredthsOf(magnitude);
  std::string text = std::to_string(hundredths / 100) + '.';
  text += static_cast<char>('0' + hundredths % 100 / 10);
  text += static_cast<char>('0' + hundredths % 10);
  // The sign depends on the rounded value, so -0.004 gives " 0.00" and not "-0.00".
  if (r < 0 && hundredths != 0) text.insert(text.begin(), '-');
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text;
}

namespace {

std::optional<double> RatioOf(uint8_t method, int32_t packedSize, int32_t originalSize) {
  // An original size of 0 must leave here, before it becomes the divisor below.
  if (method == kMethodStored || originalSize == 0) return std::nullopt;
  return static_cast<double>(packedSize) / static_cast<double>(originalSize) * 100.0;
}

}  // namespace

std::string CompressionText(uint8_t method, int32_t packedSize, int32_t originalSize) {
  const std::optional<double> r = RatioOf(method, packedSize, originalSize);
  return r ? RatioText(*r) + " %" : "none";
}

std::optional<double> CompressionRatio(const IndexEntry& entry) {
  return RatioOf(entry.method, entry.packedSize, entry.originalSize);
}

// Rounds to hundredths first and only then drops the decimals: 33.996 is shown as 34.00 and so
// gives 34, where cutting the ratio directly would give 33.
std::optional<uint64_t> WholePercentShown(const IndexEntry& entry) {
  const std::optional<double> r = CompressionRatio(entry);
  if (!r) return std::nullopt;
  // As RatioText: the sizes are 32-bit, so the ratio is finite and far below the clamp.
  return HundredthsOf(std::fabs(*r)) / 100;
}

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------

namespace {

// The fields in calendar terms: full year, month and day from 1, seconds already doubled. They may
// be out of range, such as month 0 or second 62.
struct DosDate {
  int year, month, day, hour, minute, second;
};

DosDate Unpack(uint32_t d) {
  // From the top bit down: 7 bits of year since 1980, 4 of month, 5 of day, 5 of hour, 6 of minute
  // and 5 of half seconds. 0x00210000 is 1980-01-01 00:00:00.
  return DosDate{static_cast<int>(d >> 25) + 1980, static_cast<int>(d >> 21 & 15),
                 static_cast<int>(d >> 16 & 31),   static_cast<int>(d >> 11 & 31),
                 static_cast<int>(d >> 5 & 63),    static_cast<int>(d & 31) * 2};
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
long DaysFromCivil(int year, int month, int day) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last, where it shifts no other month.
  year -= month <= 2;
  const long era = year / 400;
  const long yearOfEra = year - era * 400;
  // The months from March on repeat a pattern of 153 days in five months, which the integer
  // division reproduces: March 1 gives 0 and January 1 gives 306.
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::tm ToTm(const DosDate& d) {
  std::tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = d.hour;
  t.tm_min = d.minute;
  t.tm_sec = d.second;
  // Some locales name the weekday in their formats.
  t.tm_wday = static_cast<int>((DaysFromCivil(d.year, d.month, d.day) + 4) % 7);
  t.tm_yday = static_cast<int>(DaysFromCivil(d.year, d.month, d.day) - DaysFromCivil(d.year, 1, 1));
  // A negative value makes mktime work out itself whether daylight saving time applies.
  t.tm_isdst = -1;
  return t;
}

std::string Strftime(const char* format, const std::tm& t) {
  char buffer[256];
  // strftime returns 0 when the result does not fit, so an overlong text comes back empty.
  const size_t n = std::strftime(buffer, sizeof buffer, format, &t);
  return std::string(buffer, n);
}

}  // namespace

bool IsValidDosDate(uint32_t fileDate) {
  const DosDate d = Unpack(fileDate);
  // The month is tested before DaysInMonth, which would otherwise read outside its table for month
  // 0 or 13. The seconds field can hold 30 and 31, which unpack to 60 and 62 and are refused.
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= DaysInMonth(d.year, d.month) &&
         d.hour <= 23 && d.minute <= 59 && d.second <= 58;
}

std::string DateText(uint32_t fileDate) {
  if (!IsValidDosDate(fileDate)) return "unknown";
  const DosDate d = Unpack(fileDate);
  const std::tm t = ToTm(d);
  std::string text = Strftime("%x", t);
  if (d.hour != 0 || d.minute != 0 || d.second != 0) text += ' ' + Strftime("%X", t);
  return text;
}

uint32_t DosDateOfTime(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm t{};
  // 0 has month 0 and day 0, so IsValidDosDate refuses it and DateText shows "unknown".
  if (::localtime_r(&time, &t) == nullptr) return 0;
  const int year = t.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0;
  // The subtraction needs the year check above to fit in 7 bits. A leap second of 60 is held to
  // 59, which is stored as 29 and reads back as 58, the highest second IsValidDosDate accepts.
  return static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(t.tm_mon + 1) << 21 |
         static_cast<uint32_t>(t.tm_mday) << 16 | static_cast<uint32_t>(t.tm_hour) << 11 |
         static_cast<uint32_t>(t.tm_min) << 5 | static_cast<uint32_t>(std::min(t.tm_sec, 59) / 2);
}

int64_t TimeOfDosDate(uint32_t fileDate) {
  std::tm t = ToTm(Unpack(fileDate));
  return static_cast<int64_t>(std::mktime(&t));
}

std::string IsoDateText(uint32_t fileDate) {
  if (!IsValidDosDate(fileDate)) return {};
  const DosDate d = Unpack(fileDate);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(d.year),
                static_cast<int>(d.month), static_cast<int>(d.day), static_cast<int>(d.hour),
                static_cast<int>(d.minute), static_cast<int>(d.second));
  return text;
}

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------

ListedArchive::ListedArchive(std::string archivePath)
    : path(std::move(archivePath)), fileName(FileNameOfPath(path)) {}

Row::Row(IndexEntry entry, ArchiveOfRows archive, size_t position)
    : entry_(std::move(entry)), archive_(std::move(archive)), position_(position) {}

const ListedArchive& Row::NoArchive() {
  // Static, because Archive() hands out a reference that must outlive the call.
  static const ListedArchive none;
  return none;
}

void Row::AddAlsoIn(ArchiveOfRows archive) {
  alsoIn_.push_back(std::move(archive));
}

std::string Row::Text(int column) const {
  return RowText(*this, column);
}

std::string Row::Source() const {
  std::string text = Archive().fileName;
  for (const ArchiveOfRows& holder : alsoIn_) {
    text += ' ';
    // A null holder adds an empty name but keeps its blank.
    text += holder ? holder->fileName : std::string();
  }
  return text;
}

std::string Row::Startpos() const {
  return std::to_string(entry_.startOffset);
}

std::string RowText(const Row& row, int column) {
  const IndexEntry& e = row.Entry();
  switch (column) {
    case kColName:
      return e.name;
    case kColType:
      return std::string(TypeText(e.name));
    case kColSource:
      return row.Source();
    case kColSize:
      return std::to_string(e.originalSize);
    case kColPackedSize:
      return std::to_string(e.packedSize);
    case kColCompression:
      return CompressionText(e.method, e.packedSize, e.originalSize);
    case kColDate:
      return DateText(e.fileDate);
    case kColFullSourcePath:
      return row.FullSourcePath();
    default:
      return row.Startpos();
  }
}

std::string_view TypeText(std::string_view name) {
  // The length test comes first because size() - 3 would wrap around for a shorter name.
  return name.size() <= 3 ? name : name.substr(name.size() - 3);
}

// Each call makes its own archive record; for many rows of one archive, a single RowBuilder lets
// them share it.
Row BuildRow(const IndexEntry& entry, const std::string& archivePath, size_t position) {
  return RowBuilder(archivePath).Build(entry, position);
}

// The record is never null, as SourceName dereferences it without a test.
RowBuilder::RowBuilder() : archive_(std::make_shared<const ListedArchive>()) {}

RowBuilder::RowBuilder(std::string archivePath) {
  SetArchive(std::move(archivePath));
}

void RowBuilder::SetArchive(std::string archivePath) {
  // Replaces the pointer, not the record, so rows built earlier keep the archive they came from.
  archive_ = std::make_shared<const ListedArchive>(std::move(archivePath));
}

Row RowBuilder::Build(const IndexEntry& entry, size_t position) const {
  return Row(entry, archive_, position);
}

}  // namespace quarvel
