/*
 * Sorts an entry into picture, sound, text or binary. EntryKindOf takes the extension from TypeOf
 * and returns at the first test that fits: the extension, then the leading bytes, then a scan for
 * control bytes. A recognised extension wins over the contents, so a .wav entry counts as sound
 * whatever it holds.
 */
#include "ui/EntryKind.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>
#include <algorithm>

namespace quarvel::ui {

namespace {

constexpr size_t kTextProbe = 64u << 10;

QByteArray TypeOf(std::string_view name) {
  // The last dot counts: "a.b.TGA" gives "tga", while a name without a dot, or ending in one,
  // gives an empty type.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return QByteArray(name.data() + dot + 1, static_cast<qsizetype>(name.size() - dot - 1)).toLower();
}

bool IsWave(std::string_view bytes) {
  return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
}

// True when one of Qt's own readers knows the first bytes. The TGA reader of Qt's plugins guesses
// from almost nothing, so it is left out here; a TGA is known by its type.
bool QtReadsPicture(std::string_view bytes) {
  // fromRawData copies nothing, so head may be used only while the caller's bytes exist.
  QByteArray head = QByteArray::fromRawData(
      bytes.data(), static_cast<qsizetype>(std::min<size_t>(bytes.size(), 4096)));
  QBuffer buffer(&head);
  buffer.open(QIODevice::ReadOnly);
  const QByteArray format = QImageReader::imageFormat(&buffer);
  return !format.isEmpty() && format != "tga";
}

bool IsPictureType(const QByteArray& type) {
  return type != "tga" && QImageReader::supportedImageFormats().contains(type);
}

EntryKind TextOrBinary(std::string_view bytes) {
  return bytes.size() <= kMostTextBytes && LooksLikeText(bytes) ? EntryKind::Text
                                                                : EntryKind::Binary;
}

}  // namespace

bool LooksLikeText(std::string_view bytes) {
  if (bytes.empty()) return false;
  for (const char c : bytes.substr(0, kTextProbe)) {
    // Where char is signed, 0xE9 would be negative and fail the next test; as unsigned, bytes from
    // 0x80 up pass as text.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) continue;
    if (byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != 0x1A) return false;
  }
  return true;
}

EntryKind EntryKindOf(std::string_view name, std::string_view bytes) {
  const QByteArray type = TypeOf(name);
  if (type == "tga") return EntryKind::Picture;
  if (type == "wav") return EntryKind::Sound;
  if (type == "txt") return bytes.size() <= kMostTextBytes ? EntryKind::Text : EntryKind::Binary;
  if (IsPictureType(type)) return EntryKind::Picture;
  if (IsWave(bytes)) return EntryKind::Sound;
  if (QtReadsPicture(bytes)) return EntryKind::Picture;
  return TextOrBinary(bytes);
}

}  // namespace quarvel::ui
