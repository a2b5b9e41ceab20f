/*
 * Turns rows into text for the four forms of a listing, all of which count their rows in the base
 * class. The tab-separated, names and JSON writers send each row to the stream at once, and JSON
 * uses the count to place its brackets and commas. The table writer packs its rows into one string
 * in Add and unpacks them in Finish, so the two must agree on the byte layout. Texts are held
 * there as they came and converted for display twice: once to measure them, once to write them.
 */
#include "cli/RowOutput.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <optional>

#include "cli/ShownText.h"
#include "core/LocaleNames.h"
#include "core/Text.h"

namespace quarvel::cli {

namespace {

// Has to equal TableWriter::kColumns, which is private there: WriteCell uses it to recognise the
// last column.
constexpr int kShownColumns = kColDate + 1;

bool IsRightAligned(int column) {
  return column == kColSize || column == kColPackedSize || column == kColCompression;
}

// True when every byte is a printable ASCII character other than the backslash: such a text
// is shown as it is, one column per byte, in every locale.
bool IsPlainAscii(std::string_view text) {
  // Works for signed and unsigned char alike: a byte from 0x80 up is either negative or above
  // 0x7E.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A text that passes skips CellText, both when Hold measures it and when WriteLine writes it. Both
// must use the same rule, or the padding would not fit the text.
bool IsShownAsItIs(std::string_view text) {
  return IsPlainAscii(text) && text.find('\\') == std::string_view::npos;
}

void WriteCell(std::string& out, std::string_view text, size_t width, int column) {
  // width must be no less than the text's display width, because the unsigned subtraction would
  // wrap to a huge pad. TableWriter sees to this by widening its columns before it writes the
  // first line.
  const size_t pad = width - DisplayWidth(text);
  if (IsRightAligned(column)) {
    out.append(pad, ' ').append(text);
  } else if (column + 1 < kShownColumns) {
    out.append(text).append(pad, ' ');
  } else {
    out.append(text);  // the last column keeps no trailing blanks
  }
}

// A length in 7-bit groups, the lowest first; the top bit of a byte says that more follow.
void AppendLength(std::string& out, size_t length) {
  // For example, 300 is 2 * 128 + 44, so it is written as 0xAC (44 with the top bit set) and then
  // 0x02.
  for (; length >= 0x80; length >>= 7) out.push_back(static_cast<char>((length & 0x7F) | 0x80));
  out.push_back(static_cast<char>(length));
}

// Leaves at on the first byte after the length, where the text begins. The end of the string is
// not checked, so at must stand where AppendLength began to write.
size_t ReadLength(const std::string& in, size_t& at) {
  size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    length |= size_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) return length;
  }
}

// A text of a piped --tsv line: Name and Type in the locale's character set, so that a name can
// be given back as a NAME, then escaped.
std::string PipedText(int column, std::string_view text) {
  const bool isName = column == kColName || column == kColType;
  return EscapeTsv(isName ? LocaleOrBytes(text) : std::string(text));
}

}  // namespace

std::string EscapeTsv(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (const char* e = NamedEscape(c)) {
      escaped += e;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string CellText(int column, std::string_view text) {
  if (column == kColName || column == kColType) return ShownName(text);
  return ShownPath(text);
}

size_t DisplayWidth(std::string_view text) {
  if (IsPlainAscii(text)) return text.size();
  size_t width = 0;
  std::mbstate_t state{};
  for (size_t at = 0; at < text.size();) {
    wchar_t wc = 0;
    const size_t used = std::mbrtowc(&wc, text.data() + at, text.size() - at, &state);
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
      // After a failed conversion the decoder's state can't be relied on, so decoding does not
      // resume. In a UTF-8 locale, é followed by the byte 0xFF and "ab" gives 1 + 3 = 4.
      return width + (text.size() - at);
    }
    const int columns = ::wcwidth(wc);
    // wcwidth returns -1 for a character that is not printable; it counts as one column.
    width += columns < 0 ? 1 : static_cast<size_t>(columns);
    // mbrtowc returns 0 for a zero byte, and without the step of one the loop would not end.
    at += used == 0 ? 1 : used;
  }
  return width;
}

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0.
size_t Utf8SequenceAt(std::string_view text, size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could only begin overlong ones, and
  // leads above 0xF4 lie beyond Unicode, so none of them starts a sequence.
  size_t length = c < 0x80                 ? 1
                  : c >= 0xC2 && c <= 0xDF ? 2
                  : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4
                                           : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  // A one-byte sequence may end the text, so its own byte stands in here. The tests below use
  // second only after longer leads, whose second byte was checked above.
  const auto second = static_cast<unsigned char>(text[at + 1 < text.size() ? at + 1 : at]);
  // For example, ED A0 80 would decode to U+D800 and F4 90 80 80 to U+110000.
  if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) ||
      (c == 0xF0 && second < 0x90) || (c == 0xF4 && second >= 0x90)) {
    return 0;  // overlong, a surrogate, or beyond U+10FFFF
  }
  return length;
}

