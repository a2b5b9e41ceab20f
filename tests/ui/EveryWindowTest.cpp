// Every window of the program, walked widget by widget: each interactive control has a name a
// screen reader can say, and under a light and a dark palette every window and every viewer
// page draws in the palette's colours, with text that stands out from its background.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/PictureFixtures.h"
#include "tests/ui/WindowDriver.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/ViewerWindow.h"

using quarvel::test::ArchiveBuilder;
using quarvel::test::TempDir;
using quarvel::test::WindowDriver;

namespace {

std::string Wave() {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string samples;
  for (int i = 0; i < 800; ++i) samples += le(static_cast<uint16_t>((i % 40 - 20) * 1000), 2);
  const std::string fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
  const std::string body = "WAVEfmt " + le(16, 4) + fmt + "data" +
                           le(static_cast<uint32_t>(samples.size()), 4) + samples;
  return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

// A picture that is transparent all over, so its viewer shows only the checkerboard.
std::string ClearPicture() {
  return quarvel::test::MakeTga({2, 32, true, 8}, 16, 16,
                                std::vector<QRgb>(256, qRgba(0, 0, 0, 0)));
}

// One row of each kind of viewer, in this order.
const char* const kViewerPages[] = {"PictureView", "SoundView", "TextPage", "HexView"};

std::string MakeArchive(const TempDir& dir) {
  const std::string path = dir.File("every.gzp");
  ArchiveBuilder()
      .Stored("clear.tga", ClearPicture())
      .Stored("chime.wav", Wave())
      .Stored("readme.txt", "Some text\r\nto read\r\n")
      .Stored("data.bin", std::string("\x7f"
                                      "ELF\0\1\2\3",
                                      8))
      .WriteTo(path);
  return path;
}

QPalette DarkPalette() {
  QPalette dark;
  const QColor window(53, 53, 53), base(30, 30, 30), text(230, 230, 230);
  for (const auto& [role, colour] : {std::pair{QPalette::Window, window},
                                     {QPalette::WindowText, text},
                                     {QPalette::Base, base},
                                     {QPalette::AlternateBase, window},
                                     {QPalette::Text, text},
                                     {QPalette::Button, window},
                                     {QPalette::ButtonText, text},
                                     {QPalette::ToolTipBase, base},
                                     {QPalette::ToolTipText, text},
                                     {QPalette::Highlight, QColor(42, 130, 218)},
                                     {QPalette::HighlightedText, Qt::black},
                                     {QPalette::Light, QColor(80, 80, 80)},
                                     {QPalette::Midlight, QColor(66, 66, 66)},
                                     {QPalette::Mid, QColor(40, 40, 40)},
                                     {QPalette::Dark, QColor(25, 25, 25)},
                                     {QPalette::Shadow, Qt::black},
                                     {QPalette::PlaceholderText, QColor(150, 150, 150)}})
    dark.setColor(role, colour);
  return dark;
}

// Every window the program shows, each made for the call, then closed.
using WindowVisit = std::function<void(QWidget& window)>;

void VisitEveryWindow(const WindowVisit& visit) {
  TempDir dir;
  WindowDriver ui({MakeArchive(dir)});
  visit(ui.window());
  {
    quarvel::ui::THelpScreen help(&ui.window());
    help.show();
    for (int page = 0; page < quarvel::ui::THelpScreen::kPageCount; ++page) {
      help.SetActivePageIndex(page);
      visit(help);
    }
  }
  {
    quarvel::ui::TAboutWindow about(&ui.window());
    about.show();
    visit(about);
  }
  {
    quarvel::ui::TExtractForm extract(&ui.window(), ui.window());
    extract.show();
    visit(extract);
  }
  auto* launcher = ui.window().findChild<quarvel::ui::ViewerLauncher*>("ViewerLauncher");
  for (size_t row = 0; row < std::size(kViewerPages); ++row) {
    std::unique_ptr<quarvel::ui::TViewerWindow> viewer(launcher->OpenViewer(row));
    if (!viewer) qFatal("no viewer for row %zu", row);
    visit(*viewer);
  }
}

// Qt's own file dialogs are Qt's concern.
bool IsOurs(const QWidget* widget) {
  for (const QObject* object = widget; object; object = object->parent())
    if (qobject_cast<const QFileDialog*>(object)) return false;
  return true;
}

// A control the user reaches by Tab or a click; Qt's scroll bars take no focus and are named by
// their role.
bool IsInteractive(const QWidget* widget) {
  return widget->focusPolicy() != Qt::NoFocus;
}

QString AccessibleName(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(QAccessible::Name).trimmed() : QString();
}

QString Describe(const QWidget& window, const QWidget* widget) {
  return window.metaObject()->className() + QStringLiteral(" > ") +
         widget->metaObject()->className() + QLatin1Char(' ') + widget->objectName();
}

// Pixels of image by lightness, in steps of 16.
std::array<int, 16> Lightnesses(const QImage& image) {
  std::array<int, 16> counts{};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ++counts[static_cast<size_t>(QColor(image.pixel(x, y)).lightness() / 16)];
  return counts;
}

int MostCommonLightness(const QImage& image) {
  const std::array<int, 16> counts = Lightnesses(image);
  return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin()) * 16 + 8;
}

// Pixels that differ from the most common lightness by more than a third of the scale.
int StandingOut(const QImage& image) {
  const int background = MostCommonLightness(image);
  int standing = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAbs(QColor(image.pixel(x, y)).lightness() - background) > 85) ++standing;
  return standing;
}

