/*
 * Keeps rows and selection flags in two vectors matched by index. What adds, clears or reorders
 * rows does the same to the flags, and both sorts go through Reorder for that.
 */
#include "view/MemoryWindow.h"

#include <algorithm>

#include "core/Text.h"
#include "view/Sorting.h"

namespace quarvel {

void MemoryWindow::SetStatusText(const std::string& text) {
  status_ = text;
  statusHistory_.push_back(text);
}

void MemoryWindow::ClearRows() {
  rows_.clear();
  selected_.clear();
}

void MemoryWindow::AppendRows(std::vector<Row> rows) {
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  // Flags already set stay; the new rows start unselected.
  selected_.resize(rows_.size(), false);
}

void MemoryWindow::SetAllSelected(bool selected) {
  std::fill(selected_.begin(), selected_.end(), selected);
}

void MemoryWindow::SortRows(RowCompare compare, int32_t code) {
  Reorder(SortedOrder(rows_, compare, code));
}

void MemoryWindow::SortRowsByCode(int32_t code) {
  Reorder(SortedOrderByCode(rows_, code));
}

void MemoryWindow::Reorder(const std::vector<size_t>& order) {
  // The selection flags move with their rows.
  std::vector<bool> selected(order.size());
  // order[k] is the old index of the row that moves to k: with {2, 0, 1}, old row 2 brings its
  // flag to the front.
  for (size_t k = 0; k < order.size(); ++k) selected[k] = selected_[order[k]];
  ApplyOrder(rows_, order);
  selected_ = std::move(selected);
}

int MemoryWindow::ComparePaths(const std::string& a, const std::string& b) const {
  const std::string ua = UpperAscii(a), ub = UpperAscii(b);
  return ua < ub ? -1 : (ua == ub ? 0 : 1);
}

}  // namespace quarvel
