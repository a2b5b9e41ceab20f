// The about window: its controls at their places, texts that fit their boxes, the OK
// button, and the picture with its white border.
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSvgRenderer>
#include <QtTest>

#include "ui/Unit2.h"

using quarvel::ui::TAboutWindow;

namespace {

const QSize kPictureSize(160, 197);
// How far in from each edge the white border fades out, in pixels.
constexpr int kBorderFade = 12;

QImage ShownPicture(const TAboutWindow& about) {
  return about.findChild<QLabel*>("Image1")->pixmap().toImage().convertToFormat(
      QImage::Format_RGB32);
}

// The resource's picture drawn on white, at pixelRatio times its size.
QImage PictureOnWhite(qreal pixelRatio) {
  QSvgRenderer svg(QStringLiteral(":/pictures/about-window.svg"));
  QImage image((QSizeF(svg.defaultSize()) * pixelRatio).toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  svg.render(&painter);
  painter.end();
  image.setDevicePixelRatio(pixelRatio);
  return image;
}

}  // namespace

class AboutWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void designedWindow() {
    TAboutWindow about;
    QCOMPARE(about.windowTitle(), QString("About Quarvel"));
    // Compared before any show(), so a window manager has had no chance to move the window.
    QCOMPARE(about.pos(), QPoint(239, 152));
    QCOMPARE(about.findChild<QLabel*>("StaticText1")->text(),
             QString("Vorbelt Giants archive editor"));
    QCOMPARE(about.findChild<QPushButton*>("BitBtn1")->text(), QString("OK"));
    const QStringList lines = about.findChild<QLabel*>("Label1")->text().split('\n');
    // A failed QCOMPARE returns from the test, so the indexing below happens only when there are
    // exactly two lines.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].contains("2026"));
    QCOMPARE(lines[1], QString("see help for details"));
    QVERIFY(!about.findChild<QLabel*>("Label2")->text().isEmpty());
  }

  // Every control keeps its designed place and size, also after the window is resized.
  void controlsFixed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("box");
    // clang-format off
    QTest::newRow("Image1")      << "Image1"      << QRect(0,   0,   161, 201);
    QTest::newRow("StaticText1") << "StaticText1" << QRect(168, 16,  159, 17);
    QTest::newRow("Label1")      << "Label1"      << QRect(168, 40,  153, 26);
    QTest::newRow("Label2")      << "Label2"      << QRect(168, 96,  161, 52);
    QTest::newRow("BitBtn1")     << "BitBtn1"     << QRect(216, 168, 75,  25);
    // clang-format on
  }
  void controlsFixed() {
    QFETCH(QString, name);
    QFETCH(QRect, box);
    TAboutWindow about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Looked up as QWidget because the rows name both labels and a button.
    auto* control = about.findChild<QWidget*>(name);
    QCOMPARE(control->geometry(), box);
    about.resize(600, 400);
    // A shown window may get its new size only after events are processed, so this waits for it
    // before the control is measured again.
    QTRY_COMPARE(about.size(), QSize(600, 400));
    QCOMPARE(control->geometry(), box);
  }

  // The texts are not cut off by their fixed boxes.
  void textsFitTheirBoxes_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("StaticText1") << "StaticText1";
    QTest::newRow("Label1") << "Label1";
    QTest::newRow("Label2") << "Label2";
  }
  void textsFitTheirBoxes() {
    QFETCH(QString, name);
    TAboutWindow about;
    const auto* label = about.findChild<QLabel*>(name);
    const QFontMetrics metrics(label->font());
    // Wraps at the label's own width but leaves 1000 pixels of height, so the result is the height
    // the text really needs. Label2, for example, wraps at 161 and may need at most 52.
    const QRect need = metrics.boundingRect(QRect(0, 0, label->width(), 1000),
                                            Qt::TextWordWrap | Qt::AlignLeft, label->text());
    // Wrapping breaks between words, so a single word wider than the box still shows up here.
    QVERIFY2(need.width() <= label->width(), qPrintable(QString::number(need.width())));
    QVERIFY2(need.height() <= label->height(), qPrintable(QString::number(need.height())));
  }

  void okCloses() {
    TAboutWindow about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // The spy must exist before the click, since it records only signals emitted after it is
    // attached.
    QSignalSpy finished(&about, &QDialog::finished);
    QTest::mouseClick(about.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    QTRY_VERIFY(!about.isVisible());
    QCOMPARE(finished.count(), 1);
  }

  void pictureShownFromTopLeft() {
    TAboutWindow about;
    const QPixmap shown = about.findChild<QLabel*>("Image1")->pixmap();
    QCOMPARE(shown.size(), QSize(160, 197));
    QCOMPARE(about.findChild<QLabel*>("Image1")->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(ShownPicture(about), PictureOnWhite(1));
  }

  // On a dense display the picture is drawn at the display's pixels, not blown up.
  void pictureSharpAtTheDisplaysDensity() {
    TAboutWindow about;
    const QPixmap shown = about.findChild<QLabel*>("Image1")->pixmap();
    const qreal ratio = about.devicePixelRatioF();
    QCOMPARE(shown.devicePixelRatio(), ratio);
    QCOMPARE(shown.deviceIndependentSize(), QSizeF(kPictureSize));
    QCOMPARE(ShownPicture(about), PictureOnWhite(ratio));
  }

  void pictureHasSoftWhiteBorder() {
    TAboutWindow about;
    const QImage picture = ShownPicture(about);
    QCOMPARE(picture.size(), kPictureSize);
    const QRgb white = qRgb(255, 255, 255);
    for (int x = 0; x < picture.width(); ++x) {
      QCOMPARE(picture.pixel(x, 0), white);
      QCOMPARE(picture.pixel(x, picture.height() - 1), white);
    }
    for (int y = 0; y < picture.height(); ++y) {
      QCOMPARE(picture.pixel(0, y), white);
      QCOMPARE(picture.pixel(picture.width() - 1, y), white);
    }
    // Softly: on the way in from the left edge of the middle row, the pixels get darker
    // step by step instead of at once.
    const int y = picture.height() / 2;
    QSet<int> levels;
    for (int x = 0; x <= kBorderFade; ++x) levels.insert(qGray(picture.pixel(x, y)));
    QVERIFY(levels.size() >= kBorderFade / 2);
    QVERIFY(qGray(picture.pixel(kBorderFade, y)) < 200);
  }

  void pictureIsAScene() {
    const QImage picture = ShownPicture(TAboutWindow());
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
    QVERIFY(colours.size() > 500);
    QCOMPARE(ShownPicture(TAboutWindow()), picture);  // the same drawing every time
  }
};

QTEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"
