// Archive texts are byte strings everywhere; only the window turns them into characters,
// and only to show them. Nothing shown here is ever written back.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::ui {

// Shows an entry name as the game wrote it, in Windows-1252 bytes, decoded as core decodes them
// (Utf8FromWindows1252). Every byte maps to one character, but for the five bytes that the code
// page leaves undefined, which core decodes to C1 control characters: they show as "\x81",
// "\x8D", "\x8F", "\x90" and "\x9D". A zero byte shows as U+FFFD. The other control characters
// show as their symbols (U+2401 to U+241F, U+2421), so that every name stays on one line. Never
// fails.
QString DisplayName(std::string_view bytes);

// The Windows-1252 bytes of a name typed in the window, the code page of the archive's names, as
// core decodes them (CodePointOf1252); nullopt when a character has no form in it, the zero
// character included.
std::optional<std::string> NameBytes(const QString& typed);

// Decodes a text file of the game, in Windows-1252 bytes, for a text view, as DisplayName does,
// but line breaks and tabs are kept. A CR LF pair and a lone CR each end one line, as "\n".
QString DecodeText(std::string_view bytes);

// One byte in the character column of a hex view: its Windows-1252 character, or "."
// for a control character, C1 ones included, which the five undefined bytes decode to.
QChar HexCharacter(unsigned char byte);

// Shows a path, or a text made of paths (status texts, Source, FullSourcePath, dates). The bytes
// are in the file system's encoding and are decoded as the file system would decode them. Control
// characters show as their symbols, as in DisplayName.
QString DisplayPath(std::string_view bytes);

// The bytes of a path chosen in a dialog or dropped on the window, in the file system's
// encoding, ready for the operations.
std::string PathBytes(const QString& path);

}  // namespace quarvel::ui
