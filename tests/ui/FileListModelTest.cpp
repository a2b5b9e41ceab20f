// The file list model as a Qt model: QAbstractItemModelTester through every change, one
// reset per clear, one insertion per batch, a stable sort that hands the code to every
// comparison and moves persistent indexes (CompareRows too, with a selection), and the
// decoding of the byte texts.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/Row.h"
#include "core/Text.h"
#include "tests/support/ForgedRow.h"
#include "tests/support/Seed.h"
#include "ui/FileListModel.h"
#include "view/Sorting.h"

using quarvel::Row;
using quarvel::ui::FileListModel;

namespace {

Row MakeRow(const std::string& name, const std::string& size = "0",
            const std::string& source = "pack.gzp") {
  return quarvel::test::ForgedRow(
      {{quarvel::kColName, name}, {quarvel::kColSize, size}, {quarvel::kColSource, source}});
}

std::vector<Row> MakeRows(int count, const std::string& prefix = "file") {
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) rows.push_back(MakeRow(prefix + std::to_string(i)));
  return rows;
}

QStringList Names(const FileListModel& model) {
  QStringList names;
  for (int row = 0; row < model.rowCount(); ++row)
    names.append(model.index(row, quarvel::kColName).data().toString());
  return names;
}

// A comparison by Size as a number that records every code it is handed.
std::vector<int32_t> g_codesSeen;
int BySize(const Row& a, const Row& b, int32_t code) {
  g_codesSeen.push_back(code);
  const int x = std::stoi(std::string(a.Text(quarvel::kColSize)));
  const int y = std::stoi(std::string(b.Text(quarvel::kColSize)));
  return (x > y) - (x < y);
}

}  // namespace

class FileListModelTest : public QObject {
  Q_OBJECT

