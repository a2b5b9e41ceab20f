// What the viewers make of an entry's bytes: TGA pixels of every form, against Qt's own
// reader where it reads them; WAV formats, sample counts and peaks; Windows-1252 text;
// hex rows; the view chosen for a name and its bytes.
#include <QImageReader>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/codec/CorpusFiles.h"
#include "tests/ui/PictureFixtures.h"
#include "ui/DisplayText.h"
#include "ui/EntryKind.h"
#include "ui/HexView.h"
#include "ui/PictureView.h"
#include "ui/TgaReader.h"
#include "ui/WaveSound.h"

using quarvel::test::MakeTga;
using quarvel::test::TgaForm;
using namespace quarvel::ui;

// The macro lets QVariant hold a TgaForm, which the test tables need for a column of that type. It
// must stand outside every namespace.
Q_DECLARE_METATYPE(TgaForm)

namespace {

// Five pixels of 3 bytes make a row of 15, not a multiple of four, so a reader that took TGA rows
// as padded would go astray. Width and height also differ, which shows them swapped.
constexpr int kWidth = 5;
constexpr int kHeight = 3;

// Five colours that every depth holds exactly (5-bit channels widen to 0, 132 and 255),
// two of them transparent; no two rows alike, so a flipped picture shows.
std::vector<QRgb> Pixels() {
  // Alpha is 0 or 255 and nothing between, since a 16-bit pixel has one bit for it. The middle
  // grey is 16 in a 5-bit channel: (16 << 3) | (16 >> 2) = 132.
  const QRgb colours[] = {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 0), qRgba(0, 0, 255, 255),
                          qRgba(132, 132, 132, 255), qRgba(255, 255, 255, 0)};
  std::vector<QRgb> pixels;
  // Pixels go top row first. The rows start at colours 0, 2 and 4, so the first row reads 0 1 2 3
  // 4, the second 2 3 4 0 1 and the third 4 0 1 2 3.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels.push_back(colours[(x + 2 * y) % 5]);
  return pixels;
}

// The colour a form keeps of c: grey takes red; without alpha every pixel is opaque.
QRgb Kept(QRgb c, const TgaForm& form) {
  // Masking with 7 drops the run-length bit, so types 3 and 11 both count as grey. This test comes
  // first because a grey pixel is opaque whatever alpha its source colour had.
  if ((form.imageType & 7) == 3) return qRgb(qRed(c), qRed(c), qRed(c));
  if (form.alphaBits == 0) return qRgb(qRed(c), qGreen(c), qBlue(c));
  return c;
}

// "" when image shows pixels as the form keeps them, else the first wrong pixel.
QString FirstWrongPixel(const QImage& image, const std::vector<QRgb>& pixels, const TgaForm& form) {
  // Size is compared before any pixel is read, so the loops below stay inside the image. A null
  // image has size 0 x 0 and ends here too.
  if (image.size() != QSize(kWidth, kHeight)) return QStringLiteral("size");
  // ARGB32 is not premultiplied, so a transparent pixel keeps its colour. Premultiplied,
  // transparent green and transparent white would both become 0 and a mix-up of the two would
  // pass.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const QRgb want = Kept(pixels[static_cast<size_t>(y * kWidth + x)], form);
      // Returning text and not a bool lets the caller's QCOMPARE print the place and both colours
      // in hex, alpha first: opaque red reads ffff0000.
      if (argb.pixel(x, y) != want)
        return QStringLiteral("(%1,%2) is %3, not %4")
            .arg(x)
            .arg(y)
            .arg(argb.pixel(x, y), 8, 16)
            .arg(want, 8, 16);
    }
  return {};
}

// The footer of a TGA 2.0 file, without which Qt's reader takes no TGA at all.
std::string WithFooter(std::string tga) {
  // The footer is 26 bytes: two 4-byte offsets, zero for no extension and no developer area, then
  // the signature, its full stop and a zero byte. The zeros are built by count because a string
  // literal would end at the first one.
  return tga + std::string(8, '\0') + "TRUEVISION-XFILE." + std::string(1, '\0');
}

