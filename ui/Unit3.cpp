#include "ui/Unit3.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <utility>

#include "core/Row.h"
#include "ops/Extracting.h"
#include "ops/Interrupt.h"
#include "ui/BackgroundCommand.h"
#include "ui/DisplayText.h"
#include "ui/ScreenFit.h"
#include "ui/UiSeams.h"
#include "view/ExtractRows.h"

namespace quarvel::ui {

namespace {

constexpr QSize kOuterSize{508, 289};
// What the client area starts as, before the frame is known: the outer size less a
// usual window frame.
constexpr QSize kClientSize{500, 262};
constexpr QPoint kPlace{42, 385};
// Edit1 starts at 8 and is 249 wide, which leaves the same 8 free at the right: 8 + 249 + 8 = 265.
constexpr int kPanelWidth = 265;
constexpr int kTreeIndent = 19;
constexpr const char* kTreeRoot = "/";

// Places a control at its designed box. A label, radio button or check box that needs
// more room than its box (a larger font than the designed one) grows to its size hint, so
// its text is never cut; the edit box and the buttons keep their designed sizes.
template <typename Control>
Control* Place(Control* control, const char* name, const QRect& box) {
  control->setObjectName(name);
  const bool fixedSize = qobject_cast<QLineEdit*>(control) || qobject_cast<QPushButton*>(control);
  // expandedTo takes the larger value of each dimension separately: a box of 48 x 13 with a size
  // hint of 40 x 16 becomes 48 x 16. The top left corner stays where it was designed.
  control->setGeometry(
      fixedSize ? box : QRect(box.topLeft(), box.size().expandedTo(control->sizeHint())));
  return control;
}

QPushButton* PlainButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(false);  // no button is bound to Enter
  button->setDefault(false);
  return button;
}

}  // namespace

TExtractForm::TExtractForm(QWidget* owner, quarvel::Window& list, std::function<void()> listAgain)
    : QDialog(owner), list_(list), listAgain_(std::move(listAgain)) {
  setWindowTitle(tr("Extract to..."));
  BuildPanel();
  BuildTree();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1);
  layout->addWidget(ShellTreeView1, 1);
  SetFocusOrder();
  resize(kClientSize);
  move(kPlace);
  KeepOnScreen(this, QRect(kPlace, kOuterSize));
  SelectFolder(QDir::homePath());
  ShellTreeView1->setFocus();
}

void TExtractForm::BuildPanel() {
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setFixedWidth(kPanelWidth);

  Label1 = Place(new QLabel(tr("Extract to:"), Panel1), "Label1", {8, 16, 48, 13});
  Edit1 = Place(new QLineEdit(Panel1), "Edit1", {8, 32, 249, 21});
  AllFilesRadio =
      Place(new QRadioButton(tr("all files"), Panel1), "AllFilesRadio", {16, 72, 113, 17});
  SelectedFilesRadio = Place(new QRadioButton(tr("selected files"), Panel1), "SelectedFilesRadio",
                             {16, 96, 113, 17});
  OverwriteCheckbox = Place(new QCheckBox(tr("Overwrite existing files"), Panel1),
                            "OverwriteCheckbox", {8, 152, 129, 17});
  Extract = Place(PlainButton(tr("Extract"), Panel1), "Extract", {32, 200, 75, 25});
  Cancel = Place(PlainButton(tr("Cancel"), Panel1), "Cancel", {152, 200, 75, 25});

  Label1->setBuddy(Edit1);               // which names the box for a screen reader
  SelectedFilesRadio->setChecked(true);  // the two radios share Panel1, so exactly one is on
  UpdateRadioFocus();
  connect(AllFilesRadio, &QRadioButton::toggled, this, &TExtractForm::UpdateRadioFocus);
  connect(Extract, &QPushButton::clicked, this, &TExtractForm::ExtractClick);
  connect(Cancel, &QPushButton::clicked, this, &TExtractForm::CancelClick);
}

void TExtractForm::BuildTree() {
  folders_ = new QFileSystemModel(this);
  folders_->setOption(QFileSystemModel::DontWatchForChanges);
  folders_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
  folders_->setReadOnly(true);
  folders_->setRootPath(kTreeRoot);

  ShellTreeView1 = new QTreeView(this);
  ShellTreeView1->setObjectName("ShellTreeView1");
  ShellTreeView1->setAccessibleName(tr("Folders"));
  ShellTreeView1->setModel(folders_);
  ShellTreeView1->setHeaderHidden(true);
  for (int column = 1; column < folders_->columnCount(); ++column)
    ShellTreeView1->hideColumn(column);
  ShellTreeView1->setIndentation(kTreeIndent);
  ShellTreeView1->setRootIsDecorated(false);
  ShellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ShellTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(ShellTreeView1, &QTreeView::clicked, this, &TExtractForm::ShellTreeView1Click);
  connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TExtractForm::ShellTreeView1Change);
}

