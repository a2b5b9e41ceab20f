// The main window through its controls: start-up, Open, New, selection, the slider, list
// and header clicks with the sort cycle, enabled states, the error box, the file dialogs
// and the modal windows.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Row.h"
#include "ops/Deleting.h"
#include "ops/Interrupt.h"
#include "ops/Listing.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/WindowDriver.h"
#include "ui/UiSeams.h"
#include "view/MemoryWindow.h"

using quarvel::test::ArchiveBuilder;
using quarvel::test::Bytes;
using quarvel::test::ReadFileBytes;
using quarvel::test::TempDir;
using quarvel::test::WindowDriver;
using quarvel::test::WriteFileText;
namespace fs = std::filesystem;

namespace {

// Object names of the seven buttons, for the tests that check all of them in a loop.
const char* const kButtons[] = {"NewGZP",   "OpenGZP", "AddGZP",  "ExtractGZP",
                                "MultiGZP", "HelpGZP", "AboutGZP"};

// The form in which the status bar names an archive. The read-only status shows the bare path
// instead, so its test does not use this.
QString Quoted(const std::string& path) {
  return QLatin1Char('"') + QString::fromStdString(path) + QLatin1Char('"');
}

// Three stored entries whose sizes do not sort like their names or like text.
std::string ThreeFileArchive(const TempDir& dir, const std::string& name = "three.gzp") {
  // Index order is charlie, alpha, bravo with sizes 100, 9 and 10. As text, 10 and 100 would come
  // before 9, so a Size column sorted as text shows up. The first data starts at 8, which puts
  // alpha.tga at 108 and bravo.wav at 117.
  const std::string path = dir.File(name);
  ArchiveBuilder()
      .Stored("charlie.txt", std::string(100, 'c'))
      .Stored("alpha.tga", std::string(9, 'a'))
      .Stored("bravo.wav", std::string(10, 'b'))
      .WriteTo(path);
  return path;
}

// What another program does: a listing and a delete of its own.
void DeleteFromAnotherWindow(const std::string& path, const std::string& name) {
  // Works with a window and a session of its own, so the archive file is all it shares with the
  // window under test. Each row is set selected or not by comparing its name, so every entry of
  // that name goes.
  quarvel::MemoryWindow other;
  quarvel::Session session;
  quarvel::GZPOpenMain(other, session, path);
  for (size_t i = 0; i < other.RowCount(); ++i) other.SetSelected(i, other.RowAt(i).Name() == name);
  quarvel::Delete1Click(other, session, quarvel::NoStop());
}

std::string OneFileArchive(const TempDir& dir, const std::string& name, const std::string& entry) {
  const std::string path = dir.File(name);
  ArchiveBuilder().Stored(entry, "data of " + entry).WriteTo(path);
  return path;
}

// The exact bytes that New must write, and the content behind the "empty archive" case of Open,
// which lists no rows.
const Bytes kEmptyArchive = {0x01, 0xF1, 0x08, 0x66, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

// Each test makes its own window, and its archives in its own TempDir, declared before the window
// so that the window is destroyed first. A file dialog's answer is set before the click that opens
// the dialog, because the click returns only when the command is over; other modal windows are
// answered through the modal hook. An empty answer list stands for Cancel.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- the designed state ----

  void startsInDesignedState() {
    WindowDriver ui;
    QCOMPARE(ui.window().windowTitle(), QStringLiteral("Quarvel"));
    // The designed size, and the filter field's height on top, so the list keeps its size. Moved
    // only as far as the screen needs.
    const int field = ui.Find<QWidget>("FilterField")->height();
    // With a height of 0 the size checks below would pass as if there were no filter field.
    QVERIFY(field > 0);
    QCOMPARE(ui.window().frameGeometry().size(), QSize(583, 526 + field));
    const QRect designed(266, 285, 583, 526 + field);
    // The position is checked only where the screen has room for the whole designed rectangle;
    // elsewhere the window may have been moved, and only its size counts.
    if (ui.window().screen()->availableGeometry().contains(designed))
      QCOMPARE(ui.window().frameGeometry(), designed);
    QCOMPARE(ui.Status(), QString());
    QCOMPARE(ui.RowCount(), 0);
    for (const char* name : kButtons) {
      QToolButton* button = ui.Button(name);
      QVERIFY2(button->isEnabled(), name);
      QVERIFY2(button->text().isEmpty() && button->toolTip().isEmpty(), name);
      QVERIFY2(!button->icon().isNull(), name);
    }
    QSlider* slider = ui.Slider();
    QVERIFY(slider->isEnabled());
    // Position 2 is Fast, as sliderMovesSayTheLevel shows. The slider tests start from this
    // position.
    QCOMPARE(slider->value(), 2);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 3);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(slider->toolTip(),
             QStringLiteral("Please note that good compression may take forever"));
    // Code 0 stands for no sort yet: the codes of the columns are 2 * column + 2 and one more for
    // descending, so the lowest in use is 2, Name ascending.
    QCOMPARE(ui.window().CurrentSession().SortCode, 0);
    QCOMPARE(ui.window().CurrentSession().ArchivePath, std::string());
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  void controlsStandWhereDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");  // width or height -1: not fixed by the design
    //                      control              left  top  width height
    QTest::newRow("NewGZP") << "NewGZP" << QRect(0, 0, 49, 57);
    // The buttons are 49 wide but stand 48 apart, so each overlaps the one before it by one pixel.
    QTest::newRow("OpenGZP") << "OpenGZP" << QRect(48, 0, 49, 57);
    QTest::newRow("AddGZP") << "AddGZP" << QRect(96, 0, 49, 57);
    QTest::newRow("ExtractGZP") << "ExtractGZP" << QRect(144, 0, 49, 57);
    QTest::newRow("MultiGZP") << "MultiGZP" << QRect(192, 0, 49, 57);
    QTest::newRow("HelpGZP") << "HelpGZP" << QRect(240, 0, 49, 57);
    QTest::newRow("AboutGZP") << "AboutGZP" << QRect(288, 0, 49, 57);
    QTest::newRow("CompressionSlider") << "CompressionSlider" << QRect(408, 2, 137, 33);
    QTest::newRow("Label1") << "Label1" << QRect(344, 18, -1, -1);
    QTest::newRow("Label6") << "Label6" << QRect(344, 32, -1, -1);
    QTest::newRow("Label2") << "Label2" << QRect(408, 34, -1, -1);
    QTest::newRow("Label3") << "Label3" << QRect(440, 34, -1, -1);
    QTest::newRow("Label4") << "Label4" << QRect(488, 34, -1, -1);
    QTest::newRow("Label5") << "Label5" << QRect(520, 34, -1, -1);
  }

