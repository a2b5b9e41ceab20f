/*
 * Folds ASCII case, takes file names from paths and converts between Windows-1252 and Unicode. One
 * table covers bytes 0x80 to 0x9F in both directions: CodePointOf1252 indexes it, and ByteOf1252
 * searches through that same function, so the two agree.
 */
#include "core/Text.h"

namespace quarvel {

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(UpperAsciiByte(static_cast<unsigned char>(c)));
  return upper;
}

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

std::string FileNameOfPath(std::string_view path) {
  // Scans back from the end, so a path that ends in a separator gives an empty name.
  size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

namespace {

// The code points of 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t kFrom80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, enough for code points up to U+FFFF, which covers the table. 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char32_t CodePointOf1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kFrom80[byte - 0x80] : byte;
}

std::optional<char> ByteOf1252(char32_t code) {
  // Code points 0x80 to 0x9F are left to the search: U+0081 is found at byte 0x81, while U+0080
  // has no byte, because 0x80 stands for U+20AC.
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
    if (CodePointOf1252(static_cast<unsigned char>(byte)) == code) return static_cast<char>(byte);
  }
  return std::nullopt;
}

std::string Utf8FromWindows1252(std::string_view text) {
  std::string out;
  // A lower bound: bytes from 0x80 up take two or three bytes in UTF-8, and the string then grows.
  out.reserve(text.size());
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    AppendUtf8(out, CodePointOf1252(c));
  }
  return out;
}

}  // namespace quarvel
