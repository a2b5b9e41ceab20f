// The filter field on real archives: what the list shows, what Select all, Delete and Extract take
// under a filter, and the field's keys.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/WindowDriver.h"
#include "ui/BackgroundCommand.h"
#include "ui/FilterField.h"

using quarvel::test::ArchiveBuilder;
using quarvel::test::TempDir;
using quarvel::test::WindowDriver;

namespace {

// Writes pack.gzp into dir with one stored entry per name, in the given order, and returns its
// path. The bytes are "data of " plus the name, so a test can work out a file's contents from its
// name alone.
std::string Archive(const TempDir& dir, const std::vector<std::string>& entries) {
  ArchiveBuilder builder;
  for (const std::string& entry : entries) builder.Stored(entry, "data of " + entry);
  const std::string path = dir.File("pack.gzp");
  builder.WriteTo(path);
  return path;
}

// The names differ in case, in "_" against "." and in extension, so that each filter below takes a
// different part of them. The counts such as "3 of 5" and the row numbers the tests click depend
// on this order and on there being five.
const std::vector<std::string> kEntries = {"terrain_b.tga", "mission.txt", "TERRAIN_A.TGA",
                                           "terrain.txt", "sky.tga"};

quarvel::ui::FilterField* Field(const WindowDriver& ui) {
  return ui.Find<quarvel::ui::FilterField>("FilterField");
}

// Replaces the whole text: cleared first, then filled in one insert. An empty text leaves the
// field cleared, which is the "cleared" case.
void Type(WindowDriver& ui, const QString& text) {
  Field(ui)->setFocus();
  Field(ui)->clear();
  // As typed; QTest types ASCII only.
  Field(ui)->insert(text);
}

}  // namespace

class FilterTest : public QObject {
  Q_OBJECT