  void controlsStandWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    WindowDriver ui;
    auto* control = ui.window().findChild<QWidget*>(name);
    QVERIFY(control);
    // The place is measured in the central widget's coordinates, whatever widgets lie between it
    // and the control, so nesting a control deeper does not change what is expected here.
    const QRect actual(control->mapTo(ui.window().centralWidget(), QPoint(0, 0)), control->size());
    QCOMPARE(actual.topLeft(), place.topLeft());
    // The labels have -1 for both width and height, and for them only the top left corner is
    // compared.
    if (place.width() >= 0) QCOMPARE(actual.size(), place.size());
  }

  void stripListAndStatusBarFillTheWindow() {
    WindowDriver ui;
    // One size is the designed one before the filter field was added, the other wider and much
    // lower. Both together show that the strip, the field, the list and the status bar follow the
    // window in width and height.
    for (const QSize size : {QSize(583, 526), QSize(800, 300)}) {
      ui.window().resize(size);
      QWidget* client = ui.window().centralWidget();
      QCOMPARE(ui.Find<QWidget>("Bevel1")->geometry(), QRect(0, 0, client->width(), 57));
      const int field = ui.Find<QWidget>("FilterField")->height();
      QCOMPARE(ui.Find<QWidget>("FilterField")->geometry(), QRect(0, 57, client->width(), field));
      // The list gets all that the strip, 57 high, and the field leave of the central widget.
      QCOMPARE(ui.List()->geometry(),
               QRect(0, 57 + field, client->width(), client->height() - 57 - field));
      auto* status = ui.Find<QStatusBar>("StatusBar1");
      QCOMPARE(status->height(), 19);
      QCOMPARE(status->width(), ui.window().width());
      // QRect::bottom() is top + height - 1, the last row of pixels inside, hence the - 1 on the
      // window's side too.
      QCOMPARE(status->geometry().bottom(), ui.window().height() - 1);
    }
  }

  void labelsReadAsDesigned() {
    WindowDriver ui;
    // Read from left to right, Best, Medium, Fast and None name the slider positions 0 to 3.
    const std::pair<const char*, const char*> labels[] = {
        {"Label1", "Compression"}, {"Label6", "(for adding)"}, {"Label2", "Best"},
        {"Label3", "Medium"},      {"Label4", "Fast"},         {"Label5", "None"}};
    for (const auto& [name, text] : labels) QCOMPARE(ui.Find<QLabel>(name)->text(), text);
  }

  void listHasTheNineColumns() {
    WindowDriver ui;
    QTableView* list = ui.List();
    QHeaderView* header = list->horizontalHeader();
    QCOMPARE(list->model()->columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
      QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(),
               QString::fromLatin1(quarvel::kColumnCaptions[c]));
      QCOMPARE(header->sectionSize(c), quarvel::ui::kColumnWidths[c]);
      // A column designed with width 0 is narrow, not hidden: a hidden section could not be
      // dragged open, as hiddenColumnsOpenByDraggingAndSort does.
      QVERIFY(!header->isSectionHidden(c));
    }
    // A larger minimum would keep columns from standing at their designed width of 0.
    QCOMPARE(header->minimumSectionSize(), 0);
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The window sorts by itself on a header click and keeps the cycle in SortCode. With the
    // view's own sorting switched on, Qt would sort the model on the same click as well.
    QVERIFY(!list->isSortingEnabled());
    QCOMPARE(list->contextMenuPolicy(), Qt::CustomContextMenu);
  }

  void popupMenuHasItsEntries() {
    WindowDriver ui;
    const QList<QAction*> entries = ui.Find<QMenu>("PopupMenu1")->actions();
    // Open, with the desktop's program, comes before the designed entries; Replace and Rename
    // follow Add.
    const std::pair<const char*, const char*> designed[] = {{"Open1", "Open"},
                                                            {"Add1", "Add..."},
                                                            {"Replace1", "Replace..."},
                                                            {"Rename1", "Rename..."},
                                                            {"Delete1", "Delete..."},
                                                            {"Extract1", "Extract..."},
                                                            {"N1", ""},
                                                            {"Selectall1", "Select all"},
                                                            {"Deselectall1", "Deselect all"}};
    // Checked before the loop, since QCOMPARE leaves the test when it fails: with more entries
    // than designed ones, the loop would read past the end of the array.
    QCOMPARE(entries.size(), qsizetype(std::size(designed)));
    for (qsizetype i = 0; i < entries.size(); ++i) {
      QCOMPARE(entries[i]->objectName(), QString::fromLatin1(designed[i].first));
      QCOMPARE(entries[i]->text(), QString::fromLatin1(designed[i].second));
      // Entry 6 is N1, the separator. An entry added above it moves this number.
      QCOMPARE(entries[i]->isSeparator(), i == 6);
      // No archive is open here, so every command can be chosen without one and has to cope with
      // that.
      QVERIFY(entries[i]->isEnabled());
    }
  }

  void rightClickInTheListOpensThePopupMenu() {
    TempDir dir;
    WindowDriver ui({ThreeFileArchive(dir)});
    auto* menu = ui.Find<QMenu>("PopupMenu1");
    QWidget* viewport = ui.List()->viewport();
    const QPoint at = viewport->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    // The event goes straight to the viewport, where a real right click would arrive. The menu may
    // come up a little later, hence the waiting check after it.
    QApplication::sendEvent(viewport, &click);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    QVERIFY(ui.Status().startsWith('"'));  // a right click is no click into the list
  }

  void updateBracketsNest() {
    WindowDriver ui;
    QTableView* list = ui.List();
    ui.window().BeginUpdate();
    ui.window().BeginUpdate();
    QVERIFY(!list->updatesEnabled());
    ui.window().EndUpdate();
    // Two brackets were opened and one closed, so the list must still hold back its painting; only
    // the end of the outer one lets it go on.
    QVERIFY(!list->updatesEnabled());
    ui.window().EndUpdate();
    QVERIFY(list->updatesEnabled());
    // The depth must stop at 0. If it went to -1, the next BeginUpdate would only bring it back to
    // 0 and the list would go on painting, which the check after it would catch.
    ui.window().EndUpdate();  // one too many changes nothing
    QVERIFY(list->updatesEnabled());
    ui.window().BeginUpdate();
    QVERIFY(!list->updatesEnabled());
    ui.window().EndUpdate();
  }

  void tabVisitsButtonsSliderList() {
    WindowDriver ui;
    ui.Button("NewGZP")->setFocus();
    const QStringList expected = {"OpenGZP",           "AddGZP",      "ExtractGZP",
                                  "MultiGZP",          "HelpGZP",     "AboutGZP",
                                  "CompressionSlider", "FilterField", "Filelist"};
    for (const QString& name : expected) {
      // Each Tab goes to whatever has the focus now, so the chain is followed link by link. One
      // control out of place fails at its own step.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
  }

  void actionsAreNamed() {
    WindowDriver ui;
    for (const char* name :
         {"GZPNew", "GZPOpen", "GZPAdd", "GZPExtract", "GZPMultiSource", "GZPHelp", "GZPAbout"})
      QVERIFY2(ui.window().findChild<QAction*>(name), name);
  }

  // ---- start-up ----

  void startUpListsTheFirstArgumentOnly() {
    TempDir dir;
    const std::string first = ThreeFileArchive(dir);
    const std::string second = OneFileArchive(dir, "second.gzp", "other.txt");
    // The second archive is a good one with a row of its own, so listing it in place of the first,
    // or after it, would change the status and the names.
    WindowDriver ui({first, second});
    QCOMPARE(ui.Status(), Quoted(first));
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"charlie.txt", "alpha.tga", "bravo.wav"}));
    QCOMPARE(ui.window().CurrentSession().ArchivePath, first);
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  void startUpWithAMissingFileShowsNoBox() {
    TempDir dir;
    const std::string missing = dir.File("missing.gzp");
    WindowDriver ui({missing});
    QVERIFY(ui.window().isVisible());
    // A file that cannot be opened is reported in the status bar alone. The box is for a file that
    // opens but ends too early, as in the next test.
    QCOMPARE(ui.Status(), QStringLiteral("Unable to open archive ") + Quoted(missing));
    QCOMPARE(ui.RowCount(), 0);
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  void startUpWithAShortFileShowsTheBoxThenTheWindow() {
    TempDir dir;
    const std::string shortFile = dir.File("short.gzp");
    WriteFileText(shortFile, "\x01\xF1\x08");
    WindowDriver ui({shortFile});
    // The Part's text, and the file on a line of its own.
    QCOMPARE(ui.TakeErrorBoxes(),
             QStringList{"Read beyond end of file.\n" + QString::fromStdString(shortFile)});
    QVERIFY(ui.window().isVisible());
    // The status names the file even though its listing failed: it could be opened, and only the
    // reading ran out of bytes.
    QCOMPARE(ui.Status(), Quoted(shortFile));
    QCOMPARE(ui.RowCount(), 0);
  }

  // ---- Open ----

  void openShowsWhatTheFileHolds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("status");  // %1 is the path
    QTest::addColumn<QString>("box");     // %1 is the path
    QTest::newRow("archive") << "archive" << 3 << "\"%1\""
                             << "";
    QTest::newRow("empty archive") << "empty" << 0 << "\"%1\""
                                   << "";
    QTest::newRow("missing file") << "missing" << 0 << "Unable to open archive \"%1\""
                                  << "";
    QTest::newRow("not an archive") << "text" << 0 << "Error: invalid signature in file"
                                    << "";
    QTest::newRow("shorter than 8") << "short" << 0 << "\"%1\""
                                    << "Read beyond end of file.\n%1";
  }

  void openShowsWhatTheFileHolds() {
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QFETCH(QString, status);
    QFETCH(QString, box);
    TempDir dir;
    // For the "missing" kind nothing is ever written at this path, and "archive" replaces it with
    // the path of three.gzp.
    std::string path = dir.File("subject.gzp");
    if (kind == "archive") path = ThreeFileArchive(dir);
    if (kind == "empty") quarvel::test::WriteFileBytes(path, kEmptyArchive);
    if (kind == "text") WriteFileText(path, "This is a plain text file, not an archive.");
    if (kind == "short") WriteFileText(path, "GZP");

    WindowDriver ui;
    ui.AnswerFileDialog(path);
    ui.Click("OpenGZP");
    QCOMPARE(ui.RowCount(), rows);
    QCOMPARE(ui.Status(), QString(status).replace("%1", QString::fromStdString(path)));
    QCOMPARE(ui.TakeErrorBoxes(),
             box.isEmpty() ? QStringList()
                           : QStringList{QString(box).replace("%1", QString::fromStdString(path))});
    // Only the missing file leaves the session without a path. A text file or one that is too
    // short was opened, so its path is kept although it gave no rows.
    QCOMPARE(ui.window().CurrentSession().ArchivePath, kind == "missing" ? std::string() : path);
    QVERIFY(ui.Button("AddGZP")->isEnabled());
  }

  void openOfAReadOnlyFileSaysSo() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Takes effect before the window is made and lasts until after it is gone. A process that may
    // override file permissions, such as one run by root, could write the file all the same and
    // would not see it as read-only; then the test is skipped.
    quarvel::test::WithoutPermissionOverride asUser;
    if (!asUser.ok() || !quarvel::test::IsWriteProtected(path))
      QSKIP("this process cannot be kept from writing a read-only file");
    WindowDriver ui;
    ui.AnswerFileDialog(path);
    ui.Click("OpenGZP");
    QCOMPARE(ui.Status(), QString::fromStdString(path) + " (read only)");
    QCOMPARE(ui.RowCount(), 3);
    QVERIFY(ui.Button("AddGZP")->isEnabled());
  }

  void cancelledOpenChangesNothing() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    WindowDriver ui({path});
    ui.AnswerFileDialog(QStringList());
    ui.Click("OpenGZP");
    // A cancelled Open says nothing in the status bar, unlike a cancelled New, which reports that
    // no archive was made.
    QCOMPARE(ui.Status(), Quoted(path));
    QCOMPARE(ui.RowCount(), 3);
  }

  void listingTheSameArchiveTwiceGivesIndexOrder() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    WindowDriver ui({path});
    ui.ClickHeader(quarvel::kColName);
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"alpha.tga", "bravo.wav", "charlie.txt"}));
    ui.AnswerFileDialog(path);
    ui.Click("OpenGZP");
    // The new listing drops the sort and shows the rows as the archive's index has them, even
    // though the session keeps its SortCode.
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"charlie.txt", "alpha.tga", "bravo.wav"}));
  }

  // ---- New ----

  void cancelledNewSaysSoAndKeepsTheList() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    WindowDriver ui({path});
    ui.AnswerFileDialog(QStringList());
    ui.Click("NewGZP");
    QCOMPARE(ui.Status(), QStringLiteral("No new archive created"));
    QCOMPARE(ui.RowCount(), 3);
    // The session still points to the listed archive, so a later Add or Delete goes on working
    // with it.
    QCOMPARE(ui.window().CurrentSession().ArchivePath, path);
  }

  void newWritesTheEmptyArchive_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    //                                   name          a file there already
    QTest::newRow("new file") << "made.gzp" << false;
    QTest::newRow("replaced file") << "made.gzp" << true;
    QTest::newRow("no extension") << "plain" << false;
  }

  void newWritesTheEmptyArchive() {
    QFETCH(QString, name);
    QFETCH(bool, exists);
    TempDir dir;
    const std::string listed = ThreeFileArchive(dir);
    const std::string path = dir.File(name.toStdString());
    // Far longer than an empty archive, so any of the old content left behind the new bytes would
    // show in the comparison.
    if (exists) WriteFileText(path, std::string(500, 'x'));
    WindowDriver ui({listed});
    ui.AnswerFileDialog(path);
    ui.Click("NewGZP");
    QCOMPARE(ReadFileBytes(path), kEmptyArchive);
    QCOMPARE(ui.Status(), Quoted(path));
    QCOMPARE(ui.RowCount(), 0);
    QCOMPARE(ui.window().CurrentSession().ArchivePath, path);
    QVERIFY(ui.Button("AddGZP")->isEnabled());
    // The name is used as it was given: "plain" does not become "plain.gzp", nor "made.gzp" a file
    // with the extension twice.
    QVERIFY(!fs::exists(path + ".gzp"));
  }

  void newInAnUnwritableFolderSaysSo() {
    TempDir dir;
    const fs::path locked = dir.Path() / "locked";
    fs::create_directory(locked);
    // Read and search permission without write: the folder can be entered and listed, but no file
    // can be created in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string path = (locked / "new.gzp").string();
    quarvel::test::WithoutPermissionOverride asUser;
    if (!asUser.ok()) QSKIP("this process cannot be kept from writing into a locked folder");
    WindowDriver ui;
    ui.AnswerFileDialog(path);
    ui.Click("NewGZP");
    QCOMPARE(ui.Status(), QStringLiteral("Unable to create archive ") + Quoted(path));
    QVERIFY(!fs::exists(path));
    // The session takes the new path even though the file could not be created.
    QCOMPARE(ui.window().CurrentSession().ArchivePath, path);
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
    fs::permissions(locked, fs::perms::owner_all);
  }

  // ---- selection, slider, clicks ----

  void selectAllThenDeselectAll() {
    TempDir dir;
    WindowDriver ui({ThreeFileArchive(dir)});
    // Kept to show that selecting by command leaves the status bar alone, while a click into the
    // list writes there.
    const QString status = ui.Status();
    ui.Choose("Selectall1");
    QCOMPARE(ui.SelectedRowCount(), 3);
    QCOMPARE(ui.Status(), status);
    ui.Choose("Deselectall1");
    QCOMPARE(ui.SelectedRowCount(), 0);
    QCOMPARE(ui.Status(), status);
  }

  void selectionCommandsOnAnEmptyList() {
    WindowDriver ui;
    // With no rows both commands must do nothing: no selection comes about and the status stays
    // empty.
    ui.Choose("Selectall1");
    QCOMPARE(ui.SelectedRowCount(), 0);
    ui.Choose("Deselectall1");
    QCOMPARE(ui.SelectedRowCount(), 0);
    QCOMPARE(ui.Status(), QString());
  }

  void sliderMovesSayTheLevel_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("status");
    //                                keys pressed from position 2       position  status
    QTest::newRow("to 0") << QList<int>{Qt::Key_Home} << 0 << "Best compression";
    QTest::newRow("to 1") << QList<int>{Qt::Key_Left} << 1 << "Medium compression";
    // Goes from 2 to 1 and back to 2. The status must name the level after the last move, though
    // the slider ends where it began.
    QTest::newRow("away and back")
        << QList<int>{Qt::Key_Left, Qt::Key_Right} << 2 << "Fast compression";
    QTest::newRow("to 3") << QList<int>{Qt::Key_End} << 3 << "No compression";
  }

  void sliderMovesSayTheLevel() {
    QFETCH(QList<int>, keys);
    QFETCH(int, position);
    QFETCH(QString, status);
    WindowDriver ui;
    for (int key : keys) QTest::keyClick(ui.Slider(), Qt::Key(key));
    QCOMPARE(ui.Slider()->value(), position);
    // The level the window hands out is the slider's position itself, 0 for Best up to 3 for None.
    QCOMPARE(ui.window().CompressionLevel(), position);
    QCOMPARE(ui.Status(), status);
  }

  void leftClicksInTheListSaySo() {
    TempDir dir;
    WindowDriver ui({ThreeFileArchive(dir)});
    ui.ClickRow(1);
    QCOMPARE(ui.Status(), QStringLiteral("Clicked into filelist"));
    QCOMPARE(ui.SelectedNames(), QStringList{"alpha.tga"});
    // Puts "Medium compression" into the status bar. Without this move the last check would pass
    // on the text left by the first click.
    QTest::keyClick(ui.Slider(), Qt::Key_Left);
    ui.ClickRow(-1);  // empty space below the rows
    QCOMPARE(ui.Status(), QStringLiteral("Clicked into filelist"));
  }

  // ---- sorting ----

  void headerClicksSortUpDownUp() {
    TempDir dir;
    WindowDriver ui({ThreeFileArchive(dir)});
    // Sizes from the smallest number to the largest. Sorting by Name gives the same sequence,
    // because alpha.tga has 9 bytes, bravo.wav 10 and charlie.txt 100.
    const QStringList up = {"9", "10", "100"};
    const QStringList down = {"100", "10", "9"};
    // Size is column 3, so its codes are 2 * 3 + 2 = 8 going up and 9 going down. A third click
    // turns it up again. After the click on Name, with code 2, Size starts at 8 once more: the
    // direction turns only when the same column is clicked again.
    const struct {
      int column;
      int32_t code;
      QStringList sizes;
    } clicks[] = {{quarvel::kColSize, 8, up},
                  {quarvel::kColSize, 9, down},
                  {quarvel::kColSize, 8, up},
                  {quarvel::kColName, 2, up},
                  {quarvel::kColSize, 8, up}};
    for (const auto& click : clicks) {
      ui.ClickHeader(click.column);
      QCOMPARE(ui.Status(),
               QStringLiteral("Clicked into filelist column header %1").arg(click.column));
      QCOMPARE(ui.window().CurrentSession().SortCode, click.code);
      QCOMPARE(ui.Column(quarvel::kColSize), click.sizes);
    }
  }

  void sortCodeSurvivesANewListing() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    WindowDriver ui({path});
    ui.ClickHeader(quarvel::kColName);
    ui.AnswerFileDialog(path);
    ui.Click("OpenGZP");
    // The rows are back in index order, but the code is still 2, Name ascending. The next click on
    // Name therefore counts as the second one and sorts down.
    QCOMPARE(ui.window().CurrentSession().SortCode, 2);
    ui.ClickHeader(quarvel::kColName);
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"charlie.txt", "bravo.wav", "alpha.tga"}));
  }

  // The arrow shows the column and direction of SortCode; a new listing clears it.
  void theHeaderShowsTheSortCode() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    WindowDriver ui({path});
    QHeaderView* header = ui.List()->horizontalHeader();
    QVERIFY(!header->isSortIndicatorShown());
    const struct {
      int column;
      Qt::SortOrder order;
    } clicks[] = {{quarvel::kColSize, Qt::AscendingOrder},
                  {quarvel::kColSize, Qt::DescendingOrder},
                  {quarvel::kColName, Qt::AscendingOrder},
                  {quarvel::kColCompression, Qt::AscendingOrder}};
    for (const auto& click : clicks) {
      ui.ClickHeader(click.column);
      QVERIFY(header->isSortIndicatorShown());
      QCOMPARE(header->sortIndicatorSection(), click.column);
      QCOMPARE(header->sortIndicatorOrder(), click.order);
      // Ties the arrow to the code: Size going down, for example, is 2 * 3 + 2 + 1 = 9.
      QCOMPARE(ui.window().CurrentSession().SortCode,
               2 * click.column + 2 + (click.order == Qt::DescendingOrder ? 1 : 0));
    }
    // The arrow is drawn above the caption in the middle of its column, and only there.
    const QImage picture = header->grab().toImage();
    // Looks for one dark pixel, of grey below 128, in the top six rows and within four pixels
    // either side of the column's middle. The picture has more pixels than the header on a screen
    // with a scale above 1, so header coordinates are scaled to the picture's size before a pixel
    // is read.
    auto arrowDrawn = [&](int column) {
      const int middle = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
      for (int y = 0; y < 6; ++y)
        for (int x = middle - 4; x <= middle + 4; ++x)
          if (qGray(picture.pixel(x * picture.width() / header->width(),
                                  y * picture.height() / header->height())) < 128)
            return true;
      return false;
    };
    QVERIFY(arrowDrawn(quarvel::kColCompression));
    // Size had the arrow two clicks earlier and must have lost it.
    QVERIFY(!arrowDrawn(quarvel::kColSize));
    ui.AnswerFileDialog(path);
    ui.Click("OpenGZP");
    // Only the arrow goes with the new listing; the SortCode behind it stays, as
    // sortCodeSurvivesANewListing shows.
    QVERIFY(!header->isSortIndicatorShown());
  }

  // Every caption of a column designed at least 75 wide reads in full, with or without
  // the arrow; every header has its caption as its tool tip.
  void headersReadInFull() {
    TempDir dir;
    WindowDriver ui({ThreeFileArchive(dir)});
    QHeaderView* header = ui.List()->horizontalHeader();
    // Puts the arrow into a header. It is drawn above the caption and takes no width from it, so
    // the sum below counts only the text and a margin on either side.
    ui.ClickHeader(quarvel::kColCompression);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics metrics(header->font());
    for (int column = 0; column < quarvel::kColumnCount; ++column) {
      const QString caption = QString::fromLatin1(quarvel::kColumnCaptions[size_t(column)]);
      QCOMPARE(header->model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(),
               caption);
      // A narrower column may cut its caption; for those only the tool tip is checked.
      if (quarvel::ui::kColumnWidths[size_t(column)] >= 75)
        QVERIFY2(metrics.horizontalAdvance(caption) + 2 * margin <= header->sectionSize(column),
                 qPrintable(caption));
    }
  }

  void numbersAlignRight() {
    TempDir dir;
    WindowDriver ui({ThreeFileArchive(dir)});
    const QAbstractItemModel* model = ui.List()->model();
    for (int column = 0; column < quarvel::kColumnCount; ++column) {
      const bool number = column == quarvel::kColSize || column == quarvel::kColPackedSize ||
                          column == quarvel::kColCompression;
      const auto alignment =
          model->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
      // Both directions are checked, so a cell with neither flag set, or with both, fails too.
      QCOMPARE(bool(alignment & Qt::AlignRight), number);
      QCOMPARE(bool(alignment & Qt::AlignLeft), !number);
    }
  }

  // A cut cell shows its whole text when the mouse rests on it; a cell that reads in full
  // shows none.
  void cutCellsShowTheirWholeText_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("cut");
    //                                 row column                cut
    QTest::newRow("long name") << 0 << int(quarvel::kColName) << true;
    QTest::newRow("short name") << 1 << int(quarvel::kColName) << false;
    // A listing widens Source to its text, so that which archive holds a row reads in full.
    QTest::newRow("Source fits") << 1 << int(quarvel::kColSource) << false;
    QTest::newRow("size") << 1 << int(quarvel::kColSize) << false;
  }
  void cutCellsShowTheirWholeText() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, cut);
    TempDir dir;
    const std::string path = dir.File("long.gzp");
    // With ".txt" the name is 64 characters long, more than the Name column has room for.
    const std::string longName(60, 'n');
    ArchiveBuilder().Stored(longName + ".txt", "x").Stored("a.tga", "y").WriteTo(path);
    WindowDriver ui({path});
    QTableView* list = ui.List();
    const QModelIndex cell = list->model()->index(row, column);
    const QPoint at = list->visualRect(cell).center();
    // Sends the event that Qt sends when the mouse has rested on a spot, so the test need not move
    // the mouse and wait.
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    if (cut) {
      QTRY_VERIFY(QToolTip::isVisible());
      QCOMPARE(QToolTip::text(), cell.data().toString());
    } else {
      // A tip still on the screen may take a moment to go, hence the waiting check.
      QTRY_VERIFY(!QToolTip::isVisible());
    }
    // The tool tip belongs to the whole application, not to this window. Left up, it could be
    // taken for the tip of the next case.
    QToolTip::hideText();
  }

  void selectionTravelsWithItsRow() {
    TempDir dir;
    WindowDriver ui({ThreeFileArchive(dir)});
    ui.ClickRow(2);  // bravo.wav
    ui.ClickHeader(quarvel::kColSize);
    ui.ClickHeader(quarvel::kColSize);
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"charlie.txt", "bravo.wav", "alpha.tga"}));
    QCOMPARE(ui.SelectedNames(), QStringList{"bravo.wav"});
    QVERIFY(ui.window().IsSelected(1));
    // Row 2 is where bravo.wav stood when it was clicked, and alpha.tga stands there now. A
    // selection kept by position instead of by row would fail here.
    QVERIFY(!ui.window().IsSelected(2));
  }

  void hiddenColumnsOpenByDraggingAndSort() {
    TempDir dir;
    WindowDriver ui({ThreeFileArchive(dir)});
    QHeaderView* header = ui.List()->horizontalHeader();
    const int y = header->height() / 2;
    // The zero-wide Startpos column is grabbed just right of where Date ends.
    const int edge =
        header->sectionViewportPosition(quarvel::kColDate) + header->sectionSize(quarvel::kColDate);
    // Startpos has no width of its own to grab, so the press lands one pixel past its edge. Moving
    // 60 pixels to the right must give those 60 to Startpos and leave the other zero-wide column
    // closed.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 1, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 61, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 61, y));
    QCOMPARE(header->sectionSize(quarvel::kColStartpos), 60);
    QCOMPARE(header->sectionSize(quarvel::kColFullSourcePath), 0);
    QVERIFY(ui.Status().startsWith('"'));  // the drag was no header click

    // Sorts by Name first, so that the rows are not already in the order expected below. Going by
    // Startpos then puts them at 8, 108 and 117, which is index order again.
    ui.ClickHeader(quarvel::kColName);
    ui.ClickHeader(quarvel::kColStartpos);
    QCOMPARE(ui.Status(), QStringLiteral("Clicked into filelist column header 8"));
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"charlie.txt", "alpha.tga", "bravo.wav"}));
  }

  // ---- enabled states, the error box ----

  void addingIsSwitchedOffByTheMultiSourceViewOnly() {
    TempDir dir;
    const std::string first = ThreeFileArchive(dir, "b.gzp");
    const std::string second = OneFileArchive(dir, "A.gzp", "other.txt");
    WindowDriver ui;
    // The button and the slider are one state: the slider sets the level for adding only, so both
    // go off and on together.
    auto addingEnabled = [&] {
      return ui.Button("AddGZP")->isEnabled() && ui.Slider()->isEnabled();
    };
    auto othersEnabled = [&] {
      for (const char* name : kButtons)
        if (QByteArray(name) != "AddGZP" && !ui.Button(name)->isEnabled()) return false;
      return ui.List()->isEnabled();
    };

    ui.AnswerFileDialog({QString::fromStdString(first), QString::fromStdString(second)});
    ui.Click("MultiGZP");
    QVERIFY(!addingEnabled());
    QVERIFY(othersEnabled());
    // Three rows from b.gzp and one from A.gzp; no name occurs in both.
    QCOMPARE(ui.RowCount(), 4);
    QCOMPARE(ui.Status(), QString::fromStdString(first));  // A.gzp sorts first, b.gzp last

    ui.AnswerFileDialog(QStringList());
    ui.Click("MultiGZP");
    QCOMPARE(ui.Status(), QStringLiteral("No multiple sources selected"));
    // A cancelled choice changes nothing but the status: the merged view stays, with its rows and
    // with adding off.
    QVERIFY(!addingEnabled());
    QCOMPARE(ui.RowCount(), 4);

    // Even an Open that fails ends the merged view, so adding is switched on again.
    ui.AnswerFileDialog(dir.File("missing.gzp"));
    ui.Click("OpenGZP");
    QVERIFY(addingEnabled());

    // One archive chosen here still counts as the merged view; what decides is the command, not
    // the number of files.
    ui.AnswerFileDialog({QString::fromStdString(first)});
    ui.Click("MultiGZP");
    QVERIFY(!addingEnabled());
    ui.AnswerFileDialog(dir.File("new.gzp"));
    ui.Click("NewGZP");
    QVERIFY(addingEnabled());

    ui.AnswerFileDialog(QStringList());
    ui.Click("MultiGZP");
    // Cancelled from the plain view, the command must leave adding on, just as it left it off in
    // the merged view above.
    QVERIFY(addingEnabled());
    QVERIFY(othersEnabled());
  }

  void theWindowStaysUsableAfterTheErrorBox() {
    TempDir dir;
    const std::string shortFile = dir.File("short.gzp");
    WriteFileText(shortFile, "abc");
    const std::string good = ThreeFileArchive(dir);
    WindowDriver ui;
    ui.AnswerFileDialog(shortFile);
    ui.Click("OpenGZP");
    QCOMPARE(ui.TakeErrorBoxes(),
             QStringList{"Read beyond end of file.\n" + QString::fromStdString(shortFile)});
    // No wait cursor may be left behind when a listing breaks off with an error; it would cover
    // the whole application.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    ui.AnswerFileDialog(good);
    ui.Click("OpenGZP");
    QCOMPARE(ui.RowCount(), 3);
    QCOMPARE(ui.Status(), Quoted(good));
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
    ui.ClickHeader(quarvel::kColName);
    QCOMPARE(ui.Column(quarvel::kColName).first(), QStringLiteral("alpha.tga"));
  }

  // ---- other programs on the same archive ----

  // Another program removes charlie.txt after the window listed the archive: the rows
  // of alpha.tga and bravo.wav now point into other bytes. Neither Extract nor Delete
  // goes through them; each says so, naming the archive, and lists it again.
  void anArchiveChangedUnderTheListIsListedAgainAndNothingIsDone() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    const fs::path out = dir.Path() / "out";
    fs::create_directory(out);
    for (const char* command : {"ExtractGZP", "Delete1"}) {
      // Written anew for each command, with a new window, because the first round leaves the
      // archive changed and listed again.
      ArchiveBuilder()
          .Stored("charlie.txt", std::string(100, 'c'))
          .Stored("alpha.tga", std::string(9, 'a'))
          .Stored("bravo.wav", std::string(10, 'b'))
          .WriteTo(path);
      WindowDriver ui({path});
      DeleteFromAnotherWindow(path, "charlie.txt");
      // The bytes as the other program left them. The refused command must not alter them.
      const Bytes changed = ReadFileBytes(path);
      ui.ClickRow(1);  // alpha.tga, listed at 108
      quarvel::ui::seams::SetModalHook([&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(out.string()));
        dialog.findChild<QPushButton*>("Extract")->click();
      });
      if (std::string(command) == "Delete1")
        ui.Choose(command);
      else
        ui.Click(command);
      // The hook refers to this test's local variables, so it is taken away before they go out of
      // scope.
      quarvel::ui::seams::SetModalHook({});
      QCOMPARE(ui.TakeErrorBoxes(),
               QStringList{WindowDriver::Q(path) +
                           " was changed by another program after it was listed; nothing was "
                           "done through the old list."});
      QVERIFY(fs::is_empty(out));
      QCOMPARE(ReadFileBytes(path), changed);
      QCOMPARE(ui.Column(quarvel::kColName), QStringList({"alpha.tga", "bravo.wav"}));
      // With the 100 bytes of charlie.txt gone, alpha.tga has moved from 108 to 8. The 8 proves
      // that the rows come from a new listing.
      QCOMPARE(ui.Column(quarvel::kColStartpos).first(), QStringLiteral("8"));
    }
  }

  // While another program rewrites the archive, Add and Delete refuse at once and change
  // nothing; the box names the archive.
  void aWriterElsewhereMakesAddAndDeleteRefuse() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    const std::string loose = dir.File("delta.txt");
    WriteFileText(loose, "a loose file to add");
    WindowDriver ui({path});
    const Bytes before = ReadFileBytes(path);
    // The other program is played by a second handle on the same file that holds the exclusive
    // lock until the test ends, so all three commands below meet it.
    quarvel::File other = quarvel::File::Open(path, quarvel::OpenMode::ReadWrite);
    other.Lock(quarvel::LockKind::Exclusive);
    ui.AnswerFileDialog(loose);
    ui.Click("AddGZP");
    ui.ClickRow(0);
    ui.Choose("Delete1");
    const QString inUse = WindowDriver::Q(path) + " is in use by another program.";
    // One box for each command, in order: first for Add, then for Delete.
    QCOMPARE(ui.TakeErrorBoxes(), QStringList({inUse, inUse}));
    QCOMPARE(ReadFileBytes(path), before);
    QCOMPARE(ui.RowCount(), 3);
    // Nor is it listed while the other program writes; the status says so.
    ui.AnswerFileDialog(path);
    ui.Click("OpenGZP");
    QCOMPARE(ui.TakeErrorBoxes(), QStringList{inUse});
    QCOMPARE(ui.Status(), "Unable to open archive " + Quoted(path));
    // The refused Open leaves an empty list, while the refused Add and Delete above kept the three
    // rows.
    QCOMPARE(ui.RowCount(), 0);
  }

  // SIGINT and SIGTERM close the window once the event loop runs again.
  void aTerminationRequestClosesTheWindow() {
    WindowDriver ui;
    QVERIFY(ui.window().isVisible());
    // Makes the request directly. The window closes only once events are handled, so the check
    // after it waits while the event loop runs.
    quarvel::SignalStop().Ask(SIGTERM);
    QTRY_VERIFY(!ui.window().isVisible());
    // Takes the request back, so that it does not close the windows of the tests that follow.
    quarvel::SignalStop().Forget();
  }

  // ---- the file dialogs ----

  void fileDialogsAreSetUpAsDesigned() {
    WindowDriver ui;
    const QStringList archives = {"Giants archives (*.GZP) (*.gzp *.GZP)"};
    const struct {
      const char* name;
      QFileDialog::FileMode mode;
      QFileDialog::AcceptMode accept;
      qsizetype filters;
    } dialogs[] = {
        {"OpenDialog", QFileDialog::ExistingFile, QFileDialog::AcceptOpen, 1},
        {"SaveDialog", QFileDialog::AnyFile, QFileDialog::AcceptSave, 1},
        {"MultisourceOpenDialog", QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, 1},
        {"AddDialog", QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, 2}};
    for (const auto& designed : dialogs) {
      auto* dialog = ui.Find<QFileDialog>(designed.name);
      QCOMPARE(dialog->fileMode(), designed.mode);
      QCOMPARE(dialog->acceptMode(), designed.accept);
      QCOMPARE(dialog->nameFilters().size(), designed.filters);
      // No extension is added to a typed name, which is why New can write a file called just
      // "plain".
      QCOMPARE(dialog->defaultSuffix(), QString());
      // Only SaveDialog asks before it replaces a file. The opening dialogs replace nothing and
      // have the question switched off.
      QCOMPARE(dialog->testOption(QFileDialog::DontConfirmOverwrite),
               designed.accept == QFileDialog::AcceptOpen);
      QVERIFY(dialog->isSizeGripEnabled());
      QVERIFY(dialog->testOption(QFileDialog::HideNameFilterDetails));
      if (designed.filters == 1) QCOMPARE(dialog->nameFilters(), archives);
      // No title of its own: the toolkit's usual one for the kind ("Open", "Save As"),
      // not an empty one, which the title bar would fill with the program's name.
      QFileDialog usual;
      usual.setAcceptMode(designed.accept);
      usual.setFileMode(designed.mode);
      QCOMPARE(dialog->windowTitle(), usual.windowTitle());
      QVERIFY(!dialog->windowTitle().isEmpty());
    }
    QCOMPARE(ui.Find<QFileDialog>("AddDialog")->nameFilters().last(),
             QStringLiteral("All files (*.*) (*)"));
  }

  void fileDialogsRememberTheLastConfirmedChoice() {
    TempDir dir;
    const std::string first = ThreeFileArchive(dir);
    const std::string second = OneFileArchive(dir, "second.gzp", "x.txt");
    WindowDriver ui;
    auto* dialog = ui.Find<QFileDialog>("OpenDialog");
    // Read after the dialog has closed, this is the choice that the dialog went back to.
    auto shownName = [&] { return dialog->selectedFiles().value(0); };
    ui.AnswerFileDialog(first);
    ui.Click("OpenGZP");
    ui.AnswerFileDialog(QStringList());  // reopened with the first, then cancelled
    ui.Click("OpenGZP");
    QCOMPARE(shownName(), QString::fromStdString(first));
    dialog->selectFile(QString::fromStdString(second));  // as if typed, then cancelled
    ui.AnswerFileDialog(QStringList());
    ui.Click("OpenGZP");
    // The second name was selected but never confirmed, so the cancel puts back the first, the
    // last one that was opened.
    QCOMPARE(shownName(), QString::fromStdString(first));
    ui.AnswerFileDialog(second);
    ui.Click("OpenGZP");
    ui.AnswerFileDialog(QStringList());
    ui.Click("OpenGZP");
    // The second archive has been opened by now, so it is the one that a cancel returns to.
    QCOMPARE(shownName(), QString::fromStdString(second));
  }

  // ---- modal windows and the popup commands ----

  void modalWindowsAreMadeFreshEachTime_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("window");
    //                                       control        modal window shown
    QTest::newRow("Help") << "HelpGZP"
                          << "quarvel::ui::THelpScreen";
    QTest::newRow("About") << "AboutGZP"
                           << "quarvel::ui::TAboutWindow";
    QTest::newRow("Extract") << "ExtractGZP"
                             << "quarvel::ui::TExtractForm";
    QTest::newRow("Extract...") << "Extract1"
                                << "quarvel::ui::TExtractForm";
  }

  void modalWindowsAreMadeFreshEachTime() {
    QFETCH(QString, control);
    QFETCH(QString, window);
    WindowDriver ui;
    QList<const QDialog*> shown;
    QStringList kinds;
    // Runs for every modal window as it is shown. It notes the class, checks that the main window
    // is the parent and rejects the dialog, without which the click would not return.
    quarvel::ui::seams::SetModalHook([&](QDialog& dialog) {
      shown.append(&dialog);
      kinds.append(QString::fromLatin1(dialog.metaObject()->className()));
      QCOMPARE(dialog.parentWidget(), &ui.window());
      dialog.reject();
    });
    for (int time = 0; time < 2; ++time) {
      // The names of popup entries end in "1" and those of the buttons do not, which tells the two
      // kinds of control apart.
      if (control.endsWith('1'))
        ui.Choose(control.toLatin1().constData());
      else
        ui.Click(control.toLatin1().constData());
    }
    quarvel::ui::seams::SetModalHook({});
    QCOMPARE(kinds, QStringList({window, window}));
    // Destroyed after each showing: only the five file dialogs remain (Replace has its own).
    QCOMPARE(ui.window().findChildren<QDialog*>().size(), qsizetype(5));
  }

  // The extract dialog reads the window's own rows and selection, in the order that the
  // last sort gave them.
  void extractTakesTheSelectedRowsOfTheList() {
    TempDir dir;
    WindowDriver ui({ThreeFileArchive(dir)});
    const fs::path out = dir.Path() / "out";
    fs::create_directory(out);
    ui.ClickHeader(quarvel::kColName);  // alpha.tga, bravo.wav, charlie.txt
    // Row 0 is alpha.tga only because of the sort; in index order it is charlie.txt. An extract
    // that took rows by their place in the archive would write the wrong file.
    ui.ClickRow(0);
    quarvel::ui::seams::SetModalHook([&](QDialog& dialog) {
      dialog.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(out.string()));
      dialog.findChild<QPushButton*>("Extract")->click();
    });
    ui.Click("ExtractGZP");
    quarvel::ui::seams::SetModalHook({});
    QCOMPARE(QDir(QString::fromStdString(out.string())).entryList(QDir::Files),
             QStringList{"alpha.tga"});
    QCOMPARE(ReadFileBytes(out / "alpha.tga"), quarvel::test::ToBytes(std::string(9, 'a')));
    QCOMPARE(ui.SelectedNames(), QStringList{"alpha.tga"});
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  void addAndDeleteRunFromThePopupMenu() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    const std::string loose = dir.File("delta.txt");
    WriteFileText(loose, "a loose file to add");
    WindowDriver ui({path});
    ui.AnswerFileDialog(loose);
    ui.Choose("Add1");
    // The added entry comes last and the others keep their order, so row 1 is still alpha.tga when
    // it is clicked below.
    QCOMPARE(ui.Column(quarvel::kColName),
             QStringList({"charlie.txt", "alpha.tga", "bravo.wav", "delta.txt"}));
    QCOMPARE(ui.Status(), Quoted(path) + ": 1 file added");
    ui.ClickRow(1);
    ui.Choose("Delete1");
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"charlie.txt", "bravo.wav", "delta.txt"}));
    QCOMPARE(ui.Status(), Quoted(path) + ": 1 file deleted");
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  // Delete removes the selected rows' own entries: two of eight rows of one name go, the
  // other six stay, byte for byte.
  void deleteRemovesExactlyTheSelectedRowsOfOneName() {
    TempDir dir;
    const std::string path = dir.File("eight.gzp");
    // One builder makes the archive under test, the other the file expected after the delete: the
    // same entries without copies 2 and 5.
    ArchiveBuilder all, kept;
    for (int i = 0; i < 8; ++i) {
      const std::string data = "copy " + std::to_string(i);
      all.Stored("licenses.txt", data);
      if (i != 2 && i != 5) kept.Stored("licenses.txt", data);
    }
    all.WriteTo(path);
    WindowDriver ui({path});
    ui.ClickRow(2);
    // A click with Ctrl held adds row 5 to the selection; a plain click would drop row 2.
    QTest::mouseClick(ui.List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      ui.List()->visualRect(ui.List()->model()->index(5, 0)).center());
    QCOMPARE(ui.SelectedRowCount(), 2);
    ui.Choose("Delete1");
    // All eight entries share one name, so a delete by name would leave none. The data differs
    // from copy to copy, so removing the wrong two would show as well.
    QCOMPARE(ReadFileBytes(path), kept.Build());
    QCOMPARE(ui.RowCount(), 6);
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  // In the merged view each archive loses exactly its selected rows' entries, and the view
  // is the merged view of the same archives again.
  void multiSourceDeleteRemovesEachArchivesOwnRows() {
    TempDir dir;
    const std::string a = dir.File("a.gzp"), c = dir.File("c.gzp");
    ArchiveBuilder().Stored("TREE.TGA", "tree").Stored("rock.wav", "rock of a").WriteTo(a);
    ArchiveBuilder().Stored("rock.wav", "rock of c").Stored("lic.txt", "licence").WriteTo(c);
    WindowDriver ui;
    ui.AnswerFileDialog({WindowDriver::Q(a), WindowDriver::Q(c)});
    ui.Click("MultiGZP");
    // Four entries give three rows: rock.wav is in both archives and is shown once, from a.gzp.
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"TREE.TGA", "rock.wav", "lic.txt"}));
    ui.ClickRow(1);  // rock.wav, shown from a.gzp
    QTest::mouseClick(ui.List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      ui.List()->visualRect(ui.List()->model()->index(2, 0)).center());
    ui.Choose("Delete1");
    QCOMPARE(ReadFileBytes(a), ArchiveBuilder().Stored("TREE.TGA", "tree").Build());
    // Only lic.txt was selected from c.gzp. Its rock.wav was covered by the one from a.gzp, so it
    // was not selected and must stay.
    QCOMPARE(ReadFileBytes(c), ArchiveBuilder().Stored("rock.wav", "rock of c").Build());
    // With the copy in a.gzp gone, the rock.wav of c.gzp is no longer covered and appears in its
    // place. Hence two rows again of that archive pair, now one from each.
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"TREE.TGA", "rock.wav"}));
    QCOMPARE(ui.Column(quarvel::kColSource), QStringList({"a.gzp", "c.gzp"}));
    QVERIFY(!ui.Button("AddGZP")->isEnabled());  // still the merged view
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  void addFromThePopupIsInertInTheMultiSourceView() {
    TempDir dir;
    const std::string path = ThreeFileArchive(dir);
    const std::string loose = dir.File("delta.txt");
    WriteFileText(loose, "a loose file to add");
    const Bytes before = ReadFileBytes(path);
    WindowDriver ui;
    ui.AnswerFileDialog({QString::fromStdString(path)});
    ui.Click("MultiGZP");
    // The answer is ready in case a dialog opens: if the command did run, delta.txt would get into
    // the archive and the byte comparison would fail. There is just one archive in the view, yet
    // Add must still do nothing.
    ui.AnswerFileDialog(loose);
    ui.Choose("Add1");
    QCOMPARE(ReadFileBytes(path), before);
    QCOMPARE(ui.RowCount(), 3);
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
#include "view/DeleteRows.h"
#include "view/Opening.h"
