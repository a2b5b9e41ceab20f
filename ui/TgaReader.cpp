/*
 * Decodes a TGA picture held in memory into a 32-bit image, or gives the reason it cannot. ReadTga
 * parses the header, refuses kinds it does not support, steps over the id, loads the colour map,
 * and checks the pixel count against the data and a size limit before it allocates the image. It
 * then draws pixels one at a time from PixelStream, which undoes the run-length packets and has
 * PixelDecoder turn bytes into colours. The stream knows nothing of rows; ReadTga places each
 * pixel by the header's direction bits. LooksLikeTga applies the same header test without
 * decoding.
 */
#include "ui/TgaReader.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace quarvel::ui {

namespace {

// ---------------------------------------------------------------------------------------
// The header
// ---------------------------------------------------------------------------------------

constexpr size_t kHeaderSize = 18;
// A limit as in Qt's own readers, because a run-length encoded file of a few
// megabytes can describe gigabytes of pixels.
constexpr uint64_t kMostPixelBytes = 256u << 20;

enum ImageType : int {
  kColourMapped = 1,
  kTrueColour = 2,
  kGrey = 3,
  kRleColourMapped = 9,
  kRleTrueColour = 10,
  kRleGrey = 11,
};

struct Header {
  int idLength = 0;
  int colourMapType = 0;
  int imageType = 0;
  int mapFirst = 0;
  int mapLength = 0;
  int mapEntryBits = 0;
  int width = 0;
  int height = 0;
  int pixelBits = 0;
  int descriptor = 0;

