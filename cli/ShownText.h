// Texts gzp writes for people, made safe for a terminal. A terminal obeys some characters
// instead of showing them: the C0 and C1 controls and DEL can set the window's title or clear
// the screen, and the bidirectional controls U+202A to U+202E and U+2066 to U+2069 reorder what
// follows them, so that "gpj.exe" reads "exe.jpg". Those are written out as escapes.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::cli {

// True for a character that a terminal obeys or that reorders the text around it.
bool SteersTerminal(char32_t c);

// The escape of one of the five bytes that every shown text and the TSV form spell out
// (backslash, tab, line feed, carriage return, zero), or nullptr for any other byte.
const char* NamedEscape(char c);

// An entry name, Windows-1252 as the game writes it, in the locale's character set. Backslash,
// tab, line feed, carriage return and the zero byte are \\ \t \n \r \0; every other control, and
// every character the locale cannot write, is \xHH of its byte.
std::string ShownName(std::string_view name);

// A path, or another text in the locale's character set, such as a word of the command line.
// Escaped as ShownName escapes, except that a byte that does not decode is \xHH and a steering
// character from U+0080 on is \u{HHHH}.
std::string ShownPath(std::string_view path);

// As ShownPath, with a backslash left as it is: for a whole message, in which paths and
// names stand unquoted. A text from ShownName or ShownPath comes out unchanged.
std::string ShownMessage(std::string_view text);

}  // namespace quarvel::cli
