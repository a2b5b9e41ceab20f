// The window's small parts: display decoding, the application title, RunCommand with its
// busy cursor and error box, the file dialog filters, and the button pictures.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>
#include <new>
#include <stdexcept>

#include "core/Error.h"
#include "core/Text.h"
#include "ui/ButtonLabels.h"
#include "ui/DisplayText.h"
#include "ui/GZPMain.h"
#include "ui/UiSeams.h"

using namespace quarvel::ui;

namespace {

// A button of the command strip, its drawing in the resource, the picture's designed size
// and the label drawn into it, one line each.
struct ButtonPicture {
  const char* button;
  QString picture;
  QSize size;
  QString text;
  QStringList lines;
};

const ButtonPicture kPictures[] = {
    {"NewGZP", ":/pictures/new.svg", {40, 49}, "New", {"New"}},
    {"OpenGZP", ":/pictures/open.svg", {40, 49}, "Open", {"Open"}},
    {"AddGZP", ":/pictures/add.svg", {40, 49}, "Add", {"Add"}},
    {"ExtractGZP", ":/pictures/extract.svg", {44, 49}, "Extract", {"Extract"}},
    {"MultiGZP", ":/pictures/multi-source.svg", {44, 49}, "Multi-source", {"Multi-", "source"}},
    {"HelpGZP", ":/pictures/help.svg", {44, 49}, "Help", {"Help"}},
    {"AboutGZP", ":/pictures/about.svg", {40, 49}, "About", {"About"}},
};

// The texts of the SVG's text elements, one line each: none, the labels are drawn at run time.
QString LabelOf(const QString& picture) {
  QFile file(picture);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader svg(&file);
  QStringList lines;
  while (!svg.atEnd())
    if (svg.readNext() == QXmlStreamReader::StartElement && svg.name() == QLatin1String("text"))
      lines.append(svg.readElementText());
  return lines.join(QLatin1Char('\n'));
}

// Rows (from the top) that hold at least one visible pixel.
QList<int> InkedRows(const QImage& image) {
  // The break enters a row at most once, so first() and last() are the top and bottom of the ink.
  // Alpha of 64 and below counts as blank, which leaves out faint smoothed edges.
  QList<int> rows;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 64) {
        rows.append(y);
        break;
      }
  return rows;
}

// The label's font at its designed size, in picture units.
QFont LabelFont() {
  QFont font = QApplication::font();
  font.setPixelSize(10);
  return font;
}

// The picture as the window draws it, with the command's text as the label.
QIcon Labelled(const ButtonPicture& row, const QWidget* owner = nullptr) {
  return LabelledPicture(row.picture, row.text, owner);
}

// Neighbouring channels may differ by 2, which absorbs rounding: (100, 102, 104) passes, (100,
// 103, 100) does not. An image with no visible pixel also counts as grey.
bool IsGrey(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = QColor::fromRgba(image.pixel(x, y));
      if (c.alpha() > 0 && (qAbs(c.red() - c.green()) > 2 || qAbs(c.green() - c.blue()) > 2))
        return false;
    }
  return true;
}

}  // namespace

class UiPartsTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- display text ----

  void namesDecodeAsWindows1252_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    //                                 bytes              shown
    QTest::newRow("ascii") << QByteArray("DATA.GB2") << "DATA.GB2";
    QTest::newRow("euro") << QByteArray("\x80") << QString(QChar(0x20AC));
    QTest::newRow("quotes") << QByteArray("\x93x\x94")
                            << QString::fromUtf8("\xE2\x80\x9Cx\xE2\x80\x9D");
    QTest::newRow("latin-1 range")
        << QByteArray("\xE9\xFF") << QString::fromUtf8("\xC3\xA9\xC3\xBF");
    // The five bytes the code page leaves undefined decode to C1 controls, shown escaped.
    QTest::newRow("undefined bytes")
        << QByteArray("a\x81\x8D\x8F\x90\x9D") << QStringLiteral("a\\x81\\x8D\\x8F\\x90\\x9D");
    QTest::newRow("undefined byte between defined ones")
        << QByteArray("\x80\x81\x82") << QStringLiteral("\u20AC\\x81\u201A");
    QTest::newRow("zero byte") << QByteArray("a\0b", 3)
                               << QString::fromUtf8(
                                      "a\xEF\xBF\xBD"
                                      "b");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("line break") << QByteArray("a\nb")
                                << QString::fromUtf8(
                                       "a\xE2\x90\x8A"
                                       "b");
    QTest::newRow("tab, return, delete")
        << QByteArray("\t\r\x7F") << QString::fromUtf8("\xE2\x90\x89\xE2\x90\x8D\xE2\x90\xA1");
  }

  void namesDecodeAsWindows1252() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(DisplayName(std::string_view(bytes.constData(), size_t(bytes.size()))), shown);
  }

  // The window decodes each printable byte as core does, and the five undefined ones as escapes of
  // the C1 controls that core decodes them to.
  void namesShowCoresWindows1252() {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
      if (byte == 0x7F) continue;
      const std::string name(1, static_cast<char>(byte));
      const std::string decoded = quarvel::Utf8FromWindows1252(name);
      const char32_t c = quarvel::CodePointOf1252(static_cast<unsigned char>(byte));
      const QString expected = c >= 0x80 && c < 0xA0 ? QString::asprintf("\\x%02X", byte)
                                                     : QString::fromStdString(decoded);
      QCOMPARE(DisplayName(name), expected);
      QCOMPARE(DecodeText(name), expected);
    }
  }

  // A line break or tab in a path would split the one-line status bar or shift a cell.
  void pathsShowControlCharactersAsSymbols() {
    QCOMPARE(DisplayPath("/tmp/a\nb\tc.gzp"), QString::fromUtf8("/tmp/a\xE2\x90\x8A"
                                                                "b\xE2\x90\x89"
                                                                "c.gzp"));
  }

  void pathsRoundTripThroughTheFileSystemEncoding() {
    // One character from the Latin-1 range and one far beyond it: the text survives only if
    // DisplayPath decodes what PathBytes encodes.
    const QString path = QString::fromUtf8("/tmp/caf\xC3\xA9/\xE6\x97\xA5.gzp");
    QCOMPARE(DisplayPath(PathBytes(path)), path);
  }

  // ---- the application title ----

  void titleComesFromTheProgramFile_data() {
    // Folder and extension go, the first letter stays as it is and the rest become lower case:
    // quarvel keeps its small q, GzpEdit becomes Gzpedit.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("title");
    //                                         program file                title
    QTest::newRow("installed") << "/usr/bin/quarvel"
                               << "quarvel";
    QTest::newRow("upper case") << "C:/Games/QUARVEL.EXE"
                                << "Quarvel";
    QTest::newRow("mixed case") << "./build/ui/GzpEdit"
                                << "Gzpedit";
    // The folder has to go before the extension is looked for; a cut at the path's first dot would
    // fall inside v1.2.
    QTest::newRow("dotted folder") << "/opt/v1.2/Tool.bin"
                                   << "Tool";
  }

  void titleComesFromTheProgramFile() {
    QFETCH(QString, program);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(program), title);
  }

  // ---- RunCommand ----

  void failuresEndInTheErrorBox_data() {
    // The table carries a number, which the switch in the test turns into a throw; 4 has no case
    // of its own and takes the default.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("box");
    //                                     kind  box text
    QTest::newRow("read cut short") << 0 << "Read beyond end of file.";
    QTest::newRow("out of memory") << 1 << "Out of memory.";
    QTest::newRow("other exception") << 2 << "I/O error 5.";
    // A full stop is added only where the message does not already end in a stop or a blank.
    QTest::newRow("ends with a full stop") << 3 << "Disk full.";
    QTest::newRow("ends with a blank") << 4 << "Invalid filename ";
    // The path gets its own line after the stop, unless the message already holds it, as in the
    // next row.
    QTest::newRow("names its file") << 5 << "File not found.\n/tmp/gone.gzp";
    QTest::newRow("names it once") << 6 << "/tmp/x.gzp is not a regular file.";
  }

  void failuresEndInTheErrorBox() {
    QFETCH(int, kind);
    QFETCH(QString, box);
    seams::InterceptErrorBoxes(true);
    // Starts as the arrow, so the check for the wait cursor also fails if the command never ran.
    Qt::CursorShape during = Qt::ArrowCursor;
    RunCommand(nullptr, [&] {
      during = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                              : Qt::ArrowCursor;
      switch (kind) {
        case 0:
          throw quarvel::IoError("Read beyond end of file", 0);
        case 1:
          throw std::bad_alloc();
        case 2:
          throw std::runtime_error("I/O error 5");
        case 3:
          throw quarvel::Error("Disk full.");
        case 5:
          throw quarvel::IoError("File not found", 2, "/tmp/gone.gzp");
        case 6:
          throw quarvel::IoError("/tmp/x.gzp is not a regular file", 0, "/tmp/x.gzp");
        default:
          throw quarvel::Error("Invalid filename ");
      }
    });
    QCOMPARE(during, Qt::WaitCursor);
    // RunCommand has to take the wait cursor off on the failing path too, not just after a normal
    // return.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(seams::TakeErrorMessages(), QStringList{box});
    seams::InterceptErrorBoxes(false);
  }

  void aCommandThatSucceedsShowsNoBox() {
    seams::InterceptErrorBoxes(true);
    bool ran = false;
    RunCommand(nullptr, [&] { ran = true; });
    QVERIFY(ran);
    QVERIFY(seams::TakeErrorMessages().isEmpty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    seams::InterceptErrorBoxes(false);
  }

  void theErrorBoxHasItsDesignedLook() {
    QWidget owner;
    QStringList seen;
    // The hook gets the box in place of exec(), so nothing waits for a click. A failed check
    // leaves the lambda before the append, and the comparison of seen then fails as well.
    seams::SetModalHook([&](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      QVERIFY(box);
      QCOMPARE(box->icon(), QMessageBox::Critical);
      QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
      QCOMPARE(box->windowTitle(), ApplicationTitle());
      QCOMPARE(box->parentWidget(), &owner);
      // With Qt's automatic format the second message would turn bold and lose its tags.
      QCOMPARE(box->textFormat(), Qt::PlainText);
      seen.append(box->text());
    });
    ShowErrorBox(&owner, QStringLiteral("File access denied"));
    ShowErrorBox(&owner, QStringLiteral("<b>not bold</b>"));
    // The hook holds references to this slot's locals and must not outlive them.
    seams::SetModalHook({});
    QCOMPARE(seen, QStringList({"File access denied.", "<b>not bold</b>."}));
    // Without an argument the title comes from the running program, so this line depends on the
    // name of the test executable.
    QCOMPARE(ApplicationTitle(), QStringLiteral("ui_parts_test"));
  }

  void theModalHookStandsInForExec() {
    QDialog dialog;
    bool called = false;
    seams::SetModalHook([&](QDialog& shown) {
      // Compares addresses: the hook must receive the caller's own dialog. accept() then sets the
      // result that ExecModal hands back.
      called = &shown == &dialog;
      shown.accept();
    });
    QCOMPARE(ExecModal(dialog), int(QDialog::Accepted));
    seams::SetModalHook({});
    QVERIFY(called);
  }

  // ---- file dialog filters ----

  void filtersBecomeQtNameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    // Each pattern appears as written and then in the other case, for file systems that tell them
    // apart; the description stays untouched, its own brackets included.
    QTest::newRow("archives") << "Giants archives (*.GZP)|*.gzp"
                              << QStringList{"Giants archives (*.GZP) (*.gzp *.GZP)"};
    // Here *.* becomes a bare *, because Qt takes the dot literally and would hide names without
    // one.
    QTest::newRow("two entries") << "Pictures (*.TGA;*.GTI)|*.TGA;*.GTI|All files (*.*)|*.*"
                                 << QStringList{"Pictures (*.TGA;*.GTI) (*.TGA *.tga *.GTI *.gti)",
                                                "All files (*.*) (*)"};
    QTest::newRow("dangling description") << "Only a description" << QStringList{};
  }

  void filtersBecomeQtNameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(NameFiltersOf(filter), nameFilters);
  }

  // ---- button pictures ----

  void picturesHaveTheirDesignedSizes_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kPictures)); ++i) QTest::newRow(kPictures[i].button) << i;
  }

  // The SVG holds the drawing only; the picture shows it above and its label in the lower part.
  void picturesHaveTheirDesignedSizes() {
    QFETCH(int, row);
    const ButtonPicture& picture = kPictures[row];
    QSvgRenderer svg(picture.picture);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.defaultSize(), picture.size);
    QCOMPARE(LabelOf(picture.picture), QString());
    const QImage drawing = QIcon(picture.picture).pixmap(picture.size).toImage();
    QVERIFY(InkedRows(drawing).last() < 36);
    const QImage image = Labelled(picture).pixmap(picture.size).toImage();
    QCOMPARE(image.size(), picture.size);
    const QList<int> inked = InkedRows(image);
    QVERIFY(!inked.isEmpty());
    QVERIFY(inked.first() < 10);
    QVERIFY(inked.last() >= 40);
    QCOMPARE(LabelLines(picture.text, LabelFont(), picture.size.width()), picture.lines);
  }

  void labelsBreakWhereTheyDoNotFit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits") << "Open" << QStringList{"Open"};
    QTest::newRow("after the hyphen") << "Multi-source" << QStringList{"Multi-", "source"};
    QTest::newRow("at the space") << "Mehrere Quellen" << QStringList{"Mehrere", "Quellen"};
    QTest::newRow("no break") << "Extrahieren" << QStringList{"Extrahieren"};
    QTest::newRow("the last break that fits")
        << "Aus mehreren Quellen" << QStringList{"Aus", "mehreren Quellen"};
  }

  void labelsBreakWhereTheyDoNotFit() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(LabelLines(text, LabelFont(), 44), lines);
  }

  // The label takes the button's text colour, and changes with the palette.
  void labelsAreDrawnInTheButtonTextColour() {
    QToolButton button;
    const ButtonPicture& picture = kPictures[0];
    const QIcon icon = Labelled(picture, &button);
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green)}) {
      QPalette palette = button.palette();
      palette.setColor(QPalette::ButtonText, colour);
      button.setPalette(palette);
      const QImage image =
          icon.pixmap(picture.size).toImage().convertToFormat(QImage::Format_ARGB32);
      int inColour = 0;
      for (int y = 36; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QColor seen = QColor::fromRgba(image.pixel(x, y));
          if (seen.alpha() < 128) continue;
          // Blending the glyphs' edges darkens the colour, but never changes its hue.
          QVERIFY2(seen.hue() == colour.hue() && seen.saturation() > 200, qPrintable(seen.name()));
          ++inColour;
        }
      QVERIFY(inColour > 10);
    }
  }

  // On a dark button a drawing that would not read takes its variant; the others stay.
  void darkButtonsTakeTheDarkVariants_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QColor>("button");
    QTest::addColumn<QString>("drawing");
    const QColor dark(0x35, 0x35, 0x35), light(0xef, 0xef, 0xef);
    QTest::newRow("open, dark") << ":/pictures/open.svg" << dark << ":/pictures/open-dark.svg";
    QTest::newRow("open, light") << ":/pictures/open.svg" << light << ":/pictures/open.svg";
    QTest::newRow("help, dark") << ":/pictures/help.svg" << dark << ":/pictures/help-dark.svg";
    QTest::newRow("new, dark") << ":/pictures/new.svg" << dark << ":/pictures/new.svg";
  }

  void darkButtonsTakeTheDarkVariants() {
    QFETCH(QString, picture);
    QFETCH(QColor, button);
    QFETCH(QString, drawing);
    QCOMPARE(DrawingFor(picture, button), drawing);
    QCOMPARE(QSvgRenderer(drawing).defaultSize(), QSvgRenderer(picture).defaultSize());
  }

  // The resource holds the seven button drawings, their dark variants and the about window's
  // picture, nothing else.
  void theResourceHoldsEveryPicture() {
    QStringList expected{QStringLiteral("about-window.svg"), QStringLiteral("help-dark.svg"),
                         QStringLiteral("open-dark.svg")};
    for (const ButtonPicture& row : kPictures) expected.append(QFileInfo(row.picture).fileName());
    QStringList held = QDir(QStringLiteral(":/pictures")).entryList();
    expected.sort();
    held.sort();
    QCOMPARE(held, expected);
  }

  // Also far below their designed size, every picture draws something.
  void picturesDrawAtSmallSizes() {
    for (int side : {16, 32}) {
      QSvgRenderer svg(QStringLiteral(":/pictures/about-window.svg"));
      QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      svg.render(&painter);
      painter.end();
      QVERIFY(InkedRows(image).size() > side / 2);
      for (const ButtonPicture& row : kPictures) {
        const QPixmap icon = Labelled(row).pixmap(QSize(side, side));
        QVERIFY2(!icon.isNull() && icon.height() == side, row.button);
        QVERIFY2(InkedRows(icon.toImage()).size() > side / 2, row.button);
      }
    }
  }

  void picturesDifferFromEachOther() {
    QList<QImage> seen;
    for (const ButtonPicture& row : kPictures) {
      const QImage image = Labelled(row).pixmap(row.size).toImage();
      for (const QImage& other : seen) QVERIFY(image != other);
      seen.append(image);
    }
  }

  // Each button of the window shows its labelled picture, at the size the picture was made for,
  // and is named and described for a screen reader, with no hover hint.
  void buttonsShowTheirPictures() {
    TGZPMainWindow window;
    for (const ButtonPicture& row : kPictures) {
      const auto* button = window.findChild<QToolButton*>(row.button);
      QVERIFY2(button && !button->icon().isNull(), row.button);
      QCOMPARE(button->icon().actualSize(button->iconSize()), row.size);
      QCOMPARE(button->icon().pixmap(row.size).toImage(),
               Labelled(row, button).pixmap(row.size).toImage());
      QCOMPARE(button->accessibleName(), row.text);
      QVERIFY2(button->accessibleDescription().size() > 10, row.button);
      QCOMPARE(button->toolTip(), QString());
      QCOMPARE(button->text(), QString());
    }
  }

  // The disabled look is the style's grey version of the coloured picture.
  void disabledPicturesAreGrey() {
    for (const ButtonPicture& row : kPictures) {
      const QIcon icon = Labelled(row);
      const QImage normal = icon.pixmap(row.size, 1.0, QIcon::Normal).toImage();
      const QImage disabled = icon.pixmap(row.size, 1.0, QIcon::Disabled).toImage();
      QVERIFY2(!IsGrey(normal), row.button);
      QVERIFY2(IsGrey(disabled), row.button);
      QVERIFY2(InkedRows(disabled) == InkedRows(normal), row.button);
      QVERIFY2(disabled != normal, row.button);
    }
  }

  // A button that is switched off shows its picture in grey.
  void aDisabledButtonIsGrey() {
    TGZPMainWindow window;
    auto* add = window.findChild<QToolButton*>("AddGZP");
    QVERIFY(!IsGrey(add->grab().toImage()));
    add->setEnabled(false);
    QVERIFY(IsGrey(add->grab().toImage()));
  }

  void iconsAreDrawnAtTheDisplaysResolution() {
    for (const ButtonPicture& row : kPictures) {
      const QIcon icon = Labelled(row);
      const QPixmap sharp = icon.pixmap(row.size, 2.0);
      QCOMPARE(sharp.size(), row.size * 2);
      QCOMPARE(sharp.devicePixelRatio(), 2.0);
      // Drawn afresh at 2x, not the 1x picture blown up: the images differ.
      const QImage blownUp = icon.pixmap(row.size, 1.0).toImage().scaled(row.size * 2);
      QVERIFY(sharp.toImage().convertToFormat(blownUp.format()) != blownUp);
      // A button asks for 44x49: a 40-wide picture keeps its proportions.
      QCOMPARE(icon.actualSize(QSize(44, 49)), row.size);
    }
  }
};

QTEST_MAIN(UiPartsTest)
#include "UiPartsTest.moc"