  // The lower three bits hold the base type and bit 3 marks run-length encoding: type 10 is 8 + 2,
  // true colour with RLE.
  int BaseType() const { return imageType & 7; }
  bool Rle() const { return imageType & 8; }
  int AlphaBits() const { return descriptor & 0x0F; }
  bool RightToLeft() const { return descriptor & 0x10; }
  bool TopFirst() const { return descriptor & 0x20; }
};

int Byte(std::string_view b, size_t at) {
  // Goes through unsigned char because char may be signed: 0xFF must give 255, not -1.
  return static_cast<unsigned char>(b[at]);
}

// Low byte first: the bytes 0x80 0x02 give 0x0280, which is 640.
int Word(std::string_view b, size_t at) {
  return Byte(b, at) | (Byte(b, at + 1) << 8);
}

// Needs at least kHeaderSize bytes, as nothing here checks the length; both public functions test
// it first.
Header ParseHeader(std::string_view b) {
  Header h;
  h.idLength = Byte(b, 0);
  h.colourMapType = Byte(b, 1);
  h.imageType = Byte(b, 2);
  h.mapFirst = Word(b, 3);
  h.mapLength = Word(b, 5);
  h.mapEntryBits = Byte(b, 7);
  h.width = Word(b, 12);
  h.height = Word(b, 14);
  h.pixelBits = Byte(b, 16);
  h.descriptor = Byte(b, 17);
  return h;
}

bool IsColourBits(int bits) {
  return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Why this reader cannot decode the picture the header describes; empty when it can.
QString Unsupported(const Header& h) {
  switch (h.BaseType()) {
    case kColourMapped:
      if (h.colourMapType != 1 || h.pixelBits != 8 || !IsColourBits(h.mapEntryBits))
        return QStringLiteral("Unsupported colour-mapped TGA (%1-bit indexes, %2-bit map)")
            .arg(h.pixelBits)
            .arg(h.mapEntryBits);
      break;
    case kTrueColour:
      if (!IsColourBits(h.pixelBits))
        return QStringLiteral("Unsupported TGA pixel depth: %1 bits").arg(h.pixelBits);
      break;
    case kGrey:
      if (h.pixelBits != 8)
        return QStringLiteral("Unsupported grey TGA depth: %1 bits").arg(h.pixelBits);
      break;
    default:
      return QStringLiteral("Unsupported TGA image type %1").arg(h.imageType);
  }
  // BaseType drops the bits above bit 3, so type 17 passes the switch as 17 & 7 = 1 and is refused
  // only here.
  if (h.imageType > kRleGrey)
    return QStringLiteral("Unsupported TGA image type %1").arg(h.imageType);
  if (h.width == 0 || h.height == 0) return QStringLiteral("The TGA picture has no pixels");
  return {};
}

// ---------------------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------------------

// Widens five bits to eight as painting programs do, by repeating the top bits below.
QRgb From16(int v, bool alpha) {
  // From the top, the bits are one for alpha, then five each for red, green and blue.
  const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
  const int a = alpha ? ((v & 0x8000) ? 255 : 0) : 255;
  // Repeating the top bits makes the full range reachable: 31 gives 248 | 7 = 255, where a shift
  // alone would stop at 248. 16 gives 128 | 4 = 132.
  return qRgba((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2), a);
}

// The colour at p, of 15, 16, 24 or 32 bits, stored as B, G, R, A.
QRgb ColourAt(const unsigned char* p, int bits, bool alpha) {
  switch (bits) {
    case 15:
    case 16:
      return From16(p[0] | (p[1] << 8), alpha && bits == 16);
    case 24:
      return qRgb(p[2], p[1], p[0]);
    default:
      return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
  }
}

// Turns the bytes of one pixel into its colour.
class PixelDecoder {
 public:
  PixelDecoder(const Header& h, std::vector<QRgb> map) : h_(h), map_(std::move(map)) {
    alpha_ = HasAlpha(h);
  }

  // The alpha bits of the descriptor say whether the top bits of a 16- or 32-bit colour
  // are alpha; many writers leave them 0 and fill those bits with noise.
  static bool HasAlpha(const Header& h) {
    // In a colour-mapped picture the pixels are mere indexes, so the depth that matters is that of
    // the map's entries.
    const int bits = h.BaseType() == kColourMapped ? h.mapEntryBits : h.pixelBits;
    if (h.BaseType() == kGrey) return false;
    return h.AlphaBits() > 0 && (bits == 32 || bits == 16);
  }

  // Rounds up to whole bytes: 15 bits take (15 + 7) / 8 = 2.
  int BytesPerPixel() const { return (h_.pixelBits + 7) / 8; }
  bool Alpha() const { return alpha_; }

  // False for an index outside the colour map.
  bool Decode(const unsigned char* p, QRgb& out) const {
    switch (h_.BaseType()) {
      case kGrey:
        out = qRgb(p[0], p[0], p[0]);
        return true;
      case kColourMapped: {
        // The map holds entries from mapFirst on: with mapFirst 16, the byte 20 means map_[4], and
        // a byte below 16 gives a negative index and is refused.
        const int index = p[0] - h_.mapFirst;
        if (index < 0 || static_cast<size_t>(index) >= map_.size()) return false;
        out = map_[static_cast<size_t>(index)];
        return true;
      }
      default:
        out = ColourAt(p, h_.pixelBits, alpha_);
        return true;
    }
  }

 private:
  Header h_;
  std::vector<QRgb> map_;
  bool alpha_ = false;
};

TgaPicture Refused(const QString& why) {
  TgaPicture picture;
  picture.error = why;
  return picture;
}

QString Truncated() {
  return QStringLiteral("The TGA picture ends before its last pixel");
}

// Reads pixel after pixel, in file order, from the bytes after the header, map and id.
class PixelStream {
 public:
  PixelStream(std::string_view data, const PixelDecoder& decoder, bool rle)
      : data_(data),
        decoder_(decoder),
        rle_(rle),
        size_(static_cast<size_t>(decoder.BytesPerPixel())) {}

  // False when the data ends early or holds a bad index.
  bool Next(QRgb& out) {
    if (!rle_) return Take(out);
    if (left_ == 0) {
      if (at_ >= data_.size()) return false;
      const int packet = static_cast<unsigned char>(data_[at_++]);
      // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, and 0x02 is
      // followed by 3 separate pixels.
      left_ = (packet & 0x7F) + 1;
      repeat_ = packet & 0x80;
      // The repeated pixel is read once, with its packet; the packet's later calls return it
      // without touching the data.
      if (repeat_ && !Take(repeated_)) return false;
    }
    --left_;
    if (repeat_) {
      out = repeated_;
      return true;
    }
    return Take(out);
  }

 private:
  bool Take(QRgb& out) {
    // at_ never passes the end of data_, so the subtraction cannot wrap round.
    if (data_.size() - at_ < size_) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + at_);
    at_ += size_;
    return decoder_.Decode(p, out);
  }

  std::string_view data_;
  // Held by reference, so the decoder must outlive the stream; in ReadTga both are locals and the
  // decoder is made first.
  const PixelDecoder& decoder_;
  bool rle_;
  size_t size_;
  size_t at_ = 0;
  // Pixels still to come from the current packet. It is kept between calls, so a packet may run on
  // from one row into the next.
  int left_ = 0;
  bool repeat_ = false;
  QRgb repeated_ = 0;
};

// The most pixels the data can describe. A raw pixel takes its own bytes; a run packet takes at
// least one byte more and gives at most 128 pixels.
uint64_t MostPixels(size_t dataBytes, int bytesPerPixel, bool rle) {
  const uint64_t per = static_cast<uint64_t>(bytesPerPixel);
  if (!rle) return dataBytes / per;
  // With 24-bit pixels a run takes 4 bytes, so 400 bytes can describe at most 400 / 4 * 128 =
  // 12800 pixels.
  return dataBytes / (per + 1) * 128;
}

QString KindOf(const Header& h) {
  QString kind = h.BaseType() == kGrey           ? QStringLiteral("grey")
                 : h.BaseType() == kColourMapped ? QStringLiteral("colour-mapped")
                                                 : QStringLiteral("true colour");
  if (h.Rle()) kind += QStringLiteral(", RLE");
  return kind;
}

}  // namespace

