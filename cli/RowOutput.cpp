#include "cli/RowOutput.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quarvel::cli {

namespace {

// The escape of one of the five bytes that both forms spell out, or nullptr.
const char* TsvEscape(char c) {
  switch (c) {
    case '\\':
      return "\\\\";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\0':
      return "\\0";
    default:
      return nullptr;
  }
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

bool IsValidUtf8(std::string_view text) {
  size_t follow = 0;
  for (unsigned char c : text) {
    if (follow > 0) {
      if ((c & 0xC0) != 0x80) return false;
      --follow;
    } else if (c >= 0xF0 && c <= 0xF4) {
      follow = 3;
    } else if (c >= 0xE0) {
      follow = c <= 0xEF ? 2 : 99;
    } else if (c >= 0xC2) {
      follow = 1;
    } else if (c >= 0x80) {
      return false;
    }
    if (follow == 99) return false;
  }
  return follow == 0;
}

constexpr int kShownColumns = kColDate + 1;

bool IsRightAligned(int column) {
  return column == kColSize || column == kColPackedSize || column == kColCompression;
}

void WriteCell(std::ostream& out, const std::string& text, size_t width, int column) {
  const std::string pad(width - DisplayWidth(text), ' ');
  if (IsRightAligned(column)) {
    out << pad << text;
  } else if (column + 1 < kShownColumns) {
    out << text << pad;
  } else {
    out << text;  // the last column keeps no trailing blanks
  }
}

}  // namespace

std::string EscapeTsv(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (const char* e = TsvEscape(c)) {
      escaped += e;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string EscapeForPeople(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (const char* e = TsvEscape(c)) {
      escaped += e;
    } else if (IsControl(byte)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

size_t DisplayWidth(std::string_view text) {
  if (!IsValidUtf8(text)) return text.size();
  size_t width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

void WriteTsv(std::ostream& out, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    for (int column = 0; column < kColumnCount; ++column) {
      if (column > 0) out << '\t';
      out << EscapeTsv(row.Text(column));
    }
    out << '\n';
  }
}

void WriteTable(std::ostream& out, const std::vector<Row>& rows) {
  std::vector<std::array<std::string, kShownColumns>> lines;
  lines.reserve(rows.size() + 1);
  lines.emplace_back();
  for (int column = 0; column < kShownColumns; ++column) {
    lines[0][column] = kColumnCaptions[column];
  }
  for (const Row& row : rows) {
    auto& line = lines.emplace_back();
    for (int column = 0; column < kShownColumns; ++column) {
      line[column] = EscapeForPeople(row.Text(column));
    }
  }
  std::array<size_t, kShownColumns> widths{};
  for (const auto& line : lines) {
    for (int column = 0; column < kShownColumns; ++column) {
      widths[column] = std::max(widths[column], DisplayWidth(line[column]));
    }
  }
  for (const auto& line : lines) {
    for (int column = 0; column < kShownColumns; ++column) {
      if (column > 0) out << "  ";
      WriteCell(out, line[column], widths[column], column);
    }
    out << '\n';
  }
}

}  // namespace quarvel::cli
