// The viewer windows opened from the list: double-click and Enter open the viewer of the
// right row and kind, Escape closes it, several stay open until the main window closes,
// a damaged entry shows its message, and a single click still sets the status text.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <string>

#include "core/Format.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/PictureFixtures.h"
#include "tests/ui/WindowDriver.h"
#include "ui/HexView.h"
#include "ui/PictureView.h"
#include "ui/SoundView.h"
#include "ui/ViewerWindow.h"

using quarvel::BlockHeader;
using quarvel::test::ArchiveBuilder;
using quarvel::test::TempDir;
using quarvel::test::ToBytes;
using quarvel::test::WindowDriver;
using quarvel::ui::EntryKind;
using quarvel::ui::TViewerWindow;

namespace {

// Rows of the archive in index order.
enum Row { kPicture, kSound, kText, kBinary, kDamaged };

// Builds 800 samples at 8000 Hz, a tenth of a second. They form a sawtooth from -20000 to 19000
// that repeats every 40 samples, so the waveform has something to draw.
std::string Wave() {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string samples;
  for (int i = 0; i < 800; ++i) samples += le(static_cast<uint16_t>((i % 40 - 20) * 1000), 2);
  // In order: PCM, one channel, the rate, 8000 x 2 = 16000 bytes a second, 2 bytes a frame, 16
  // bits.
  const std::string fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
  const std::string body = "WAVEfmt " + le(16, 4) + fmt + "data" +
                           le(static_cast<uint32_t>(samples.size()), 4) + samples;
  return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

// A 4 x 4 run-length picture in columns of transparent blue and opaque red, so the status line has
// both alpha and RLE to report.
std::string Icon() {
  std::vector<QRgb> pixels;
  for (int i = 0; i < 16; ++i)
    pixels.push_back(i % 2 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 0));
  return quarvel::test::MakeTga({10, 32, true, 8}, 4, 4, pixels);
}

// Holds two bytes above 0x7f and CR LF line ends, so the text page has to decode Windows-1252 and
// turn the ends into single line feeds.
const std::string kTextBytes = "Caf\xe9 \x80\r\nline two\r\n";

// Entries are added in the order of Row, because the tests use those values as row numbers of the
// list. A new entry needs its place in both.
std::string MakeArchive(const TempDir& dir) {
  const std::string path = dir.File("look.gzp");
  const auto abc = ToBytes("abc");
  ArchiveBuilder()
      .Compressed("ICON.TGA", Icon())
      .Compressed("chime.wav", Wave())
      .Stored("readme.txt", kTextBytes)
      .Stored("data.bin", std::string("\x7f"
                                      "ELF\0\1\2\3",
                                      8))
      // A stored block that claims more bytes than it holds.
      .Block("broken.txt", BlockHeader{16 + 3, 4, 0, 2}, abc, 2)
      .WriteTo(path);
  return path;
}

// Viewers are found as children of the main window. Children are listed in the order they were
// added, so the newest is last, on which DoubleClick relies.
QList<TViewerWindow*> Viewers(WindowDriver& ui) {
  return ui.window().findChildren<TViewerWindow*>();
}

// The point is in the coordinates of the list's viewport, so mouse events for it must go there and
// not to the list itself.
QPoint RowCenter(WindowDriver& ui, int row) {
  return ui.List()->visualRect(ui.List()->model()->index(row, 0)).center();
}

TViewerWindow* DoubleClick(WindowDriver& ui, int row) {
  // Counted before the first click, so a viewer opened by the single click is noticed as well.
  const qsizetype before = Viewers(ui).size();
  // As the system delivers one: press, release, double-click, release.
  QWidget* list = ui.List()->viewport();
  const QPoint at = RowCenter(ui, row);
  QTest::mouseClick(list, Qt::LeftButton, {}, at);
  QTest::mouseDClick(list, Qt::LeftButton, {}, at);
  QTest::mouseRelease(list, Qt::LeftButton, {}, at);
  const QList<TViewerWindow*> viewers = Viewers(ui);
  // Exactly one new viewer is a success. None, or two for one double-click, gives null, which the
  // callers check.
  if (viewers.size() != before + 1) return nullptr;
  return viewers.back();
}

// The window system answers a request for activation later, so this waits for it and returns false
// when the time runs out.
bool Activate(QWidget* window) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
  return QTest::qWaitForWindowActive(window);
}

}  // namespace

