// The two forms of gzp list written row by row: the table, held in its compact form
// until the widths are known, comes out as if every row had been kept whole; the
// tab-separated form is written as the rows come.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>

#include "cli/RowOutput.h"
#include "tests/support/ForgedRow.h"
#include "tests/support/Seed.h"

namespace quarvel::cli {
namespace {

constexpr int kShown = kColDate + 1;

Row MakeRow(const std::array<std::string_view, kColumnCount>& texts) {
  return quarvel::test::ForgedRow(texts);
}

// The table laid out from whole rows, the plain way: every cell escaped, the widths
// taken over the header and all rows.
std::string ReferenceTable(const std::vector<Row>& rows) {
  std::vector<std::array<std::string, kShown>> lines(1);
  for (int c = 0; c < kShown; ++c) lines[0][c] = kColumnCaptions[c];
  for (const Row& row : rows) {
    auto& line = lines.emplace_back();
    for (int c = 0; c < kShown; ++c) line[c] = CellText(c, row.Text(c));
  }
  std::array<size_t, kShown> widths{};
  for (const auto& line : lines) {
    for (int c = 0; c < kShown; ++c) widths[c] = std::max(widths[c], DisplayWidth(line[c]));
  }
  std::string out;
  for (const auto& line : lines) {
    for (int c = 0; c < kShown; ++c) {
      const std::string pad(widths[c] - DisplayWidth(line[c]), ' ');
      const bool right = c == kColSize || c == kColPackedSize || c == kColCompression;
      if (c > 0) out += "  ";
      out += right ? pad + line[c] : c + 1 < kShown ? line[c] + pad : line[c];
    }
    out.erase(out.find_last_not_of(' ') + 1);  // no blanks at line ends
    out += '\n';
  }
  return out;
}

std::string Table(const std::vector<Row>& rows) {
  std::ostringstream out;
  TableWriter writer(out, /*totals=*/false);
  for (const Row& row : rows) writer.Add(row);
  writer.Finish();
  return out.str();
}

// Texts for each column drawn from a few, so that a column often repeats the row above
// while the others change: empty texts, escapes, UTF-8, and one longer than 127 bytes
// (two bytes of length).
std::vector<Row> RandomRows(std::mt19937& rng, size_t count) {
  const std::string longText(300, 'L');
  const std::vector<std::string> pool = {
      "",      "a",   "\xC3\xA9t\xC3\xA9", "tab\there", "\x1b", longText, "12345", "none", "7",
      "x.tga", "\xE9"};
  const std::vector<int32_t> numbers = {0, 7, 12345, -16, INT32_MAX};
  const std::vector<uint32_t> dates = {0, 0x3E7B6C00};
  std::vector<Row> rows;
  std::array<size_t, 8> picked{};  // name, source, path, size, packed, start, method, date
  for (size_t i = 0; i < count; ++i) {
    for (size_t& p : picked) {
      if (rng() % 2 == 0) p = rng();  // else as in the row above
    }
    IndexEntry e;
    e.name = pool[picked[0] % pool.size()];
    e.originalSize = numbers[picked[3] % numbers.size()];
    e.packedSize = numbers[picked[4] % numbers.size()];
    e.startOffset = numbers[picked[5] % numbers.size()];
    e.method = picked[6] % 2 == 0 ? kMethodStored : kMethodCompressed;
    e.fileDate = dates[picked[7] % dates.size()];
    auto archive = std::make_shared<ListedArchive>();
    archive->fileName = pool[picked[1] % pool.size()];
    archive->path = pool[picked[2] % pool.size()];
    rows.emplace_back(e, archive, i);
  }
  return rows;
}

TEST(TableWriter, WritesWhatWholeRowsWouldGive) {
  const unsigned seed = quarvel::test::TestSeed();
  std::mt19937 rng(seed);
  for (size_t count : {0, 1, 2, 3, 50, 2000}) {
    const std::vector<Row> rows = RandomRows(rng, count);
    ASSERT_EQ(Table(rows), ReferenceTable(rows)) << "seed " << seed << ", " << count << " rows";
  }
}

// What the held form costs, counted: one byte per row, and for each text that differs
// from the one above it, its bytes and one byte of length (two from 128 bytes).
struct HeldCase {
  const char* label;
  std::vector<std::array<std::string_view, kColumnCount>> rows;
  size_t held;
};

std::vector<HeldCase> HeldCases() {
  using T = std::array<std::string_view, kColumnCount>;
  const T zero = {"", "", "z.gzp", "0", "0", "none", "unknown", "z.gzp", "0"};
  const T other = {"b", "b", "z.gzp", "0", "0", "none", "unknown", "z.gzp", "16"};
  static const std::string longName(200, 'n');
  const T longer = {longName, "nnn", "z.gzp", "0", "0", "none", "unknown", "z.gzp", "0"};
  // Columns 0 to 6 of `zero`: 7 lengths and 0+0+5+1+1+4+7 bytes.
  const size_t first = 1 + 7 + 18;
  return {
      {"one row", {zero}, first},
      {"repeats cost a byte", std::vector<T>(1000, zero), first + 999},
      // Name and Type differ twice; Startpos is not shown and not held.
      {"a name between", {zero, other, zero}, first + (1 + 2 * 2) + (1 + 2 * 1)},
      // Two bytes of length for the name, one for each of the six others.
      {"long name", {longer}, 1 + 8 + 200 + 3 + 18},
  };
}

TEST(TableWriter, HoldsARowInItsRepeatsAndTheTextsThatChange) {
  for (const HeldCase& c : HeldCases()) {
    SCOPED_TRACE(c.label);
    std::ostringstream out;
    TableWriter writer(out, /*totals=*/false);
    std::vector<Row> rows;
    for (const auto& texts : c.rows) rows.push_back(MakeRow(texts));
    for (const Row& row : rows) writer.Add(row);
    EXPECT_EQ(writer.HeldBytes(), c.held);
    EXPECT_EQ(writer.RowCount(), rows.size());
    EXPECT_EQ(out.str(), "") << "nothing before the widths are known";
    writer.Finish();
    EXPECT_EQ(out.str(), ReferenceTable(rows));
  }
}

TEST(TsvWriter, WritesEachRowAsItComes) {
  std::ostringstream out;
  TsvWriter writer(out);
  writer.Add(MakeRow({"a\tb", "a\tb", "s.gzp", "1", "17", "none", "unknown", "s.gzp", "8"}));
  EXPECT_EQ(out.str(), "a\\tb\ta\\tb\ts.gzp\t1\t17\tnone\tunknown\ts.gzp\t8\n");
  writer.Add(Row());  // an empty entry of no archive
  writer.Finish();
  EXPECT_EQ(out.str(),
            "a\\tb\ta\\tb\ts.gzp\t1\t17\tnone\tunknown\ts.gzp\t8\n"
            "\t\t\t0\t0\tnone\tunknown\t\t0\n");
  EXPECT_EQ(writer.RowCount(), 2u);
}

}  // namespace
}  // namespace quarvel::cli
