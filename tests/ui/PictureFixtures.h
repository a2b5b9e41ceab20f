// Small TGA pictures of every kind, made from their pixels: the fixtures of the picture
// tests, each stated as a type, a depth and an origin.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::test {

struct TgaForm {
  int imageType;  // 1, 2, 3 and 9, 10, 11 with RLE
  int bits;       // pixel depth; for type 1 and 9 the colour map's entries
  bool topFirst;  // rows from the top (descriptor bit 5)
  int alphaBits;  // descriptor bits 0 to 3
};

inline void PutWord(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// One colour as the file stores it: B, G, R (, A); 5 bits a channel at 15 and 16.
inline std::string ColourBytes(QRgb c, int bits) {
  std::string out;
  if (bits == 15 || bits == 16) {
    int v = ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
    if (bits == 16 && qAlpha(c) >= 128) v |= 0x8000;
    PutWord(out, v);
    return out;
  }
  out += static_cast<char>(qBlue(c));
  out += static_cast<char>(qGreen(c));
  out += static_cast<char>(qRed(c));
  if (bits == 32) out += static_cast<char>(qAlpha(c));
  return out;
}

// Run-length packets of one row: runs of 2 or more equal pixels, raw packets between.
inline std::string RlePackets(const std::vector<std::string>& pixels) {
  std::string out;
  size_t i = 0;
  while (i < pixels.size()) {
    size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    if (run >= 2) {
      out += static_cast<char>(0x80 | (run - 1));
      out += pixels[i];
      i += run;
      continue;
    }
    size_t raw = 1;
    while (i + raw < pixels.size() && raw < 128 &&
           !(i + raw + 1 < pixels.size() && pixels[i + raw] == pixels[i + raw + 1]))
      ++raw;
    out += static_cast<char>(raw - 1);
    for (size_t k = 0; k < raw; ++k) out += pixels[i + k];
    i += raw;
  }
  return out;
}

// The picture (rows top first) as a TGA of the form. Colour-mapped forms take their map
// from the colours in order of first appearance; grey forms take the red channel.
inline std::string MakeTga(const TgaForm& form, int width, int height,
                           const std::vector<QRgb>& pixels) {
  const int base = form.imageType & 7;
  std::vector<QRgb> map;
  if (base == 1)
    for (QRgb c : pixels)
      if (std::find(map.begin(), map.end(), c) == map.end()) map.push_back(c);

  std::string out;
  out += '\0';                                  // id length
  out += static_cast<char>(base == 1 ? 1 : 0);  // colour map type
  out += static_cast<char>(form.imageType);
  PutWord(out, 0);
  PutWord(out, static_cast<int>(map.size()));
  out += static_cast<char>(base == 1 ? form.bits : 0);
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, width);
  PutWord(out, height);
  out += static_cast<char>(base == 1 || base == 3 ? 8 : form.bits);
  out += static_cast<char>((form.topFirst ? 0x20 : 0) | form.alphaBits);
  for (QRgb c : map) out += ColourBytes(c, form.bits);

  for (int fileRow = 0; fileRow < height; ++fileRow) {
    const int y = form.topFirst ? fileRow : height - 1 - fileRow;
    std::vector<std::string> row;
    for (int x = 0; x < width; ++x) {
      const QRgb c = pixels[static_cast<size_t>(y * width + x)];
      if (base == 1) {
        row.emplace_back(1, static_cast<char>(std::find(map.begin(), map.end(), c) - map.begin()));
      } else if (base == 3) {
        row.emplace_back(1, static_cast<char>(qRed(c)));
      } else {
        row.push_back(ColourBytes(c, form.bits));
      }
    }
    if (form.imageType & 8) {
      out += RlePackets(row);
    } else {
      for (const std::string& p : row) out += p;
    }
  }
  return out;
}

}  // namespace quarvel::test
