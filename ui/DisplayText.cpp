#include "ui/DisplayText.h"

#include <QFile>

#include "core/Text.h"

namespace quarvel::ui {

namespace {

// A zero byte has no character of its own in a name or a text file.
constexpr char16_t kZeroByte = u'\uFFFD';

// Control characters become their symbols from U+2400 on. Shown raw, a line break would hide the
// rest of a name in its one-line cell, and a tab would shift it.
char16_t Visible(char16_t c) {
  // The symbols follow the order of the codes, so a tab, 0x09, becomes U+2409.
  if (c < 0x20) return static_cast<char16_t>(0x2400 + c);
  if (c == 0x7F) return u'\u2421';
  return c;
}

// The five bytes that Windows-1252 leaves undefined decode to these, so that a round trip is exact.
bool IsC1Control(char32_t c) {
  return c >= 0x80 && c < 0xA0;
}

// Appends the character of one byte as core decodes Windows-1252, passed through shown. A C1
// control has no symbol as the C0 ones have, and raw it is invisible, so it shows as "\xHH", the
// escape gzp writes for it.
void AppendWindows1252(QString& text, unsigned char byte, char16_t (*shown)(char16_t)) {
  const char32_t c = CodePointOf1252(byte);
  if (byte == 0) {
    text += QChar(kZeroByte);
  } else if (IsC1Control(c)) {
    text += QString::asprintf("\\x%02X", byte);
  } else {
    text += QChar(shown(static_cast<char16_t>(c)));
  }
}

char16_t Unchanged(char16_t c) {
  return c;
}

}  // namespace

QString DecodeText(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      text += QLatin1Char('\n');
      continue;
    }
    AppendWindows1252(text, byte, Unchanged);
  }
  return text;
}

QChar HexCharacter(unsigned char byte) {
  const char32_t c = CodePointOf1252(byte);
  if (c < 0x20 || c == 0x7F || IsC1Control(c)) return QLatin1Char('.');
  return QChar(static_cast<char16_t>(c));
}

QString DisplayName(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) AppendWindows1252(text, static_cast<unsigned char>(c), Visible);
  return text;
}

std::optional<std::string> NameBytes(const QString& typed) {
  std::string bytes;
  for (const char32_t c : typed.toUcs4()) {
    // A name holds no zero byte.
    const std::optional<char> byte = c == 0 ? std::nullopt : ByteOf1252(c);
    if (!byte) return std::nullopt;
    bytes += *byte;
  }
  return bytes;
}

QString DisplayPath(std::string_view bytes) {
  QString text = QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Surrogates lie outside the replaced ranges, so pairs stay intact.
  for (QChar& c : text) c = QChar(Visible(c.unicode()));
  return text;
}

std::string PathBytes(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace quarvel::ui