// Every test builds its own archive and main window, so viewers left open by one are not counted
// in another.
class ViewerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void doubleClickOpensTheViewerOfItsKind_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("kind");
    // Pages are looked up by object name, so these strings must match the names set on the
    // widgets, whatever their classes.
    QTest::addColumn<QString>("page");
    // clang-format off
    //                          row              kind                       the page shown
    QTest::newRow("picture") << int(kPicture) << int(EntryKind::Picture) << "PictureView";
    QTest::newRow("sound")   << int(kSound)   << int(EntryKind::Sound)   << "SoundView";
    QTest::newRow("text")    << int(kText)    << int(EntryKind::Text)    << "TextPage";
    QTest::newRow("binary")  << int(kBinary)  << int(EntryKind::Binary)  << "HexView";
    // clang-format on
  }
  void doubleClickOpensTheViewerOfItsKind() {
    QFETCH(int, row);
    QFETCH(int, kind);
    QFETCH(QString, page);
    // Declared before the driver and so destroyed after it: the folder outlasts the window that
    // has its archive open.
    TempDir dir;
    const std::string path = MakeArchive(dir);
    WindowDriver ui({path});
    TViewerWindow* viewer = DoubleClick(ui, row);
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(!viewer->Failed());
    QCOMPARE(int(viewer->Kind()), kind);
    QVERIFY(viewer->findChild<QWidget*>(page));
    const QString name = ui.List()->model()->index(row, 0).data().toString();
    QCOMPARE(viewer->windowTitle(), name + QStringLiteral(" - ") + QString::fromStdString(path));
  }

  // What each page shows of its entry.
  void pagesShowTheEntrysContents() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    TViewerWindow* picture = DoubleClick(ui, kPicture);
    QVERIFY(picture);
    QCOMPARE(picture->findChild<QLabel*>("PictureStatus")->text(),
             QStringLiteral("4 \u00d7 4 pixels, 32 bits, alpha; TGA, true colour, RLE"));
    TViewerWindow* sound = DoubleClick(ui, kSound);
    QVERIFY(sound);
    QCOMPARE(sound->findChild<QLabel*>("SoundFormat")->text(),
             QStringLiteral("PCM, 16-bit, mono, 8000 Hz, 0.10 s"));
    // 1600 data bytes at 2 bytes a frame.
    QCOMPARE(sound->findChild<quarvel::ui::SoundView*>()->Sound().FrameCount(), 800ull);
    QVERIFY(sound->findChild<QWidget*>("Waveform"));
    // Without an audio output Play is off and the viewer says why; with one it is on.
    auto* play = sound->findChild<QPushButton*>("PlayButton");
    const QString why = sound->findChild<QLabel*>("PlaybackText")->text();
    // Tying the button to the empty reason lets the test pass on machines with and without sound
    // output, yet fail when Play is off without a word.
    QCOMPARE(play->isEnabled(), why.isEmpty());
    TViewerWindow* text = DoubleClick(ui, kText);
    QVERIFY(text);
    QCOMPARE(text->findChild<QPlainTextEdit*>("TextView")->toPlainText(),
             QStringLiteral("Caf\u00e9 \u20ac\nline two\n"));
    TViewerWindow* hex = DoubleClick(ui, kBinary);
    QVERIFY(hex);
    auto* view = hex->findChild<quarvel::ui::HexView*>();
    QCOMPARE(view->FirstShownRow(), 0ull);
    // The viewers opened above are all still there: opening one does not replace the last.
    QCOMPARE(Viewers(ui).size(), 4);
  }

  void pictureFitsTheWindowOrShowsOneToOne() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    TViewerWindow* viewer = DoubleClick(ui, kPicture);
    QVERIFY(viewer);
    auto* canvas = viewer->findChild<quarvel::ui::PictureCanvas*>();
    QVERIFY(canvas && canvas->Fitted());
    // The 4 x 4 picture enlarged to fill the view, square.
    QTRY_VERIFY(canvas->PictureRect().width() > 100);
    QCOMPARE(canvas->PictureRect().width(), canvas->PictureRect().height());
    QTest::mouseClick(viewer->findChild<QToolButton*>("ActualSizeButton"), Qt::LeftButton);
    QVERIFY(!canvas->Fitted());
    QCOMPARE(canvas->PictureRect(), QRect(0, 0, 4, 4));
    // At actual size the canvas itself shrinks to the picture and no longer fills the view.
    QCOMPARE(canvas->size(), QSize(4, 4));
    QTest::mouseClick(viewer->findChild<QToolButton*>("FitButton"), Qt::LeftButton);
    QVERIFY(canvas->Fitted());
    QTRY_VERIFY(canvas->PictureRect().width() > 100);
  }

  void enterOpensTheViewerOfTheCurrentRow() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    // The click makes the text row current without opening it; Down then moves to the binary row,
    // so Return must follow the current row and not the one clicked.
    ui.ClickRow(kText);
    QTest::keyClick(ui.List(), Qt::Key_Down);
    QCOMPARE(ui.List()->currentIndex().row(), int(kBinary));
    QTest::keyClick(ui.List(), Qt::Key_Return);
    QCOMPARE(Viewers(ui).size(), 1);
    QCOMPARE(int(Viewers(ui).front()->Kind()), int(EntryKind::Binary));
    QTest::keyClick(ui.List(), Qt::Key_Up);
    // The keypad's Enter is a key of its own in Qt, apart from Return, and has to open a viewer as
    // well.
    QTest::keyClick(ui.List(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(Viewers(ui).size(), 2);
    QCOMPARE(int(Viewers(ui).back()->Kind()), int(EntryKind::Text));
  }

  void escapeClosesEachViewer() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    // A QPointer turns null when its object is deleted, so the checks below prove that a closed
    // viewer is destroyed and not just hidden.
    QPointer<TViewerWindow> first = DoubleClick(ui, kText);
    QPointer<TViewerWindow> second = DoubleClick(ui, kBinary);
    QVERIFY(first && second);
    QVERIFY(Activate(second));
    // The key goes where a user's would, to the widget with focus, or to the window when none has
    // it.
    QTest::keyClick(second->focusWidget() ? second->focusWidget() : second.data(), Qt::Key_Escape);
    QTRY_VERIFY(!second);
    QVERIFY(first);
    QVERIFY(Activate(first));
    // Sent to the text editor on purpose: it handles keys itself and must not keep Escape from
    // closing the window.
    QTest::keyClick(first->findChild<QPlainTextEdit*>("TextView"), Qt::Key_Escape);
    QTRY_VERIFY(!first);
    QVERIFY(ui.window().isVisible());
  }

  void closingTheMainWindowClosesEveryViewer() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    QPointer<TViewerWindow> a = DoubleClick(ui, kPicture);
    QPointer<TViewerWindow> b = DoubleClick(ui, kPicture);
    // Opening the same row twice gives two separate windows, and both have to go with the main
    // one.
    QVERIFY(a && b && a != b);
    ui.window().close();
    QTRY_VERIFY(!a && !b);
  }

  void damagedEntryShowsItsMessage() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    TViewerWindow* viewer = DoubleClick(ui, kDamaged);
    QVERIFY(viewer);
    QVERIFY(viewer->Failed());
    QCOMPARE(viewer->findChild<QLabel*>("ViewerMessage")->text(),
             QStringLiteral("Read beyond end of file."));
    // The message takes the page's place, so half-read text is not shown, and no error box opens
    // beside it.
    QVERIFY(!viewer->findChild<QPlainTextEdit*>());
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  // Rewritten by another program since it was listed: the viewer says so, reads nothing.
  void changedArchiveShowsItsMessage() {
    TempDir dir;
    const std::string path = MakeArchive(dir);
    WindowDriver ui({path});
    // The new archive has one entry, but the list still shows the old rows, so the text row can be
    // double-clicked and its old position must not be used for reading.
    ArchiveBuilder().Stored("other", "x").WriteTo(path);
    TViewerWindow* viewer = DoubleClick(ui, kText);
    QVERIFY(viewer && viewer->Failed());
    QVERIFY(viewer->findChild<QLabel*>("ViewerMessage")
                ->text()
                .contains("was changed by another program"));
  }

  void singleClickStillSetsTheStatusText() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    ui.ClickRow(kSound);
    QCOMPARE(ui.Status(), QStringLiteral("Clicked into filelist"));
    // Guards the other half of the double-click: its first click alone must not open anything.
    QVERIFY(Viewers(ui).isEmpty());
  }
};

QTEST_MAIN(ViewerWindowTest)
#include "ViewerWindowTest.moc"
