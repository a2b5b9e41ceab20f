// Entry names are Windows-1252 bytes, the code page the game reads them in; file names and the
// words of a command line are in the locale's character set (LC_CTYPE). These convert between
// the two, so that a name reads the same on both sides and a round trip gives the same bytes.
// In a locale whose character set is ASCII (C, POSIX) nothing can be converted, and names pass
// byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvel {

// True when the locale's character set is ASCII, so that names pass byte for byte.
bool LocalePassesBytes();

// A text of the locale converted to Windows-1252.
struct Windows1252Name {
  std::string bytes;    // the name in Windows-1252; empty when `without` is not
  std::string without;  // the first character that has no Windows-1252 form, in the locale's bytes
  char32_t withoutCode = 0;  // its code point
  bool Converted() const { return without.empty(); }
};

// The Windows-1252 form of text, a text in the locale's character set. A text that is not valid
// in that character set (an old Windows-1252 name on a UTF-8 system) is taken byte for byte, as
// is every text where LocalePassesBytes. U+0081, U+008D, U+008F, U+0090 and U+009D become the
// five bytes that the code page leaves undefined, as Utf8FromWindows1252 decodes them.
Windows1252Name Windows1252FromLocale(std::string_view text);

// As Windows1252FromLocale, but a text with a character that has no Windows-1252 form is taken
// byte for byte: for names that are only compared.
std::string Windows1252OrBytes(std::string_view text);

// The name, Windows-1252 bytes, in the locale's character set; nullopt when a character of it
// has no form there (never in a UTF-8 locale). Byte for byte where LocalePassesBytes.
std::optional<std::string> LocaleFromWindows1252(std::string_view name);

// As LocaleFromWindows1252, with the name's own bytes where it has no form in the locale.
std::string LocaleOrBytes(std::string_view name);

// The name under which the file at path is stored: its file name in Windows-1252, taken byte for
// byte where Windows1252FromLocale cannot convert it.
std::string EntryNameOfFile(std::string_view path);

}  // namespace quarvel
