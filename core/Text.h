// Text helpers shared by the listing, the merge and the sort.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel {

// A copy in which a to z become A to Z; every other byte, those above 127 included,
// is unchanged. No locale is consulted.
std::string UpperAscii(std::string_view text);

// One byte as UpperAscii turns it.
constexpr unsigned char UpperAsciiByte(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Applies UpperAsciiByte to each of the eight bytes packed in word, in any byte order. The
// per-byte sums below stay under 256, so no carry spills into the neighbouring byte.
constexpr uint64_t UpperAsciiWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x80 * kOnes;
  const uint64_t low = word & ~kHigh;
  const uint64_t fromA = low + (0x80 - 'a') * kOnes;      // high bit: low >= 'a'
  const uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;  // high bit: low > 'z'
  const uint64_t lower = fromA & ~pastZ & ~word & kHigh;
  return word ^ (lower >> 2);  // 0x80 >> 2 is the 0x20 between a and A
}

// The part of a path after its last folder separator ("/" here; "\" and "/" on
// Windows), or the whole path when it holds none.
std::string FileNameOfPath(std::string_view path);

// Converts Windows-1252 bytes, the code page of the game's names, to UTF-8. Bytes 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D, which the code page leaves undefined, become U+0081 and so on.
std::string Utf8FromWindows1252(std::string_view text);
// The code point of one Windows-1252 byte, as Utf8FromWindows1252 decodes it.
char32_t CodePointOf1252(unsigned char byte);
// The Windows-1252 byte of a code point, CodePointOf1252 the other way; nullopt when the
// code page has none.
std::optional<char> ByteOf1252(char32_t code);

// True for the separators of FileNameOfPath.
bool IsPathSeparator(char c);

// The separator appended to a folder to form a path inside it.
inline constexpr char kPathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

}  // namespace quarvel