void AppendJsonChar(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  if (static_cast<unsigned char>(c) < 0x20) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned char>(c));
    out += hex;
  } else {
    out += c;
  }
}

const char* MethodName(uint8_t method) {
  switch (method) {
    case kMethodCompressed:
      return "compressed";
    case kMethodStored:
      return "stored";
    default:
      return nullptr;
  }
}

// The Compression column's number, or "null" where it says "none".
std::string RatioJson(const IndexEntry& entry) {
  const std::optional<double> ratio = CompressionRatio(entry);
  if (!ratio) return "null";
  std::string number = RatioText(*ratio);
  // Leading blanks are cut, so that the bare number follows the key.
  number.erase(0, number.find_first_not_of(' '));
  return number;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size();) {
    const size_t length = Utf8SequenceAt(text, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character right after a broken sequence survives: E2
      // followed by "a" gives U+FFFD and "a".
      ++at;
    } else if (length == 1) {
      AppendJsonChar(out, text[at++]);
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out + '"';
}

void JsonWriter::Add(const Row& row) {
  Add(row.Entry(), row);
}

// Name and type are converted from Windows-1252 first, but the source goes to JsonString
// unconverted, so bytes in it that are not valid UTF-8 become U+FFFD.
void JsonWriter::Add(const IndexEntry& entry, const Row& row) {
  // The separator comes before an object, not after it, so no comma trails the last one; the array
  // stays open until Finish.
  out_ << (rows_ == 0 ? "[\n" : ",\n")
       << "  {\"name\": " << JsonString(Utf8FromWindows1252(entry.name))
       << ", \"type\": " << JsonString(Utf8FromWindows1252(row.Text(kColType)))
       << ", \"source\": " << JsonString(row.Source()) << ", \"size\": " << entry.originalSize
       << ", \"packed_size\": " << entry.packedSize << ", \"ratio\": " << RatioJson(entry)
       << ", \"method\": ";
  if (const char* name = MethodName(entry.method)) {
    out_ << '"' << name << '"';
  } else {
    // Widened to int because the stream would print an eight-bit value as a character.
    out_ << "\"method " << int{entry.method} << '"';
  }
  const std::string date = IsoDateText(entry.fileDate);
  out_ << ", \"date\": " << (date.empty() ? "null" : '"' + date + '"')
       << ", \"offset\": " << entry.startOffset << '}';
  ++rows_;
}

void JsonWriter::Finish() {
  out_ << (rows_ == 0 ? "[]\n" : "\n]\n");
}

void NamesWriter::Add(const Row& row) {
  out_ << (forTerminal_ ? ShownName(row.Name()) : EscapeTsv(LocaleOrBytes(row.Name()))) << '\n';
  ++rows_;
}

void TsvWriter::Add(const Row& row) {
  for (int column = 0; column < kColumnCount; ++column) {
    if (column > 0) out_ << '\t';
    out_ << (forTerminal_ ? CellText(column, row.Text(column))
                          : PipedText(column, row.Text(column)));
  }
  out_ << '\n';
  ++rows_;
}

TableWriter::TableWriter(std::ostream& out, bool totals) : out_(out), totals_(totals) {
  for (int column = 0; column < kColumns; ++column) {
    widths_[column] = DisplayWidth(kColumnCaptions[column]);
  }
}

void TableWriter::Add(const Row& row) {
  // The byte of repeat bits comes before the texts but is known only after them, so a place is
  // kept for it. It is found again by index because held_ may move as it grows.
  const size_t repeatsAt = held_.size();
  held_.push_back('\0');
  unsigned repeats = 0;
  for (int column = 0; column < kColumns; ++column) {
    const std::string text = row.Text(column);
    // The first row must store every column. Otherwise an empty text would match the empty places
    // in last_, and Finish, which starts with last_ still at the final row, would print that row's
    // text instead.
    if (rows_ > 0 && text == TextAt(last_[column])) {
      repeats |= 1u << column;
    } else {
      Hold(column, text);
    }
  }
  held_[repeatsAt] = static_cast<char>(repeats);
  ++rows_;
  // Damaged entries may give negative sizes; the sums count what the rows say.
  sizeSum_ += static_cast<uint64_t>(int64_t{row.Entry().originalSize});
  packedSum_ += static_cast<uint64_t>(int64_t{row.Entry().packedSize});
}

std::array<std::string, TableWriter::kColumns> TableWriter::TotalsTexts() const {
  std::array<std::string, kColumns> texts;
  texts[kColName] = std::to_string(rows_) + (rows_ == 1 ? " entry" : " entries");
  // The sums are unsigned so that they wrap without undefined behaviour; the cast restores the
  // sign. Sizes of 20 and -5 come out as 15, and -5 alone as -5.
  const auto size = static_cast<int64_t>(sizeSum_);
  const auto packed = static_cast<int64_t>(packedSum_);
  texts[kColSize] = std::to_string(size);
  texts[kColPackedSize] = std::to_string(packed);
  texts[kColCompression] =
      size == 0 ? "none"
                : RatioText(static_cast<double>(packed) / static_cast<double>(size) * 100) + " %";
  return texts;
}

void TableWriter::Hold(int column, std::string_view text) {
  AppendLength(held_, text.size());
  // Taken after the length is written, so that it marks the text itself. An offset stays valid
  // when held_ grows, where a view would not.
  last_[column] = {held_.size(), text.size()};
  held_.append(text);
  // Measures the converted text, not the bytes held. Repeats need no measuring, as the same text
  // already widened the column.
  const size_t width = IsShownAsItIs(text) ? text.size() : DisplayWidth(CellText(column, text));
  widths_[column] = std::max(widths_[column], width);
}

void TableWriter::Finish() {
  const std::array<std::string, kColumns> totals = TotalsTexts();
  const bool withTotals = totals_ && rows_ > 0;
  // The totals must widen the columns before the header goes out, since written lines can't be
  // realigned.
  if (withTotals) {
    for (int column = 0; column < kColumns; ++column) {
      widths_[column] = std::max(widths_[column], DisplayWidth(totals[column]));
    }
  }
  std::array<std::string_view, kColumns> texts;
  for (int column = 0; column < kColumns; ++column) texts[column] = kColumnCaptions[column];
  WriteLine(texts);
  size_t at = 0;
  for (size_t row = 0; row < rows_; ++row) {
    // Reads back what Add packed, in the same order. A value of 0x05 means that columns 0 and 2
    // keep the places in last_ from the row above, while the others are read here and replace
    // theirs.
    const auto repeats = static_cast<unsigned char>(held_[at++]);
    for (int column = 0; column < kColumns; ++column) {
      if ((repeats >> column & 1u) == 0) {
        const size_t length = ReadLength(held_, at);
        last_[column] = {at, length};
        at += length;
      }
      texts[column] = TextAt(last_[column]);
    }
    WriteLine(texts);
  }
  if (!withTotals) return;
  for (int column = 0; column < kColumns; ++column) texts[column] = totals[column];
  WriteLine(texts);
}

void TableWriter::WriteLine(const std::array<std::string_view, kColumns>& texts) {
  std::string& line = line_;
  line.clear();
  std::string shown;
  for (int column = 0; column < kColumns; ++column) {
    if (column > 0) line += "  ";
    const std::string_view text = texts[column];
    if (IsShownAsItIs(text)) {
      WriteCell(line, text, widths_[column], column);
    } else {
      shown = CellText(column, text);
      WriteCell(line, shown, widths_[column], column);
    }
  }
  // If the line is all blanks, the search gives npos, and adding 1 wraps it to 0, so the whole
  // line is cleared.
  line.erase(line.find_last_not_of(' ') + 1);  // the totals line leaves its last columns empty
  line += '\n';
  out_ << line;
}

}  // namespace quarvel::cli
