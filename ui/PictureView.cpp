/*
 * Decodes a picture entry's bytes into an image with its facts or an error, and builds the page
 * that shows either. DecodePicture picks the reader by the name's ending, and the page is built
 * from the resulting Picture; with a null image it holds only the status text. Otherwise the two
 * checkable buttons drive ShowFitted, which switches the canvas and the scroll area together. The
 * canvas then paints the image over the checkerboard in the rectangle that PictureRect gives.
 */
#include "ui/PictureView.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/PaletteColours.h"
#include "ui/TgaReader.h"

namespace quarvel::ui {

namespace {

// Side of a square in the widget's coordinates, so the squares keep their size however the picture
// is scaled.
constexpr int kSquare = 8;

bool IsTgaName(std::string_view name) {
  // A shorter name would make the unsigned subtraction below wrap round and point outside the
  // name.
  if (name.size() < 4) return false;
  QByteArray type(name.data() + name.size() - 4, 4);
  return type.toLower() == ".tga";
}

Picture FromQt(std::string_view bytes) {
  // Wraps the bytes without copying them, so they must stay valid until read() has decoded the
  // image, which has pixels of its own.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  Picture picture;
  picture.kind = QString::fromLatin1(reader.format()).toUpper();
  QImage image = reader.read();
  if (image.isNull()) {
    picture.error = QStringLiteral("The picture cannot be read: ") + reader.errorString();
    return picture;
  }
  // Depth and alpha are taken before the conversion, after which each picture would report 32 bits
  // and an alpha channel.
  picture.bitDepth = image.depth();
  picture.alpha = image.hasAlphaChannel();
  picture.image = image.convertToFormat(QImage::Format_ARGB32);
  return picture;
}

void PaintCheckerboard(QPainter& painter, const QRect& area, const QPalette& palette) {
  painter.save();
  painter.setClipRect(area);
  // The whole area is dark first, then every second square is painted light. Rows start
  // alternately at the left edge and 8 pixels further in, and step by 16. Squares may overhang the
  // right and bottom edges, where the clip cuts them off.
  painter.fillRect(area, CheckerDark(palette));
  for (int y = area.top(); y <= area.bottom(); y += kSquare)
    for (int x = area.left() + (((y - area.top()) / kSquare) % 2) * kSquare; x <= area.right();
         x += 2 * kSquare)
      painter.fillRect(x, y, kSquare, kSquare, CheckerLight(palette));
  painter.restore();
}

}  // namespace

Picture DecodePicture(std::string_view name, std::string_view bytes) {
  // The name alone decides, in either letter case; the bytes are not looked at to choose the
  // reader.
  if (!IsTgaName(name)) return FromQt(bytes);
  TgaPicture tga = ReadTga(bytes);
  Picture picture;
  picture.image = std::move(tga.image);
  picture.bitDepth = tga.bitDepth;
  picture.alpha = tga.alpha;
  picture.kind = tga.kind.isEmpty() ? QStringLiteral("TGA") : QStringLiteral("TGA, ") + tga.kind;
  picture.error = tga.error;
  return picture;
}

QString PictureStatusText(const Picture& picture) {
  if (picture.image.isNull()) return picture.error + QLatin1Char('.');
  return PictureView::tr("%1 \u00d7 %2 pixels, %3 bits, %4; %5")
      .arg(picture.image.width())
      .arg(picture.image.height())
      .arg(picture.bitDepth)
      .arg(picture.alpha ? PictureView::tr("alpha") : PictureView::tr("no alpha"))
      .arg(picture.kind);
}

// ---------------------------------------------------------------------------------------
// The canvas
// ---------------------------------------------------------------------------------------

PictureCanvas::PictureCanvas(QImage image, QWidget* parent)
    : QWidget(parent), image_(std::move(image)) {
  setObjectName(QStringLiteral("PictureCanvas"));
}

void PictureCanvas::SetFitted(bool fitted) {
  fitted_ = fitted;
  updateGeometry();
  update();
}

QSize PictureCanvas::sizeHint() const {
  return image_.size();
}

// When fitted, the picture is enlarged as well as reduced, and centred: 200 by 100 in a widget of
// 300 by 300 becomes 300 by 150, with its top at 75. At 1:1 it lies at the origin, and the scroll
// area does the centring.
QRect PictureCanvas::PictureRect() const {
  if (!fitted_) return QRect(QPoint(0, 0), image_.size());
  const QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PictureCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect target = PictureRect();
  if (target.isEmpty()) return;
  PaintCheckerboard(painter, target, palette());
  // Textures are small, so their pixels stay sharp when enlarged; they are smoothed
  // only when reduced.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < image_.width());
  painter.drawImage(target, image_);
}

// ---------------------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------------------

PictureView::PictureView(const Picture& picture, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PictureView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* status = new QLabel(PictureStatusText(picture), this);
  status->setObjectName(QStringLiteral("PictureStatus"));
  status->setTextFormat(Qt::PlainText);

  // On this path the buttons, canvas and scroll area stay null, so nothing that leads to
  // ShowFitted may be connected before the return.
  if (picture.image.isNull()) {
    status->setAlignment(Qt::AlignCenter);
    status->setWordWrap(true);
    layout->addWidget(status, 1);
    return;
  }
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 4, 4, 0);
  fit_ = new QToolButton(this);
  fit_->setObjectName(QStringLiteral("FitButton"));
  fit_->setText(tr("Fit to window"));
  actual_ = new QToolButton(this);
  actual_->setObjectName(QStringLiteral("ActualSizeButton"));
  actual_->setText(QStringLiteral("1:1"));
  auto* group = new QButtonGroup(this);
  for (QToolButton* button : {fit_, actual_}) {
    button->setCheckable(true);
    group->addButton(button);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  layout->addLayout(buttons);

  canvas_ = new PictureCanvas(picture.image, this);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("PictureScroll"));
  scroll_->setAccessibleName(tr("Picture"));
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setWidget(canvas_);
  layout->addWidget(scroll_, 1);
  status->setContentsMargins(4, 0, 4, 4);
  layout->addWidget(status);

  // The group is exclusive, so a switch toggles both buttons; reacting only to the one turned on
  // runs ShowFitted once.
  connect(fit_, &QToolButton::toggled, this, [this](bool on) {
    if (on) ShowFitted(true);
  });
  connect(actual_, &QToolButton::toggled, this, [this](bool on) {
    if (on) ShowFitted(false);
  });
  // Checked after the connections are made, so that this runs ShowFitted(true) and the scroll area
  // starts in step with the canvas.
  fit_->setChecked(true);
}

void PictureView::ShowFitted(bool fitted) {
  canvas_->SetFitted(fitted);
  scroll_->setWidgetResizable(fitted);
  // A resizable scroll area stretches the canvas to its viewport. Once that is off the canvas
  // would keep its last fitted size, so it is given the image's size here.
  if (!fitted) canvas_->resize(canvas_->sizeHint());
}

}  // namespace quarvel::ui
