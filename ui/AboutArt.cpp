/*
 * Paints a fixed landscape into an opaque image and then fades its rim to white. AboutImage runs
 * the steps back to front on one painter: sky, moons, mountains, ground, creatures. Each may cover
 * what came before, so their order is the depth order. The border fade works on raw pixels and
 * comes last, after the painter has ended. Many coordinates are absolute pixels with y growing
 * downwards, so the scene does not scale with the size constants.
 */
#include "ui/AboutArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>

namespace quarvel::ui {

namespace {

constexpr int kW = kAboutPictureWidth;
constexpr int kH = kAboutPictureHeight;
constexpr int kHorizon = 118;

// A fixed-seed generator so that the grass and stars come out the same every time.
class Scatter {
 public:
  // The unsigned product wraps by design, and the upper 16 bits are used because the low bits of
  // such a generator repeat quickly. The result lies in 0 to bound - 1, so bound must be above
  // zero. The first call with 160 gives 29206 % 160 = 86.
  int Next(int bound) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(bound));
  }

 private:
  // Each Scatter starts here again, so changing the number of stars does not move the grass.
  uint32_t state_ = 20260u;
};

// ---------------------------------------------------------------------------
// The landscape
// ---------------------------------------------------------------------------

void DrawSky(QPainter& p) {
  QLinearGradient sky(0, 0, 0, kHorizon);
  sky.setColorAt(0.0, QColor(32, 38, 96));
  sky.setColorAt(0.55, QColor(122, 78, 140));
  sky.setColorAt(0.85, QColor(236, 134, 96));
  sky.setColorAt(1.0, QColor(252, 196, 120));
  p.fillRect(0, 0, kW, kHorizon + 1, sky);

  Scatter scatter;
  p.setPen(QColor(255, 250, 230, 200));
  for (int i = 0; i < 28; ++i) p.drawPoint(scatter.Next(kW), scatter.Next(kHorizon / 2));
}

void DrawMoons(QPainter& p) {
  p.setPen(Qt::NoPen);
  QRadialGradient big(QPointF(118, 30), 20, QPointF(112, 24));
  big.setColorAt(0.0, QColor(255, 248, 222));
  big.setColorAt(1.0, QColor(214, 196, 170));
  p.setBrush(big);
  p.drawEllipse(QPointF(118, 30), 17, 17);
  p.setBrush(QColor(196, 176, 152));  // craters
  p.drawEllipse(QPointF(112, 34), 3, 2.5);
  p.drawEllipse(QPointF(124, 24), 2, 2);
  p.setBrush(QColor(170, 226, 214));
  p.drawEllipse(QPointF(82, 16), 5, 5);
}

void DrawMountains(QPainter& p) {
  p.setPen(Qt::NoPen);
  QPainterPath far;
  far.moveTo(0, kHorizon);
  far.lineTo(0, 84);
  far.lineTo(22, 70);
  far.lineTo(40, 82);
  far.lineTo(66, 58);
  far.lineTo(92, 86);
  far.lineTo(116, 72);
  far.lineTo(140, 88);
  far.lineTo(kW, 78);
  far.lineTo(kW, kHorizon);
  far.closeSubpath();
  p.setBrush(QColor(96, 70, 126));
  p.drawPath(far);

  QPainterPath near;
  near.moveTo(0, kHorizon);
  near.lineTo(0, 100);
  near.cubicTo(30, 88, 50, 104, 80, 96);
  near.cubicTo(110, 88, 136, 104, kW, 94);
  near.lineTo(kW, kHorizon);
  near.closeSubpath();
  p.setBrush(QColor(66, 60, 104));
  p.drawPath(near);
}

void DrawGround(QPainter& p) {
  QPainterPath hill;
  hill.moveTo(0, kH);
  hill.lineTo(0, kHorizon + 4);
  // Halfway along, the curve is at y = (122 + 3 * 110 + 3 * 114 + 126) / 8 = 115, above the
  // horizon, so it covers the mountains' foot there.
  hill.cubicTo(50, kHorizon - 8, 110, kHorizon - 4, kW, kHorizon + 8);
  hill.lineTo(kW, kH);
  hill.closeSubpath();
  QLinearGradient grass(0, kHorizon - 6, 0, kH);
  grass.setColorAt(0.0, QColor(120, 168, 84));
  grass.setColorAt(1.0, QColor(40, 92, 52));
  p.setPen(Qt::NoPen);
  p.setBrush(grass);
  p.drawPath(hill);

  Scatter scatter;
  p.setPen(QPen(QColor(34, 80, 44), 1));
  for (int i = 0; i < 60; ++i) {
    const int x = scatter.Next(kW);
    // Gives rows 128 to 196, which keeps the roots below the hill's edge, whose lowest point is
    // 126.
    const int y = kHorizon + 10 + scatter.Next(kH - kHorizon - 10);
    p.drawLine(x, y, x - 1 + scatter.Next(3), y - 3);
  }
}

// ---------------------------------------------------------------------------
// The creatures: egg-shaped bodies with one big eye, long ears and short legs
// ---------------------------------------------------------------------------

struct Creature {
  QPointF foot;  // the middle between the feet, on the ground
  qreal size;    // the body's height
  QColor body;
  qreal lookX;  // where the eye looks: -1 left to 1 right
};

