#include "ui/DisplayText.h"

#include <QFile>
#include <array>

namespace quarvel::ui {

namespace {

constexpr char16_t kUndefined = u'\uFFFD';

// 0x80 to 0x9F, the only range where Windows-1252 differs from Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC',  kUndefined, u'\u201A', u'\u0192', u'\u201E', u'\u2026',  u'\u2020', u'\u2021',
    u'\u02C6',  u'\u2030',  u'\u0160', u'\u2039', u'\u0152', kUndefined, u'\u017D', kUndefined,
    kUndefined, u'\u2018',  u'\u2019', u'\u201C', u'\u201D', u'\u2022',  u'\u2013', u'\u2014',
    u'\u02DC',  u'\u2122',  u'\u0161', u'\u203A', u'\u0153', kUndefined, u'\u017E', u'\u0178'};

// Control characters become their symbols from U+2400 on. Shown raw, a line break would hide the
// rest of a name in its one-line cell, and a tab would shift it.
char16_t Visible(char16_t c) {
  if (c < 0x20) return static_cast<char16_t>(0x2400 + c);
  if (c == 0x7F) return u'\u2421';
  return c;
}

char16_t Windows1252(unsigned char byte) {
  if (byte == 0) return kUndefined;
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return Visible(byte);
}

char16_t TextCharacter(unsigned char byte) {
  if (byte == 0) return kUndefined;
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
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
    text += QChar(TextCharacter(byte));
  }
  return text;
}

QChar HexCharacter(unsigned char byte) {
  const char16_t c = TextCharacter(byte);
  if (c < 0x20 || c == 0x7F || c == kUndefined) return QLatin1Char('.');
  return QChar(c);
}

QString DisplayName(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (char c : bytes) *out++ = QChar(Windows1252(static_cast<unsigned char>(c)));
  return text;
}

QString DisplayPath(std::string_view bytes) {
  QString text = QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  for (QChar& c : text) c = QChar(Visible(c.unicode()));
  return text;
}

std::string PathBytes(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace quarvel::ui
