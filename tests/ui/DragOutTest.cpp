// Rows dragged out of the list: the drag offers files whose contents are the entries'
// bytes, written by extraction's rules into a temporary folder that goes with the
// program; dropped back on the same window they do nothing.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <QtTest>
#include <memory>
#include <string>

#include "core/Format.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/WindowDriver.h"
#include "ui/DragOut.h"

using quarvel::BlockHeader;
using quarvel::test::ArchiveBuilder;
using quarvel::test::Bytes;
using quarvel::test::ReadFileBytes;
using quarvel::test::TempDir;
using quarvel::test::ToBytes;
using quarvel::test::WindowDriver;

namespace {

const std::string kScript = "Mission 1\r\n{\r\n  SpawnUnit(\"Timmy\");\r\n}\r\n";
// The literal is split because \x would otherwise take the E of ELF as a further hex digit. The
// length of 8 keeps the zero byte and what follows it; a plain C string would end there. With the
// 3000 letters the entry holds 3008 bytes.
const std::string kShell = std::string(
                               "\x7f"
                               "ELF\0\1\2\3",
                               8) +
                           std::string(3000, 'x');

// The tests select by position, so the order here matters: rows 0 and 1 are good entries, row 2
// has a backslash in its name and is left out of drags, and row 3 makes a drag fail with a read
// error. A new entry belongs at the end, and the row counts below change with it.
std::string MakeArchive(const TempDir& dir) {
  const std::string path = dir.File("drag.gzp");
  ArchiveBuilder()
      .Stored("m01.txt", kScript)
      .Compressed("shell.bin", kShell)
      .Stored("a\\b.txt", "unsafe")
      .Block("broken.txt", BlockHeader{16 + 3, 4, 0, 2}, ToBytes("abc"), 2)
      .WriteTo(path);
  return path;
}

// Clears the old selection first, so a second call in one test selects exactly the given rows and
// adds nothing to the earlier ones.
void Select(WindowDriver& ui, const QList<int>& rows) {
  ui.window().SetAllSelected(false);
  for (int row : rows) ui.window().SetSelected(static_cast<size_t>(row), true);
}

// What the list offers when a drag of its selected rows starts, as the view asks for it.
std::unique_ptr<QMimeData> DragData(WindowDriver& ui) {
  QTableView* list = ui.List();
  // mimeData hands its result to the caller, hence the unique_ptr. A null result means that no
  // drag starts, which the tests check by testing the pointer.
  return std::unique_ptr<QMimeData>(
      list->model()->mimeData(list->selectionModel()->selectedIndexes()));
}

std::string FileText(const QUrl& url) {
  const Bytes bytes = ReadFileBytes(url.toLocalFile().toStdString());
  return std::string(bytes.begin(), bytes.end());
}

// Sends the drop even when the enter was refused and returns true if either was accepted, so false
// means that both were turned down.
bool DropOn(QWidget* target, QPoint at, QMimeData* data) {
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return enter.isAccepted() || drop.isAccepted();
}

}  // namespace

class DragOutTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsAreDraggable() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    QVERIFY(ui.List()->dragEnabled());
    // Qt needs both halves: the view must allow drags and the item under the mouse must carry the
    // flag.
    QVERIFY(ui.List()->model()->flags(ui.List()->model()->index(0, 0)) & Qt::ItemIsDragEnabled);
    QCOMPARE(ui.List()->model()->mimeTypes(), QStringList{"text/uri-list"});
  }

  void dragOffersFilesHoldingTheEntriesBytes() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    Select(ui, {0, 1});
    const std::unique_ptr<QMimeData> data = DragData(ui);
    QVERIFY(data);
    const QList<QUrl> urls = data->urls();
    QCOMPARE(urls.size(), 2);
    QCOMPARE(QFileInfo(urls[0].toLocalFile()).fileName(), QStringLiteral("m01.txt"));
    QCOMPARE(FileText(urls[0]), kScript);
    QCOMPARE(QFileInfo(urls[1].toLocalFile()).fileName(), QStringLiteral("shell.bin"));
    QCOMPARE(FileText(urls[1]), kShell);
    // In the program's own temporary folder, nowhere near the archive.
    const QString folder = ui.window().findChild<quarvel::ui::DragOut*>()->Folder();
    QVERIFY(urls[0].toLocalFile().startsWith(folder + QLatin1Char('/')));
    QVERIFY(folder.startsWith(QDir::tempPath()));
    QCOMPARE(QDir(QString::fromStdString(dir.Path().string()))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"drag.gzp"});
  }

  // The same entry dragged twice: each drag has its files, neither replaces the other.
  void eachDragHasFilesOfItsOwn() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    Select(ui, {0});
    const std::unique_ptr<QMimeData> first = DragData(ui);
    const std::unique_ptr<QMimeData> second = DragData(ui);
    QVERIFY(first && second);
    // Both files hold the same text, so comparing contents could not show an overwrite; only the
    // differing URLs do. The first file is read after the second drag was made, which shows that
    // it was not removed.
    QVERIFY(first->urls()[0] != second->urls()[0]);
    QCOMPARE(FileText(first->urls()[0]), kScript);
    QCOMPARE(FileText(second->urls()[0]), kScript);
  }

  // An unsafe name drops out without stopping the others: rows 0 and 2 give one file. When nothing
  // is left, as with row 2 alone, there is no drag at all.
  void unsafeNamesAreLeftOut() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    Select(ui, {0, 2});
    const std::unique_ptr<QMimeData> data = DragData(ui);
    QVERIFY(data);
    QCOMPARE(data->urls().size(), 1);
    QCOMPARE(FileText(data->urls()[0]), kScript);
    Select(ui, {2});
    QVERIFY(!DragData(ui));
  }

  void damagedEntryGivesNoFilesAndItsErrorBox() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    ui.TakeErrorBoxes();
    Select(ui, {0, 3});
    // The drag starts before anything is read; the damage shows when the files are asked for.
    const std::unique_ptr<QMimeData> data = DragData(ui);
    QVERIFY(data);
    QVERIFY(data->urls().isEmpty());
    QStringList boxes;
    QTRY_VERIFY((boxes += ui.TakeErrorBoxes(), !boxes.isEmpty()));
    QCOMPARE(boxes, QStringList{"Read beyond end of file."});
    // Nothing of the failed drag is left behind.
    const QString folder = ui.window().findChild<quarvel::ui::DragOut*>()->Folder();
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
  }

  void droppedBackOnTheSameWindowDoesNothing() {
    TempDir dir;
    const std::string path = MakeArchive(dir);
    WindowDriver ui({path});
    const Bytes before = ReadFileBytes(path);
    Select(ui, {0});
    const std::unique_ptr<QMimeData> data = DragData(ui);
    QVERIFY(data);
    QVERIFY(!DropOn(ui.List()->viewport(), ui.List()->viewport()->rect().center(), data.get()));
    QVERIFY(!DropOn(&ui.window(), QPoint(10, 10), data.get()));
    // Gives a wrongly queued add the time to run before the rows and the archive are checked.
    QTest::qWait(50);
    QCOMPARE(ui.RowCount(), 4);
    QCOMPARE(ReadFileBytes(path), before);
    // The same files from elsewhere are added as any dropped file is.
    QMimeData plain;
    // A new QMimeData with the same URLs is accepted, so the refusal above depends on the dragged
    // data object and not on the paths.
    plain.setUrls(data->urls());
    QVERIFY(DropOn(ui.List()->viewport(), ui.List()->viewport()->rect().center(), &plain));
    // The archive already has an m01.txt; the added one becomes a fifth row beside it.
    QTRY_COMPARE(ui.RowCount(), 5);
  }

  // Nothing is read or written when the drag starts; the rows taken then are what a drop gets,
  // whatever the list shows by the time it comes.
  void entriesAreWrittenOnlyWhenTheDropAsksForThem() {
    TempDir dir;
    WindowDriver ui({MakeArchive(dir)});
    Select(ui, {0, 1});
    const std::unique_ptr<QMimeData> data = DragData(ui);
    QVERIFY(data);
    QVERIFY(data->hasUrls());
    const QString folder = ui.window().findChild<quarvel::ui::DragOut*>()->Folder();
    QCOMPARE(QDir(folder + QStringLiteral("/1")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
    ui.window().ClearRows();
    const QList<QUrl> urls = data->urls();
    QCOMPARE(urls.size(), 2);
    QCOMPARE(FileText(urls[0]), kScript);
    QCOMPARE(FileText(urls[1]), kShell);
    QCOMPARE(data->urls(), urls);  // written once
  }

  void temporaryFolderGoesWithTheWindow() {
    TempDir dir;
    QString folder;
    {
      WindowDriver ui({MakeArchive(dir)});
      Select(ui, {0, 1});
      QVERIFY(DragData(ui));
      folder = ui.window().findChild<quarvel::ui::DragOut*>()->Folder();
      QVERIFY(QFileInfo::exists(folder));
    }
    QVERIFY(!folder.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
  }
};

QTEST_MAIN(DragOutTest)
#include "DragOutTest.moc"