 private slots:
  void showsMatchingRowsAndCounts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");
    QTest::newRow("part") << "terrain"
                          << QStringList{"terrain_b.tga", "TERRAIN_A.TGA", "terrain.txt"}
                          << "3 of 5";
    QTest::newRow("pattern") << "terrain_*" << QStringList{"terrain_b.tga", "TERRAIN_A.TGA"}
                             << "2 of 5";
    QTest::newRow("no match") << "*.wav" << QStringList{} << "0 of 5";
    // No Windows-1252 form: no name can hold it.
    QTest::newRow("no form") << QString::fromUtf8("\u20AC\u4E00") << QStringList{} << "0 of 5";
    // The five empty strings are never compared: for an empty filter the test checks only the
    // number of rows.
    QTest::newRow("cleared") << "" << QStringList(kEntries.size(), QString()) << "";
  }
  void showsMatchingRowsAndCounts() {
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);
    TempDir dir;
    WindowDriver ui({Archive(dir, kEntries)});
    Type(ui, typed);
    if (typed.isEmpty()) {
      QCOMPARE(ui.RowCount(), static_cast<int>(kEntries.size()));
    } else {
      QCOMPARE(ui.Column(0), shown);
    }
    QCOMPARE(Field(ui)->ShownCount(), count);
    // The window still counts all five rows as listed, even where the filter shows none of them.
    QCOMPARE(ui.window().ListedRowCount(), kEntries.size());
  }

  void filteredSelectAllThenDeleteRemovesExactlyTheShownRows() {
    TempDir dir;
    const std::string path = Archive(dir, kEntries);
    WindowDriver ui({path});
    ui.ClickRow(1);  // mission.txt, hidden by the filter below
    Type(ui, "*.tga");
    // The filter took the clicked row out of the selection as it hid it. Were it still selected,
    // the Delete below would remove mission.txt too.
    QCOMPARE(ui.SelectedRowCount(), 0);
    QTest::keyClick(ui.List(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ui.SelectedNames(), QStringList({"terrain_b.tga", "TERRAIN_A.TGA", "sky.tga"}));
    QTest::keyClick(ui.List(), Qt::Key_Delete);
    // The list, listed anew, still filters.
    QTRY_COMPARE(ui.RowCount(), 0);
    // Three of the five entries went, and neither of the two .txt files left matches "*.tga".
    QCOMPARE(Field(ui)->ShownCount(), QStringLiteral("0 of 2"));
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
    // A second window reads the archive from disk with no filter set, so this checks the file
    // itself and not what the first window shows.
    WindowDriver again({path});
    QCOMPARE(again.Column(0), QStringList({"mission.txt", "terrain.txt"}));
  }

  // Extract "all files" takes the rows the filter hides too; "selected files" only shown ones.
  void extractAllTakesEveryListedRow() {
    TempDir dir;
    WindowDriver ui({Archive(dir, kEntries)});
    Type(ui, "sky");
    QTest::keyClick(ui.List(), Qt::Key_A, Qt::ControlModifier);
    // With the last argument true the copy holds all five listed rows, though the filter shows
    // one; without it, below, only the selected row.
    const quarvel::ui::WindowCopy all(ui.window(), true, true);
    QCOMPARE(all.RowCount(), kEntries.size());
    const quarvel::ui::WindowCopy selected(ui.window(), true);
    QCOMPARE(selected.RowCount(), size_t{1});
    QVERIFY(selected.IsSelected(0));
    QCOMPARE(std::string(selected.RowAt(0).Name()), std::string("sky.tga"));
  }

  // A drag of every shown row writes exactly those entries, with their bytes.
  void dragTakesTheShownRowsOnly() {
    TempDir dir;
    WindowDriver ui({Archive(dir, kEntries)});
    Type(ui, "*.TGA");
    QTest::keyClick(ui.List(), Qt::Key_A, Qt::ControlModifier);
    QTableView* list = ui.List();
    // mimeData() hands its result to the caller, so the pointer here has to delete it.
    const std::unique_ptr<QMimeData> data(
        list->model()->mimeData(list->selectionModel()->selectedIndexes()));
    QVERIFY(data);
    QStringList names;
    for (const QUrl& url : data->urls()) {
      names.append(QFileInfo(url.toLocalFile()).fileName());
      QFile file(url.toLocalFile());
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(), QByteArray("data of ") + names.last().toLatin1());
    }
    QCOMPARE(names, QStringList({"terrain_b.tga", "TERRAIN_A.TGA", "sky.tga"}));
  }

  void sortingKeepsTheFilterAndTheSelection() {
    TempDir dir;
    WindowDriver ui({Archive(dir, kEntries)});
    Type(ui, "terrain");
    ui.ClickRow(0);  // terrain_b.tga
    // Sorts up by name without regard to case, which puts TERRAIN_A.TGA before terrain_b.tga. The
    // clicked row moves from position 0 to 2 and must stay the selected one.
    ui.ClickHeader(0);
    // "." sorts before "_".
    QCOMPARE(ui.Column(0), QStringList({"terrain.txt", "TERRAIN_A.TGA", "terrain_b.tga"}));
    QCOMPARE(ui.SelectedNames(), QStringList({"terrain_b.tga"}));
    // Widening the filter keeps the selection and the sort.
    Type(ui, "t");
    QCOMPARE(ui.SelectedNames(), QStringList({"terrain_b.tga"}));
    // All five names hold a "t", so mission.txt is back and comes first in the sort by name that
    // is still in force.
    QCOMPARE(ui.Column(0).first(), QStringLiteral("mission.txt"));
  }

  void ctrlFFocusesAndEscapeClears() {
    TempDir dir;
    WindowDriver ui({Archive(dir, kEntries)});
    ui.List()->setFocus();
    QTest::keyClick(ui.List(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Field(ui)));
    QTest::keyClicks(Field(ui), "sky");
    QCOMPARE(ui.RowCount(), 1);
    // Escape in the field empties it, which brings back all five rows and blanks the count.
    QTest::keyClick(Field(ui), Qt::Key_Escape);
    QCOMPARE(Field(ui)->text(), QString());
    QCOMPARE(ui.RowCount(), static_cast<int>(kEntries.size()));
    QCOMPARE(Field(ui)->ShownCount(), QString());
  }
};

QTEST_MAIN(FilterTest)
#include "FilterTest.moc"
