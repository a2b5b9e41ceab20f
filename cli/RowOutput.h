// The forms in which "gzp list" writes rows: a table for people, and tab-separated
// lines, JSON or the bare names for programs.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "core/Row.h"

namespace quarvel::cli {

// Escapes backslash, tab, line feed, carriage return and the zero byte as \\ \t \n \r \0, and
// leaves every other byte unchanged. The result holds no tab and no line break.
std::string EscapeTsv(std::string_view text);

// What the table, and a listing written to a terminal, show of a column's text: Name and Type by
// ShownName, the others (a path's bytes are the locale's already) by ShownPath.
std::string CellText(int column, std::string_view text);

// The number of terminal columns that a text in the locale's character set takes, by wcwidth. From
// the first byte that does not decode on, each byte counts as one column.
size_t DisplayWidth(std::string_view text);

// Takes the rows of a listing one at a time, in order, and writes them in one of the forms.
class RowWriter {
 public:
  virtual ~RowWriter() = default;
  virtual void Add(const Row& row) = 0;
  // The row with the index entry it was listed from; forms that need no more than the row
  // take the row alone.
  virtual void Add(const IndexEntry& entry, const Row& row) {
    (void)entry;
    Add(row);
  }
  // Writes what is still to be written; once, after the last row.
  virtual void Finish() = 0;
  size_t RowCount() const { return rows_; }

 protected:
  size_t rows_ = 0;
};

// One line per row, written as the row comes: the nine texts in column order, Name and Type
// converted to the locale's character set (core/LocaleNames.h), escaped by EscapeTsv, joined by
// tabs. For a terminal, as ls does, each text is shown by CellText instead.
class TsvWriter : public RowWriter {
 public:
  explicit TsvWriter(std::ostream& out, bool forTerminal = false)
      : out_(out), forTerminal_(forTerminal) {}
  void Add(const Row& row) override;
  void Finish() override {}

 private:
  std::ostream& out_;
  bool forTerminal_;
};

// Returns text as a JSON string in double quotes. The text is taken as UTF-8: a byte that is not
// part of a valid sequence becomes U+FFFD, and quote, backslash and control characters are escaped.
std::string JsonString(std::string_view text);

// One JSON array of objects, one per entry, written as the entries come: name and type
// decoded from Windows-1252, source, size, packed_size, ratio (packed size per 100 of
// size, or null where the Compression column says "none"), method ("compressed",
// "stored" or "method N"), date (ISO 8601, or null where unknown) and offset.
class JsonWriter : public RowWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}
  void Add(const Row& row) override;
  void Add(const IndexEntry& entry, const Row& row) override;
  void Finish() override;

 private:
  std::ostream& out_;
};

// The names alone, one a line, converted to the locale's character set and escaped by EscapeTsv;
// for a terminal, shown by ShownName.
class NamesWriter : public RowWriter {
 public:
  explicit NamesWriter(std::ostream& out, bool forTerminal = false)
      : out_(out), forTerminal_(forTerminal) {}
  void Add(const Row& row) override;
  void Finish() override {}

 private:
  std::ostream& out_;
  bool forTerminal_;
};

// Writes a header line and one line per row with the columns Name, Type, Source, Size, Packed Size,
// Compression and Date, aligned by display width. Texts are shown as CellText shows them, numbers
// are aligned to the right, two blanks separate the columns, and no line ends in a blank. Then,
// unless totals are left out or no row was added, comes a totals line: the count of entries under
// Name, the sums of Size and Packed Size, and their ratio under Compression.
//
// The widths depend on every row, so nothing is written before Finish. Until then the texts
// of the seven columns are held back to back, and a text that equals the one in the row
// above costs only a bit. So a row costs one byte plus the texts that differ from the row
// before, each with a few bytes for its length.
class TableWriter : public RowWriter {
 public:
  explicit TableWriter(std::ostream& out, bool totals = true);
  void Add(const Row& row) override;
  void Finish() override;
  // Bytes held for the rows added so far.
  size_t HeldBytes() const { return held_.size(); }

 private:
  static constexpr int kColumns = kColDate + 1;
  // Where a text lies in held_.
  struct Place {
    size_t at = 0;
    size_t length = 0;
  };

  std::string_view TextAt(const Place& place) const {
    return {held_.data() + place.at, place.length};
  }
  void Hold(int column, std::string_view text);
  void WriteLine(const std::array<std::string_view, kColumns>& texts);
  std::array<std::string, kColumns> TotalsTexts() const;

  std::ostream& out_;
  bool totals_;
  uint64_t sizeSum_ = 0;
  uint64_t packedSum_ = 0;
  // For each row: a byte whose bit c is set when column c repeats the row above, then, for each
  // other column, its length (7 bits a byte, lowest first) and its bytes.
  std::string held_;
  std::array<Place, kColumns> last_{};  // the texts of the row added last
  std::array<size_t, kColumns> widths_{};
  std::string line_;  // the line being written, its room kept from line to line
};

}  // namespace quarvel::cli
