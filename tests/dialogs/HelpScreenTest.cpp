// The help window: its pages, the page it opens on, wrapping of the tab buttons and of
// the texts, and texts that are cut off rather than scrolled.
#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QtTest>

#include "ui/Unit1.h"

using quarvel::ui::THelpScreen;

namespace {

// Takes the first stacked widget below PageControl1. The outer lookup is not checked for null
// here; designedWindow tests that the control exists before it calls this.
QStackedWidget* Pages(THelpScreen& help) {
  return help.findChild<QWidget*>("PageControl1")->findChild<QStackedWidget*>();
}

// Pages count from 0 but the object names from 1, so page 0 belongs to the button "TabSheet1Tab".
QAbstractButton* TabButton(THelpScreen& help, int page) {
  return help.findChild<QAbstractButton*>(QString("TabSheet%1Tab").arg(page + 1));
}

// The number of rows the tab buttons are spread over.
int TabRows(THelpScreen& help) {
  // Counts the distinct tops of the buttons, which works as long as buttons in one row share the
  // same y: tops of 0 and 25 among all the buttons make two rows.
  QSet<int> tops;
  for (int page = 0; page < THelpScreen::kPageCount; ++page)
    tops.insert(TabButton(help, page)->y());
  return static_cast<int>(tops.size());
}

// Sizes and positions are settled by the layout when the window is shown, so tests that measure or
// click call this first. Unlike the key tests of the extract dialog, they need no active window.
void ShowAndWait(QWidget& window) {
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
}

}  // namespace

class HelpScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void designedWindow() {
    THelpScreen help;
    QCOMPARE(help.windowTitle(), QString("HelpScreen"));
    QVERIFY(help.findChild<QWidget*>("PageControl1") != nullptr);
    QCOMPARE(Pages(help)->count(), THelpScreen::kPageCount);
    QVERIFY(help.findChildren<QScrollArea*>().isEmpty());  // the texts never scroll
    QCOMPARE(help.pos(), QPoint(659, 9));
    // With the limits on both sides of 453, the window can be made narrower as well as wider.
    QVERIFY(help.minimumSize().width() < 453 && help.maximumSize().width() > 453);  // resizable
  }

  // Each page: its tab caption and its one text control, in the designed order.
  void pages_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    // clang-format off
    QTest::newRow("General")          << 0 << "TabSheet1" << "General"          << "Label1";
    // The label numbers do not follow the page order: the second page holds Label8, and from the
    // third on each label is one behind its page's place.
    QTest::newRow("File list")        << 1 << "TabSheet2" << "File list"        << "Label8";
    QTest::newRow("New/Open")         << 2 << "TabSheet3" << "New/Open"         << "Label2";
    QTest::newRow("Adding files")     << 3 << "TabSheet4" << "Adding files"     << "Label3";
    QTest::newRow("Extracting files") << 4 << "TabSheet5" << "Extracting files" << "Label4";
    QTest::newRow("Compression")      << 5 << "TabSheet6" << "Compression"      << "Label5";
    QTest::newRow("Multisource")      << 6 << "TabSheet7" << "Multisource"      << "Label6";
    QTest::newRow("Copyright")        << 7 << "TabSheet8" << "Copyright"        << "Label7";
    // clang-format on
  }
  void pages() {
    QFETCH(int, page);
    QFETCH(QString, sheet);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    THelpScreen help;
    ShowAndWait(help);
    QCOMPARE(TabButton(help, page)->text(), caption);
    QTest::mouseClick(TabButton(help, page), Qt::LeftButton);
    QCOMPARE(Pages(help)->currentWidget()->objectName(), sheet);
    QCOMPARE(help.ActivePageIndex(), page);
    // The search covers the current page only, so a second label on it would be found while those
    // of other pages do not count.
    const QList<QLabel*> texts = Pages(help)->currentWidget()->findChildren<QLabel*>();
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first()->objectName(), label);
    QVERIFY(texts.first()->wordWrap());
    // The longest caption has 16 characters, so a page that merely repeated its caption would
    // fail.
    QVERIFY(texts.first()->text().size() > 40);
  }

  void generalGreetsFirst() {
    THelpScreen help;
    // The window is never shown here, so the text must already be set when the constructor
    // returns.
    const auto* general = help.findChild<QLabel*>("Label1");
    QVERIFY(general->text().startsWith("Welcome to Quarvel 0.05!\n"));
  }

  void copyrightBetweenEnlargeAndEnd() {
    THelpScreen help;
    const QStringList lines = help.findChild<QLabel*>("Label7")->text().split('\n');
    QVERIFY(lines.first().contains("larger") || lines.first().contains("enlarge"));
    QVERIFY(lines.last().contains("End"));
    QVERIFY(lines.filter("Copyright (c) 2026 the Quarvel developers").size() == 1);
    // The licence the packages and LICENSE state, and no other grant beside it.
    const QString notice = lines.join('\n');
    QVERIFY(notice.contains("GNU General Public License"));
    QVERIFY(
        notice.contains("either version 3 of the License, or (at your option) any later version"));
    QVERIFY(!notice.contains("Permission is granted"));
  }

  // Whatever page was shown last, a new window opens on "General".
  void opensOnGeneral_data() {
    QTest::addColumn<int>("shownBefore");
    // Starts at 1 because the last two checks of the test contradict each other for page 0, which
    // would have to be checked and unchecked at once.
    for (int page = 1; page < THelpScreen::kPageCount; ++page)
      QTest::newRow(qPrintable(QString("TabSheet%1").arg(page + 1))) << page;
  }
  void opensOnGeneral() {
    QFETCH(int, shownBefore);
    {
      // The block destroys the first window before the second is built, so only state kept outside
      // the object could carry the page over.
      THelpScreen first;
      ShowAndWait(first);
      QCOMPARE(first.ActivePageIndex(), 0);
      QTest::mouseClick(TabButton(first, shownBefore), Qt::LeftButton);
      QCOMPARE(first.ActivePageIndex(), shownBefore);
      first.close();
    }
    THelpScreen second;
    ShowAndWait(second);
    QCOMPARE(Pages(second)->currentWidget()->objectName(), QString("TabSheet1"));
    QVERIFY(TabButton(second, 0)->isChecked());
    QVERIFY(!TabButton(second, shownBefore)->isChecked());
  }

  void tabButtonsWrapWhenNarrower() {
    THelpScreen help;
    ShowAndWait(help);
    // Measured before the resize, as the number of rows at the opening width depends on the font.
    const int wideRows = TabRows(help);
    const QWidget* row = TabButton(help, 0)->parentWidget();
    help.resize(180, 460);
    QTRY_VERIFY(TabRows(help) > wideRows);
    for (int page = 0; page < THelpScreen::kPageCount; ++page) {
      const QAbstractButton* button = TabButton(help, page);
      // A button wider than the whole row cannot fit anywhere, so it may stick out, but only if it
      // starts at the left edge.
      QVERIFY2(button->geometry().right() < row->width() || button->x() == 0,
               qPrintable(button->text()));
    }
    // The pages sit below the last row of buttons, not under them.
    int lowest = 0;
    for (int page = 0; page < THelpScreen::kPageCount; ++page)
      lowest = std::max(lowest, TabButton(help, page)->geometry().bottom());
    // Button positions are relative to their row widget, so its top is added first. With the row
    // at 0 and the lowest button ending at 49, the pages must start at 50 or below.
    QVERIFY(Pages(help)->geometry().top() > row->geometry().top() + lowest);
  }

  void textWrapsAtPageWidth() {
    THelpScreen help;
    ShowAndWait(help);
    auto* general = help.findChild<QLabel*>("Label1");
    const int wideHeight = general->heightForWidth(general->width());
    help.resize(260, 460);
    QTRY_VERIFY(general->width() < 260);
    // Together with the check above this holds the label between 200 and 260 pixels, close to the
    // window's new width.
    QVERIFY(general->width() > 200);  // it follows the page, not its text
    QVERIFY(general->heightForWidth(general->width()) > wideHeight);
  }

  // A small window keeps its size: the end of a long text is cut off at the bottom edge.
  void longTextCutOffOnSmallWindow_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("label");
    QTest::newRow("General") << 0 << "Label1";
    QTest::newRow("File list") << 1 << "Label8";
    QTest::newRow("Copyright") << 7 << "Label7";
  }
  void longTextCutOffOnSmallWindow() {
    QFETCH(int, page);
    QFETCH(QString, label);
    THelpScreen help;
    ShowAndWait(help);
    QTest::mouseClick(TabButton(help, page), Qt::LeftButton);
    auto* text = help.findChild<QLabel*>(label);
    help.resize(300, 200);
    // The layout could push the window back to a size that fits the text; staying at 300 by 200
    // shows that it does not.
    QTRY_COMPARE(help.size(), QSize(300, 200));
    QVERIFY(text->heightForWidth(text->width()) > text->height());
    // The same text fits once there is room, so the cut above came from the window's size and not
    // from a fixed label height.
    help.resize(900, 1000);
    QTRY_VERIFY(text->heightForWidth(text->width()) <= text->height());
  }
};

QTEST_MAIN(HelpScreenTest)
#include "HelpScreenTest.moc"
