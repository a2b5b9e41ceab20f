// A row of the file list: one index entry, where it stands in the index and the archive
// it was read from. The rows are the only in-memory model of what is listed; extraction,
// deletion and sorting read their entries, and the nine column texts are derived from
// them where they are shown or written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Format.h"

namespace quarvel {

enum Column : int {
  kColName = 0,
  kColType,
  kColSource,
  kColSize,
  kColPackedSize,
  kColCompression,
  kColDate,
  kColFullSourcePath,
  kColStartpos,
  kColumnCount
};

inline constexpr std::array<const char*, kColumnCount> kColumnCaptions = {
    "Name",        "Type", "Source",         "Size",    "Packed Size",
    "Compression", "Date", "FullSourcePath", "Startpos"};

// An archive that rows were listed from, as it was opened. All rows of one listing share
// one record, which never changes.
struct ListedArchive {
  ListedArchive() = default;
  explicit ListedArchive(std::string archivePath);
  std::string path;      // the FullSourcePath text
  std::string fileName;  // the file name of path: the Source text
};
using ArchiveOfRows = std::shared_ptr<const ListedArchive>;

class Row {
 public:
  // An empty entry at position 0 of an archive with an empty path.
  Row() = default;
  // archive may be null: the archive with an empty path.
  Row(IndexEntry entry, ArchiveOfRows archive, size_t position);

  const IndexEntry& Entry() const { return entry_; }
  // The entry's position in its archive's index, from 0.
  size_t Position() const { return position_; }
  const ListedArchive& Archive() const { return archive_ ? *archive_ : NoArchive(); }
  // In a merged view, the later archives that also hold an entry of this row's name, in
  // the order they were merged; shown after the archive's name in the Source text.
  const std::vector<ArchiveOfRows>& AlsoIn() const { return alsoIn_; }
  void AddAlsoIn(ArchiveOfRows archive);

  // The text of column 0 to 8 (RowText). Returns a new string: a view of it lasts only
  // as long as the caller keeps the string.
  std::string Text(int column) const;
  std::string_view Name() const { return entry_.name; }
  std::string Source() const;
  const std::string& FullSourcePath() const { return Archive().path; }
  std::string Startpos() const;

 private:
  static const ListedArchive& NoArchive();

  IndexEntry entry_;
  ArchiveOfRows archive_;
  size_t position_ = 0;
  std::vector<ArchiveOfRows> alsoIn_;
};

// A growing vector of rows moves them instead of copying them.
static_assert(std::is_nothrow_move_constructible_v<Row>);

// The text of column 0 to 8 of row, as the list shows it; any other column is undefined
// behaviour. Name and Type are the entry's bytes, which may hold any byte, zero included.
std::string RowText(const Row& row, int column);

// The row of the index entry at position in the archive at archivePath.
Row BuildRow(const IndexEntry& entry, const std::string& archivePath, size_t position = 0);

// The rows of one listing or merge, all sharing one record of their archive.
class RowBuilder {
 public:
  RowBuilder();  // no archive yet: an empty path
  explicit RowBuilder(std::string archivePath);
  // Builds the rows of another archive from now on.
  void SetArchive(std::string archivePath);
  // The row of the entry at position in the archive's index.
  Row Build(const IndexEntry& entry, size_t position = 0) const;
  const ArchiveOfRows& Archive() const { return archive_; }
  // The Source text of the archive's rows: the file name of its path.
  std::string_view SourceName() const { return archive_->fileName; }

 private:
  ArchiveOfRows archive_;
};

// The last three bytes of the name (all of a shorter one); no dot is looked for. The
// result is a view into name.
std::string_view TypeText(std::string_view name);
// "none" for stored entries and empty files; otherwise packedSize / originalSize * 100
// with two decimals (half rounds up), padded to five characters, then " %".
// A negative ratio (a damaged entry) is shown the same way with a leading "-".
std::string CompressionText(uint8_t method, int32_t packedSize, int32_t originalSize);
// The ratio CompressionText shows, packedSize / originalSize * 100, or nothing where it
// shows "none".
std::optional<double> CompressionRatio(const IndexEntry& entry);
// The whole percent of the ratio's magnitude as CompressionText writes it (two decimals,
// rounded): what sorting by Compression compares; nothing where the text is "none".
std::optional<uint64_t> WholePercentShown(const IndexEntry& entry);
// The number part of CompressionText: r with two decimals, rounded half away from zero on
// the exact binary value of r (0.125 gives "0.13"), blanks in front up to five characters.
std::string RatioText(double r);
// "unknown" unless fileDate is a valid MS-DOS date and time; otherwise the locale's
// short date (%x), and its long time (%X) after one blank unless it is 00:00:00.
std::string DateText(uint32_t fileDate);
bool IsValidDosDate(uint32_t fileDate);
// "YYYY-MM-DDTHH:MM:SS" (ISO 8601, no zone: MS-DOS times have none) for a valid MS-DOS
// date and time, else the empty text.
std::string IsoDateText(uint32_t fileDate);
// The MS-DOS date and time of a time in seconds since the epoch, in local time, its seconds
// rounded down to even; 0 for a time outside 1980 to 2107, which the format cannot hold.
uint32_t DosDateOfTime(int64_t seconds);
// The time in seconds since the epoch of a valid MS-DOS date and time, taken as local time.
int64_t TimeOfDosDate(uint32_t fileDate);

}  // namespace quarvel
