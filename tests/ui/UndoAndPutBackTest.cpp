// Undo of a delete, a replace and a rename, and put back of an opened copy, driven through the
// window's keys on real archives; every check reads the archive by extracting it.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QtTest>
#include <map>
#include <string>
#include <vector>

#include "ops/Adding.h"
#include "ops/Extracting.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/WindowDriver.h"
#include "ui/OpenAndPutBack.h"
#include "ui/UiSeams.h"
#include "view/ExtractRows.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"

using quarvel::test::ArchiveBuilder;
using quarvel::test::Bytes;
using quarvel::test::ReadFileBytes;
using quarvel::test::TempDir;
using quarvel::test::WindowDriver;
using quarvel::test::WriteFileText;

namespace {

// The tests build a four-entry archive in a temporary folder, act on it through a real window, and
// then compare what a second, independent session extracts with what was there before. The
// window's dialogs and its calls to the desktop go through hooks, which a test sets before the
// action that reaches them and clears afterwards. Put back runs from opening a copy, through a
// change to that copy on disk, to a question and a rewrite of the archive. Undo runs from a
// finished command to Ctrl+Z. Both have a counterpart test in which the archive changes in between
// and must be left alone.
const std::string kScript = "Mission 1\r\n{\r\n  SpawnUnit(\"Timmy\");\r\n}\r\n";

// Stored and compressed entries alternate, so a rewrite of the archive has to carry both kinds
// over intact. The file lies inside dir, which must outlive each use of the returned path.
std::string MakeArchive(const TempDir& dir) {
  const std::string path = dir.File("mod.gzp");
  ArchiveBuilder()
      .Stored("readme.txt", "the readme")
      .Compressed("mission_scripts.txt", kScript + std::string(3000, ' '), 0)
      .Stored("terrain_a.raw", std::string(700, 'a'))
      .Compressed("terrain_b.raw", std::string(900, 'b') + "end", 2)
      .WriteTo(path);
  return path;
}

// Every entry of the archive, name to bytes, as extraction writes them into a fresh folder.
std::map<std::string, Bytes> Extracted(const std::string& archive, const std::string& folder) {
  QDir().mkpath(QString::fromStdString(folder));
  // This window and session are separate from the one under test, so the result reflects the file
  // on disk and not rows the tested window still holds in memory.
  quarvel::MemoryWindow window;
  quarvel::Session session;
  quarvel::GZPOpenMain(window, session, archive);
  quarvel::ExtractOptions options;
  options.folder = folder;
  options.allFiles = true;
  quarvel::ExtractRows(window, options, quarvel::NoStop());
  // Keyed by name, so the order of entries does not count in comparisons, and two entries of the
  // same name would appear as one.
  std::map<std::string, Bytes> files;
  for (const quarvel::Row& row : window.Rows()) {
    const std::string name(row.Name());
    files[name] = ReadFileBytes(folder + '/' + name);
  }
  return files;
}

// Gives the first match, or -1 when no row has the name; the rename test relies on that -1.
int RowNamed(WindowDriver& ui, const QString& name) {
  return static_cast<int>(ui.Column(quarvel::kColName).indexOf(name));
}

// Replaces the selection instead of adding to it. Each name must be listed, because the row number
// is cast to size_t and a -1 would turn into a huge index.
void SelectOnly(WindowDriver& ui, const QStringList& names) {
  ui.window().SetAllSelected(false);
  for (const QString& name : names) {
    ui.window().SetSelected(static_cast<size_t>(RowNamed(ui, name)), true);
  }
}

// Answers the put-back question with the button of that name, and notes each question.
struct Answerer {
  explicit Answerer(const char* button) {
    // The hook keeps a pointer to this object, so the object must stay where it is until the
    // destructor clears the hook.
    quarvel::ui::seams::SetModalHook([this, button](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      // Other dialogs are neither answered nor noted, so the count of questions covers put-back
      // questions alone.
      if (!box || box->objectName() != QLatin1String("PutBackQuestion")) return;
      questions.append(box->text());
      box->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
  }
  ~Answerer() { quarvel::ui::seams::SetModalHook({}); }
  QStringList questions;
};

// Copies are handed to this instead of the desktop.
struct OpenedUrls {
  OpenedUrls() {
    // Returning true reports the copy as opened, as QDesktopServices::openUrl does on success,
    // while no outside program starts.
    quarvel::ui::seams::SetOpenUrlHook([this](const QUrl& url) {
      files.append(url.toLocalFile());
      return true;
    });
  }
  ~OpenedUrls() { quarvel::ui::seams::SetOpenUrlHook({}); }
  QStringList files;
};

}  // namespace

// Qt Test runs the slots in order of declaration within one process, so a hook left set by one
// test would still be active in the next.
class UndoAndPutBackTest : public QObject {
  Q_OBJECT

