// Replace and Rename from the window on real archives: Replace gives what "gzp add --replace"
// gives, byte for byte; Rename keeps every block and changes one name.
#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Format.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/WindowDriver.h"
#include "ui/RenameDialog.h"
#include "ui/UiSeams.h"

using quarvel::test::ArchiveBuilder;
using quarvel::test::Bytes;
using quarvel::test::ReadFileBytes;
using quarvel::test::TempDir;
using quarvel::test::WindowDriver;
using quarvel::test::WriteFileText;

namespace {

// Row numbers in the tests rely on this order: sky.tga is row 1 and terrain.gb2 row 2. The first
// and last names differ only in letter case, so a replace has two entries to remove. Each call
// builds anew, which lets a test write the same archive twice.
ArchiveBuilder SeveralEntries() {
  ArchiveBuilder builder;
  builder.Compressed("MISSION.TXT", std::string(2000, 'm') + "the old orders", 0)
      .Stored("sky.tga", "old sky pixels")
      .Compressed("terrain.gb2", std::string(900, 't'), 2)
      .Stored("mission.txt", "a second entry of that name");
  return builder;
}

// Reads the index straight from the file through the core code, so a check does not rest on what
// the window's list shows.
std::vector<quarvel::IndexEntry> IndexOf(const std::string& path) {
  quarvel::File file = quarvel::File::Open(path, quarvel::OpenMode::ReadOnly);
  const quarvel::ArchiveHeader header = quarvel::ReadArchiveHeader(file);
  return quarvel::ReadIndex(file, quarvel::ReadIndexHeader(file, header.indexOffset));
}

// Waits without a time limit and gives gzp's exit code, or -1 when it did not start or crashed, so
// a comparison with 0 fails in those cases too.
int RunGzp(const QStringList& arguments) {
  QProcess gzp;
  gzp.start(QStringLiteral(GZP_BINARY), arguments);
  if (!gzp.waitForFinished(-1)) return -1;
  return gzp.exitStatus() == QProcess::NormalExit ? gzp.exitCode() : -1;
}

// Answers the rename dialog with typed, pressing OK when it is enabled.
void AnswerRename(const QString& typed, bool* okEnabled = nullptr) {
  // The hook runs after this function has returned, so typed is captured by value. okEnabled is a
  // plain pointer and has to stay valid until the dialog has been answered.
  quarvel::ui::seams::SetModalHook([typed, okEnabled](QDialog& dialog) {
    // Setting the text makes the dialog judge the name, so the state of OK is read only after it.
    dialog.findChild<QLineEdit*>(QStringLiteral("NewName"))->setText(typed);
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    if (okEnabled) *okEnabled = ok->isEnabled();
    if (ok->isEnabled()) ok->click();
  });
}

}  // namespace

