/*
 * Builds list rows backwards, from the texts they should show to the entry and archive records
 * behind them. ForgedRow parses each text into a field, settles the ones that depend on others
 * after the loop, then reads every text back from the finished row. That last comparison lets the
 * parsers stay lenient, since a text that doesn't survive the round trip is refused. WithText
 * changes one field of an existing row and does no such comparison.
 */
#include "tests/support/ForgedRow.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace quarvel::test {

namespace {

int32_t Int32Of(const std::string& text) {
  size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    throw std::invalid_argument("no row shows \"" + text + "\" as a number");
  }
  // stoll stops at the first character that doesn't fit, so "12x" parses as 12 with used at 2;
  // comparing with the text's length refuses it.
  if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
    throw std::invalid_argument("no row shows \"" + text + "\" as a number");
  return static_cast<int32_t>(value);
}

// The MS-DOS date that DateText shows as text in the "C" locale (MM/DD/YY [HH:MM:SS]).
uint32_t DosDateOf(const std::string& text) {
  if (text == "unknown") return 0;
  unsigned month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // Three fields are enough: a date without a time leaves hour, minute and second at 0.
  if (std::sscanf(text.c_str(), "%u/%u/%u %u:%u:%u", &month, &day, &year, &hour, &minute, &second) <
      3)
    throw std::invalid_argument("no row shows \"" + text + "\" as a date");
  // Two-digit years pivot at 80, as MS-DOS dates start in 1980: 80 to 99 mean 1980 to 1999, and 00
  // to 79 mean 2000 to 2079.
  const unsigned fullYear = year >= 80 ? 1900 + year : 2000 + year;
  // Seconds are stored in units of two. 03/05/99 10:20:30 packs year 19, month 3, day 5, hour 10,
  // minute 20 and 15 for the seconds.
  return (fullYear - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | second / 2;
}

// The ratio text's hundredths, sign included.
int32_t HundredthsOf(const std::string& text) {
  // Dropping the point turns 45.67 into 4567, so the ratio has to be written with two decimals.
  std::string digits;
  for (char c : text)
    if (c == '-' || (c >= '0' && c <= '9')) digits += c;
  return Int32Of(digits);
}

}  // namespace

Row ForgedRow(const std::vector<std::pair<int, std::string>>& texts, size_t position) {
  IndexEntry entry;
  auto archive = std::make_shared<ListedArchive>();
  std::vector<ArchiveOfRows> alsoIn;
  bool sized = false;
  // These pointers refer to strings inside texts, which outlives them. Both columns wait until the
  // loop ends because their meaning depends on columns that may come later.
  const std::string* compression = nullptr;
  const std::string* type = nullptr;
  bool named = false;
  for (const auto& [column, text] : texts) {
    switch (column) {
      case kColName:
        entry.name = text;
        named = true;
        break;
      case kColType:
        type = &text;
        break;
      case kColSource: {
        size_t blank = text.find(' ');
        archive->fileName = text.substr(0, blank);
        // "a.gzp b.gzp c.gzp" gives the file name a.gzp and the later holders b.gzp and c.gzp, in
        // that order. A file name containing a blank is therefore split.
        while (blank != std::string::npos) {
          const size_t next = text.find(' ', blank + 1);
          auto holder = std::make_shared<ListedArchive>();
          holder->fileName =
              text.substr(blank + 1, next == std::string::npos ? next : next - blank - 1);
          alsoIn.push_back(std::move(holder));
          blank = next;
        }
        break;
      }
      case kColSize:
        entry.originalSize = Int32Of(text);
        sized = true;
        break;
      case kColPackedSize:
        entry.packedSize = Int32Of(text);
        sized = true;
        break;
      case kColCompression:
        compression = &text;
        break;
      case kColDate:
        entry.fileDate = DosDateOf(text);
        break;
      case kColFullSourcePath:
        archive->path = text;
        break;
      case kColStartpos:
        entry.startOffset = Int32Of(text);
        break;
      default:
        throw std::invalid_argument("no such column");
    }
  }
  if (type != nullptr && !named) entry.name = *type;
  if (compression != nullptr && *compression != "none") {
    entry.method = kMethodCompressed;
    if (!sized) {
      // With an original size of 10000, the packed size equals the ratio in hundredths: 45.67
      // gives 4567 of 10000. Sizes given explicitly are kept, and the ratio must then match them.
      entry.originalSize = 10000;
      entry.packedSize = HundredthsOf(*compression);
    }
  }
  Row row(entry, archive, position);
  for (ArchiveOfRows& holder : alsoIn) row.AddAlsoIn(std::move(holder));
  // Catches texts that contradict each other, including one column given twice with different
  // texts, where the later one has overwritten the earlier.
  for (const auto& [column, text] : texts) {
    if (RowText(row, column) != text)
      throw std::invalid_argument("no row shows \"" + text + "\" in column " +
                                  std::to_string(column));
  }
  return row;
}

Row WithText(const Row& row, int column, const std::string& text) {
  IndexEntry entry = row.Entry();
  // Works on a copy of the archive record, so the original row and others sharing its record keep
  // their path.
  auto archive = std::make_shared<ListedArchive>(row.Archive());
  switch (column) {
    case kColName:
      entry.name = text;
      break;
    case kColSize:
      entry.originalSize = Int32Of(text);
      break;
    case kColPackedSize:
      entry.packedSize = Int32Of(text);
      break;
    case kColStartpos:
      entry.startOffset = Int32Of(text);
      break;
    case kColFullSourcePath:
      archive->path = text;
      break;
    default:
      throw std::invalid_argument("a row's column " + std::to_string(column) + " is not forged");
  }
  Row changed(entry, archive, row.Position());
  for (const ArchiveOfRows& holder : row.AlsoIn()) changed.AddAlsoIn(holder);
  return changed;
}

Row ForgedRow(const std::array<std::string_view, kColumnCount>& texts) {
  std::vector<std::pair<int, std::string>> all;
  // The array index is the column number. With Size and Packed Size always present, the ratio is
  // never used to invent sizes here.
  for (int column = 0; column < kColumnCount; ++column)
    all.emplace_back(column, std::string(texts[static_cast<size_t>(column)]));
  return ForgedRow(all);
}

}  // namespace quarvel::test
