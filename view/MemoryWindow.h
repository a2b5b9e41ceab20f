// A window without a screen: rows in a vector, the status text in a string. The window's
// commands run against it on a worker thread (ui/BackgroundCommand.h), and so do their tests.
#pragma once

#include <string>
#include <vector>

#include "view/Window.h"

namespace quarvel {

class MemoryWindow : public Window {
 public:
  void SetStatusText(const std::string& text) override;
  std::string ShownStatusText() const override { return status_; }
  void ClearRows() override;
  void AppendRows(std::vector<Row> rows) override;
  size_t RowCount() const override { return rows_.size(); }
  const Row& RowAt(size_t index) const override { return rows_.at(index); }
  bool IsSelected(size_t index) const override { return selected_.at(index); }
  void SetSelected(size_t index, bool selected) override { selected_.at(index) = selected; }
  void SetAllSelected(bool selected) override;
  // Reorders all rows stably by a caller's comparison, which gets code on every call.
  void SortRows(RowCompare compare, int32_t code);
  void SortRowsByCode(int32_t code) override;
  void BeginUpdate() override { ++updateDepth_; }
  void EndUpdate() override { --updateDepth_; }
  void SetAddingEnabled(bool enabled) override { addingEnabled_ = enabled; }
  int CompressionLevel() const override { return level_; }
  // Case-insensitive byte comparison of the a-z folded paths.
  int ComparePaths(const std::string& a, const std::string& b) const override;

  void SetCompressionLevel(int level) { level_ = level; }
  const std::string& StatusText() const { return status_; }
  // Every status text set so far, oldest first.
  const std::vector<std::string>& StatusHistory() const { return statusHistory_; }
  bool AddingEnabled() const { return addingEnabled_; }
  int UpdateDepth() const { return updateDepth_; }
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  // Puts the rows, and their selection, in a sort's order.
  void Reorder(const std::vector<size_t>& order);

  std::vector<Row> rows_;
  std::vector<bool> selected_;
  std::string status_;
  std::vector<std::string> statusHistory_;
  bool addingEnabled_ = true;
  int level_ = 2;
  int updateDepth_ = 0;
};

}  // namespace quarvel