bool LooksLikeTga(std::string_view bytes) {
  return bytes.size() >= kHeaderSize && Unsupported(ParseHeader(bytes)).isEmpty();
}

TgaPicture ReadTga(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return Refused(QStringLiteral("The TGA header is cut short"));
  const Header h = ParseHeader(bytes);
  if (const QString why = Unsupported(h); !why.isEmpty()) return Refused(why);

  size_t at = kHeaderSize + static_cast<size_t>(h.idLength);
  std::vector<QRgb> map;
  if (h.colourMapType == 1) {
    const size_t entryBytes = static_cast<size_t>((h.mapEntryBits + 7) / 8);
    const size_t mapBytes = entryBytes * static_cast<size_t>(h.mapLength);
    // The first test keeps the subtraction from wrapping when the id alone runs past the end.
    if (at > bytes.size() || bytes.size() - at < mapBytes)
      return Refused(QStringLiteral("The TGA colour map is cut short"));
    const bool mapAlpha = PixelDecoder::HasAlpha(h);
    for (int i = 0; i < h.mapLength; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
      map.push_back(ColourAt(p, h.mapEntryBits, mapAlpha));
      at += entryBytes;
    }
  }
  // A long id can pass the end even without a map, and substr would throw for such a position.
  if (at > bytes.size()) return Refused(Truncated());

  const PixelDecoder decoder(h, std::move(map));
  const std::string_view data = bytes.substr(at);
  const uint64_t pixels = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height);
  if (pixels > MostPixels(data.size(), decoder.BytesPerPixel(), h.Rle()))
    return Refused(Truncated());
  // At 4 bytes a pixel the limit is 67108864 pixels: 8192 by 8192 just fits. The product is
  // 64-bit, so the largest 16-bit sizes cannot overflow it.
  if (pixels * 4 > kMostPixelBytes)
    return Refused(QStringLiteral("The TGA picture is too large to show (%1 \u00d7 %2 pixels)")
                       .arg(h.width)
                       .arg(h.height));

  QImage image(h.width, h.height, QImage::Format_ARGB32);
  if (image.isNull()) return Refused(QStringLiteral("Out of memory"));
  PixelStream stream(data, decoder, h.Rle());
  for (int fileRow = 0; fileRow < h.height; ++fileRow) {
    // In a picture of 3 rows stored from the bottom, file row 0 goes to y = 2. Pixels are still
    // read in file order, as a packed stream cannot be read backwards.
    const int y = h.TopFirst() ? fileRow : h.height - 1 - fileRow;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int fileColumn = 0; fileColumn < h.width; ++fileColumn) {
      const int x = h.RightToLeft() ? h.width - 1 - fileColumn : fileColumn;
      // On failure the partly filled image is dropped, and the caller gets only the message.
      if (!stream.Next(line[x]))
        return Refused(
            h.BaseType() == kColourMapped
                ? QStringLiteral("The TGA picture ends early or uses a colour outside its map")
                : Truncated());
    }
  }
  TgaPicture picture;
  picture.image = std::move(image);
  picture.bitDepth = h.pixelBits;
  picture.alpha = decoder.Alpha();
  picture.kind = KindOf(h);
  return picture;
}

}  // namespace quarvel::ui
