// The rows of the file list as a Qt table model with nine columns. The row texts stay bytes and are
// decoded only when shown. The selection lives in the view's selection model, not here.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Row.h"
#include "view/Filter.h"
#include "view/Sorting.h"
#include "view/Window.h"

namespace quarvel::ui {

class FileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit FileListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // For display and tool tip, Name and Type are decoded as Windows-1252 and the other columns as
  // file system text. Size, Packed Size and Compression align right.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // The column captions across the top, also as their tool tips; nothing down the side.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Makes what a drag of rows out of the list offers, when the drag starts, from the
  // list positions of the rows, top to bottom. A nullptr result gives no drag.
  // Without it set, rows cannot be dragged.
  using DragData = std::function<QMimeData*(const std::vector<size_t>& rows)>;
  void SetDragData(DragData dragData) { dragData_ = std::move(dragData); }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  // The rows the filter shows, which are the model's rows.
  size_t RowCount() const { return filtered_.size(); }
  // Throws std::out_of_range for an index past the end.
  const Row& RowAt(size_t index) const { return rows_[shown_[filtered_.at(index)]]; }
  // Every listed row, also those the filter hides, in the list's order.
  size_t ListedRowCount() const { return shown_.size(); }
  const Row& ListedRowAt(size_t index) const { return rows_[shown_.at(index)]; }

  // Shows only the listed rows that filter shows, in the list's order, as one model reset. The
  // filter stays for the rows listed later, until the next call. Returns for each row shown
  // before the call its row after it, or -1 where the filter now hides it.
  std::vector<int> SetFilter(NameFilter filter);
  const NameFilter& Filter() const { return filter_; }

  // Removes every row with one model reset. The storage is kept for the next listing.
  void ClearRows();
  // Appends the whole batch at the end with one row insertion. An empty batch signals nothing.
  void AppendRows(std::vector<Row> rows);
  // Sorts the rows stably by compare, handing code to every call, as one layout change. Persistent
  // indexes, among them the view's selection and current row, move with their rows.
  void SortRows(RowCompare compare, int32_t code);
  // Gives the same order as SortRows(CompareRows, code), but reads each row's key only once.
  void SortRowsByCode(int32_t code);

 private:
  // Shows the rows in a sort's order, where order[k] is the list position whose row
  // goes to position k.
  void Reorder(const std::vector<size_t>& order);
  // For each storage place: its model row under filtered, or -1.
  std::vector<int> RowsOfStorage(const std::vector<uint32_t>& shown,
                                 const std::vector<uint32_t>& filtered) const;

  std::vector<Row> rows_;           // in the order they came
  std::vector<uint32_t> shown_;     // per list position: the row listed there
  std::vector<uint32_t> filtered_;  // per model row: its list position
  NameFilter filter_;
  DragData dragData_;
};

// The caption of column 0 to 8 in the user's language: core's English caption, translated.
QString ColumnCaption(int column);

}  // namespace quarvel::ui