 private slots:
  void openIsInTheListsMenu() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    QMenu* menu = ui.Find<QMenu>("PopupMenu1");
    QCOMPARE(menu->actions().value(0)->objectName(), QStringLiteral("Open1"));
    QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("Open"));
  }

  void putBackOfAnEditedCopyReplacesExactlyThatEntry() {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    std::map<std::string, Bytes> expected = Extracted(archive, dir.File("before"));
    OpenedUrls opened;
    Answerer answer("PutBack");
    // Declared after the two hook holders and therefore destroyed before them: the hooks are still
    // in place while the window closes.
    WindowDriver ui({archive});
    SelectOnly(ui, {"mission_scripts.txt"});
    // Ctrl+Enter is sent to the list itself, so the current row is set to match the selection.
    ui.List()->setCurrentIndex(ui.List()->model()->index(RowNamed(ui, "mission_scripts.txt"), 0));
    QTest::keyClick(ui.List(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(ui.TakeErrorBoxes(), QStringList());
    QCOMPARE(opened.files.size(), 1);
    const QString copy = opened.files[0];
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("mission_scripts.txt"));
    QVERIFY2(ui.Status().contains(copy), qPrintable(ui.Status()));
    // The script is 40 bytes and the padding 3000, so the copy must hold 3040 bytes: the unpacked
    // text, not the compressed data.
    QCOMPARE(QFile(copy).size(), qint64(kScript.size() + 3000));
    WriteFileText(copy.toStdString(), "the edited script");
    // The window learns of the edit only through its event loop, so the test has to wait; the
    // macro keeps processing events until the question arrives.
    QTRY_COMPARE(answer.questions.size(), 1);
    QCOMPARE(answer.questions[0],
             QStringLiteral("mission_scripts.txt has changed. Put it back into mod.gzp?"));
    QTRY_COMPARE(ui.Status(),
                 QStringLiteral("\"%1\": 1 file replaced").arg(WindowDriver::Q(archive)));
    // Only this entry changes in the earlier extraction, so comparing the whole maps also catches
    // damage to the other three.
    expected["mission_scripts.txt"] =
        Bytes{'t', 'h', 'e', ' ', 'e', 'd', 'i', 't', 'e', 'd', ' ', 's', 'c', 'r', 'i', 'p', 't'};
    QVERIFY(Extracted(archive, dir.File("after")) == expected);
    QCOMPARE(ui.RowCount(), 4);
  }

  void putBackAfterAnotherProgramChangedTheArchiveRefuses() {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    OpenedUrls opened;
    Answerer answer("PutBack");
    WindowDriver ui({archive});
    SelectOnly(ui, {"readme.txt"});
    ui.window().findChild<quarvel::ui::OpenAndPutBack*>()->OpenRow();
    QCOMPARE(opened.files.size(), 1);
    const std::string other = dir.File("other.txt");
    WriteFileText(other, "another program's file");
    // Writes to the archive directly, behind the window's back, after the copy was opened and
    // before it is edited.
    quarvel::AddFiles(
        archive, {other}, [] { return 3; }, quarvel::NoStop());
    const Bytes changed = ReadFileBytes(archive);
    // Drops boxes collected so far, so that the one checked below stems from the put back.
    ui.TakeErrorBoxes();
    WriteFileText(opened.files[0].toStdString(), "edited");
    QTRY_COMPARE(answer.questions.size(), 1);
    QStringList boxes;
    // The macro evaluates its condition repeatedly and taking the boxes empties the store, so each
    // round appends to the list. The extra parentheses keep the comma from splitting the macro's
    // arguments.
    QTRY_VERIFY((boxes += ui.TakeErrorBoxes(), !boxes.isEmpty()));
    QVERIFY2(boxes[0].contains(QStringLiteral("changed by another program")), qPrintable(boxes[0]));
    QVERIFY(ReadFileBytes(archive) == changed);
  }

  void aChangedCopyNotPutBackSurvivesClosingTheWindow() {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    OpenedUrls opened;
    Answerer answer("NotNow");
    const Bytes before = ReadFileBytes(archive);
    QString folder;
    {
      WindowDriver ui({archive});
      auto* open = ui.window().findChild<quarvel::ui::OpenAndPutBack*>();
      SelectOnly(ui, {"readme.txt"});
      open->OpenRow();
      SelectOnly(ui, {"terrain_a.raw"});
      open->OpenRow();
      QCOMPARE(opened.files.size(), 2);
      // Read while the window lives, since the object found in it is gone after the scope.
      folder = open->Folder();
      WriteFileText(opened.files[0].toStdString(), "changed, not put back");
      QTRY_COMPARE(answer.questions.size(), 1);
    }
    QVERIFY(ReadFileBytes(archive) == before);
    QVERIFY(QFileInfo::exists(opened.files[0]));
    QVERIFY(!QFileInfo::exists(opened.files[1]));
    QVERIFY(ReadFileBytes(opened.files[0].toStdString()) ==
            (Bytes{'c', 'h', 'a', 'n', 'g', 'e', 'd', ',', ' ', 'n', 'o',
                   't', ' ', 'p', 'u', 't', ' ', 'b', 'a', 'c', 'k'}));
    // The kept copy leaves its folder behind, so the test removes it.
    QDir(folder).removeRecursively();
  }

  void unchangedCopiesGoWithTheWindow() {
    TempDir dir;
    OpenedUrls opened;
    QString folder;
    {
      WindowDriver ui({MakeArchive(dir)});
      SelectOnly(ui, {"readme.txt"});
      ui.window().findChild<quarvel::ui::OpenAndPutBack*>()->OpenRow();
      folder = ui.window().findChild<quarvel::ui::OpenAndPutBack*>()->Folder();
      QVERIFY(QFileInfo::exists(opened.files.value(0)));
    }
    // Without this, a folder that was never set would pass the next check.
    QVERIFY(!folder.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
  }

  // Last: after a Ctrl+Z that ran a long command, a later test's Ctrl+Enter was lost (the
  // modifier state Qt Test keeps for the process).
  void undoAfterDeleteGivesBackEveryEntryAndName() {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    const std::map<std::string, Bytes> before = Extracted(archive, dir.File("before"));
    WindowDriver ui({archive});
    SelectOnly(ui, {"readme.txt", "terrain_a.raw", "terrain_b.raw"});
    QTest::keyClick(ui.List(), Qt::Key_Delete);
    QCOMPARE(ui.RowCount(), 1);
    QCOMPARE(Extracted(archive, dir.File("deleted")).size(), size_t{1});
    QTest::keyClick(ui.List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ui.TakeErrorBoxes(), QStringList());
    QCOMPARE(ui.RowCount(), 4);
    QCOMPARE(ui.Status(), QStringLiteral("\"%1\": undone").arg(WindowDriver::Q(archive)));
    QVERIFY(Extracted(archive, dir.File("undone")) == before);
  }

  void undoAfterRenameGivesBackTheOldNameAndEveryEntry() {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    const std::map<std::string, Bytes> before = Extracted(archive, dir.File("before"));
    const Bytes beforeBytes = ReadFileBytes(archive);
    WindowDriver ui({archive});
    SelectOnly(ui, {"terrain_b.raw"});
    // The dialog runs inside the key press below, so its answer must be in place beforehand.
    quarvel::ui::seams::SetModalHook([](QDialog& dialog) {
      dialog.findChild<QLineEdit*>(QStringLiteral("NewName"))->setText("terrain_c.raw");
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    QTest::keyClick(ui.List(), Qt::Key_F2);
    quarvel::ui::seams::SetModalHook({});
    const QString listed = QLatin1Char('"') + WindowDriver::Q(archive) + QLatin1Char('"');
    QTRY_COMPARE(ui.Status(), listed + QStringLiteral(": renamed to terrain_c.raw"));
    QCOMPARE(Extracted(archive, dir.File("renamed")).count("terrain_c.raw"), size_t{1});
    QTest::keyClick(ui.List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ui.TakeErrorBoxes(), QStringList());
    QCOMPARE(ui.Status(), listed + QStringLiteral(": undone"));
    QVERIFY(RowNamed(ui, QStringLiteral("terrain_b.raw")) >= 0);
    QCOMPARE(RowNamed(ui, QStringLiteral("terrain_c.raw")), -1);
    QVERIFY(Extracted(archive, dir.File("undone")) == before);
    // Stricter than comparing entries: the undone archive must equal the old one byte for byte,
    // including order and layout.
    QVERIFY(ReadFileBytes(archive) == beforeBytes);
  }

  void undoAfterReplaceGivesBackEveryEntryAndName() {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    const std::map<std::string, Bytes> before = Extracted(archive, dir.File("before"));
    QDir().mkpath(QString::fromStdString(dir.File("new")));
    // Differs from the archive's mission_scripts.txt only in case and must still replace it, while
    // fresh.wav matches nothing and is added. Hence 4 + 1 = 5 rows, though the status counts 2
    // files replaced.
    const std::string script = dir.File("new/MISSION_SCRIPTS.TXT");
    const std::string fresh = dir.File("new/fresh.wav");
    WriteFileText(script, "the new orders");
    WriteFileText(fresh, "a sound that was not there");
    WindowDriver ui({archive});
    ui.AnswerFileDialog(QStringList{WindowDriver::Q(script), WindowDriver::Q(fresh)});
    QTest::keyClick(ui.List(), Qt::Key_R, Qt::ControlModifier);
    const QString listed = QLatin1Char('"') + WindowDriver::Q(archive) + QLatin1Char('"');
    QTRY_COMPARE(ui.Status(), listed + QStringLiteral(": 2 files replaced"));
    QCOMPARE(ui.RowCount(), 5);
    QTest::keyClick(ui.List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ui.TakeErrorBoxes(), QStringList());
    QCOMPARE(ui.Status(), listed + QStringLiteral(": undone"));
    QCOMPARE(ui.RowCount(), 4);
    // The map's keys are case-sensitive, so this also proves that the lower-case spelling of the
    // script's name is back.
    QVERIFY(Extracted(archive, dir.File("undone")) == before);
  }

  void undoAfterAnotherProgramChangedTheArchiveRefuses() {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    WindowDriver ui({archive});
    SelectOnly(ui, {"readme.txt"});
    QTest::keyClick(ui.List(), Qt::Key_Delete);
    const std::string other = dir.File("other.txt");
    WriteFileText(other, "another program's file");
    quarvel::AddFiles(
        archive, {other}, [] { return 3; }, quarvel::NoStop());
    // Taken after the other program's addition: a refused undo must keep that file too, not just
    // leave the deletion in place.
    const Bytes changed = ReadFileBytes(archive);
    const QString status = ui.Status();
    QTest::keyClick(ui.List(), Qt::Key_Z, Qt::ControlModifier);
    const QStringList boxes = ui.TakeErrorBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].contains(QStringLiteral("changed by another program")), qPrintable(boxes[0]));
    QVERIFY(ReadFileBytes(archive) == changed);
    QCOMPARE(ui.Status(), status);
  }
};

QTEST_MAIN(UndoAndPutBackTest)
#include "UndoAndPutBackTest.moc"
