// The about window's picture, drawn by the program itself: a group of round, long-eared
// creatures on a hill under a dusk sky with two moons, in a soft white frame.
#pragma once

#include <QImage>
#include <QPixmap>

namespace quarvel::ui {

inline constexpr int kAboutPictureWidth = 160;
inline constexpr int kAboutPictureHeight = 197;
// How far in from each edge the white border fades out, in pixels.
inline constexpr int kAboutBorderFade = 12;

// The picture, kAboutPictureWidth by kAboutPictureHeight, opaque. The same every time:
// nothing in it depends on time, randomness or the screen.
QImage AboutImage();
QPixmap AboutPicture();

}  // namespace quarvel::ui
