// A row of the file list: the Name text and eight sub-item texts. The rows are the only
// in-memory model of what is listed; extraction, deletion and sorting read them back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

struct Row {
  std::string name;                // column 0, the caption
  std::array<std::string, 8> sub;  // columns 1 to 8: sub-items 0 to 7

  // Text of column 0 to 8.
  const std::string& Text(int column) const { return column == 0 ? name : sub[column - 1]; }
  std::string& Text(int column) { return column == 0 ? name : sub[column - 1]; }
  const std::string& Source() const { return sub[1]; }
  const std::string& FullSourcePath() const { return sub[6]; }
  const std::string& Startpos() const { return sub[7]; }
};

// The row of one index entry read from the archive at archivePath.
Row BuildRow(const IndexEntry& entry, const std::string& archivePath);

// The last three characters of the name (all of a shorter one); no dot is looked for.
std::string TypeText(const std::string& name);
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

}  // namespace quarvel
