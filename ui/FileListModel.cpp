/*
 * Keeps the listed rows in storage and reaches them through two index tables, so that sorting and
 * filtering move numbers instead of rows. Model row r stands for rows_[shown_[filtered_[r]]]:
 * filtered_ gives a list position, and shown_ gives the storage place listed there. Appending
 * extends the tables, a sort rewrites both, and SetFilter rewrites filtered_ alone. Changes to the
 * rows on show happen between Qt's paired signals, so that attached views and persistent indexes
 * keep up.
 */
#include "ui/FileListModel.h"

#include <QCoreApplication>
#include <QMimeData>
#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <utility>

#include "ui/DisplayText.h"
#include "view/Sorting.h"

namespace {

// Must equal the context given to QT_TRANSLATE_NOOP below, or the lookup finds no translation and
// the captions stay English.
constexpr const char* kCaptionContext = "quarvel::ui::FileListModel";
// The captions of core/Row.h, marked for the translators.
constexpr std::array<const char*, quarvel::kColumnCount> kCaptionSources = {
    QT_TRANSLATE_NOOP("quarvel::ui::FileListModel", "Name"),
    QT_TRANSLATE_NOOP("quarvel::ui::FileListModel", "Type"),
    QT_TRANSLATE_NOOP("quarvel::ui::FileListModel", "Source"),
    QT_TRANSLATE_NOOP("quarvel::ui::FileListModel", "Size"),
    QT_TRANSLATE_NOOP("quarvel::ui::FileListModel", "Packed Size"),
    QT_TRANSLATE_NOOP("quarvel::ui::FileListModel", "Compression"),
    QT_TRANSLATE_NOOP("quarvel::ui::FileListModel", "Date"),
    QT_TRANSLATE_NOOP("quarvel::ui::FileListModel", "FullSourcePath"),
    QT_TRANSLATE_NOOP("quarvel::ui::FileListModel", "Startpos")};

constexpr bool SameAsTheCaptions() {
  for (size_t i = 0; i < kCaptionSources.size(); ++i)
    if (std::string_view(kCaptionSources[i]) != quarvel::kColumnCaptions[i]) return false;
  return true;
}
// A caption changed in core/Row.h but not here stops the build, instead of leaving the header with
// a stale text.
static_assert(SameAsTheCaptions());

}  // namespace

