// A row of the file list: the Name text and eight sub-item texts. The rows are the only
// in-memory model of what is listed; extraction, deletion and sorting read them back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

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
inline constexpr std::array<int, kColumnCount> kColumnWidths = {150, 80, 20, 75, 75, 75, 80, 0, 0};

// The nine texts of a row, columns 0 to 8, kept one after the other in one buffer: a row
// costs one allocation, and a list of them is one block of small records. Texts are
// bytes and may hold any byte, zero included.
class Row {
 public:
  // The largest total of the nine texts' lengths.
  static constexpr size_t kMaxTotalLength = UINT32_MAX;

  // Nine empty texts.
  Row() = default;
  // The texts of columns 0 to 8, copied with one allocation. Throws std::length_error
  // when together they exceed kMaxTotalLength.
  explicit Row(const std::array<std::string_view, kColumnCount>& texts);

  // The text of column 0 to 8; any other column is undefined behaviour. The view stays
  // valid until this row is next changed, moved from or destroyed.
  std::string_view Text(int column) const {
    return std::string_view(texts_.data() + Begin(column), End(column) - Begin(column));
  }
  std::string_view Name() const { return Text(kColName); }
  std::string_view Source() const { return Text(kColSource); }
  std::string_view FullSourcePath() const { return Text(kColFullSourcePath); }
  std::string_view Startpos() const { return Text(kColStartpos); }

  // Replaces the text of column 0 to 8; the other eight keep their texts. text may be a
  // view into this row. Throws std::length_error, the row unchanged, when the total
  // would exceed kMaxTotalLength.
  void SetText(int column, std::string_view text);
  // Appends tail to the text of column 0 to 8, with the same guarantees as SetText.
  void AppendText(int column, std::string_view tail);

 private:
  size_t Begin(int column) const { return column == 0 ? 0 : ends_[column - 1]; }
  size_t End(int column) const {
    return column == kColumnCount - 1 ? texts_.size() : ends_[column];
  }
  // Replaces the bytes from `from` to the end of column with text.
  void ReplaceTail(int column, size_t from, std::string_view text);

  std::string texts_;
  // Where the texts of columns 0 to 7 end in texts_; column 8 ends with texts_.
  std::array<uint32_t, kColumnCount - 1> ends_{};
};

// A growing vector of rows moves them instead of copying them.
static_assert(std::is_nothrow_move_constructible_v<Row>);

// The row of one index entry read from the archive at archivePath.
Row BuildRow(const IndexEntry& entry, const std::string& archivePath);

// The rows of one listing or merge. Works out the archive's file name once per archive.
class RowBuilder {
 public:
  RowBuilder() = default;  // no archive yet: an empty path
  explicit RowBuilder(std::string archivePath);
  // Builds the rows of another archive from now on.
  void SetArchive(std::string archivePath);
  // The same row as BuildRow(entry, archivePath).
  Row Build(const IndexEntry& entry);
  // The Source text of the archive's rows: the file name of its path.
  std::string_view SourceName() const { return sourceName_; }

 private:
  std::string archivePath_;
  std::string sourceName_;
};

// The last three bytes of the name (all of a shorter one); no dot is looked for. The
// result is a view into name.
std::string_view TypeText(std::string_view name);
// "none" for stored entries and empty files; otherwise packedSize / originalSize * 100
// with two decimals (half rounds up), padded to five characters, then " %".
// A negative ratio (a damaged entry) is shown the same way with a leading "-".
std::string CompressionText(uint8_t method, int32_t packedSize, int32_t originalSize);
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

}  // namespace quarvel
