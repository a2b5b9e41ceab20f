// Archive texts are byte strings everywhere; only the window turns them into characters,
// and only to show them. Nothing shown here is ever written back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quarvel::ui {

// Shows an entry name as the game wrote it, in Windows-1252 bytes. Every byte maps to one
// character. The five bytes that the code page leaves undefined show as U+FFFD, and so does a zero
// byte. The other control characters show as their symbols (U+2401 to U+241F, U+2421), so that
// every name stays on one line. Never fails.
QString DisplayName(std::string_view bytes);

// Decodes a text file of the game, in Windows-1252 bytes, for a text view. Every byte maps to one
// character, and line breaks and tabs are kept. A zero byte and the five undefined bytes show as
// U+FFFD. A CR LF pair and a lone CR each end one line, as "\n".
QString DecodeText(std::string_view bytes);

// One byte in the character column of a hex view: its Windows-1252 character, or "."
// for a control character and a byte that code page leaves undefined.
QChar HexCharacter(unsigned char byte);

// Shows a path, or a text made of paths (status texts, Source, FullSourcePath, dates). The bytes
// are in the file system's encoding and are decoded as the file system would decode them. Control
// characters show as their symbols, as in DisplayName.
QString DisplayPath(std::string_view bytes);

// The bytes of a path chosen in a dialog or dropped on the window, in the file system's
// encoding, ready for the operations.
std::string PathBytes(const QString& path);

}  // namespace quarvel::ui
