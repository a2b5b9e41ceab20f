/*
 * Draws the command pictures with QPainter in a fixed coordinate space 49 units high and maps that
 * space onto the rectangle asked for. PaintPicture is the one way in: it sets up the scaling, then
 * DrawArt builds the picture from shared pieces and DrawLabel writes the caption below.
 * RenderPicture calls it directly; an icon reaches it through PictureEngine, which first fits the
 * picture's proportions into the size requested. One Palette is handed down through the calls, so
 * no piece has to know whether it is greyed. The pieces leave pen and brush changed, and
 * PaintPicture's save and restore undo that.
 */
#include "ui/ButtonArt.h"

#include <QFont>
#include <QIconEngine>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>
#include <QtMath>

namespace quarvel::ui {

namespace {

// Must match the height PictureSize returns, since DrawLabel measures up from it to place the
// caption.
constexpr qreal kHeight = 49;
constexpr qreal kLabelLineHeight = 12;

// ---------------------------------------------------------------------------------------
// Colours. Every colour goes through the palette, which turns it into a light grey for
// the disabled look, so the greyed picture is as sharp as the coloured one.
// ---------------------------------------------------------------------------------------

class Palette {
 public:
  explicit Palette(bool greyed) : greyed_(greyed) {}

  // Grey runs from 110 to 230, so the darkest ink turns pale and white turns slightly dull. kInk
  // has a grey value of 42 and becomes 110 + 19 = 129; kPaper has 255 and becomes 230.
  QColor operator()(QRgb rgb) const {
    if (!greyed_) return QColor(rgb);
    const int grey = 110 + qGray(rgb) * 120 / 255;
    return QColor(grey, grey, grey);
  }

