// Windows on the screen: the rule that fits a designed frame into a screen's free area,
// and the main window and the three modal windows shown on the screen this program runs
// on (CTest runs it on several screens and with a scale factor).
#include <QDialog>
#include <QHeaderView>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

#include "tests/ui/WindowDriver.h"
#include "ui/ScreenFit.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

using quarvel::test::WindowDriver;
using quarvel::ui::FitIntoArea;

namespace {

// The frame as designed, its right edge at 849 and its bottom at 811. It is both the input of the
// fitting rule and the frame expected of the main window wherever the screen has room.
const QRect kMainDesigned(266, 285, 583, 526);

QRect FreeArea(const QWidget& window) {
  return window.screen()->availableGeometry();
}

// The frame lies inside the screen's free area, and where the designed frame fits there,
// it is the designed one.
void CheckOnScreen(const QWidget& window, const QRect& designed) {
  // The frame includes title bar and borders, so callers wait for the frame margins first.
  const QRect frame = window.frameGeometry();
  const QRect area = FreeArea(window);
  QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                .arg(frame.x())
                                                .arg(frame.y())
                                                .arg(frame.width())
                                                .arg(frame.height())
                                                .arg(area.width())
                                                .arg(area.height())));
  // A screen too small for the designed frame gets only the containment check above. A failed
  // check returns from this helper alone; the calling test runs on.
  if (area.contains(designed)) QCOMPARE(frame, designed);
}

// Any kind other than help and about gives the extract window, the only one that takes the list
// window.
std::unique_ptr<QDialog> MakeModal(const QString& kind, quarvel::Window& list) {
  if (kind == QLatin1String("help")) return std::make_unique<quarvel::ui::THelpScreen>();
  if (kind == QLatin1String("about")) return std::make_unique<quarvel::ui::TAboutWindow>();
  return std::make_unique<quarvel::ui::TExtractForm>(nullptr, list);
}

}  // namespace

class PlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void fitIntoArea_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("fitted");
    //                                      free area                  minimum         fitted
    QTest::newRow("fits") << QRect(0, 0, 1600, 1000) << QSize(300, 200) << kMainDesigned;
    // The bottom at 811 passes 740, so the frame moves up to 740 - 526 = 214 and keeps its size.
    QTest::newRow("1366x768 with a panel")
        << QRect(0, 0, 1366, 740) << QSize(300, 200) << QRect(266, 214, 583, 526);
    // Height 526 is cut to 384 at the top edge; the width fits once x moves to 683 - 583 = 100.
    QTest::newRow("1366x768 at scale 2")
        << QRect(0, 0, 683, 384) << QSize(300, 200) << QRect(100, 0, 583, 384);
    // x 266 lies left of this screen, so the frame starts at its left edge, 1920; y becomes 768 -
    // 526 = 242.
    QTest::newRow("second screen to the right")
        << QRect(1920, 0, 1024, 768) << QSize(300, 200) << QRect(1920, 242, 583, 526);
    // The width is cut to 500 from the left edge at 64, and y becomes 600 - 526 = 74.
    QTest::newRow("panel on the left, too narrow")
        << QRect(64, 0, 500, 600) << QSize(300, 200) << QRect(64, 74, 500, 526);
    // The minimum wins over the area: the frame starts at its corner and runs past it, 560 against
    // 400 and 160 against 150.
    QTest::newRow("smaller than the minimum")
        << QRect(0, 0, 400, 150) << QSize(560, 160) << QRect(0, 0, 560, 160);
  }
  void fitIntoArea() {
    QFETCH(QRect, area);
    QFETCH(QSize, minimum);
    QFETCH(QRect, fitted);
    QCOMPARE(FitIntoArea(kMainDesigned, area, minimum), fitted);
  }

  void mainWindowStartsOnTheScreen() {
    WindowDriver ui;
    QTRY_VERIFY(!ui.window().windowHandle()->frameMargins().isNull());
    // The filter field's height comes on top of the designed one.
    CheckOnScreen(ui.window(),
                  kMainDesigned.adjusted(0, 0, 0, ui.Find<QWidget>("FilterField")->height()));
    QVERIFY(ui.window().size().width() >= ui.window().minimumSize().width());
  }

  // Shrunk as far as it goes, the window still shows every control of the strip and
  // the status bar.
  void theSmallestWindowKeepsEveryControlInReach() {
    WindowDriver ui;
    // Qt raises a smaller request to the minimum size, so this asks for less than the window
    // allows.
    ui.window().resize(260, 180);
    QCoreApplication::processEvents();
    QVERIFY(ui.window().width() > 260);
    // expandedTo takes the larger value in each direction, so equality means neither side is below
    // the minimum.
    QCOMPARE(ui.window().size(), ui.window().size().expandedTo(ui.window().minimumSize()));
    const QWidget* client = ui.window().centralWidget();
    for (const char* name : {"NewGZP", "HelpGZP", "AboutGZP", "CompressionSlider", "Label5"}) {
      const auto* control = ui.Find<QWidget>(name);
      // Mapped to the central widget, since a control's own position is relative to its direct
      // parent.
      const QRect place(control->mapTo(client, QPoint(0, 0)), control->size());
      QVERIFY2(client->rect().contains(place), name);
    }
    // The list must keep room for its header and more than two rows.
    QVERIFY(ui.List()->height() > ui.List()->horizontalHeader()->height() +
                                      2 * ui.List()->verticalHeader()->defaultSectionSize());
    QVERIFY(ui.Find<QWidget>("StatusBar1")->isVisible());
  }

  void modalWindowsOpenOnTheScreen_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("designed");
    QTest::newRow("help") << "help" << QRect(659, 9, 453, 487);
    QTest::newRow("about") << "about" << QRect(239, 152, 343, 229);
    QTest::newRow("extract") << "extract" << QRect(42, 385, 508, 289);
  }
  void modalWindowsOpenOnTheScreen() {
    QFETCH(QString, kind);
    QFETCH(QRect, designed);
    WindowDriver ui;
    // Declared after the driver, so the dialog is destroyed before the window it was given.
    std::unique_ptr<QDialog> modal = MakeModal(kind, ui.window());
    modal->show();
    QVERIFY(QTest::qWaitForWindowExposed(modal.get()));
    QTRY_VERIFY(!modal->windowHandle()->frameMargins().isNull());
    // Handles moves and resizes still queued, so the check sees the settled frame.
    QCoreApplication::processEvents();
    CheckOnScreen(*modal, designed);
  }
};

QTEST_MAIN(PlacementTest)
#include "PlacementTest.moc"