// The text a control shows, if it shows one.
QString ShownText(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) return edit->toPlainText();
  return {};
}

}  // namespace

class EveryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

  void everyInteractiveControlHasAnAccessibleName() {
    int controls = 0;
    VisitEveryWindow([&](QWidget& window) {
      for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!IsOurs(widget) || !IsInteractive(widget)) continue;
        ++controls;
        QVERIFY2(!AccessibleName(widget).isEmpty(), qPrintable(Describe(window, widget)));
      }
    });
    QVERIFY(controls > 30);
  }

  void windowsDrawInThePalettesColours_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  // Each window's most common colour is its palette's window or base colour, every shown text
  // stands out from its background, and the viewers' own drawings follow the base colour.
  void windowsDrawInThePalettesColours() {
    QFETCH(bool, dark);
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    const QPalette palette = QApplication::palette();
    const auto near = [](int lightness, const QColor& colour) {
      return qAbs(lightness - colour.lightness()) <= 24;
    };
    int texts = 0;
    VisitEveryWindow([&](QWidget& window) {
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      const int background = MostCommonLightness(window.grab().toImage());
      QVERIFY2(near(background, palette.color(QPalette::Window)) ||
                   near(background, palette.color(QPalette::Base)),
               window.metaObject()->className());
      for (QWidget* widget : window.findChildren<QWidget*>()) {
        // A disabled control's text is meant to stand back.
        if (!widget->isVisible() || !widget->isEnabled() || !IsOurs(widget)) continue;
        if (!ShownText(widget).trimmed().isEmpty() && widget->width() > 8) {
          ++texts;
          QVERIFY2(StandingOut(widget->grab().toImage()) > 5, qPrintable(Describe(window, widget)));
        }
        // The checkerboard's squares are the base colour and the base a fifth of the way to the
        // text colour.
        if (widget->objectName() == QLatin1String("Waveform") ||
            widget->objectName() == QLatin1String("PictureView"))
          QVERIFY2(qAbs(MostCommonLightness(widget->grab().toImage()) -
                        palette.color(QPalette::Base).lightness()) < 64,
                   qPrintable(Describe(window, widget)));
      }
    });
    QApplication::setPalette(saved);
    QVERIFY(texts > 20);
  }
};

QTEST_MAIN(EveryWindowTest)
#include "EveryWindowTest.moc"
