// The extract dialog: its designed state at every showing, the folder tree filling Edit1,
// the focus order, Extract, Cancel and the close button, and keys bound to no button.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "core/Row.h"
#include "tests/support/ArchiveBuilder.h"
#include "ui/UiSeams.h"
#include "ui/Unit3.h"
#include "view/MemoryWindow.h"

using quarvel::MemoryWindow;
using quarvel::test::ArchiveBuilder;
using quarvel::test::TempDir;
using quarvel::ui::TExtractForm;
namespace fs = std::filesystem;

namespace {

// The rows of one small archive in a temporary folder, and an empty folder to extract to.
struct Fixture {
  // Members are initialised in declaration order, and archive and target are both built from dir,
  // so dir has to stay first.
  TempDir dir;
  std::string archive = dir.File("pack.gzp");
  // Only the path is made here. The constructor creates the folder, so extraction finds it in
  // place and empty.
  fs::path target = dir.Path() / "out";
  MemoryWindow list;

  // Writes a three-entry archive to disk and fills the list from the builder's own index entries,
  // not by reading the file back. The rows keep the order alpha, beta, gamma, so tests can select
  // them by the indices 0, 1 and 2.
  Fixture() {
    ArchiveBuilder builder;
    builder.Stored("alpha.txt", "the first file")
        .Compressed("beta.gbs", std::string(300, 'b') + "end of beta")
        .Stored("gamma.wav", "third");
    builder.WriteTo(archive);
    std::vector<quarvel::Row> rows;
    // rows.size() is read before the new row is added, so the entries get the positions 0, 1 and
    // 2.
    for (const quarvel::IndexEntry& entry : builder.Entries())
      rows.push_back(quarvel::BuildRow(entry, archive, rows.size()));
    list.AppendRows(std::move(rows));
    // The folder has to exist before a test types it into Edit1. The failure test relies on the
    // opposite, a path below it that nobody created.
    fs::create_directory(target);
  }

  // The names in the target folder.
  QStringList Extracted() const {
    // Only files directly in the target are listed, sorted by name, so the result can be compared
    // with a literal list whatever order they were written in.
    return QDir(QString::fromStdString(target.string())).entryList(QDir::Files, QDir::Name);
  }
  QString Target() const { return QString::fromStdString(target.string()); }
};

// Looks a control up by object name and type at any depth below the form. A wrong name or type
// ends the whole run through qFatal with the name printed, so callers use the pointer without a
// null check.
template <typename Control>
Control* Find(TExtractForm& form, const char* name) {
  auto* control = form.findChild<Control*>(name);
  if (!control) qFatal("no control %s", name);
  return control;
}

// Shows the window and waits until it is exposed and active, because focus and key tests need the
// active window. A QVERIFY that fails in here marks the test as failed but returns only from this
// helper, so the caller still runs on.
void ShowActive(QWidget& window) {
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);
  QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Replaces the text of Edit1 by key events, as a user would: select all, delete, then type. With
// an empty path only the deletion happens, which leaves the field empty.
void TypeFolder(TExtractForm& form, const QString& path) {
  auto* edit = Find<QLineEdit>(form, "Edit1");
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, path);
}

// Gives the full path of the folder selected in the tree, or an empty string if none is selected.
// Only the first selected row counts.
QString SelectedFolder(TExtractForm& form) {
  auto* tree = Find<QTreeView>(form, "ShellTreeView1");
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  const QModelIndexList chosen = tree->selectionModel()->selectedRows();
  return chosen.isEmpty() ? QString() : model->filePath(chosen.first());
}

// Makes the folder's tree item visible and returns where it is drawn.
QRect ItemRect(TExtractForm& form, const QString& path) {
  auto* tree = Find<QTreeView>(form, "ShellTreeView1");
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  // QFileSystemModel reads folders in the background, so the item may not be laid out yet and its
  // rectangle may be invalid. Callers that meet a folder for the first time therefore repeat the
  // call inside QTRY_VERIFY.
  const QModelIndex item = model->index(path);
  // Starts at the parent, so the item itself is not expanded, and goes up until the index is
  // invalid, which is above the topmost folder.
  for (QModelIndex up = item.parent(); up.isValid(); up = up.parent()) tree->expand(up);
  tree->scrollTo(item);
  // The rectangle is in viewport coordinates, so clicks at its centre have to be sent to
  // tree->viewport() and not to the tree.
  return tree->visualRect(item);
}

}  // namespace

