/*
 * Makes button icons that are rendered anew at each request, so they follow the palette at that
 * moment. LabelledPicture wraps a LabelledEngine in a QIcon; its paint goes through pixmap to
 * Draw, which renders the SVG chosen by DrawingFor and writes the label over it. FittedLabel picks
 * the font size and asks LabelLines for the line breaks again at each size it tries. Between
 * requests the engine keeps only the name, the label, the owner and the picture's default size.
 */
#include "ui/ButtonLabels.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QWidget>

namespace quarvel::ui {

namespace {

// The label's place and size in picture units: the baseline of its last line, the distance
// between the baselines of two lines, and the font's pixel size. The smallest size is where a
// long translation stops shrinking.
constexpr qreal kLastBaseline = 45;
constexpr qreal kLineDistance = 12;
constexpr int kLabelPixels = 10;
constexpr int kSmallestLabelPixels = 7;
// A light button's colour is lighter than this.
constexpr int kDarkButtonLightness = 128;

// The size is set in pixels, which Draw's scaling turns into picture units. The label thus grows
// with the icon and ignores the owner's own font size.
QFont LabelFont(const QWidget* owner, int pixels) {
  QFont font = owner ? owner->font() : QApplication::font();
  font.setPixelSize(pixels);
  return font;
}

qreal WidestLine(const QStringList& lines, const QFont& font) {
  const QFontMetricsF metrics(font);
  qreal widest = 0;
  for (const QString& line : lines) widest = qMax(widest, metrics.horizontalAdvance(line));
  return widest;
}

class LabelledEngine : public QIconEngine {
 public:
  LabelledEngine(QString name, QString label, const QWidget* owner)
      : name_(std::move(name)),
        label_(std::move(label)),
        owner_(owner),
        // The pictures are fixed resources: their size is read once, not at every paint.
        designed_(QSvgRenderer(name_).defaultSize()) {}

  QIconEngine* clone() const override { return new LabelledEngine(name_, label_, owner_); }

  // The largest size with the picture's proportions that fits: a 40x49 picture asked for at 80x80
  // gives 65x80. If the SVG cannot be loaded the size stays empty, and pixmap then returns a null
  // pixmap.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize picture = DesignedSize();
    if (!picture.isEmpty()) picture.scale(size, Qt::KeepAspectRatio);
    return picture.boundedTo(size);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QSize picture = actualSize(size, mode, state);
    if (picture.isEmpty()) return QPixmap();
    QImage image(picture, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Draw(painter, QRect(QPoint(0, 0), picture));
    painter.end();
    const QPixmap normal = QPixmap::fromImage(image);
    // The other modes are derived from the finished Normal picture, so the label is greyed
    // together with the drawing.
    if (mode == QIcon::Normal) return normal;
    QStyleOption option;
    option.palette = Palette();
    return QApplication::style()->generatedIconPixmap(mode, normal, &option);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QSize picture = actualSize(rect.size(), mode, state);
    QRect place(QPoint(0, 0), picture);
    place.moveCenter(rect.center());
    painter->drawPixmap(place, pixmap(picture, mode, state));
  }

  QString key() const override { return QStringLiteral("quarvel-labelled"); }

 private:
  QPalette Palette() const { return owner_ ? owner_->palette() : QApplication::palette(); }

  QSize DesignedSize() const { return designed_; }