 private slots:
  void staysAValidModelThroughEveryChange() {
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.AppendRows(MakeRows(3));
    model.AppendRows({MakeRow("late", "5"), MakeRow("early", "1")});
    model.SortRows(&BySize, 8);
    model.ClearRows();
    model.AppendRows(MakeRows(2));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 9);
  }

  void clearingResetsOnce() {
    FileListModel model;
    model.AppendRows(MakeRows(4));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    model.ClearRows();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(removals.size(), 0);
    QCOMPARE(model.rowCount(), 0);
  }

  // A listing after a clear, into the storage kept from a longer, an equal and a shorter
  // one before it: only the new rows, in their order, with one insertion.
  void aListingAfterAClearHoldsOnlyItsRows_data() {
    QTest::addColumn<int>("earlier");
    QTest::addColumn<int>("later");
    //                                     rows listed before  rows listed after the clear
    QTest::newRow("fewer than before") << 50 << 3;
    QTest::newRow("as many as before") << 4 << 4;
    QTest::newRow("more than before") << 3 << 50;
  }

  void aListingAfterAClearHoldsOnlyItsRows() {
    QFETCH(int, earlier);
    QFETCH(int, later);
    FileListModel model;
    model.AppendRows(MakeRows(earlier, "old"));
    model.ClearRows();
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.AppendRows(MakeRows(later, "new"));
    QCOMPARE(inserts.size(), 1);
    QStringList expected;
    for (int i = 0; i < later; ++i) expected.append(QStringLiteral("new%1").arg(i));
    QCOMPARE(Names(model), expected);
  }

  void aBatchIsInsertedOnce_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("batch");
    //                                    rows already there  rows appended
    QTest::newRow("one into empty") << 0 << 1;
    QTest::newRow("five after three") << 3 << 5;
    QTest::newRow("100000 into empty") << 0 << 100000;
  }

  void aBatchIsInsertedOnce() {
    QFETCH(int, before);
    QFETCH(int, batch);
    FileListModel model;
    model.AppendRows(MakeRows(before, "old"));
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.AppendRows(MakeRows(batch, "new"));
    QCOMPARE(inserts.size(), 1);
    QCOMPARE(inserts[0][1].toInt(), before);
    QCOMPARE(inserts[0][2].toInt(), before + batch - 1);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(model.rowCount(), before + batch);
    QCOMPARE(std::string(model.RowAt(static_cast<size_t>(before)).Name()), std::string("new0"));
  }

  void anEmptyBatchSignalsNothing() {
    FileListModel model;
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.AppendRows({});
    QCOMPARE(inserts.size(), 0);
  }

  void sortIsStableHandsTheCodeAndMovesPersistentIndexes() {
    FileListModel model;
    model.AppendRows(
        {MakeRow("c", "100"), MakeRow("a1", "9"), MakeRow("b", "10"), MakeRow("a2", "9")});
    const QPersistentModelIndex hundred = model.index(0, quarvel::kColDate);
    const QPersistentModelIndex secondNine = model.index(3, quarvel::kColName);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    g_codesSeen.clear();
    model.SortRows(&BySize, 9);
    QCOMPARE(layouts.size(), 1);
    QCOMPARE(Names(model), QStringList({"a1", "a2", "b", "c"}));  // a1 and a2 keep their order
    QVERIFY(!g_codesSeen.empty());
    QVERIFY(std::all_of(g_codesSeen.begin(), g_codesSeen.end(), [](int32_t c) { return c == 9; }));
    QCOMPARE(hundred.row(), 3);
    QCOMPARE(hundred.column(), int(quarvel::kColDate));
    QCOMPARE(secondNine.row(), 1);
  }

  // The sort by code through the model: 2,000 rows with many equal names, a whole-row selection
  // and a persistent index; each row carries its old position as its Startpos.
  void keyedSortMovesTheSelectionAndPersistentIndexes() {
    const uint32_t seed = quarvel::test::TestSeed(20261222);
    std::mt19937 rng(seed);
    std::vector<std::string> pool(300);
    for (std::string& name : pool) {
      for (size_t n = 1 + rng() % 12; n > 0; --n) name += "aAbB_z\xe9"[rng() % 7];
    }
    const int count = 2000;
    std::vector<Row> rows;
    std::vector<std::string> folded;  // the a-z upper-case names, the order's reference
    for (int i = 0; i < count; ++i) {
      const Row row = quarvel::test::WithText(MakeRow(pool[rng() % pool.size()]),
                                              quarvel::kColStartpos, std::to_string(i));
      folded.push_back(quarvel::UpperAscii(row.Name()));
      rows.push_back(std::move(row));
    }
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.AppendRows(std::move(rows));
    QItemSelectionModel selection(&model);
    for (int i = 0; i < count; i += 7)
      selection.select(model.index(i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QPersistentModelIndex fifth = model.index(5, quarvel::kColDate);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);

    model.SortRowsByCode(2 * quarvel::kColName + 3);  // descending

    std::vector<int> expected(count);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return folded[size_t(a)] > folded[size_t(b)]; });
    QCOMPARE(layouts.size(), 1);
    for (int row = 0; row < count; ++row) {
      const int old = model.RowAt(size_t(row)).Entry().startOffset;
      QCOMPARE(old, expected[size_t(row)]);
      QCOMPARE(selection.isRowSelected(row), old % 7 == 0);
      if (old == 5) QCOMPARE(fifth.row(), row);
    }
    QCOMPARE(fifth.column(), int(quarvel::kColDate));
  }

  // The model keeps its rows where they came and sorts only the order it shows them in:
  // a second sort starts from the first one's order, and rows appended after a sort come
  // below the sorted ones.
  void sortsBuildOnTheOrderShown() {
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.AppendRows({MakeRow("b", "2"), MakeRow("a", "1"), MakeRow("c", "2"), MakeRow("d", "1")});
    model.SortRows(&quarvel::CompareRows, 2 * quarvel::kColName + 3);  // d c b a
    model.SortRows(&quarvel::CompareRows, 2 * quarvel::kColSize + 2);  // ties keep d c b a
    QCOMPARE(Names(model), QStringList({"d", "a", "c", "b"}));
    QCOMPARE(model.RowAt(1).Name(), "a");

    model.AppendRows({MakeRow("f", "0")});
    QCOMPARE(Names(model), QStringList({"d", "a", "c", "b", "f"}));
    QCOMPARE(model.RowAt(0).Name(), "d");
    model.SortRows(&quarvel::CompareRows, 2 * quarvel::kColName + 2);
    QCOMPARE(Names(model), QStringList({"a", "b", "c", "d", "f"}));
    model.ClearRows();
    model.AppendRows({MakeRow("g")});
    QCOMPARE(Names(model), QStringList({"g"}));
    QCOMPARE(model.RowAt(0).Name(), "g");
  }

  void textsAreDecodedForDisplayOnly() {
    FileListModel model;
    // The Type is the name's last three bytes; the Source a file system name in UTF-8.
    const Row row = MakeRow("\xE9t\xE9\x80.t", "0", "caf\xC3\xA9.gzp");
    model.AppendRows({row});
    QCOMPARE(model.index(0, quarvel::kColName).data().toString(),
             QString::fromUtf8("\xC3\xA9t\xC3\xA9\xE2\x82\xAC.t"));
    QCOMPARE(model.index(0, quarvel::kColType).data().toString(),
             QString::fromUtf8("\xE2\x82\xAC.t"));
    QCOMPARE(model.index(0, quarvel::kColSource).data().toString(),
             QString::fromUtf8("caf\xC3\xA9.gzp"));
    QCOMPARE(std::string(model.RowAt(0).Name()),
             std::string(row.Name()));  // the bytes themselves are untouched
  }

  void headerAndFlagsMakeAReadOnlyReport() {
    FileListModel model;
    model.AppendRows(MakeRows(1));
    for (int c = 0; c < quarvel::kColumnCount; ++c)
      QCOMPARE(model.headerData(c, Qt::Horizontal).toString(),
               QString::fromLatin1(quarvel::kColumnCaptions[c]));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    const Qt::ItemFlags flags = model.flags(model.index(0, 0));
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable));
    QVERIFY(!flags.testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.index(0, 0).data(Qt::EditRole).isValid());
  }
};

QTEST_MAIN(FileListModelTest)
#include "FileListModelTest.moc"
