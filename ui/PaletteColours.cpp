/*
 * Derives the viewers' drawing colours from a palette afresh at each call, keeping nothing between
 * calls.
 */
#include "ui/PaletteColours.h"

namespace quarvel::ui {

namespace {

int MixedChannel(int a, int b, qreal amount) {
  // Base 255 and text 0 at amount 0.2 give 204; the bounds keep an amount outside 0 to 1 within a
  // channel's range.
  return qBound(0, qRound(a + (b - a) * amount), 255);
}

}  // namespace

QColor Mixed(const QColor& a, const QColor& b, qreal amount) {
  // Alpha is not mixed: the result is opaque whatever a and b are.
  return QColor(MixedChannel(a.red(), b.red(), amount), MixedChannel(a.green(), b.green(), amount),
                MixedChannel(a.blue(), b.blue(), amount));
}

QColor CheckerLight(const QPalette& palette) {
  return palette.color(QPalette::Base);
}

QColor CheckerDark(const QPalette& palette) {
  return Mixed(palette.color(QPalette::Base), palette.color(QPalette::Text), 0.2);
}

QColor WaveBackground(const QPalette& palette) {
  return palette.color(QPalette::Base);
}

QColor WaveMiddleLine(const QPalette& palette) {
  return Mixed(palette.color(QPalette::Base), palette.color(QPalette::Text), 0.3);
}

QColor WaveColour(const QPalette& palette) {
  return palette.color(QPalette::Highlight);
}

}  // namespace quarvel::ui