// Writes v with its low byte first, so Le(0x1234, 2) gives 34 12. Higher bytes that do not fit are
// dropped. More than 4 bytes would shift a 32-bit value too far.
std::string Le(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// A RIFF WAVE file: a format chunk of 16 bytes (or of formatBytes), then the samples.
std::string MakeWave(int tag, int channels, int rate, int bits, const std::string& samples,
                     int formatBytes = 16) {
  // A PCM block is one frame: 1 byte for 8-bit mono, 4 for 16-bit stereo. The ADPCM tags get a
  // fixed 256 bytes a channel, as their blocks pack many samples.
  const int block = tag == 1 ? channels * bits / 8 : 256 * channels;
  const int byteRate = rate * channels * bits / 8;
  std::string fmt = Le(static_cast<uint32_t>(tag), 2) + Le(static_cast<uint32_t>(channels), 2) +
                    Le(static_cast<uint32_t>(rate), 4) + Le(static_cast<uint32_t>(byteRate), 4) +
                    Le(static_cast<uint32_t>(block), 2) + Le(static_cast<uint32_t>(bits), 2);
  // Lengths above 16 add zero bytes after the common fields, as in the rows with 18, 20 and 50. A
  // length below 16 would cut fields off.
  fmt.resize(static_cast<size_t>(formatBytes), '\0');
  // The RIFF size counts from "WAVE" on, so that goes into body first. The format fields then
  // begin at byte 20 of the file, which puts the channel count at 22 and the block size at 32; the
  // damage tests patch those places.
  std::string body = "WAVE";
  body += "fmt " + Le(static_cast<uint32_t>(fmt.size()), 4) + fmt;
  body += "LIST" + Le(4, 4) + "INFO";  // a chunk to pass over
  // The data chunk comes last with nothing after it, so tests can cut samples or reach its size
  // field by counting back from the end. An odd number of sample bytes gets no pad byte.
  body += "data" + Le(static_cast<uint32_t>(samples.size()), 4) + samples;
  return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

// Stereo samples are passed interleaved, left then right. The cast to uint16_t keeps the two's
// complement bits: -100 becomes FF9C and is written as 9C FF.
std::string Samples16(const std::vector<int16_t>& values) {
  std::string out;
  for (int16_t v : values) out += Le(static_cast<uint16_t>(v), 2);
  return out;
}

}  // namespace

// Qt Test runs the private slots. One ending in _data fills the table for the slot of the same
// name, which then runs once for every row. A QFETCH variable must match its column in name and
// type.
class ViewerPartsTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- TGA ----

  void tgaFormsDecodeToTheirPixels_data() {
    // The last two columns are what the reader reports about the file, kept apart from the form
    // because they do not follow from its bits per colour alone.
    QTest::addColumn<TgaForm>("form");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("alpha");
    // clang-format off
    //                                    type bits top  alpha bits   depth  alpha
    QTest::newRow("24 bottom-left")    << TgaForm{2, 24, false, 0}  << 24 << false;
    QTest::newRow("24 top-left")       << TgaForm{2, 24, true, 0}   << 24 << false;
    QTest::newRow("32 bottom-left")    << TgaForm{2, 32, false, 8}  << 32 << true;
    QTest::newRow("32 top-left")       << TgaForm{2, 32, true, 8}   << 32 << true;
    // The source pixels include transparent ones, but the form declares no alpha bits. Both must
    // come out opaque, with alpha reported as false, so the fourth byte of a pixel may not be
    // taken as alpha on its own.
    QTest::newRow("32 alpha unused")   << TgaForm{2, 32, false, 0}  << 32 << false;
    QTest::newRow("16 bottom-left")    << TgaForm{2, 16, false, 1}  << 16 << true;
    QTest::newRow("16 top-left")       << TgaForm{2, 16, true, 1}   << 16 << true;
    // A 15-bit pixel fills two bytes as a 16-bit one does, yet the depth reported stays 15.
    QTest::newRow("15")                << TgaForm{2, 15, false, 0}  << 15 << false;
    QTest::newRow("grey bottom-left")  << TgaForm{3, 8, false, 0}   << 8  << false;
    QTest::newRow("grey top-left")     << TgaForm{3, 8, true, 0}    << 8  << false;
    // For mapped pictures the bits in the form are those of a colour in the map. The pixels are
    // 8-bit indices, so 8 is the depth expected, while alpha follows the map's colours.
    QTest::newRow("mapped 24")         << TgaForm{1, 24, false, 0}  << 8  << false;
    QTest::newRow("mapped 32 top")     << TgaForm{1, 32, true, 8}   << 8  << true;
    QTest::newRow("mapped 16")         << TgaForm{1, 16, false, 1}  << 8  << true;
    // Types 9, 10 and 11 are types 1, 2 and 3 with run-length packets, so these rows repeat the
    // mapped, true-colour and grey cases through the other decoding path.
    QTest::newRow("RLE 24")            << TgaForm{10, 24, false, 0} << 24 << false;
    QTest::newRow("RLE 32 top-left")   << TgaForm{10, 32, true, 8}  << 32 << true;
    QTest::newRow("RLE 16")            << TgaForm{10, 16, false, 1} << 16 << true;
    QTest::newRow("RLE 15 top-left")   << TgaForm{10, 15, true, 0}  << 15 << false;
    QTest::newRow("RLE grey")          << TgaForm{11, 8, false, 0}  << 8  << false;
    QTest::newRow("RLE mapped 24")     << TgaForm{9, 24, false, 0}  << 8  << false;
    QTest::newRow("RLE mapped 32 top") << TgaForm{9, 32, true, 8}   << 8  << true;
    // clang-format on
  }
  void tgaFormsDecodeToTheirPixels() {
    QFETCH(TgaForm, form);
    QFETCH(int, depth);
    QFETCH(bool, alpha);
    const std::vector<QRgb> pixels = Pixels();
    // The same pixel list builds the file and judges the result. Rows marked top-left and
    // bottom-left must therefore give the same upright picture.
    const TgaPicture picture = ReadTga(MakeTga(form, kWidth, kHeight, pixels));
    QVERIFY2(picture.error.isEmpty(), qPrintable(picture.error));
    QCOMPARE(FirstWrongPixel(picture.image, pixels, form), QString());
    QCOMPARE(picture.bitDepth, depth);
    QCOMPARE(picture.alpha, alpha);
  }

  // A run packet may go on past the end of its row, as some writers make them.
  void rleRunsMayCrossRows() {
    std::string tga = MakeTga(TgaForm{10, 24, true, 0}, 2, 2, {0, 0, 0, 0});
    // Keeps the 18-byte header and drops the pixels made by MakeTga, so the four zeros passed
    // above do not matter; the packet is then written by hand.
    tga.resize(18);
    // The high bit marks a run and the low seven bits hold its length less one: 0x83 is 3 + 1 = 4
    // pixels, two rows of two. A reader that ended packets at the row's edge would lose the second
    // row.
    tga += '\x83';  // one run of 4
    // TGA stores blue, green, red, so these three bytes are the colour with red 0x30, green 0x20
    // and blue 0x10.
    tga += "\x10\x20\x30";
    const TgaPicture picture = ReadTga(tga);
    QVERIFY2(picture.error.isEmpty(), qPrintable(picture.error));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) QCOMPARE(picture.image.pixel(x, y), qRgb(0x30, 0x20, 0x10));
  }

  // Where Qt's plugin reads a form at all (uncompressed 24 and 32 bits, with the footer
  // the game's files lack), both readers give the same pixels.
  void tgaAgreesWithQtsReader_data() {
    QTest::addColumn<TgaForm>("form");
    // clang-format off
    QTest::newRow("24 bottom-left") << TgaForm{2, 24, false, 0};
    QTest::newRow("24 top-left")    << TgaForm{2, 24, true, 0};
    QTest::newRow("32 bottom-left") << TgaForm{2, 32, false, 8};
    QTest::newRow("32 top-left")    << TgaForm{2, 32, true, 8};
    // clang-format on
  }
  void tgaAgreesWithQtsReader() {
    QFETCH(TgaForm, form);
    // A missing plugin fails the test and does not skip it, since otherwise the comparison could
    // go unmade without notice.
    QVERIFY2(QImageReader::supportedImageFormats().contains("tga"),
             "Qt's TGA plugin (qt6-image-formats-plugins) is not installed");
    // Both readers get the footed bytes, so ReadTga must also leave alone the 26 bytes that follow
    // the pixels.
    const std::string tga = WithFooter(MakeTga(form, kWidth, kHeight, Pixels()));
    const QImage qt =
        QImage::fromData(QByteArray(tga.data(), static_cast<qsizetype>(tga.size())), "TGA");
    QVERIFY(!qt.isNull());
    // Comparing two QImages takes their format into account, so Qt's image is brought to ARGB32,
    // the format ReadTga has to return for this to pass.
    QCOMPARE(ReadTga(tga).image, qt.convertToFormat(QImage::Format_ARGB32));
  }

  // The game's files have no footer: Qt's plugin refuses them, so the program reads
  // TGA itself. With the footer added the two readers agree on every corpus picture.
  void corpusPicturesAgreeWithQtsReader() {
    const std::filesystem::path folder = quarvel::test::CorpusFolder();
    if (folder.empty()) QSKIP("no corpus beside the repository");
    int pictures = 0;
    for (const auto& file : quarvel::test::ReadCorpus(folder)) {
      if (!file.name.ends_with(".tga")) continue;
      const std::string bytes(file.bytes.begin(), file.bytes.end());
      // Pins down the refusal itself: should Qt's plugin begin to take a picture without a footer,
      // this check fails.
      QVERIFY(
          QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "TGA")
              .isNull());
      const std::string footed = WithFooter(bytes);
      const QImage qt =
          QImage::fromData(QByteArray(footed.data(), static_cast<qsizetype>(footed.size())), "TGA");
      // The program's reader gets the bytes as they are, Qt's the footed copy. QVERIFY2 is used so
      // that a failure names the file.
      const TgaPicture own = ReadTga(bytes);
      QVERIFY2(!qt.isNull(), file.name.c_str());
      QVERIFY2(own.image == qt.convertToFormat(QImage::Format_ARGB32), file.name.c_str());
      ++pictures;
    }
    // A fixed count keeps the loop from passing with nothing compared, for instance when no name
    // ends in lower-case ".tga".
    QCOMPARE(pictures, 4);
  }

  void damagedTgaIsRefusedWithItsReason_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const std::vector<QRgb> pixels = Pixels();
    auto tga = [&](TgaForm form) { return MakeTga(form, kWidth, kHeight, pixels); };
    auto bytes = [](const std::string& s) {
      return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
    };
    const std::string plain = tga({2, 24, false, 0});
    const std::string rle = tga({10, 24, false, 0});
    // The "map cut" row keeps 18 + 7 bytes of this: the header, two 3-byte colours of the map and
    // one byte of the third.
    const std::string mapped = tga({1, 24, false, 0});
    std::string badIndex = mapped;
    badIndex[badIndex.size() - 1] = '\x09';  // 5 colours in the map
    std::string noPixels = plain;
    // Bytes 12 and 13 hold the width, low byte first. The height stays 3, so one zero side is
    // enough for the refusal.
    noPixels[12] = 0;
    noPixels[13] = 0;
    // Byte 2 is the image type and byte 16 the pixel depth. Depth 8 is fine for grey but not for
    // the true-colour type kept here, so depth has to be judged together with type.
    std::string type32 = plain;
    type32[2] = 32;
    std::string depth8 = plain;
    depth8[16] = 8;
    std::string huge = plain;
    // 65535 x 65535 is 4,294,836,225 pixels, more than a signed 32-bit int holds, and three times
    // that in bytes. The reason expected is missing pixels, not size, so the arithmetic must not
    // wrap round to something small.
    huge[12] = huge[13] = huge[14] = huge[15] = '\xff';
    // 16384 x 16385 in runs of 128 pixels: 1 GiB of pixels from 8 MB of packets.
    std::string vast = tga({10, 24, false, 0}).substr(0, 18);
    // Low byte first, 00 40 is 16384 and 01 40 is 16385. At 4 bytes a pixel that is one row, 65536
    // bytes, over 1 GiB.
    vast[12] = 0;
    vast[13] = 0x40;
    vast[14] = 1;
    vast[15] = 0x40;
    // 0xff is a run of 127 + 1 = 128 pixels. One packet more than needed is added, so the picture
    // cannot be refused for ending early and the size limit must be the reason.
    for (int i = 0; i < 16384 * 16385 / 128 + 1; ++i) vast += std::string("\xff\1\2\3", 4);
    const QString ends = QStringLiteral("The TGA picture ends before its last pixel");
    // clang-format off
    QTest::newRow("header cut") << bytes(plain.substr(0, 10))               << "The TGA header is cut short";
    // One byte less leaves the last pixel with two of its three bytes; a pixel in part counts as
    // missing.
    QTest::newRow("pixels cut") << bytes(plain.substr(0, plain.size() - 1)) << ends;
    QTest::newRow("RLE cut")    << bytes(rle.substr(0, rle.size() - 2))     << ends;
    // clang-format on
    QTest::newRow("map cut") << bytes(mapped.substr(0, 18 + 7))
                             << "The TGA colour map is cut short";
    QTest::newRow("index past map")
        << bytes(badIndex) << "The TGA picture ends early or uses a colour outside its map";
    // clang-format off
    QTest::newRow("no pixels")     << bytes(noPixels) << "The TGA picture has no pixels";
    QTest::newRow("unknown type")  << bytes(type32)   << "Unsupported TGA image type 32";
    QTest::newRow("unknown depth") << bytes(depth8)   << "Unsupported TGA pixel depth: 8 bits";
    QTest::newRow("65535 squared") << bytes(huge)     << ends;
    // clang-format on
    QTest::newRow("1 GiB of pixels")
        << bytes(vast) << "The TGA picture is too large to show (16384 \u00d7 16385 pixels)";
  }
  void damagedTgaIsRefusedWithItsReason() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The view points into bytes, which lives to the end of the test, so nothing is copied, not
    // even the 8 MB row.
    const TgaPicture picture =
        ReadTga(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // A refused picture leaves no image behind, not even the rows read before the damage.
    QVERIFY(picture.image.isNull());
    QCOMPARE(picture.error, reason);
  }

  void pictureStatusLineTellsSizeDepthAndAlpha() {
    // The upper-case name also checks that the extension is matched without regard to case.
    const Picture picture =
        DecodePicture("ICON.TGA", MakeTga({10, 32, true, 8}, kWidth, kHeight, Pixels()));
    QCOMPARE(PictureStatusText(picture),
             QStringLiteral("5 \u00d7 3 pixels, 32 bits, alpha; TGA, true colour, RLE"));
    QImage png(2, 2, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    // The view is taken after the save because writing through the buffer grows data and may move
    // its bytes.
    const Picture fromQt = DecodePicture(
        "x.png", std::string_view(data.constData(), static_cast<size_t>(data.size())));
    QCOMPARE(fromQt.image.pixel(1, 1), qRgb(255, 0, 0));
    // For pictures read by Qt just the size is checked here. Bytes that do not decode still give a
    // Picture, whose status text carries the failure.
    QVERIFY(PictureStatusText(fromQt).startsWith(QStringLiteral("2 \u00d7 2 pixels")));
    QVERIFY(PictureStatusText(DecodePicture("x.png", "not a png"))
                .startsWith(QStringLiteral("The picture cannot be read")));
  }

  // ---- WAV ----

  void waveFormsAreReadAndCounted_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("description");
    // Qt Test wants table values of exactly the column's type, hence the ull on the counts below.
    QTest::addColumn<qulonglong>("frames");
    QTest::addColumn<bool>("decodable");
    auto bytes = [](const std::string& s) {
      return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
    };
    // 0x80 is silence in unsigned 8-bit sound, and 11025 bytes are one second of it at 11025 Hz.
    const std::string pcm8(11025, '\x80');
    // 176400 bytes are 44100 stereo frames or 88200 mono ones; at 8000 Hz the latter last 11.025
    // s, shown as 11.03.
    const std::string pcm16(4 * 44100, '\0');
    //                                   bytes                                         description
    //                                   frames   decodable
    QTest::newRow("8-bit mono") << bytes(MakeWave(1, 1, 11025, 8, pcm8))
                                << "PCM, 8-bit, mono, 11025 Hz, 1.00 s" << 11025ull << true;
    // The added byte makes 11026, an even number, so two bytes a frame give 5513 whole frames.
    QTest::newRow("8-bit stereo") << bytes(MakeWave(1, 2, 22050, 8, pcm8 + "x"))
                                  << "PCM, 8-bit, stereo, 22050 Hz, 0.25 s" << 5513ull << true;
    QTest::newRow("16-bit mono") << bytes(MakeWave(1, 1, 8000, 16, pcm16))
                                 << "PCM, 16-bit, mono, 8000 Hz, 11.03 s" << 88200ull << true;
    QTest::newRow("16-bit stereo") << bytes(MakeWave(1, 2, 44100, 16, pcm16))
                                   << "PCM, 16-bit, stereo, 44100 Hz, 1.00 s" << 44100ull << true;
    QTest::newRow("fmt of 18") << bytes(MakeWave(1, 1, 8000, 16, pcm16, 18))
                               << "PCM, 16-bit, mono, 8000 Hz, 11.03 s" << 88200ull << true;
    // ADPCM is described but not decoded, so it has no frame count. The length expected agrees
    // with data bytes over byte rate: 2048 / 11025 = 0.19 s here and 1024 / 22050 = 0.05 s in the
    // next row.
    QTest::newRow("IMA ADPCM") << bytes(MakeWave(0x11, 1, 22050, 4, std::string(2048, 'a'), 20))
                               << "IMA ADPCM, 4-bit, mono, 22050 Hz, 0.19 s" << 0ull << false;
    QTest::newRow("MS ADPCM") << bytes(MakeWave(2, 2, 22050, 4, std::string(1024, 'a'), 50))
                              << "Microsoft ADPCM, 4-bit, stereo, 22050 Hz, 0.05 s" << 0ull
                              << false;
  }
  void waveFormsAreReadAndCounted() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, description);
    QFETCH(qulonglong, frames);
    QFETCH(bool, decodable);
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    const WaveSound sound = ReadWave(view);
    QCOMPARE(QString::fromStdString(sound.error), QString());
    QCOMPARE(QString::fromStdString(sound.Describe()), description);
    QCOMPARE(sound.FrameCount(), frames);
    QCOMPARE(sound.Decodable(), decodable);
    const auto peaks = WaveformPeaks(sound, view, 100);
    // Peaks come as one list a channel. A sound that cannot be decoded gives an empty result, not
    // channels without peaks.
    QCOMPARE(peaks.size(), decodable ? static_cast<size_t>(sound.channels) : size_t{0});
  }

  void damagedWaveHeadersAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    auto bytes = [](const std::string& s) {
      return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
    };
    const std::string good = MakeWave(1, 1, 8000, 16, Samples16({1, 2, 3}));
    std::string notRiff = good;
    notRiff[0] = 'X';
    std::string noChannels = good;
    noChannels[22] = 0;  // the channel count
    std::string fmtShort = good;
    fmtShort[16] = 12;  // the format chunk's size
    // Takes off the three samples, 6 bytes, and the data chunk's 8-byte head. The LIST chunk
    // stays, so the reader has to search to the end before it gives up.
    std::string noData = good.substr(0, good.size() - 6 - 8);
    std::string tooNarrow = good;
    tooNarrow[32] = 1;  // block size 1 for 16-bit samples
    //                                bytes                 reason
    QTest::newRow("not RIFF") << bytes(notRiff) << "Not a RIFF WAVE sound";
    // 30 bytes end 10 bytes into the format fields. The next row has all the fields but a chunk
    // size of 12, below the 16 needed; both get the same reason.
    QTest::newRow("cut in header")
        << bytes(good.substr(0, 30)) << "The sound's format chunk is cut short";
    QTest::newRow("fmt too short") << bytes(fmtShort) << "The sound's format chunk is cut short";
    QTest::newRow("no channels")
        << bytes(noChannels) << "The sound's format chunk gives no channels, rate or block size";
    QTest::newRow("no data chunk") << bytes(noData) << "The sound has no data chunk";
    QTest::newRow("block too narrow")
        << bytes(tooNarrow) << "The sound's block size is too small for its channels";
  }
  void damagedWaveHeadersAreRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    const WaveSound sound = ReadWave(view);
    QCOMPARE(QString::fromStdString(sound.error), reason);
    // Asking for the peaks of a refused sound is allowed and gives nothing.
    QVERIFY(WaveformPeaks(sound, view, 10).empty());
  }

  // A data chunk longer than the file: the whole frames there are shown, and said so.
  void cutShortDataKeepsTheWholeFramesThere() {
    // Five samples make two and a half stereo frames, and the half is not counted. With one byte
    // less, 9 bytes still hold two whole frames of 4.
    std::string wave = MakeWave(1, 2, 8000, 16, Samples16({100, -100, 200, -200, 300}));
    const WaveSound sound = ReadWave(wave);
    QVERIFY(sound.error.empty());
    QCOMPARE(sound.FrameCount(), 2ull);
    wave.resize(wave.size() - 1);
    const WaveSound cut = ReadWave(wave);
    QCOMPARE(cut.FrameCount(), 2ull);
    std::string longer = MakeWave(1, 1, 8000, 16, Samples16({1, 2}));
    // The four sample bytes end the file and the size field stands before them, so the seventh
    // byte from the end is the second of that field and counts 256s.
    longer[longer.size() - 7] = 1;  // data size 4 + 256
    QVERIFY(ReadWave(longer).cutShort);
    QCOMPARE(ReadWave(longer).FrameCount(), 2ull);
  }

  void peaksAreTheLowestAndHighestSampleOfEachStretch() {
    // Left: 0, 16384, -32768, 8192; right: 0, -16384, 32767, 0.
    const std::string wave =
        MakeWave(1, 2, 8000, 16, Samples16({0, 0, 16384, -16384, -32768, 32767, 8192, 0}));
    const WaveSound sound = ReadWave(wave);
    // Four frames in two columns put frames 0 and 1 in the first and 2 and 3 in the second. Peaks
    // are indexed by channel, then column; samples are divided by 32768, so -1 can be reached but
    // +1 cannot.
    const auto peaks = WaveformPeaks(sound, wave, 2);
    QCOMPARE(peaks.size(), size_t{2});
    QCOMPARE(peaks[0][0].low, 0.0f);
    QCOMPARE(peaks[0][0].high, 0.5f);
    QCOMPARE(peaks[0][1].low, -1.0f);
    QCOMPARE(peaks[0][1].high, 0.25f);
    QCOMPARE(peaks[1][0].low, -0.5f);
    QCOMPARE(peaks[1][1].high, 32767 / 32768.0f);
    // 8-bit samples are unsigned; more columns than frames repeat the frame.
    const std::string eight = MakeWave(1, 1, 8000, 8, std::string("\x00\xff", 2));
    // Two frames over four columns: the first two show frame 0, (0 - 128) / 128 = -1, and the last
    // shows frame 1, (255 - 128) / 128.
    const auto wide = WaveformPeaks(ReadWave(eight), eight, 4);
    QCOMPARE(wide[0][0].low, -1.0f);
    QCOMPARE(wide[0][1].low, -1.0f);
    QCOMPARE(wide[0][3].high, 127 / 128.0f);
  }

  // ---- Text and hex ----

  void textIsWindows1252WithItsLineEnds() {
    const std::string bytes = "caf\xe9 \x80 5\r\nline\ttwo\rthree\n\x81\x9f\x00!";
    // Both CR LF and a lone CR become one line feed, and tabs stay. Byte 0x81 has no character in
    // Windows-1252, so it is spelt out as a backslash, x81, while 0x9f is a letter.
    QCOMPARE(DecodeText(std::string_view(bytes.data(), bytes.size() + 0)),
             QStringLiteral("caf\u00e9 \u20ac 5\nline\ttwo\nthree\n\\x81\u0178"));
    // The length is given so that the zero byte is kept. It becomes U+FFFD and does not end the
    // text.
    const std::string withZero("a\0b", 3);
    QCOMPARE(DecodeText(withZero), QStringLiteral("a\ufffdb"));
  }

  void hexRowsShowOffsetBytesAndCharacters() {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<uint8_t>('A' + i));
    bytes.insert(bytes.end(), {0x00, 0x80, 0xe9, 0x0a, 0x7f, 0x81});
    // Rows are counted upwards: 22 bytes need a second, partly filled row, while exactly 32 make
    // no empty third one.
    QCOMPARE(HexRowCount(bytes.size()), 2ull);
    QCOMPARE(HexRowCount(32), 2ull);
    QCOMPARE(HexRowCount(0), 0ull);
    QCOMPARE(HexRowText(bytes, 0),
             QStringLiteral("00000000  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  "
                            "ABCDEFGHIJKLMNOP"));
    // A full row has its characters at column 60. Six bytes end at 10 + 17 = 27, so 33 spaces keep
    // the characters in line. Control bytes and the unassigned 0x81 show as dots.
    QCOMPARE(HexRowText(bytes, 1), QStringLiteral("00000010  00 80 e9 0a 7f 81") +
                                       QString(33, QLatin1Char(' ')) +
                                       QStringLiteral(".\u20ac\u00e9..."));
  }

  void hexRowsOfLargeOffsetsKeepTheirWidth() {
    std::vector<uint8_t> bytes(3, 0xff);
    // Row 0x6400000 times 16 is offset 0x64000000. That row lies far past the three bytes, so no
    // byte may be read for it, and just the offset column is compared.
    QCOMPARE(HexRowText(bytes, 0x6400000).left(10), QStringLiteral("64000000  "));
  }

  // ---- The view chosen ----

  void kindFollowsTypeThenContents_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    // The lengths are given because these contents hold zero bytes, at which a plain literal would
    // end.
    const QByteArray riff("RIFF\x10\0\0\0WAVEfmt ", 16);
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The literal is split because E is a hex digit and would otherwise be taken into the escape
    // before it.
    const QByteArray elf(
        "\x7f"
        "ELF\2\1\1\0",
        8);
    // Tabs and line ends are control characters too, but must not make a script count as binary.
    const QByteArray script("Mission 1\r\n{\r\n\tSpawnUnit(\"Timmy\");\r\n}\r\n");
    // clang-format off
    QTest::newRow("tga")             << "TREE.TGA"   << QByteArray("x")         << int(EntryKind::Picture);
    // A known extension decides alone: one byte that is no sound is still opened as Sound, and in
    // the next row a zero byte as Text.
    QTest::newRow("wav")             << "boom.wav"   << QByteArray("x")         << int(EntryKind::Sound);
    QTest::newRow("txt")             << "readme.TXT" << QByteArray("\0", 1)     << int(EntryKind::Text);
    QTest::newRow("png by type")     << "a.png"      << png                     << int(EntryKind::Picture);
    QTest::newRow("png by content")  << "a.dat"      << png                     << int(EntryKind::Picture);
    QTest::newRow("wave by content") << "speech"     << riff                    << int(EntryKind::Sound);
    QTest::newRow("script")          << "m01.gsc"    << script                  << int(EntryKind::Text);
    QTest::newRow("binary")          << "bash.bin"   << elf                     << int(EntryKind::Binary);
    // With no extension and no bytes there is nothing to go by, and the hex view is the fallback.
    QTest::newRow("empty")           << "EMPTY"      << QByteArray()            << int(EntryKind::Binary);
    QTest::newRow("GBS binary")      << "x.gbs"      << QByteArray("\1\2\3", 3) << int(EntryKind::Binary);
    // clang-format on
  }
  void kindFollowsTypeThenContents() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QCOMPARE(
        int(EntryKindOf(name.toStdString(),
                        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))),
        kind);
  }

  void largeTextGoesToTheHexView() {
    const std::string big(kMostTextBytes + 1, 'a');
    QCOMPARE(int(EntryKindOf("big.txt", big)), int(EntryKind::Binary));
    // The limit is inclusive: one byte more goes to the hex view even for a .txt name. Taking a
    // part of the view drops one byte without copying the text.
    QCOMPARE(int(EntryKindOf("big.txt", std::string_view(big).substr(1))), int(EntryKind::Text));
  }
};

// Supplies main. The moc output is included below because the Q_OBJECT class is defined in this
// source file and must be complete before that code is compiled.
QTEST_MAIN(ViewerPartsTest)
#include "ViewerPartsTest.moc"