// Every control of the dialog that can hold the focus.
const char* const kFocusControls[] = {"ShellTreeView1",    "Edit1",   "AllFilesRadio",
                                      "OverwriteCheckbox", "Extract", "Cancel"};

// Each test builds its own Fixture and form and drives the dialog with mouse and key events. A
// slot ending in _data supplies the rows for the slot of the same name, which then runs once per
// row.
class ExtractFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test and each data row. With interception on, tests read the error texts
  // through TakeErrorMessages.
  void init() { quarvel::ui::seams::InterceptErrorBoxes(true); }
  void cleanup() {
    // Takes what a test left unread, also after a failure, so that it is not counted in the next
    // test.
    quarvel::ui::seams::TakeErrorMessages();
    quarvel::ui::seams::InterceptErrorBoxes(false);
  }

  // Two showings in a row both start from the designed state, whatever the first chose.
  void initialStateEveryShowing() {
    Fixture f;
    for (int showing = 0; showing < 2; ++showing) {
      // The form is new in each pass while the fixture stays, so the second pass would show
      // settings that outlive a form.
      TExtractForm form(nullptr, f.list);
      ShowActive(form);
      QCOMPARE(form.windowTitle(), QString("Extract to..."));
      QCOMPARE(Find<QLabel>(form, "Label1")->text(), QString("Extract to:"));
      QCOMPARE(Find<QRadioButton>(form, "AllFilesRadio")->text(), QString("all files"));
      QCOMPARE(Find<QRadioButton>(form, "SelectedFilesRadio")->text(), QString("selected files"));
      QCOMPARE(Find<QCheckBox>(form, "OverwriteCheckbox")->text(),
               QString("Overwrite existing files"));
      QVERIFY(!Find<QRadioButton>(form, "AllFilesRadio")->isChecked());
      QVERIFY(Find<QRadioButton>(form, "SelectedFilesRadio")->isChecked());
      QVERIFY(!Find<QCheckBox>(form, "OverwriteCheckbox")->isChecked());
      QCOMPARE(Find<QLineEdit>(form, "Edit1")->text(), QDir::homePath());
      QCOMPARE(SelectedFolder(form), QDir::homePath());
      auto* tree = Find<QTreeView>(form, "ShellTreeView1");
      auto* model = qobject_cast<QFileSystemModel*>(tree->model());
      QVERIFY(tree->isExpanded(model->index(QDir::homePath())));
      // Home is visible only if the folders above it are open too, so the root is checked as well.
      QVERIFY(tree->isExpanded(model->index("/")));
      QCOMPARE(form.pos(), QPoint(42, 385));
      QCOMPARE(Find<QWidget>(form, "Panel1")->width(), 265);
      QCOMPARE(Find<QWidget>(form, "Panel1")->height(), form.height());

      // Change everything, then leave by Cancel.
      QTest::mouseClick(Find<QRadioButton>(form, "AllFilesRadio"), Qt::LeftButton);
      QTest::mouseClick(Find<QCheckBox>(form, "OverwriteCheckbox"), Qt::LeftButton);
      // A path that differs from the home folder, so the second showing would reveal it if the
      // text were remembered.
      TypeFolder(form, "/nowhere/typed");
      QVERIFY(Find<QRadioButton>(form, "AllFilesRadio")->isChecked());
      QVERIFY(!Find<QRadioButton>(form, "SelectedFilesRadio")->isChecked());
      QTest::mouseClick(Find<QPushButton>(form, "Cancel"), Qt::LeftButton);
    }
    QVERIFY(f.Extracted().isEmpty());
  }

  // Every control of Panel1 at its designed place; the texts are never cut off.
  void panelControlsPlaced_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("box");
    // True where the size must match exactly. The controls marked false show text whose width
    // depends on the font, so they may be larger than their box but not smaller.
    QTest::addColumn<bool>("exactSize");
    // clang-format off
    QTest::newRow("Label1")             << "Label1"             << QRect(8,   16,  48,  13) << false;
    QTest::newRow("Edit1")              << "Edit1"              << QRect(8,   32,  249, 21) << true;
    QTest::newRow("AllFilesRadio")      << "AllFilesRadio"      << QRect(16,  72,  113, 17) << false;
    QTest::newRow("SelectedFilesRadio") << "SelectedFilesRadio" << QRect(16,  96,  113, 17) << false;
    QTest::newRow("OverwriteCheckbox")  << "OverwriteCheckbox"  << QRect(8,   152, 129, 17) << false;
    QTest::newRow("Extract")            << "Extract"            << QRect(32,  200, 75,  25) << true;
    QTest::newRow("Cancel")             << "Cancel"             << QRect(152, 200, 75,  25) << true;
    // clang-format on
  }
  // Checks one control. For example, AllFilesRadio must sit at (16, 72) and be at least 113 by 17,
  // or as large as its size hint if that is more, while Extract must be exactly 75 by 25.
  void panelControlsPlaced() {
    QFETCH(QString, name);
    QFETCH(QRect, box);
    QFETCH(bool, exactSize);
    Fixture f;
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    auto* control = Find<QWidget>(form, qPrintable(name));
    // geometry() is relative to the parent widget, so the boxes in the table mean something only
    // if that parent is Panel1.
    QCOMPARE(control->parentWidget(), Find<QWidget>(form, "Panel1"));
    if (exactSize) {
      QCOMPARE(control->geometry(), box);
    } else {
      QCOMPARE(control->pos(), box.topLeft());
      QVERIFY(control->width() >= std::max(box.width(), control->sizeHint().width()));
      QVERIFY(control->height() >= std::max(box.height(), control->sizeHint().height()));
      // QRect::right() is left + width - 1. With a panel 265 wide the last column allowed is 264,
      // and a radio button at 16 with width 113 ends at 128.
      QVERIFY(control->geometry().right() < Find<QWidget>(form, "Panel1")->width());
    }
  }

  void treeShowsFoldersOnly() {
    Fixture f;
    fs::create_directory(f.dir.Path() / "sub");
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    auto* tree = Find<QTreeView>(form, "ShellTreeView1");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    const QModelIndex folder = model->index(QString::fromStdString(f.dir.Path().string()));
    // Opens the folder and each one above it. Expanding makes the view ask the model for the
    // children, which arrive later, hence the retrying comparison below.
    for (QModelIndex open = folder; open.isValid(); open = open.parent()) tree->expand(open);
    QTRY_COMPARE(model->rowCount(folder), 2);  // "out" and "sub"; pack.gzp is a file
    QCOMPARE(tree->indentation(), 19);
    QVERIFY(!tree->rootIsDecorated());
    // The first top-level item is "/" itself, so the tree shows the root as an item and does not
    // start with the folders inside it.
    QCOMPARE(model->filePath(tree->model()->index(0, 0, tree->rootIndex())), QString("/"));
    // Column 0 holds the name. The others, such as size and date, have to be hidden.
    for (int column = 1; column < model->columnCount(); ++column)
      QVERIFY(tree->isColumnHidden(column));
  }

  // A typed path is replaced by the folder chosen afterwards: by mouse, by keyboard,
  // and by nothing when the selection is cleared.
  void treeFillsEdit1() {
    // The temporary folder now holds a, b and out. Sorted by name, b comes right after a, which
    // the Down key step below depends on.
    Fixture f;
    fs::create_directory(f.dir.Path() / "a");
    fs::create_directory(f.dir.Path() / "b");
    const QString folderA = QString::fromStdString((f.dir.Path() / "a").string());
    const QString folderB = QString::fromStdString((f.dir.Path() / "b").string());
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    auto* edit = Find<QLineEdit>(form, "Edit1");
    auto* tree = Find<QTreeView>(form, "ShellTreeView1");

    TypeFolder(form, "typed/by/hand");
    QCOMPARE(edit->text(), QString("typed/by/hand"));
    QRect item;
    // Waits until the folder is loaded and its whole rectangle lies in the viewport, since a click
    // outside it would miss the item.
    QTRY_VERIFY((item = ItemRect(form, folderA)).isValid() &&
                tree->viewport()->rect().contains(item));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(edit->text(), folderA);

    TypeFolder(form, "typed again");
    QTRY_VERIFY(ItemRect(form, folderB).isValid());
    tree->setFocus();
    // The earlier click left a as the current item, so one step down reaches b. ItemRect only
    // expands and scrolls, and does not move the current item.
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(edit->text(), folderB);

    // A click on the folder that is already selected fills Edit1 again.
    TypeFolder(form, "typed once more");
    // The rectangle is asked for again before the click because scrolling may have moved the item.
    item = ItemRect(form, folderB);
    // The selection does not change with this click, so a form that only followed selection
    // changes would leave the typed text standing.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(edit->text(), folderB);

    // A right click selects the folder under the mouse as a left click does.
    TypeFolder(form, "typed a last time");
    item = ItemRect(form, folderA);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, item.center());
    QCOMPARE(edit->text(), folderA);

    tree->selectionModel()->clearSelection();
    QCOMPARE(edit->text(), QString());
  }

  // Tab visits the tree, Edit1, the radio button that is on, the check box, Extract, Cancel.
  void focusOrder_data() {
    // The two radio buttons share one tab stop, the one that is checked, so the lists differ only
    // in their third name.
    QTest::addColumn<bool>("allFiles");
    QTest::addColumn<QStringList>("order");
    const QStringList selected = {"ShellTreeView1",    "Edit1",   "SelectedFilesRadio",
                                  "OverwriteCheckbox", "Extract", "Cancel"};
    const QStringList all = {"ShellTreeView1",    "Edit1",   "AllFilesRadio",
                             "OverwriteCheckbox", "Extract", "Cancel"};
    QTest::newRow("selected files on") << false << selected;
    QTest::newRow("all files on") << true << all;
  }
  void focusOrder() {
    QFETCH(bool, allFiles);
    QFETCH(QStringList, order);
    Fixture f;
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    // Set directly and not by a click, so the focus is not moved before the walk starts.
    if (allFiles) Find<QRadioButton>(form, "AllFilesRadio")->setChecked(true);
    Find<QWidget>(form, "ShellTreeView1")->setFocus();
    QStringList visited;
    // The name is noted before Tab is pressed, so six names need five moves. The sixth Tab leaves
    // Cancel, and where it lands is not checked.
    for (int step = 0; step < order.size(); ++step) {
      QTRY_VERIFY(QApplication::focusWidget() != nullptr);
      visited << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, order);
  }

  // The arrow keys move between the two radio buttons and turn on the one they reach.
  void arrowKeysSwitchScope() {
    Fixture f;
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    auto* all = Find<QRadioButton>(form, "AllFilesRadio");
    auto* selected = Find<QRadioButton>(form, "SelectedFilesRadio");
    selected->setFocus();
    // AllFilesRadio is placed above SelectedFilesRadio, at y 72 against 96, so Up leads to it and
    // Down leads back.
    QTest::keyClick(selected, Qt::Key_Up);
    QTRY_COMPARE(QApplication::focusWidget(), all);
    QVERIFY(all->isChecked() && !selected->isChecked());
    QTest::keyClick(all, Qt::Key_Down);
    QTRY_COMPARE(QApplication::focusWidget(), selected);
    QVERIFY(selected->isChecked() && !all->isChecked());
  }

  // Cancel and the title bar's close button end the dialog with nothing extracted.
  void leavingExtractsNothing_data() {
    QTest::addColumn<bool>("byCloseButton");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close button") << true;
  }
  void leavingExtractsNothing() {
    QFETCH(bool, byCloseButton);
    Fixture f;
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    // A usable folder and the scope "all files" are set first. Extract would write three files
    // from this state, so an empty folder afterwards shows that nothing was extracted.
    TypeFolder(form, f.Target());
    Find<QRadioButton>(form, "AllFilesRadio")->setChecked(true);
    QSignalSpy finished(&form, &QDialog::finished);
    if (byCloseButton)
      form.close();
    else
      QTest::mouseClick(Find<QPushButton>(form, "Cancel"), Qt::LeftButton);
    QTRY_VERIFY(!form.isVisible());
    // Both ways out must end the dialog exactly once, with the result Rejected.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(f.Extracted().isEmpty());
    QVERIFY(quarvel::ui::seams::TakeErrorMessages().isEmpty());
  }

  // Extract writes the rows the settings take into the typed folder and closes.
  void extractWritesAndCloses_data() {
    QTest::addColumn<bool>("allFiles");
    // Indices into the fixture's list: 0 is alpha.txt, 1 is beta.gbs and 2 is gamma.wav.
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<QStringList>("expected");
    // clang-format off
    QTest::newRow("all files")          << true  << QList<int>{}     << QStringList{"alpha.txt", "beta.gbs", "gamma.wav"};
    // With "all files" on, the selection does not narrow what is written: row 2 alone is selected,
    // yet three files are expected.
    QTest::newRow("all files, one sel") << true  << QList<int>{2}    << QStringList{"alpha.txt", "beta.gbs", "gamma.wav"};
    QTest::newRow("selected two")       << false << QList<int>{0, 1} << QStringList{"alpha.txt", "beta.gbs"};
    // An empty selection is no error: the dialog closes as accepted, without a box and without a
    // file.
    QTest::newRow("selected none")      << false << QList<int>{}     << QStringList{};
    // clang-format on
  }
  void extractWritesAndCloses() {
    QFETCH(bool, allFiles);
    QFETCH(QList<int>, selectedRows);
    QFETCH(QStringList, expected);
    Fixture f;
    for (int row : selectedRows) f.list.SetSelected(static_cast<size_t>(row), true);
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    TypeFolder(form, f.Target());
    // No click is needed for the other case, because a new form starts with "selected files" on.
    if (allFiles) QTest::mouseClick(Find<QRadioButton>(form, "AllFilesRadio"), Qt::LeftButton);
    QSignalSpy finished(&form, &QDialog::finished);
    QTest::mouseClick(Find<QPushButton>(form, "Extract"), Qt::LeftButton);
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(f.Extracted(), expected);
    QVERIFY(quarvel::ui::seams::TakeErrorMessages().isEmpty());
    // beta.gbs is the one compressed entry, so its 311 bytes (300 times 'b' and the 11 of the
    // ending) also check the unpacking. It is skipped where the row does not extract it.
    if (expected.contains("beta.gbs"))
      QCOMPARE(quarvel::test::ReadFileBytes(f.target / "beta.gbs"),
               quarvel::test::ToBytes(std::string(300, 'b') + "end of beta"));
    for (size_t row = 0; row < f.list.RowCount(); ++row)  // the selection is left alone
      QCOMPARE(f.list.IsSelected(row), selectedRows.contains(static_cast<int>(row)));
  }

  void overwriteCheckboxIsPassedOn_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("off keeps the file") << false << QByteArray("already here");
    QTest::newRow("on replaces it") << true << QByteArray("the first file");
  }
  void overwriteCheckboxIsPassedOn() {
    QFETCH(bool, overwrite);
    QFETCH(QByteArray, after);
    Fixture f;
    // Put there before extracting, under the name of row 0 but with other text, so the content
    // afterwards tells whether the file was replaced.
    quarvel::test::WriteFileText(f.target / "alpha.txt", "already here");
    f.list.SetSelected(0, true);
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    TypeFolder(form, f.Target());
    if (overwrite) QTest::mouseClick(Find<QCheckBox>(form, "OverwriteCheckbox"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(form, "Extract"), Qt::LeftButton);
    QTRY_VERIFY(!form.isVisible());
    const auto bytes = quarvel::test::ReadFileBytes(f.target / "alpha.txt");
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())), after);
  }

  // A failing extraction shows its box, and the dialog closes all the same.
  void extractClosesAfterFailure_data() {
    QTest::addColumn<QString>("folder");
    // Joined to the target in the test, which gives a path whose last two folders do not exist.
    QTest::newRow("missing folder") << "missing/folder";
    QTest::newRow("empty folder text") << "";
  }
  void extractClosesAfterFailure() {
    QFETCH(QString, folder);
    Fixture f;
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    // The empty text is passed as it is. Joined to the target it would become the target's path
    // with a slash, a folder that exists.
    TypeFolder(form, folder.isEmpty() ? folder : f.Target() + "/" + folder);
    QTest::mouseClick(Find<QRadioButton>(form, "AllFilesRadio"), Qt::LeftButton);
    QSignalSpy finished(&form, &QDialog::finished);
    QTest::mouseClick(Find<QPushButton>(form, "Extract"), Qt::LeftButton);
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(finished.count(), 1);
    // Accepted stands for Extract having been pressed, not for its success.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const QStringList boxes = quarvel::ui::seams::TakeErrorMessages();
    // One box for the whole extraction, although three files were asked for.
    QCOMPARE(boxes.size(), 1);
    QVERIFY(!boxes.first().isEmpty());
    QVERIFY(f.Extracted().isEmpty());
  }

  // Enter presses neither button, whichever control has the focus; Escape is Cancel.
  void keysBoundToNoButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter, so both
    // are tried. With six controls that makes twelve rows.
    const std::pair<const char*, int> keys[] = {{"Return", Qt::Key_Return},
                                                {"Enter", Qt::Key_Enter}};
    for (const char* control : kFocusControls)
      for (const auto& [keyName, key] : keys)
        QTest::addRow("%s %s", control, keyName) << QString(control) << key;
  }
  void keysBoundToNoButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    Fixture f;
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    // Everything is ready to extract, so if Enter did press Extract, files would appear and the
    // dialog would close.
    TypeFolder(form, f.Target());
    Find<QRadioButton>(form, "AllFilesRadio")->setChecked(true);
    auto* control = Find<QWidget>(form, qPrintable(focus));
    control->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QSignalSpy finished(&form, &QDialog::finished);
    QTest::keyClick(control, Qt::Key(key));
    // Handles events still waiting, so that a close queued by the key would take effect before the
    // checks. There is no change to wait for here, so a retrying check would not help.
    QCoreApplication::processEvents();
    QVERIFY(form.isVisible());
    QCOMPARE(finished.count(), 0);
    QVERIFY(f.Extracted().isEmpty());
  }

  void escapeCancels_data() {
    QTest::addColumn<QString>("focus");
    for (const char* control : kFocusControls) QTest::newRow(control) << QString(control);
  }
  void escapeCancels() {
    QFETCH(QString, focus);
    Fixture f;
    TExtractForm form(nullptr, f.list);
    ShowActive(form);
    TypeFolder(form, f.Target());
    Find<QRadioButton>(form, "AllFilesRadio")->setChecked(true);
    auto* control = Find<QWidget>(form, qPrintable(focus));
    control->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QSignalSpy finished(&form, &QDialog::finished);
    QTest::keyClick(control, Qt::Key_Escape);
    QTRY_COMPARE(finished.count(), 1);
    // The first argument of the first signal caught, which is the dialog's result code.
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
    QVERIFY(f.Extracted().isEmpty());
  }

  // Neither button takes part in the dialog's own Enter handling.
  void noDefaultButton() {
    // A QPushButton inside a QDialog is autoDefault unless that is turned off, and Enter could
    // then press it. Both properties are therefore checked, on a form that has not been shown.
    Fixture f;
    TExtractForm form(nullptr, f.list);
    for (const char* name : {"Extract", "Cancel"}) {
      QVERIFY(!Find<QPushButton>(form, name)->isDefault());
      QVERIFY(!Find<QPushButton>(form, name)->autoDefault());
    }
  }
};

QTEST_MAIN(ExtractFormTest)
#include "ExtractFormTest.moc"