void DrawEar(QPainter& p, const QPointF& base, qreal length, qreal tilt, const QColor& colour) {
  p.save();
  // The ear is drawn upright from the origin and the painter is turned instead; a positive tilt
  // leans it to the right. Without save and restore the body would be tilted too.
  p.translate(base);
  p.rotate(tilt);
  p.setBrush(colour.darker(115));
  p.drawEllipse(QRectF(-length * 0.14, -length, length * 0.28, length));
  p.setBrush(QColor(255, 214, 120));  // a glowing tip
  p.drawEllipse(QPointF(0, -length), length * 0.12, length * 0.12);
  p.restore();
}

void DrawCreature(QPainter& p, const Creature& c) {
  const qreal s = c.size;
  // The body ends 0.08 s above the ground while the legs are 0.16 s tall, so their upper half
  // reaches behind the body, which is painted over them later.
  const QRectF body(c.foot.x() - s * 0.42, c.foot.y() - s * 1.08, s * 0.84, s);
  p.setPen(QPen(c.body.darker(170), 1));

  p.setBrush(QColor(0, 0, 0, 50));  // shadow
  p.drawEllipse(QPointF(c.foot.x(), c.foot.y() + 1), s * 0.5, s * 0.08);
  p.setBrush(c.body.darker(130));  // legs
  p.drawRect(QRectF(c.foot.x() - s * 0.26, c.foot.y() - s * 0.16, s * 0.14, s * 0.16));
  p.drawRect(QRectF(c.foot.x() + s * 0.12, c.foot.y() - s * 0.16, s * 0.14, s * 0.16));

  DrawEar(p, QPointF(body.center().x() - s * 0.16, body.top() + s * 0.1), s * 0.6, -24, c.body);
  DrawEar(p, QPointF(body.center().x() + s * 0.16, body.top() + s * 0.1), s * 0.6, 24, c.body);

  QRadialGradient shade(body.center() - QPointF(s * 0.15, s * 0.2), s * 0.7);
  shade.setColorAt(0.0, c.body.lighter(135));
  shade.setColorAt(1.0, c.body.darker(115));
  p.setBrush(shade);
  p.drawEllipse(body);
  p.setBrush(c.body.lighter(150));  // belly
  p.drawEllipse(QRectF(body.center().x() - s * 0.22, body.center().y(), s * 0.44, s * 0.4));

  const QPointF eye(body.center().x(), body.top() + s * 0.34);
  p.setBrush(Qt::white);
  p.drawEllipse(eye, s * 0.19, s * 0.19);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 30, 40));
  // The pupil moves at most 0.08 s sideways and has a radius of 0.09 s, so with lookX from -1 to 1
  // it stays inside the white, whose radius is 0.19 s.
  p.drawEllipse(eye + QPointF(c.lookX * s * 0.08, s * 0.02), s * 0.09, s * 0.09);
  p.setBrush(Qt::white);
  p.drawEllipse(eye + QPointF(c.lookX * s * 0.08 - s * 0.03, -s * 0.03), s * 0.03, s * 0.03);

  p.setPen(QPen(c.body.darker(200), std::max<qreal>(1.0, s * 0.04)));  // a wide grin
  p.setBrush(Qt::NoBrush);
  // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: 200 to 340 degrees
  // passes the bottom, which makes a smile.
  p.drawArc(QRectF(eye.x() - s * 0.18, eye.y() + s * 0.1, s * 0.36, s * 0.24), 200 * 16, 140 * 16);
}

void DrawCreatures(QPainter& p) {
  const Creature group[] = {
      {{104, 132}, 30, QColor(92, 150, 196), -0.8},  // one further back
      {{46, 150}, 36, QColor(222, 122, 64), 0.7},
      {{128, 166}, 28, QColor(176, 92, 164), -1.0},
      {{84, 178}, 42, QColor(230, 196, 70), 0.2},
      {{22, 184}, 20, QColor(104, 190, 120), 1.0},  // the little one
  };
  // The feet run from y 132 down to 184 in list order, so nearer creatures overlap the ones
  // behind.
  for (const Creature& c : group) DrawCreature(p, c);
}

// ---------------------------------------------------------------------------
// The soft white border
// ---------------------------------------------------------------------------

// Blends each pixel towards white, fully at the edge and not at all kAboutBorderFade
// pixels in.
void FadeBorder(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    // Works because Format_RGB32 stores one QRgb per pixel.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int edge = std::min({x, y, image.width() - 1 - x, image.height() - 1 - y});
      if (edge >= kAboutBorderFade) continue;
      // t is 1 on the outermost pixel and 1/12 eleven pixels in. At edge 6 both t and white are
      // 0.5, so a channel of 100 becomes 178.
      const double t = double(kAboutBorderFade - edge) / kAboutBorderFade;
      const double white = t * t * (3 - 2 * t);  // smooth, without a visible step
      auto mix = [white](int c) { return static_cast<int>(c + (255 - c) * white + 0.5); };
      const QRgb px = line[x];
      line[x] = qRgb(mix(qRed(px)), mix(qGreen(px)), mix(qBlue(px)));
    }
  }
}

}  // namespace

QImage AboutImage() {
  QImage image(kW, kH, QImage::Format_RGB32);
  // A new QImage holds undefined pixels until it is filled.
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSky(p);
    DrawMoons(p);
    DrawMountains(p);
    DrawGround(p);
    DrawCreatures(p);
  }
  FadeBorder(image);
  return image;
}

// QPixmap needs a running GUI application, which the QImage itself does not.
QPixmap AboutPicture() {
  return QPixmap::fromImage(AboutImage());
}

}  // namespace quarvel::ui