// Opens the tree down to path and path itself, and selects it, which fills Edit1.
void TExtractForm::SelectFolder(const QString& path) {
  const QModelIndex folder = folders_->index(path);
  if (!folder.isValid()) return;
  // Walks from the folder up to the root and ends at the root's invalid parent: for /usr/bin it
  // expands bin, then usr, then /.
  for (QModelIndex open = folder; open.isValid(); open = open.parent())
    ShellTreeView1->expand(open);
  ShellTreeView1->setCurrentIndex(folder);
  ShellTreeView1->scrollTo(folder);
}

void TExtractForm::SetFocusOrder() {
  setTabOrder(ShellTreeView1, Edit1);
  setTabOrder(Edit1, AllFilesRadio);
  setTabOrder(AllFilesRadio, SelectedFilesRadio);
  setTabOrder(SelectedFilesRadio, OverwriteCheckbox);
  setTabOrder(OverwriteCheckbox, Extract);
  setTabOrder(Extract, Cancel);
  Label1->setFocusPolicy(Qt::NoFocus);
}

// Only the radio that is on can be reached with Tab, so the pair counts as one stop in the focus
// order; the other can still be clicked.
void TExtractForm::UpdateRadioFocus() {
  const bool all = AllFilesRadio->isChecked();
  AllFilesRadio->setFocusPolicy(all ? Qt::StrongFocus : Qt::ClickFocus);
  SelectedFilesRadio->setFocusPolicy(all ? Qt::ClickFocus : Qt::StrongFocus);
}

// Enter is swallowed here so that it never starts an extraction or closes the dialog. Escape takes
// the same way as the Cancel button.
void TExtractForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      CancelClick();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------

void TExtractForm::ShellTreeView1Click(const QModelIndex&) {
  ShellTreeView1Change();
}

// An empty selection clears Edit1. Otherwise there is exactly one row, as the view allows single
// selection only.
void TExtractForm::ShellTreeView1Change() {
  const QModelIndexList chosen = ShellTreeView1->selectionModel()->selectedRows();
  Edit1->setText(chosen.isEmpty() ? QString() : folders_->filePath(chosen.first()));
}

void TExtractForm::ExtractClick() {
  setResult(QDialog::Accepted);
  // The path becomes bytes in the encoding the file system uses. The options are fixed here,
  // before the run starts.
  const ExtractOptions options{QFile::encodeName(Edit1->text()).toStdString(),
                               AllFilesRadio->isChecked(), OverwriteCheckbox->isChecked()};
  // RunCommand returns only when the command has ended and lets no exception out, so capturing
  // options by reference holds and accept() below is always reached.
  RunCommand(
      this, [&] { ExtractInBackground(options); }, listAgain_);
  accept();  // also after a failure, once its box has been shown
}

// The taken rows are copied, so the run on the worker thread touches no window; the
// status bar then says what was written and what was passed over, also after a failure.
void TExtractForm::ExtractInBackground(const ExtractOptions& options) {
  // "All files" also means the rows the list's filter hides.
  WindowCopy copy(list_, true, options.allFiles);
  BackgroundJob job;
  size_t taken = 0;
  for (size_t i = 0; i < copy.RowCount(); ++i) {
    if (!options.allFiles && !copy.IsSelected(i)) continue;
    const IndexEntry& entry = copy.RowAt(i).Entry();
    if (taken++ == 0) job.firstItem = DisplayName(entry.name);
    // A damaged entry's negative size counts as nothing.
    job.total += entry.originalSize > 0 ? static_cast<uint64_t>(entry.originalSize) : 0;
  }
  job.doing = tr("Extracting %1 to \"%2\"")
                  .arg(taken == 1 ? tr("1 file") : tr("%1 files").arg(taken), Edit1->text());
  job.cancellable = true;
  job.work = [&](const StopRequest& stop, const ProgressFn& progress) {
    ExtractCommand(copy, options, stop, progress);
  };
  // The status text the command ends with reaches the list, also after a failure.
  const auto showStatus = [&] {
    if (!copy.StatusHistory().empty()) list_.SetStatusText(copy.ShownStatusText());
  };
  try {
    RunInBackground(this, job);
  } catch (...) {
    showStatus();
    throw;
  }
  showStatus();
}

void TExtractForm::CancelClick() {
  reject();
}

}  // namespace quarvel::ui