 private:
  bool greyed_;
};

// These are plain 0xRRGGBB values without an alpha byte. QColor's constructor from a QRgb ignores
// alpha, so they still come out opaque.
constexpr QRgb kInk = 0x2a2a2a;
constexpr QRgb kPaper = 0xffffff;
constexpr QRgb kPaperFold = 0xd6dbe2;
constexpr QRgb kPaperLine = 0x9aa8b8;
constexpr QRgb kFloppy = 0x2b4c8c;
constexpr QRgb kShutter = 0xc3c9d0;
constexpr QRgb kFloppyLabel = 0xf4f1e6;
constexpr QRgb kFrame = 0x8a5a2b;
constexpr QRgb kFrameLight = 0xd9b36c;
constexpr QRgb kSky = 0x5b8cc0;
constexpr QRgb kGround = 0x6a8a3a;
constexpr QRgb kCreature = 0xd0663a;
constexpr QRgb kCreatureDark = 0x7a3218;
constexpr QRgb kHorn = 0xf2ead2;
constexpr QRgb kArrow = 0xd23a2a;
constexpr QRgb kQuestion = 0x2d6cc0;
constexpr QRgb kGold = 0xe2b232;
constexpr QRgb kGoldDark = 0x8c6a12;
constexpr QRgb kGoldLight = 0xfff2b8;
constexpr QRgb kGem = 0xc02040;

// The width is in designed units and grows with the painter's scale. Round joins keep the sharp
// corners of arrows and folded pages from ending in long mitred spikes.
QPen Outline(const Palette& colour, qreal width = 1.0) {
  QPen pen(colour(kInk), width);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// ---------------------------------------------------------------------------------------
// The pieces the pictures are made of.
// ---------------------------------------------------------------------------------------

// A sheet of paper with its top right corner folded over; lined or blank.
void DrawPage(QPainter& p, const Palette& colour, const QRectF& r, bool lined) {
  // Taken from the shorter side so that the fold stays square: a 20 by 30 page gets a corner of 6
  // by 6.
  const qreal fold = qMin(r.width(), r.height()) * 0.3;
  QPolygonF sheet;
  sheet << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold)
        << r.bottomRight() << r.bottomLeft();
  p.setPen(Outline(colour, 0.8));
  p.setBrush(colour(kPaper));
  p.drawPolygon(sheet);
  QPolygonF corner;
  corner << QPointF(r.right() - fold, r.top()) << QPointF(r.right() - fold, r.top() + fold)
         << QPointF(r.right(), r.top() + fold);
  p.setBrush(colour(kPaperFold));
  p.drawPolygon(corner);
  if (!lined) return;
  p.setPen(QPen(colour(kPaperLine), 0.8));
  const qreal left = r.left() + r.width() * 0.2;
  // Lines start 2 below the fold and stop 2 short of the bottom edge, so small pages simply get
  // fewer. The 14 by 18 page at y = 2 has a fold of 4.2 and gets lines at 8.2, 10.7, 13.2 and
  // 15.7.
  for (qreal y = r.top() + fold + 2; y < r.bottom() - 2; y += 2.5)
    p.drawLine(QPointF(left, y), QPointF(r.right() - r.width() * 0.2, y));
}

// The creature in the archive's picture: a round horned beast with big eyes.
void DrawCreature(QPainter& p, const Palette& colour, const QRectF& scene) {
  // All measures are fractions of the scene, so the creature follows whatever proportions the
  // frame has. The body ends at 0.9 of the height, below the top of the ground at 0.72, which
  // makes it stand on the grass.
  const qreal w = scene.width();
  const qreal h = scene.height();
  const QRectF body(scene.left() + w * 0.22, scene.top() + h * 0.3, w * 0.56, h * 0.6);
  QPolygonF leftHorn, rightHorn;
  leftHorn << QPointF(body.left() + w * 0.08, body.top() + h * 0.12)
           << QPointF(body.left() - w * 0.04, scene.top() + h * 0.06)
           << QPointF(body.left() + w * 0.2, body.top() + h * 0.02);
  rightHorn << QPointF(body.right() - w * 0.08, body.top() + h * 0.12)
            << QPointF(body.right() + w * 0.04, scene.top() + h * 0.06)
            << QPointF(body.right() - w * 0.2, body.top() + h * 0.02);
  p.setPen(QPen(colour(kCreatureDark), 0.6));
  p.setBrush(colour(kHorn));
  // Horns go down before the body, whose ellipse then covers their bases and makes them seem to
  // grow out of the head.
  p.drawPolygon(leftHorn);
  p.drawPolygon(rightHorn);
  p.setBrush(colour(kCreature));
  p.drawEllipse(body);

  const qreal eye = w * 0.13;
  const qreal eyeY = body.top() + body.height() * 0.28;
  for (qreal eyeX : {body.center().x() - w * 0.12, body.center().x() + w * 0.12}) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour(kPaper));
    p.drawEllipse(QPointF(eyeX, eyeY), eye, eye);
    p.setBrush(colour(kInk));
    // The pupil has half the eye's radius and sits a little low. The white circles overlap
    // slightly in the middle, but the second one does not reach the first pupil.
    p.drawEllipse(QPointF(eyeX, eyeY + eye * 0.2), eye * 0.5, eye * 0.5);
  }
  p.setPen(QPen(colour(kCreatureDark), 0.8, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const QRectF mouth(body.center().x() - w * 0.14, body.top() + body.height() * 0.45, w * 0.28,
                     body.height() * 0.3);
  // Qt takes arc angles in sixteenths of a degree, counterclockwise from three o'clock. From 200
  // degrees over 140 the arc passes through the bottom of the ellipse, which gives a smile.
  p.drawArc(mouth, 200 * 16, 140 * 16);
}

// An archive: a small framed picture of the creature standing on green ground.
void DrawArchive(QPainter& p, const Palette& colour, const QRectF& r) {
  p.setPen(Outline(colour, 0.8));
  p.setBrush(colour(kFrame));
  p.drawRect(r);
  // The frame is 12 percent of the width but at least 1.5, so that it stays visible on narrow
  // pictures: 20 wide gives 2.4, and the minimum applies below 12.5.
  const qreal border = qMax<qreal>(1.5, r.width() * 0.12);
  const QRectF mat = r.adjusted(border * 0.5, border * 0.5, -border * 0.5, -border * 0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(kFrameLight));
  p.drawRect(mat);
  const QRectF scene = r.adjusted(border, border, -border, -border);
  p.setBrush(colour(kSky));
  p.drawRect(scene);
  p.setBrush(colour(kGround));
  p.drawRect(QRectF(scene.left(), scene.top() + scene.height() * 0.72, scene.width(),
                    scene.height() * 0.28));
  // The clip has to end with the creature. DrawArt goes on to draw pages, arrows and further
  // archives partly outside this scene, and they would be cut off.
  p.save();
  p.setClipRect(scene);
  DrawCreature(p, colour, scene);
  p.restore();
}

// A thick arrow from tail to tip, filled and outlined so it reads over anything.
void DrawArrow(QPainter& p, const Palette& colour, QPointF tail, QPointF tip) {
  const QLineF line(tail, tip);
  const qreal length = line.length();
  // The head is 7 long, but on arrows shorter than about 12.7 it shrinks to 55 percent of the
  // length, so some shaft is always left.
  const qreal headLength = qMin<qreal>(7, length * 0.55);
  const qreal shaft = 1.6;
  const qreal head = 4.2;
  // Built along the x axis, then turned onto the line.
  QPolygonF shape;
  shape << QPointF(0, -shaft) << QPointF(length - headLength, -shaft)
        << QPointF(length - headLength, -head) << QPointF(length, 0)
        << QPointF(length - headLength, head) << QPointF(length - headLength, shaft)
        << QPointF(0, shaft);
  QTransform turn;
  turn.translate(tail.x(), tail.y());
  // QLineF measures angles counterclockwise while QTransform turns clockwise on a y-down surface,
  // hence the minus sign. From (9, 12) to (24, 22) the angle is about 326.3, and turning by its
  // negative points the arrow 33.7 degrees downwards. The rotation is set after the translation so
  // that it acts on the points first and the tail lands exactly on its point.
  turn.rotate(-line.angle());
  p.setPen(Outline(colour, 0.8));
  p.setBrush(colour(kArrow));
  p.drawPolygon(turn.map(shape));
}

// A floppy disk: blue body with a cut corner, metal shutter at the top, label below.
void DrawFloppy(QPainter& p, const Palette& colour, const QRectF& r) {
  const qreal cut = r.width() * 0.14;
  QPolygonF body;
  body << r.topLeft() << QPointF(r.right() - cut, r.top()) << QPointF(r.right(), r.top() + cut)
       << r.bottomRight() << r.bottomLeft();
  p.setPen(Outline(colour, 0.8));
  p.setBrush(colour(kFloppy));
  p.drawPolygon(body);
  const QRectF shutter(r.left() + r.width() * 0.24, r.top(), r.width() * 0.5, r.height() * 0.36);
  p.setBrush(colour(kShutter));
  p.drawRect(shutter);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(kFloppy));
  // The opening in the shutter is a bar in the body colour painted over the metal, not a real
  // hole, so it has to follow the shutter.
  p.drawRect(QRectF(shutter.left() + shutter.width() * 0.6, shutter.top() + shutter.height() * 0.2,
                    shutter.width() * 0.2, shutter.height() * 0.6));
  const QRectF label(r.left() + r.width() * 0.14, r.top() + r.height() * 0.5, r.width() * 0.72,
                     r.height() * 0.44);
  p.setPen(Outline(colour, 0.6));
  p.setBrush(colour(kFloppyLabel));
  p.drawRect(label);
  p.setPen(QPen(colour(kPaperLine), 0.8));
  for (qreal y = label.top() + label.height() * 0.35; y < label.bottom() - 1; y += 3)
    p.drawLine(QPointF(label.left() + 2, y), QPointF(label.right() - 2, y));
}

// A question mark: a hook and a dot, stroked twice so it has a dark rim.
void DrawQuestionMark(QPainter& p, const Palette& colour, qreal centreX) {
  QPainterPath hook;
  const QRectF bow(centreX - 7, 4, 14, 14);
  hook.arcMoveTo(bow, 160);
  // The negative sweep runs clockwise from the upper left over the top and ends at -90 degrees,
  // the bottom centre of the bow at y = 18. The line to y = 24 therefore continues straight down
  // without a kink.
  hook.arcTo(bow, 160, -250);
  hook.lineTo(centreX, 24);
  p.setBrush(Qt::NoBrush);
  // The wider dark stroke must come first. The blue one, 2 units narrower, then covers its middle
  // and leaves a rim of 1 unit on each side.
  for (auto [rgb, width] : {std::pair{kInk, 6.6}, std::pair{kQuestion, 4.6}}) {
    p.setPen(QPen(colour(rgb), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(hook);
  }
  p.setPen(Outline(colour, 1.0));
  p.setBrush(colour(kQuestion));
  p.drawEllipse(QPointF(centreX, 31), 3.1, 3.1);
}

// A goblet: a golden bowl with a gem, a stem and a foot.
void DrawGoblet(QPainter& p, const Palette& colour, qreal centreX) {
  QPainterPath bowl;
  bowl.moveTo(centreX - 11, 5);
  bowl.lineTo(centreX + 11, 5);
  bowl.cubicTo(centreX + 11, 16, centreX + 6, 21, centreX, 21);
  bowl.cubicTo(centreX - 6, 21, centreX - 11, 16, centreX - 11, 5);
  QPolygonF foot;
  foot << QPointF(centreX - 2, 28) << QPointF(centreX + 2, 28) << QPointF(centreX + 8, 33)
       << QPointF(centreX - 8, 33);
  p.setPen(QPen(colour(kGoldDark), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(colour(kGold));
  // The stem reaches from 20.5 to 28.5, slightly into both bowl and foot. It is drawn before them
  // so that their outlines hide its ends and no gap shows.
  p.drawRect(QRectF(centreX - 1.6, 20.5, 3.2, 8));
  p.drawPolygon(foot);
  p.drawPath(bowl);
  // The rim is centred on y = 5, where the bowl's flat top edge lies, and covers that edge to give
  // the opening some depth.
  p.drawEllipse(QRectF(centreX - 11, 3.5, 22, 3));
  p.setBrush(colour(kGem));
  p.drawEllipse(QPointF(centreX, 12.5), 2.2, 2.2);
  p.setPen(QPen(colour(kGoldLight), 1.2, Qt::SolidLine, Qt::RoundCap));
  // The shine is an open curve; with a brush still set, drawPath would close and fill it.
  p.setBrush(Qt::NoBrush);
  QPainterPath shine;
  shine.moveTo(centreX - 7.5, 8);
  shine.cubicTo(centreX - 7.5, 13, centreX - 5.5, 16, centreX - 3.5, 17.5);
  p.drawPath(shine);
}

// ---------------------------------------------------------------------------------------
// The seven pictures, each in its designed coordinates: width x 49, label at the bottom.
// ---------------------------------------------------------------------------------------

void DrawArt(QPainter& p, const Palette& colour, ButtonPicture picture) {
  // Later pieces cover earlier ones, so the arrows come last and the three archives overlap from
  // left to right. The art must stay clear of the label: a one-line caption starts at y = 36, the
  // two-line one of MultiSource at 24, exactly where its lowest archive ends.
  switch (picture) {
    case ButtonPicture::New:
      DrawPage(p, colour, QRectF(10, 3, 20, 30), false);
      break;
    case ButtonPicture::Open:
      DrawFloppy(p, colour, QRectF(7, 4, 26, 28));
      break;
    case ButtonPicture::Add:
      DrawArchive(p, colour, QRectF(17, 13, 20, 20));
      DrawPage(p, colour, QRectF(3, 2, 14, 18), true);
      DrawArrow(p, colour, QPointF(9, 12), QPointF(24, 22));
      break;
    case ButtonPicture::Extract:
      DrawArchive(p, colour, QRectF(3, 2, 20, 20));
      DrawPage(p, colour, QRectF(26, 15, 11, 14), true);
      DrawPage(p, colour, QRectF(30, 19, 11, 14), true);
      DrawArrow(p, colour, QPointF(17, 15), QPointF(31, 25));
      break;
    case ButtonPicture::MultiSource:
      DrawArchive(p, colour, QRectF(3, 1, 17, 15));
      DrawArchive(p, colour, QRectF(13, 5, 17, 15));
      DrawArchive(p, colour, QRectF(23, 9, 17, 15));
      break;
    case ButtonPicture::Help:
      DrawQuestionMark(p, colour, 22);
      break;
    case ButtonPicture::About:
      DrawGoblet(p, colour, 20);
      break;
  }
}

void DrawLabel(QPainter& p, const Palette& colour, ButtonPicture picture, qreal width) {
  const QString label = PictureLabel(picture);
  // The line count decides how far up the box begins: two lines take 24 units, so the box starts
  // at 49 - 24 - 1 = 24.
  const int lines = static_cast<int>(label.count(QLatin1Char('\n'))) + 1;
  const qreal height = kLabelLineHeight * lines;
  QFont font = p.font();
  // Pixel size here means designed units, because the painter is already scaled. A point size
  // would depend on the device's resolution instead.
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(colour(kInk));
  p.drawText(QRectF(0, kHeight - height - 1, width, height), Qt::AlignCenter, label);
}

// Paints at any size and device pixel ratio; disabled in grey.
class PictureEngine : public QIconEngine {
 public:
  explicit PictureEngine(ButtonPicture picture) : picture_(picture) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    PaintPicture(*painter, picture_, FitInto(rect.size(), rect.topLeft()), mode == QIcon::Disabled);
  }

  // Reports the fitted size, not the one asked for: a 40 by 49 picture in 32 by 32 gives 26 by 32.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return FitInto(size, {}).size().toSize();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Before 6.8 QIcon hands over the size in device pixels already.
    const QSize pixels = FitInto(size, {}).size().toSize();
#else
    // Multiplies before rounding, so the rounding error is not scaled up. A 44 by 49 picture in 32
    // by 32 at scale 2 comes to 57 by 64, where rounding first would make it 58 wide.
    const QSize pixels = (FitInto(size, {}).size() * scale).toSize();
#endif
    // A painter cannot work on an image without pixels, so an empty size yields a null pixmap.
    if (pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the image is moved away.
      QPainter painter(&image);
      PaintPicture(painter, picture_, QRectF(QPointF(0, 0), pixels), mode == QIcon::Disabled);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    // Set only after painting. A painter on an image that already has a ratio scales by it as
    // well, and the picture would be enlarged twice.
    result.setDevicePixelRatio(scale);
    return result;
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {PictureSize(picture_)};
  }

  QIconEngine* clone() const override {
    return new PictureEngine(picture_);
  }
  QString key() const override {
    return QStringLiteral("QuarvelPicture");
  }

 private:
  // The largest rectangle of the picture's proportions inside size, centred.
  QRectF FitInto(const QSize& size, QPoint origin) const {
    // Works in fractions throughout, so the spare space is split evenly: fitting 40 by 49 into 32
    // by 32 leaves about 2.9 on the left and on the right.
    const QSizeF designed = PictureSize(picture_);
    const QSizeF fitted = designed.scaled(QSizeF(size), Qt::KeepAspectRatio);
    return QRectF(origin.x() + (size.width() - fitted.width()) / 2,
                  origin.y() + (size.height() - fitted.height()) / 2, fitted.width(),
                  fitted.height());
  }

  ButtonPicture picture_;
};

}  // namespace

// DrawArt's coordinates are laid out for these widths. Help is centred on 22 and About on 20, half
// of 44 and 40, so changing a width here means moving the drawing too.
QSize PictureSize(ButtonPicture picture) {
  switch (picture) {
    case ButtonPicture::Extract:
    case ButtonPicture::MultiSource:
    case ButtonPicture::Help:
      return {44, 49};
    default:
      return {40, 49};
  }
}

QString PictureLabel(ButtonPicture picture) {
  switch (picture) {
    case ButtonPicture::New:
      return QStringLiteral("New");
    case ButtonPicture::Open:
      return QStringLiteral("Open");
    case ButtonPicture::Add:
      return QStringLiteral("Add");
    case ButtonPicture::Extract:
      return QStringLiteral("Extract");
    case ButtonPicture::MultiSource:
      // DrawLabel counts this line break to reserve room for two lines.
      return QStringLiteral("Multi-\nsource");
    case ButtonPicture::Help:
      return QStringLiteral("Help");
    case ButtonPicture::About:
      return QStringLiteral("About");
  }
  return {};
}

void PaintPicture(QPainter& painter, ButtonPicture picture, const QRectF& target, bool greyed) {
  const QSize designed = PictureSize(picture);
  const Palette colour(greyed);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Translation comes before scaling so that the target's corner is taken in the caller's units
  // and is not itself scaled. The two axes scale separately, which absorbs the rounding of a
  // target to whole pixels.
  painter.translate(target.topLeft());
  painter.scale(target.width() / designed.width(), target.height() / designed.height());
  DrawArt(painter, colour, picture);
  DrawLabel(painter, colour, picture, designed.width());
  painter.restore();
}

QImage RenderPicture(ButtonPicture picture, qreal scale, bool greyed) {
  // The scale sets both the pixel count and the ratio stored below, so the logical size stays
  // about the designed one. At 1.5 the New picture has 60 by 74 pixels, 73.5 being rounded up.
  const QSize pixels = (QSizeF(PictureSize(picture)) * scale).toSize();
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  PaintPicture(painter, picture, QRectF(QPointF(0, 0), pixels), greyed);
  painter.end();
  image.setDevicePixelRatio(scale);
  return image;
}

QIcon PictureIcon(ButtonPicture picture) {
  // QIcon takes ownership of the engine.
  return QIcon(new PictureEngine(picture));
}

}  // namespace quarvel::ui