  void Draw(QPainter& painter, const QRect& rect) const {
    const QPalette palette = Palette();
    QSvgRenderer drawing(DrawingFor(name_, palette.color(QPalette::Button)));
    drawing.render(&painter, rect);
    const QSizeF units = drawing.viewBoxF().size();
    // Without a view box there are no units to place the label in, and the scaling below would
    // divide by zero.
    if (units.isEmpty() || label_.isEmpty()) return;
    painter.save();
    // Scales without moving the origin, so the label lands on the drawing only when rect starts at
    // (0, 0), as pixmap passes it.
    painter.scale(rect.width() / units.width(), rect.height() / units.height());
    painter.setPen(palette.color(QPalette::ButtonText));
    const auto [font, lines] = FittedLabel(units.width());
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The last line stays on the fixed baseline and earlier ones move up: one line sits at 45, two
    // at 33 and 45.
    qreal baseline = kLastBaseline - kLineDistance * static_cast<qreal>(lines.size() - 1);
    for (const QString& line : lines) {
      const qreal left = (units.width() - metrics.horizontalAdvance(line)) / 2;
      painter.drawText(QPointF(left, baseline), line);
      baseline += kLineDistance;
    }
    painter.restore();
  }

  // The designed font, or a smaller one in which each line fits the picture's width.
  std::pair<QFont, QStringList> FittedLabel(qreal width) const {
    QFont font = LabelFont(owner_, kLabelPixels);
    QStringList lines = LabelLines(label_, font, width);
    // Tries 10, 9, 8 and 7 pixels in turn. The lines are broken anew each time, since a label
    // split at 10 may fit on one line at 8. At 7 the result is taken even if it is still too wide,
    // and centring then lets it stick out equally on both sides.
    for (int pixels = kLabelPixels - 1;
         pixels >= kSmallestLabelPixels && WidestLine(lines, font) > width; --pixels) {
      font = LabelFont(owner_, pixels);
      lines = LabelLines(label_, font, width);
    }
    return {font, lines};
  }

  // Must stay declared before designed_: members are initialised in declaration order, and
  // designed_ is read from the SVG at name_.
  QString name_;
  QString label_;
  // A QPointer turns null when the widget is destroyed, so an icon that outlives its button falls
  // back to the application's font and palette.
  QPointer<const QWidget> owner_;
  QSize designed_;
};

}  // namespace

QStringList LabelLines(const QString& label, const QFont& font, qreal width) {
  const QFontMetricsF metrics(font);
  if (metrics.horizontalAdvance(label) <= width) return {label};
  // A hyphen stays at the end of the first line, while a space is dropped. "Multi-source" breaks
  // at index 5 into "Multi-" and "source".
  const auto split = [&label](qsizetype at) {
    const bool hyphen = label.at(at) == QLatin1Char('-');
    return QStringList{label.left(hyphen ? at + 1 : at), label.mid(at + 1).trimmed()};
  };
  // From the end, so the first line takes as much as fits; the earliest break when none fits.
  qsizetype earliest = -1;
  // Starting at the last but one character and stopping before index 0 leaves at least one
  // character on either side of the break. For labels shorter than three characters the loop does
  // not run.
  for (qsizetype at = label.size() - 2; at > 0; --at) {
    const QChar c = label.at(at);
    if (c != QLatin1Char('-') && !c.isSpace()) continue;
    earliest = at;
    if (metrics.horizontalAdvance(split(at).constFirst()) <= width) return split(at);
  }
  // When no first line fits, earliest holds the break nearest the start, which gives the shortest
  // first line; FittedLabel can then shrink the font.
  return earliest > 0 ? split(earliest) : QStringList{label};
}

// Lightness runs from 0 to 255, and 128 already counts as light. On a darker button
// ":/pictures/help.svg" becomes ":/pictures/help-dark.svg", provided that resource exists.
QString DrawingFor(const QString& name, const QColor& button) {
  if (button.lightness() >= kDarkButtonLightness) return name;
  QString dark = name;
  dark.replace(QStringLiteral(".svg"), QStringLiteral("-dark.svg"));
  return QFile::exists(dark) ? dark : name;
}

// QIcon takes ownership of the engine. The owner is only observed, so a button may pass itself.
QIcon LabelledPicture(const QString& name, const QString& label, const QWidget* owner) {
  return QIcon(new LabelledEngine(name, label, owner));
}

}  // namespace quarvel::ui
