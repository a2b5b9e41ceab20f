// Files dropped on the main window and its keyboard shortcuts: one archive opens, several
// merge, other files dropped on the list are added; Ctrl+N, Ctrl+O, Ctrl+A, Delete, F1, Insert,
// Ctrl+E, Ctrl+M, Ctrl+Q and Enter on a focused button; the file dialogs' completion lists close
// with them.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QShortcut>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Row.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/WindowDriver.h"
#include "ui/UiSeams.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"

using quarvel::test::ArchiveBuilder;
using quarvel::test::Bytes;
using quarvel::test::ReadFileBytes;
using quarvel::test::TempDir;
using quarvel::test::WindowDriver;
using quarvel::test::WriteFileText;

namespace {

// Takes text as UTF-8, so a path or entry name with other letters than ASCII comes through whole.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The form in which the status line shows a single open archive: the path between double quotes. A
// merge shows a path without quotes, so the two can be told apart in the checks.
QString Quoted(const std::string& path) {
  return QLatin1Char('"') + Q(path) + QLatin1Char('"');
}

// Writes an archive into dir with one stored entry per name, in the order given, and returns its
// path. The content is derived from the name ("a.txt" holds "data of a.txt"), so no two
// differently named entries hold the same data.
std::string Archive(const TempDir& dir, const std::string& name,
                    const std::vector<std::string>& entries) {
  ArchiveBuilder builder;
  for (const std::string& entry : entries) builder.Stored(entry, "data of " + entry);
  const std::string path = dir.File(name);
  builder.WriteTo(path);
  return path;
}

// Drags files over target and drops them at the point, as the desktop does; the events
// find their way up to the widget that takes drops. False when the drop was refused.
bool DropFiles(QWidget* target, QPoint at, const QStringList& files) {
  // The events keep only a pointer to this object, which dies when the function returns. That is
  // enough because sendEvent delivers at once; a command that runs later has to work from paths
  // taken out while the event was handled.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
  data.setUrls(urls);
  // The point is in target's own coordinates. Drag events start out unaccepted, so a true
  // isAccepted() means that some widget took the drag. As in a real drag, a refusal here or at the
  // move ends it and no drop is sent.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // True says only that the drop was taken. The command it starts is queued, so callers wait for
  // its result with QTRY_COMPARE instead of looking at once.
  return drop.isAccepted();
}

// Given in the viewport's coordinates, so it fits only events sent to ui.List()->viewport(), not
// to the list widget itself.
QPoint InTheList(WindowDriver& ui) {
  return ui.List()->viewport()->rect().center();
}

}  // namespace