namespace quarvel::ui {

namespace {

bool IsNameText(int column) {
  return column == kColName || column == kColType;
}

bool IsNumberColumn(int column) {
  return column == kColSize || column == kColPackedSize || column == kColCompression;
}

QVariant AlignmentOf(int column) {
  return QVariant::fromValue(
      Qt::Alignment((IsNumberColumn(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
}

}  // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(filtered_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  if (role == Qt::TextAlignmentRole) return AlignmentOf(index.column());
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const std::string text = RowAt(static_cast<size_t>(index.row())).Text(index.column());
  return IsNameText(index.column()) ? DisplayName(text) : DisplayPath(text);
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::TextAlignmentRole) return AlignmentOf(section);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  return ColumnCaption(section);
}

QString ColumnCaption(int column) {
  return QCoreApplication::translate(kCaptionContext, kCaptionSources[static_cast<size_t>(column)]);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  return dragData_ ? flags | Qt::ItemIsDragEnabled : flags;
}

QStringList FileListModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
  if (!dragData_) return nullptr;
  std::vector<size_t> rows;
  for (const QModelIndex& index : indexes)
    if (index.isValid() && index.column() == 0) rows.push_back(static_cast<size_t>(index.row()));
  // The indexes need not come in list order, so the rows are sorted here; a row that comes twice
  // is then dropped.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty()) return nullptr;
  return dragData_(rows);
}

void FileListModel::ClearRows() {
  beginResetModel();
  // filter_ is left alone, so the rows of the next listing are tested against it as they are
  // appended.
  rows_.clear();
  shown_.clear();
  filtered_.clear();
  endResetModel();
}

void FileListModel::AppendRows(std::vector<Row> rows) {
  if (rows.empty()) return;
  const uint32_t first = static_cast<uint32_t>(rows_.size());
  std::vector<uint32_t> passing;
  for (size_t i = 0; i < rows.size(); ++i)
    if (filter_.Shows(rows[i])) passing.push_back(first + static_cast<uint32_t>(i));
  // So that no step below can fail halfway.
  shown_.reserve(rows_.size() + rows.size());
  filtered_.reserve(filtered_.size() + passing.size());
  const int firstShown = static_cast<int>(filtered_.size());
  const bool inserting = !passing.empty();
  // Qt takes the last row inclusively: with 10 rows shown and 3 passing, the new ones are 10 to
  // 12. When none passes there is no valid range to announce, so no signal is sent, although rows_
  // and shown_ still grow.
  if (inserting) beginInsertRows({}, firstShown, firstShown + static_cast<int>(passing.size()) - 1);
  // ClearRows keeps the storage of earlier listings, because moving the rows into memory already in
  // use costs less than fresh pages for a new block.
  if (rows_.empty() && rows.size() > rows_.capacity()) {
    rows_ = std::move(rows);
  } else {
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
  }
  shown_.resize(rows_.size());
  // Earlier entries keep their sorted order and the batch follows in the order it came: with 5
  // rows stored, a batch of 2 adds places 5 and 6.
  std::iota(shown_.begin() + first, shown_.end(), first);
  // Appended rows take list positions equal to their storage places.
  filtered_.insert(filtered_.end(), passing.begin(), passing.end());
  if (inserting) endInsertRows();
}

void FileListModel::SortRows(RowCompare compare, int32_t code) {
  Reorder(SortedOrder(rows_, shown_, compare, code));
}

void FileListModel::SortRowsByCode(int32_t code) {
  Reorder(SortedOrderByCode(rows_, shown_, code));
}

void FileListModel::Reorder(const std::vector<size_t>& order) {
  // Everything that can fail is done before the layout change begins, so a failure leaves the model
  // as it was. Only the shown order changes; the rows stay where they are in storage.
  std::vector<uint32_t> nextShown(order.size());
  // Hidden rows are reordered too. With shown_ {2, 0, 1} and order {1, 2, 0}, nextShown becomes
  // {0, 1, 2}.
  for (size_t k = 0; k < order.size(); ++k) nextShown[k] = shown_[order[k]];
  std::vector<uint32_t> nextFiltered = ShownPositions(rows_, nextShown, filter_);
  const std::vector<int> newRowOf = RowsOfStorage(nextShown, nextFiltered);
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Taken after the signal, because the selection model turns its selection into
  // persistent indexes when it receives the signal.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  // Each old model row is traced to its storage place, which a sort leaves alone, and from there
  // to its new row. The filter is the same before and after, so a row that was shown still is, and
  // -1 does not come up here.
  after.reserve(before.size());
  for (const QModelIndex& old : before)
    after.append(index(newRowOf[shown_[filtered_[static_cast<size_t>(old.row())]]], old.column()));
  // Only now may the tables be exchanged, because the loop above reads the old ones to find where
  // each index pointed.
  shown_.swap(nextShown);
  filtered_.swap(nextFiltered);
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<int> FileListModel::RowsOfStorage(const std::vector<uint32_t>& shown,
                                              const std::vector<uint32_t>& filtered) const {
  // Inverts the two tables: shown {2, 0, 1} with filtered {0, 2} puts storage place 2 in row 0 and
  // place 1 in row 1, giving {-1, 1, 0}.
  std::vector<int> rowOf(rows_.size(), -1);
  for (size_t row = 0; row < filtered.size(); ++row)
    rowOf[shown[filtered[row]]] = static_cast<int>(row);
  return rowOf;
}

std::vector<int> FileListModel::SetFilter(NameFilter filter) {
  std::vector<uint32_t> nextFiltered = ShownPositions(rows_, shown_, filter);
  const std::vector<int> rowOf = RowsOfStorage(shown_, nextFiltered);
  // Worked out before the swap, while filtered_ still describes the rows shown so far. The reset
  // below makes a selection model drop its selection, and this map lets a caller find the same
  // rows again.
  std::vector<int> moved(filtered_.size());
  for (size_t row = 0; row < filtered_.size(); ++row) moved[row] = rowOf[shown_[filtered_[row]]];
  beginResetModel();
  filter_ = std::move(filter);
  filtered_.swap(nextFiltered);
  endResetModel();
  return moved;
}

}  // namespace quarvel::ui
