// The error boxes say, on a line of their own below the message, what they concern: the folder
// that refused an extraction, or that no archive is open for Add.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <string>

#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/WindowDriver.h"
#include "ui/UiSeams.h"

using quarvel::test::ArchiveBuilder;
using quarvel::test::TempDir;
using quarvel::test::WindowDriver;
using quarvel::test::WriteFileText;
namespace fs = std::filesystem;

class MessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // The chosen file exists: what is missing is the archive. The window stays as it was.
  void addWithNoArchiveSaysNoneIsOpen() {
    TempDir dir;
    const std::string file = dir.File("loose.txt");
    WriteFileText(file, "to add");
    WindowDriver ui;
    ui.AnswerFileDialog(file);
    ui.Click("AddGZP");
    QCOMPARE(ui.TakeErrorBoxes(), QStringList{"File not found.\nNo archive is open."});
    QCOMPARE(ui.RowCount(), 0);
    QCOMPARE(ui.Status(), QString());
    QVERIFY(fs::exists(file));
  }

  void extractionRefusedByTheFolderNamesIt() {
    TempDir dir;
    const std::string archive = dir.File("pack.gzp");
    ArchiveBuilder().Stored("a.txt", "alpha").WriteTo(archive);
    const fs::path out = dir.Path() / "locked";
    fs::create_directory(out);
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    quarvel::test::WithoutPermissionOverride asUser;
    if (!asUser.ok()) QSKIP("this process cannot be kept from writing a read-only folder");
    WindowDriver ui({archive});
    quarvel::ui::seams::SetModalHook([&](QDialog& dialog) {
      dialog.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(out.string()));
      dialog.findChild<QAbstractButton*>("AllFilesRadio")->click();
      dialog.findChild<QPushButton*>("Extract")->click();
    });
    ui.Click("ExtractGZP");
    quarvel::ui::seams::SetModalHook({});
    const QStringList boxes = ui.TakeErrorBoxes();
    fs::permissions(out, fs::perms::owner_all);
    QCOMPARE(boxes, QStringList{"File access denied.\n" + QString::fromStdString(out.string())});
    QVERIFY(fs::is_empty(out));
  }
};

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