// Each slot is one test, and a slot with a _data partner runs once for each row of that partner.
// Tests build their archives in a temporary folder, drive a window of their own through
// WindowDriver, then read the status line, the list's columns or the file on disk. Dialog answers
// and modal hooks have to be in place before the key or click that opens the dialog.
class DropAndKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void oneDroppedArchiveOpens_data() {
    QTest::addColumn<QString>("target");
    //                               dropped on
    QTest::newRow("the list") << "list";
    QTest::newRow("the command strip") << "Bevel1";
  }

  void oneDroppedArchiveOpens() {
    QFETCH(QString, target);
    TempDir dir;
    // The extension is in capitals on purpose: an archive has to be recognised whatever the letter
    // case of its name.
    const std::string path = Archive(dir, "one.GZP", {"a.txt", "b.txt"});
    WindowDriver ui;
    QWidget* widget = target == "list" ? ui.List()->viewport() : ui.Find<QWidget>("Bevel1");
    // The strip gets a fixed point in its own coordinates, the list the middle of its viewport.
    const QPoint at = target == "list" ? InTheList(ui) : QPoint(400, 50);
    QVERIFY(DropFiles(widget, at, {Q(path)}));
    QTRY_COMPARE(ui.Status(), Quoted(path));
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"a.txt", "b.txt"}));
    QCOMPARE(ui.window().CurrentSession().ArchivePath, path);
    // With one archive open, adding is possible; after a merge the same button is off, as the next
    // test checks.
    QVERIFY(ui.Button("AddGZP")->isEnabled());
  }

  // Two archives of two entries each give three rows, because shared.txt and SHARED.TXT count as
  // one name. That row shows the spelling from A.gzp and names both archives as its source.
  void severalDroppedArchivesMerge() {
    TempDir dir;
    const std::string later = Archive(dir, "b.gzp", {"shared.txt", "own-b.txt"});
    const std::string first = Archive(dir, "A.gzp", {"SHARED.TXT", "own-a.txt"});
    WindowDriver ui;
    // b.gzp is dropped first, yet A.gzp leads in the rows and in the source column: the order of
    // the drop does not decide the order of the merge.
    QVERIFY(DropFiles(ui.List()->viewport(), InTheList(ui), {Q(later), Q(first)}));
    QTRY_COMPARE(ui.Status(), Q(later));
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"SHARED.TXT", "own-a.txt", "own-b.txt"}));
    QCOMPARE(ui.Column(quarvel::kColSource).first(), QStringLiteral("A.gzp b.gzp"));
    // A merged view cannot be added to, so both the button and the slider that sets the level for
    // added files are off.
    QVERIFY(!ui.Button("AddGZP")->isEnabled());
    QVERIFY(!ui.Slider()->isEnabled());
  }

  // The two rows are the two ends of the slider; stored tells whether the compression column must
  // read "none" for the added text file.
  void otherFilesDroppedOnTheListAreAddedAtTheSliderLevel_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("stored");
    //                         slider  the file is stored
    QTest::newRow("Best") << 0 << false;
    QTest::newRow("None") << 3 << true;
  }

  void otherFilesDroppedOnTheListAreAddedAtTheSliderLevel() {
    QFETCH(int, level);
    QFETCH(bool, stored);
    TempDir dir;
    const std::string path = Archive(dir, "pack.gzp", {"old.txt"});
    const std::string text = dir.File("notes.txt");
    // The name contains ".gzp" but ends in ".tga", so it has to be added as an ordinary file and
    // not opened as an archive.
    const std::string picture = dir.File("picture.gzp.tga");
    // 2000 equal letters shrink under compression, so an entry kept as "none" can only come from
    // the slider's level and not from data that would not pack.
    WriteFileText(text, std::string(2000, 'n'));
    WriteFileText(picture, "tiny");
    WindowDriver ui({path});
    // Home and End take the slider to its two ends. The value of level only picks the key; it is
    // not sent to the slider as a number.
    QTest::keyClick(ui.Slider(), level == 0 ? Qt::Key_Home : Qt::Key_End);
    QVERIFY(DropFiles(ui.List()->viewport(), InTheList(ui), {Q(text), Q(picture)}));
    QTRY_COMPARE(ui.RowCount(), 3);
    QCOMPARE(ui.Column(quarvel::kColName),
             QStringList({"old.txt", "notes.txt", "picture.gzp.tga"}));
    // Index 1 is notes.txt, after the entry that was there before. The tiny picture's compression
    // is not checked.
    QCOMPARE(ui.Column(quarvel::kColCompression)[1] == "none", stored);
    QCOMPARE(ui.Status(), Quoted(path) + ": 2 files added");
  }

  // Two refusals in one test: first the wrong place with adding possible, then the right place
  // with adding switched off.
  void otherFilesAreRefusedOffTheListAndWhileAddingIsOff() {
    TempDir dir;
    const std::string path = Archive(dir, "pack.gzp", {"old.txt"});
    const std::string loose = dir.File("loose.txt");
    WriteFileText(loose, "loose");
    const Bytes before = ReadFileBytes(path);
    WindowDriver ui({path});
    QVERIFY(!DropFiles(ui.Find<QWidget>("Bevel1"), QPoint(400, 50), {Q(loose)}));

    // The answer has to be set before the click, which opens the file dialog. Choosing just one
    // archive is enough to enter the merged view, where adding is off.
    ui.AnswerFileDialog({Q(path)});
    ui.Click("MultiGZP");
    QVERIFY(!DropFiles(ui.List()->viewport(), InTheList(ui), {Q(loose)}));
    // A drop's command would run only once the event loop turns. Without this wait the checks
    // below would pass even if the drop had been queued.
    QTest::qWait(20);
    QCOMPARE(ReadFileBytes(path), before);
    QCOMPARE(ui.RowCount(), 1);
  }

  // As gzp add without -r: the files directly inside, in byte order of their names; a folder
  // named as an archive is a folder all the same.
  void aDroppedFolderAddsTheFilesDirectlyInsideIt() {
    TempDir dir;
    const std::string path = Archive(dir, "pack.gzp", {"old.txt"});
    std::filesystem::create_directories(dir.Path() / "folder.gzp" / "sub");
    // b.txt is written before a.txt, so the expected order a, b cannot come from the order in
    // which the files were made.
    WriteFileText(dir.File("folder.gzp/b.txt"), "bee");
    WriteFileText(dir.File("folder.gzp/a.txt"), "ay");
    WriteFileText(dir.File("folder.gzp/sub/below.txt"), "left out");
    WindowDriver ui({path});
    QVERIFY(DropFiles(ui.List()->viewport(), InTheList(ui), {Q(dir.File("folder.gzp"))}));
    QTRY_COMPARE(ui.RowCount(), 3);
    // sub/below.txt is missing from the rows: the folder is read one level deep. The count of 2 in
    // the status line covers the files added, not the one folder dropped.
    QCOMPARE(ui.Column(quarvel::kColName), QStringList({"old.txt", "a.txt", "b.txt"}));
    QCOMPARE(ui.Status(), Quoted(path) + ": 2 files added");
  }

  // The strip opens archives but adds nothing, so a folder, whose files could only be added, is
  // refused there.
  void aDroppedFolderIsRefusedOffTheList() {
    TempDir dir;
    const std::string path = Archive(dir, "pack.gzp", {"old.txt"});
    std::filesystem::create_directory(dir.Path() / "folder");
    WindowDriver ui({path});
    QVERIFY(!DropFiles(ui.Find<QWidget>("Bevel1"), QPoint(400, 50), {Q(dir.File("folder"))}));
    QCOMPARE(ui.Status(), Quoted(path));
  }

  void aDropThatIsNoLocalFileIsRefused() {
    WindowDriver ui;
    QMimeData data;
    // DropFiles makes local file URLs, so the event is built by hand here. The URL ends in ".gzp"
    // to show that the extension alone does not make a drop acceptable.
    data.setUrls({QUrl(QStringLiteral("https://example.org/pack.gzp"))});
    QDragEnterEvent enter(InTheList(ui), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui.List()->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(ui.Status(), QString());
  }

  // The drop's command is queued; a modal window opened before it has had its turn runs
  // it from its own event loop. It waits until that window has closed: nothing changes
  // under a dialog or an error box.
  void aDropWaitsForTheModalWindowToClose() {
    TempDir dir;
    const std::string path = Archive(dir, "one.gzp", {"a.txt"});
    WindowDriver ui;
    // The drop is accepted while no modal window is shown; its command is still waiting when the
    // dialog opens.
    QVERIFY(DropFiles(ui.List()->viewport(), InTheList(ui), {Q(path)}));
    QDialog modal(&ui.window());
    // open() returns at once, where exec() would hold the test here until the dialog closed.
    modal.open();
    // Turns the event loop with the dialog up, which gives the queued command its chance to run
    // too early. The two checks below show that it did not.
    QTest::qWait(50);
    QCOMPARE(ui.RowCount(), 0);
    QCOMPARE(ui.Status(), QString());
    modal.accept();
    QTRY_COMPARE(ui.Status(), Quoted(path));
    QCOMPARE(ui.RowCount(), 1);
  }

  // The reverse order of the test above: the dialog is up before the drag starts, so the drag
  // itself is refused and nothing is left to run after the dialog closes.
  void aDragIsRefusedWhileAModalWindowIsShown() {
    TempDir dir;
    const std::string path = Archive(dir, "one.gzp", {"a.txt"});
    WindowDriver ui;
    QDialog modal(&ui.window());
    modal.open();
    QVERIFY(!DropFiles(ui.List()->viewport(), InTheList(ui), {Q(path)}));
    modal.accept();
    QTest::qWait(50);
    QCOMPARE(ui.RowCount(), 0);
    QCOMPARE(ui.Status(), QString());
  }

  // ---- keys ----

  void controlNCreatesAnArchive() {
    TempDir dir;
    const std::string path = dir.File("keyed.gzp");
    WindowDriver ui;
    ui.AnswerFileDialog(path);
    QTest::keyClick(&ui.window(), Qt::Key_N, Qt::ControlModifier);
    // The new archive, which has no entries, is 16 bytes long. It is read without waiting, so the
    // key press has to finish writing it before it returns.
    QCOMPARE(ReadFileBytes(path).size(), size_t(16));
    QCOMPARE(ui.Status(), Quoted(path));
  }

  void controlOOpensAnArchive() {
    TempDir dir;
    const std::string path = Archive(dir, "keyed.gzp", {"a.txt"});
    WindowDriver ui;
    ui.AnswerFileDialog(path);
    // Sent to a button and not to the list, as the shortcut belongs to the whole window.
    QTest::keyClick(ui.Button("HelpGZP"), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(ui.Status(), Quoted(path));
    QCOMPARE(ui.RowCount(), 1);
  }

  // The slider and the button are here because a focused control gets a key first; neither may
  // keep Ctrl+A from reaching the list.
  void controlASelectsEveryRow_data() {
    QTest::addColumn<QString>("focus");
    //                                    control with the focus
    QTest::newRow("list") << "Filelist";
    QTest::newRow("slider") << "CompressionSlider";
    QTest::newRow("button") << "OpenGZP";
  }

  void controlASelectsEveryRow() {
    QFETCH(QString, focus);
    TempDir dir;
    WindowDriver ui({Archive(dir, "pack.gzp", {"a.txt", "b.txt", "c.txt"})});
    QWidget* target = ui.Find<QWidget>(focus.toLatin1().constData());
    target->setFocus();
    const QString status = ui.Status();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ui.SelectedRowCount(), 3);
    // Selecting rows must leave the status line alone.
    QCOMPARE(ui.Status(), status);
  }

  void deleteKeyDeletesTheSelection_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("list") << "Filelist";
    QTest::newRow("button") << "OpenGZP";
  }

  void deleteKeyDeletesTheSelection() {
    QFETCH(QString, focus);
    TempDir dir;
    const std::string path = Archive(dir, "pack.gzp", {"a.txt", "b.txt", "c.txt"});
    WindowDriver ui({path});
    ui.ClickRow(0);
    // A plain click on row 0 and a Ctrl+click on row 2 leave row 1 out, so the test covers a
    // selection with a gap. visualRect answers in viewport coordinates, which is why the click
    // goes to the viewport.
    QTest::mouseClick(ui.List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      ui.List()->visualRect(ui.List()->model()->index(2, 0)).center());
    QCOMPARE(ui.SelectedNames(), QStringList({"a.txt", "c.txt"}));
    QWidget* target = ui.Find<QWidget>(focus.toLatin1().constData());
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Delete);
    QTRY_COMPARE(ui.Column(0), QStringList({"b.txt"}));
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
    // A second window reads the archive anew from disk, which proves that the file changed and not
    // just the first window's list.
    WindowDriver again({path});
    QCOMPARE(again.Column(0), QStringList({"b.txt"}));
  }

  void f1OpensHelp() {
    WindowDriver ui;
    int helpShown = 0;
    // The hook refers to the local counter, so it has to be taken away before the test returns.
    // The cast counts only the help window, not some other dialog.
    quarvel::ui::seams::SetModalHook([&](QDialog& dialog) {
      if (qobject_cast<quarvel::ui::THelpScreen*>(&dialog)) ++helpShown;
    });
    QTest::keyClick(ui.List(), Qt::Key_F1);
    quarvel::ui::seams::SetModalHook({});
    QCOMPARE(helpShown, 1);
  }

  void insertAddsFiles() {
    TempDir dir;
    const std::string path = Archive(dir, "pack.gzp", {"a.txt"});
    const std::string file = dir.File("b.txt");
    WriteFileText(file, "new");
    WindowDriver ui({path});
    ui.AnswerFileDialog(file);
    QTest::keyClick(ui.List(), Qt::Key_Insert);
    QTRY_COMPARE(ui.Column(0), QStringList({"a.txt", "b.txt"}));
  }

  // Ctrl+E shows the extract window, as the Extract button does.
  void controlEOpensTheExtractWindow() {
    TempDir dir;
    WindowDriver ui({Archive(dir, "pack.gzp", {"a.txt"})});
    int shown = 0;
    quarvel::ui::seams::SetModalHook([&](QDialog& dialog) {
      if (qobject_cast<quarvel::ui::TExtractForm*>(&dialog)) ++shown;
    });
    QTest::keyClick(ui.List(), Qt::Key_E, Qt::ControlModifier);
    quarvel::ui::seams::SetModalHook({});
    QCOMPARE(shown, 1);
  }

  void controlMMergesArchives() {
    TempDir dir;
    const std::string one = Archive(dir, "one.gzp", {"a.txt"});
    const std::string two = Archive(dir, "two.gzp", {"b.txt"});
    WindowDriver ui;
    ui.AnswerFileDialog(QStringList{Q(one), Q(two)});
    QTest::keyClick(ui.List(), Qt::Key_M, Qt::ControlModifier);
    QTRY_COMPARE(ui.RowCount(), 2);
  }

  void controlQClosesTheWindow() {
    WindowDriver ui;
    // Without this check the last one would also pass for a window that had never been shown.
    QVERIFY(ui.window().isVisible());
    QTest::keyClick(ui.List(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!ui.window().isVisible());
  }

  // Enter presses the focused command button as Space does; with no focus on a button it does
  // nothing.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    QTest::newRow("space") << int(Qt::Key_Space);
  }

  void enterPressesTheFocusedButton() {
    QFETCH(int, key);
    WindowDriver ui;
    int helpShown = 0;
    quarvel::ui::seams::SetModalHook([&](QDialog& dialog) {
      if (qobject_cast<quarvel::ui::THelpScreen*>(&dialog)) ++helpShown;
    });
    QToolButton* help = ui.Button("HelpGZP");
    help->setFocus();
    QTest::keyClick(help, Qt::Key(key));
    QTRY_COMPARE(helpShown, 1);
    // The same key on the slider, which is no button: the count has to stay at 1. The wait after
    // it gives a window opened late time to be counted.
    QTest::keyClick(ui.Slider(), Qt::Key(key));
    QTest::qWait(50);
    quarvel::ui::seams::SetModalHook({});
    QCOMPARE(helpShown, 1);
  }

  // Every key the window answers to is listed on the help window's Keys page.
  void theHelpWindowListsEveryKey() {
    // The keys and the words the page must use for them. Return and Enter share one text because
    // they are two key codes for what the user knows as Enter. A new shortcut needs an entry here
    // as well as a line on the page.
    const QHash<QKeySequence, QString> listed = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), "Ctrl+N: New"},
        {QKeySequence(Qt::CTRL | Qt::Key_O), "Ctrl+O: Open"},
        {QKeySequence(Qt::Key_Insert), "Insert: Add"},
        {QKeySequence(Qt::CTRL | Qt::Key_E), "Ctrl+E: Extract"},
        {QKeySequence(Qt::CTRL | Qt::Key_M), "Ctrl+M: Multi-source"},
        {QKeySequence(Qt::Key_F1), "F1: Help"},
        {QKeySequence(Qt::CTRL | Qt::Key_A), "Ctrl+A: select every file"},
        {QKeySequence(QKeySequence::Delete), "Delete: delete the selected files"},
        {QKeySequence(Qt::Key_Return), "Enter in the list: show the current file"},
        {QKeySequence(Qt::Key_Enter), "Enter in the list: show the current file"},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), "Ctrl+Q: quit"},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), "Ctrl+Enter in the list: open the current file"},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), "Ctrl+Enter in the list: open the current file"},
        {QKeySequence(Qt::CTRL | Qt::Key_R), "Ctrl+R: Replace"},
        {QKeySequence(Qt::Key_F2), "F2: Rename"},
        {QKeySequence(QKeySequence::Undo), "Ctrl+Z: undo the last delete, replace or rename"},
        {QKeySequence(Qt::CTRL | Qt::Key_F), "Ctrl+F: filter the list by name"},
    };
    WindowDriver ui;
    QList<QKeySequence> keys;
    // The file dialogs' own keys are Qt's.
    const auto ours = [](const QObject* object) {
      for (; object; object = object->parent())
        if (qobject_cast<const QFileDialog*>(object)) return false;
      return true;
    };
    // Keys may hang on an action or on a QShortcut, so both kinds are gathered.
    for (const QAction* action : ui.window().findChildren<QAction*>())
      if (ours(action) && !action->shortcut().isEmpty()) keys.append(action->shortcut());
    for (const QShortcut* shortcut : ui.window().findChildren<QShortcut*>())
      if (ours(shortcut)) keys.append(shortcut->key());
    // The set drops keys found twice. Equal sizes here, with each found key in the table below,
    // make the two sets equal: a table entry that nothing in the window answers to fails the
    // count.
    QCOMPARE(QSet<QKeySequence>(keys.begin(), keys.end()).size(), listed.size());
    quarvel::ui::THelpScreen help;
    const QString page = help.findChild<QLabel*>("Label9")->text();
    for (const QKeySequence& key : keys) {
      QVERIFY2(listed.contains(key), qPrintable(key.toString()));
      QVERIFY2(page.contains(listed.value(key)), qPrintable(listed.value(key)));
    }
  }

  // A completion list left open over the main window would take its next click.
  void completionListsCloseWithTheirFileDialog_data() {
    QTest::addColumn<QString>("dialog");
    for (const char* name : {"OpenDialog", "SaveDialog", "MultisourceOpenDialog", "AddDialog"})
      QTest::newRow(name) << QString(name);
  }

  void completionListsCloseWithTheirFileDialog() {
    QFETCH(QString, dialog);
    WindowDriver ui;
    auto* files = ui.Find<QFileDialog>(dialog.toLatin1().constData());
    // The completers searched for below are part of Qt's own widget dialog; a native dialog would
    // not have them.
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->show();
    const QList<QCompleter*> completers = files->findChildren<QCompleter*>();
    // With an empty list both loops below would do nothing and the test would pass without
    // testing.
    QVERIFY(!completers.isEmpty());
    for (QCompleter* completer : completers) completer->popup()->show();
    // The lists are shown by hand above, so it is the closing of the dialog that has to hide them.
    files->reject();
    for (QCompleter* completer : completers) QVERIFY(!completer->popup()->isVisible());
  }
};

QTEST_MAIN(DropAndKeysTest)
#include "DropAndKeysTest.moc"
