#include "ui/Unit2.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

#include <algorithm>
#include <initializer_list>

#include "ui/ScreenFit.h"

namespace quarvel::ui {

namespace {

constexpr QSize kOuterSize{343, 229};
// What the client area starts as, before the frame is known: the outer size less a
// usual window frame.
constexpr QSize kClientSize{335, 202};
constexpr QPoint kPlace{239, 152};
constexpr int kSmallestFontPixels = 8;

// A label of fixed place and size.
QLabel* FixedLabel(QWidget* parent, const char* name, const QString& text, const QRect& box,
                   bool wrap) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(box);
  return label;
}

bool TextFits(const QLabel* label, const QFont& font) {
  const int flags = Qt::AlignLeft | (label->wordWrap() ? Qt::TextWordWrap : 0);
  const QRect need =
      QFontMetrics(font).boundingRect(QRect(0, 0, label->width(), 1000), flags, label->text());
  return need.width() <= label->width() && need.height() <= label->height();
}

// Gives the labels one font, the window's or a smaller size of it, in which each text fits its
// fixed box. The boxes are laid out for a smaller font than most systems use.
void FitTexts(const QWidget* window, std::initializer_list<QLabel*> labels) {
  QFont font = window->font();
  font.setPixelSize(QFontInfo(font).pixelSize());
  auto allFit = [&] {
    return std::all_of(labels.begin(), labels.end(),
                       [&](const QLabel* label) { return TextFits(label, font); });
  };
  while (!allFit() && font.pixelSize() > kSmallestFontPixels)
    font.setPixelSize(font.pixelSize() - 1);
  for (QLabel* label : labels) label->setFont(font);
}

// The picture on white at the screen's pixel density, so that it is sharp on any display.
QPixmap AboutPicture(qreal pixelRatio) {
  QSvgRenderer picture(QStringLiteral(":/pictures/about-window.svg"));
  QImage image((QSizeF(picture.defaultSize()) * pixelRatio).toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  picture.render(&painter);
  painter.end();
  image.setDevicePixelRatio(pixelRatio);
  return QPixmap::fromImage(std::move(image));
}

}  // namespace

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("About Quarvel"));

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 161, 201);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(AboutPicture(Image1->devicePixelRatioF()));

  StaticText1 = FixedLabel(this, "StaticText1", tr("Vorbelt Giants archive editor"),
                           QRect(168, 16, 159, 17), false);
  Label1 =
      FixedLabel(this, "Label1", tr("\u00a9 2026 the Quarvel developers\nsee help for details"),
                 QRect(168, 40, 153, 26), true);
  Label2 = FixedLabel(this, "Label2",
                      tr("Three cheers for the makers of Giants: Citizen Kabuto, and a big hello "
                         "to everyone who keeps on playing it!"),
                      QRect(168, 96, 161, 52), true);
  FitTexts(this, {StaticText1, Label1, Label2});

  BitBtn1 = new QPushButton(tr("OK"), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setGeometry(216, 168, 75, 25);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

  resize(kClientSize);
  move(kPlace);
  KeepOnScreen(this, QRect(kPlace, kOuterSize));
}

}  // namespace quarvel::ui
