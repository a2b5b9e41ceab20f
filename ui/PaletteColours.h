// Colours the viewers draw with, taken from a palette so that they follow the desktop's theme,
// light or dark. Each is a mix of two of the palette's own colours.
#pragma once

#include <QColor>
#include <QPalette>

namespace quarvel::ui {

// a moved towards b by amount (0 gives a, 1 gives b), channel by channel.
QColor Mixed(const QColor& a, const QColor& b, qreal amount);

// The two squares of the checkerboard behind a transparent picture: the base colour and the base
// moved a fifth towards the text colour (white and light grey in a light theme).
QColor CheckerLight(const QPalette& palette);
QColor CheckerDark(const QPalette& palette);

// The sound viewer's waveform: the lane's background, its middle line and the wave itself.
QColor WaveBackground(const QPalette& palette);
QColor WaveMiddleLine(const QPalette& palette);
QColor WaveColour(const QPalette& palette);

}  // namespace quarvel::ui
