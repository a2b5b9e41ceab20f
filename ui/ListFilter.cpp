// The main window's filter: the field's text chooses the rows the list shows (view/Filter.h), and
// the rows still shown keep their selection.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QTableView>

#include "ui/DisplayText.h"
#include "ui/FileListModel.h"
#include "ui/FilterField.h"
#include "ui/GZPMain.h"
#include "view/Filter.h"

namespace quarvel::ui {

namespace {

// The typed text as a filter; a character without a form in the code page matches no name.
NameFilter FilterOf(const QString& typed) {
  if (typed.isEmpty()) return {};
  const std::optional<std::string> bytes = NameBytes(typed);
  return bytes ? NameFilter(*bytes) : NameFilter::MatchingNothing();
}

}  // namespace

void TGZPMainWindow::BuildFilterField(QWidget* central) {
  FilterEdit = new FilterField(central);
  FilterEdit->resize(FilterEdit->width(), FilterEdit->sizeHint().height());
  connect(FilterEdit, &QLineEdit::textChanged, this, &TGZPMainWindow::FilterChange);
  FilterKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
  FilterKey->setObjectName(QStringLiteral("FilterKey"));
  connect(FilterKey, &QShortcut::activated, this, [this] {
    FilterEdit->setFocus(Qt::ShortcutFocusReason);
    FilterEdit->selectAll();
  });
}

void TGZPMainWindow::FilterChange(const QString& typed) {
  std::vector<int> selectedRows;
  for (const QModelIndex& row : Filelist->selectionModel()->selectedRows())
    selectedRows.push_back(row.row());
  const std::vector<int> moved = model_->SetFilter(FilterOf(typed));
  QItemSelection keep;
  for (const int row : selectedRows) {
    const int now = moved[static_cast<size_t>(row)];
    if (now >= 0) keep.select(model_->index(now, 0), model_->index(now, kColumnCount - 1));
  }
  Filelist->selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect);
  ShowFilterCount();
}

void TGZPMainWindow::ShowFilterCount() {
  const bool set = model_->Filter().IsSet();
  FilterEdit->ShowCount(set ? tr("%1 of %2").arg(model_->RowCount()).arg(model_->ListedRowCount())
                            : QString());
}

size_t TGZPMainWindow::ListedRowCount() const {
  return model_->ListedRowCount();
}

const Row& TGZPMainWindow::ListedRowAt(size_t index) const {
  return model_->ListedRowAt(index);
}

}  // namespace quarvel::ui
