/*
 * Converts names between the locale's character set and Windows-1252, falling back to the original
 * bytes where callers ask for that. ASCII text and locales that pass bytes return early in both
 * directions; other text goes through code points, one character at a time. The character set is
 * asked of the C library on each call, so results follow the LC_CTYPE locale in force, which is
 * plain "C" until the program calls setlocale.
 */
#include "core/LocaleNames.h"

#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

#include "core/Text.h"

namespace quarvel {

namespace {

// glibc's wide characters are Unicode code points in every locale.
static_assert(__STDC_ISO_10646__ > 0, "wchar_t holds Unicode code points");

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 is negative and would pass for ASCII without the
    // cast.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// One character of a locale text: its code point and where its bytes are.
struct Decoded {
  char32_t code;
  // The byte range lets Windows1252FromLocale quote a character it cannot convert exactly as it
  // was written.
  size_t at;
  size_t size;
};

// The characters of text, or nullopt when it is not valid in the locale's character set.
std::optional<std::vector<Decoded>> DecodedInLocale(std::string_view text) {
  std::vector<Decoded> characters;
  std::mbstate_t state{};
  for (size_t at = 0; at < text.size();) {
    wchar_t wc = 0;
    const size_t used = std::mbrtowc(&wc, text.data() + at, text.size() - at, &state);
    // These are an invalid sequence, a character cut off by the end of text, and a null character.
    // The last reports 0 bytes used, so going on would leave at where it is and never end the
    // loop.
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
      return std::nullopt;
    }
    characters.push_back({static_cast<char32_t>(wc), at, used});
    at += used;
  }
  return characters;
}

}  // namespace

bool LocalePassesBytes() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return true;
  return std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0 ||
         std::strcmp(codeset, "US-ASCII") == 0;
}

Windows1252Name Windows1252FromLocale(std::string_view text) {
  if (IsAscii(text) || LocalePassesBytes()) return {std::string(text), {}, 0};
  const std::optional<std::vector<Decoded>> characters = DecodedInLocale(text);
  if (!characters) return {std::string(text), {}, 0};  // not the locale's: an old name, as it is
  Windows1252Name converted;
  for (const Decoded& c : *characters) {
    const std::optional<char> byte = ByteOf1252(c.code);
    // One character without a form drops the bytes gathered so far. In UTF-8, C3 A9 decodes to
    // U+00E9 and becomes the single byte E9.
    if (!byte) return {{}, std::string(text.substr(c.at, c.size)), c.code};
    converted.bytes.push_back(*byte);
  }
  return converted;
}

std::string Windows1252OrBytes(std::string_view text) {
  Windows1252Name converted = Windows1252FromLocale(text);
  return converted.Converted() ? std::move(converted.bytes) : std::string(text);
}

std::optional<std::string> LocaleFromWindows1252(std::string_view name) {
  if (IsAscii(name) || LocalePassesBytes()) return std::string(name);
  if (LocaleIsUtf8()) return Utf8FromWindows1252(name);
  std::string text;
  std::mbstate_t state{};
  for (const char c : name) {
    // MB_LEN_MAX is the most bytes one character can take in any locale, so wcrtomb cannot overrun
    // the array.
    char bytes[MB_LEN_MAX];
    const char32_t code = CodePointOf1252(static_cast<unsigned char>(c));
    const size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(code), &state);
    if (n == static_cast<size_t>(-1)) return std::nullopt;
    text.append(bytes, n);
  }
  return text;
}

std::string LocaleOrBytes(std::string_view name) {
  std::optional<std::string> text = LocaleFromWindows1252(name);
  return text ? std::move(*text) : std::string(name);
}

std::string EntryNameOfFile(std::string_view path) {
  // The directories are cut off first, so a character in them cannot affect how the file name
  // converts.
  return Windows1252OrBytes(FileNameOfPath(path));
}

}  // namespace quarvel
