// Reads TGA pictures as the game and the common painting programs write them: uncompressed or
// run-length encoded; colour-mapped with 8-bit indexes, true colour of 15, 16, 24 or 32 bits, or
// 8-bit grey; with rows stored from the top or the bottom, and pixels from the left or the right.
#pragma once

#include <QImage>
#include <QString>
#include <string_view>

namespace quarvel::ui {

struct TgaPicture {
  QImage image;        // ARGB32, top row first; null when the picture cannot be read
  int bitDepth = 0;    // bits per pixel in the file
  bool alpha = false;  // the file holds an alpha channel
  QString kind;        // "true colour", "grey" or "colour-mapped", with ", RLE" when so
  QString error;       // why image is null
};

// Never reads outside bytes and never allocates for more pixels than the bytes can
// describe: a picture whose data ends early, whose colour map is missing or too short,
// or whose index points past its map is refused with a message, not shown half made.
TgaPicture ReadTga(std::string_view bytes);

// True when the bytes start like a TGA this reader knows: a known image type and pixel
// depth, and a size that is not zero.
bool LooksLikeTga(std::string_view bytes);

}  // namespace quarvel::ui
