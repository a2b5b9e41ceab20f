#include "ui/Unit2.h"

#include <QLabel>
#include <QPushButton>

#include "ui/AboutArt.h"

namespace quarvel::ui {

namespace {

constexpr QSize kClientSize{335, 202};  // outer 343 by 229 less a usual window frame
constexpr QPoint kPlace{239, 152};
constexpr int kSmallestFontPixels = 8;

// A label of fixed place and size, its font made smaller until its text fits the box.
QLabel* FixedLabel(QWidget* parent, const char* name, const QString& text, const QRect& box,
                   bool wrap) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(box);
  QFont font = label->font();
  if (font.pixelSize() <= 0) font.setPixelSize(QFontInfo(font).pixelSize());
  label->setFont(font);
  auto fits = [&] {
    const QSize need =
        wrap ? QSize(box.width(), label->heightForWidth(box.width())) : label->sizeHint();
    return need.width() <= box.width() && need.height() <= box.height();
  };
  while (!fits() && font.pixelSize() > kSmallestFontPixels) {
    font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
  }
  return label;
}

}  // namespace

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Quarvel");

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 161, 201);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(AboutPicture());

  StaticText1 = FixedLabel(this, "StaticText1", "Vorbelt Giants archive editor",
                           QRect(168, 16, 159, 17), false);
  Label1 = FixedLabel(this, "Label1", "\u00a9 2026 the Quarvel developers\nsee help for details",
                      QRect(168, 40, 153, 26), true);
  Label2 = FixedLabel(this, "Label2",
                      "Cheers to the makers of Giants, and to everyone who still plays it!",
                      QRect(168, 96, 161, 52), true);

  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setGeometry(216, 168, 75, 25);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

  resize(kClientSize);
  move(kPlace);
}

}  // namespace quarvel::ui