// Tests write the archive of SeveralEntries, act on it through the window and then compare the
// file on disk, by bytes or by index. Those that need the rename dialog install a modal hook
// first, since the dialog is answered from inside the call that opens it.
class EntryCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this after each test, also a failed one, so a hook that refers to a test's local
  // variables does not live on into the next.
  void cleanup() { quarvel::ui::seams::SetModalHook({}); }

  void replaceGivesTheArchiveOfGzpAddReplace() {
    TempDir dir;
    const std::string inWindow = dir.File("window.gzp");
    const std::string byGzp = dir.File("gzp.gzp");
    SeveralEntries().WriteTo(inWindow);
    SeveralEntries().WriteTo(byGzp);
    // A folder of its own keeps the new files apart from the archives.
    std::filesystem::create_directory(dir.File("new"));
    const std::string mission = dir.File("new/Mission.txt");
    const std::string fresh = dir.File("new/fresh.wav");
    WriteFileText(mission, std::string(3000, 'n') + "the new orders");
    WriteFileText(fresh, "a sound that was not there");

    WindowDriver ui({inWindow});
    ui.AnswerFileDialog(QStringList{WindowDriver::Q(mission), WindowDriver::Q(fresh)});
    QTest::keyClick(ui.List(), Qt::Key_R, Qt::ControlModifier);
    const QString listed = QLatin1Char('"') + WindowDriver::Q(inWindow) + QLatin1Char('"');
    // Waiting for this text also makes sure that the window has finished writing before the bytes
    // are compared.
    QTRY_COMPARE(ui.Status(), listed + QStringLiteral(": 2 files replaced"));
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
    // Both entries named mission.txt in any letter case went; the new file came last.
    QCOMPARE(ui.Column(0), QStringList({"sky.tga", "terrain.gb2", "Mission.txt", "fresh.wav"}));

    // The slider stands at "Fast" as the window starts.
    QCOMPARE(RunGzp({"add", "--replace", "--level", "fast", WindowDriver::Q(byGzp),
                     WindowDriver::Q(mission), WindowDriver::Q(fresh)}),
             0);
    // Byte equality needs the same level on both sides; another level could pack the 3000 letters
    // differently.
    QCOMPARE(ReadFileBytes(inWindow), ReadFileBytes(byGzp));
  }

  void replaceIsOfferedWhereAddIs() {
    TempDir dir;
    const std::string a = dir.File("a.gzp");
    const std::string b = dir.File("b.gzp");
    SeveralEntries().WriteTo(a);
    SeveralEntries().WriteTo(b);
    WindowDriver ui({a});
    QVERIFY(ui.Find<QAction>("GZPReplace")->isEnabled());
    QVERIFY(ui.Find<QAction>("Replace1")->isEnabled());
    ui.AnswerFileDialog(QStringList{WindowDriver::Q(a), WindowDriver::Q(b)});
    ui.Click("MultiGZP");
    // The merge may finish after the click returns, so the first check waits; by then the menu's
    // entry must be off as well.
    QTRY_VERIFY(!ui.Find<QAction>("GZPReplace")->isEnabled());
    QVERIFY(!ui.Find<QAction>("Replace1")->isEnabled());
    // Ctrl+R does nothing there: no dialog is asked, the archives stay.
    const Bytes before = ReadFileBytes(a);
    QTest::keyClick(ui.List(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(ReadFileBytes(a), before);
  }

  void renameKeepsEveryBlockAndChangesOneName() {
    TempDir dir;
    const std::string path = dir.File("pack.gzp");
    SeveralEntries().WriteTo(path);
    const Bytes before = ReadFileBytes(path);
    const std::vector<quarvel::IndexEntry> old = IndexOf(path);
    WindowDriver ui({path});
    ui.ClickRow(2);  // terrain.gb2
    AnswerRename(QString::fromUtf8("terrain_\u00E9t\u00E9.gb2"));
    QTest::keyClick(ui.List(), Qt::Key_F2);
    const QString listed = QLatin1Char('"') + WindowDriver::Q(path) + QLatin1Char('"');
    QTRY_COMPARE(ui.Status(), listed + QString::fromUtf8(": renamed to terrain_\u00E9t\u00E9.gb2"));
    QVERIFY(ui.TakeErrorBoxes().isEmpty());

    // The index expected is the old one with a single name changed, so a moved or repacked entry
    // would show as a difference.
    std::vector<quarvel::IndexEntry> expected = old;
    // The letter é is the single byte E9 here, where UTF-8 would take two.
    expected[2].name = "terrain_\xE9t\xE9.gb2";  // Windows-1252
    QCOMPARE(IndexOf(path) == expected, true);
    const Bytes after = ReadFileBytes(path);
    // The end of the last entry's data: where it starts plus its packed size.
    const auto blocksEnd = static_cast<size_t>(old.back().startOffset + old.back().packedSize);
    QVERIFY(after.size() >= blocksEnd);
    // The first 8 bytes are left out and may differ; from there to the end of the last block,
    // everything has to be the same. The size check above keeps the comparison inside the new
    // file.
    QVERIFY(std::equal(before.begin() + 8, before.begin() + blocksEnd, after.begin() + 8));
    QCOMPARE(ui.Column(0)[2], QString::fromUtf8("terrain_\u00E9t\u00E9.gb2"));
  }

  void renameRefusesWithTheReason_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << ""
                           << "a name cannot be empty";
    QTest::newRow("slash") << "maps/sky.tga"
                           << "\"/\" separates folders";
    QTest::newRow("backslash") << "maps\\sky.tga"
                               << "\"\\\" separates folders on the game's platform";
    // 255 letters are one more than the 254 bytes allowed, so this row tests the limit itself.
    QTest::newRow("too long") << QString(255, QLatin1Char('n'))
                              << "the name is longer than 254 bytes, the most an archive can store";
    QTest::newRow("no form") << QString::fromUtf8("sky\u4E00.tga")
                             << QString::fromUtf8(
                                    "\"\u4E00\" has no form in Windows-1252, the code page of "
                                    "the archive's names");
  }
  void renameRefusesWithTheReason() {
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    // The rule is tested alone first, then through the dialog. An accepted name gives an empty
    // string here, which matches none of the reasons.
    QCOMPARE(quarvel::ui::RenameRefusal(typed).value_or(QString()), reason);
    TempDir dir;
    const std::string path = dir.File("pack.gzp");
    SeveralEntries().WriteTo(path);
    const Bytes before = ReadFileBytes(path);
    WindowDriver ui({path});
    ui.ClickRow(1);
    // Starts as true so that the test fails if the dialog never opens and the hook never runs.
    bool okEnabled = true;
    QString shown;
    quarvel::ui::seams::SetModalHook([&](QDialog& dialog) {
      dialog.findChild<QLineEdit*>(QStringLiteral("NewName"))->setText(typed);
      okEnabled = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
      shown = dialog.findChild<QLabel*>(QStringLiteral("RenameReason"))->text();
      // With OK disabled the dialog has to be closed from here; rejecting it leaves the archive as
      // it was.
      dialog.reject();
    });
    ui.Choose("Rename1");
    QVERIFY(!okEnabled);
    QCOMPARE(shown, reason);
    QCOMPARE(ReadFileBytes(path), before);
  }

  void theMenuOffersReplaceAndRenameAfterAdd() {
    WindowDriver ui;
    QStringList names;
    // Object names are compared, not the texts shown, so new wording in the menu does not break
    // the test but a new order does.
    for (QAction* entry : ui.Find<QMenu>("PopupMenu1")->actions())
      names.append(entry->objectName());
    QCOMPARE(names.mid(names.indexOf("Add1"), 4),
             QStringList({"Add1", "Replace1", "Rename1", "Delete1"}));
  }
};

QTEST_MAIN(EntryCommandsTest)
#include "EntryCommandsTest.moc"
