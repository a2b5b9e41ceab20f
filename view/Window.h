// What the window's commands may do to the window: the Qt main window implements it, and
// MemoryWindow is the plain version that the behaviour tests and the background commands
// run against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Row.h"

namespace quarvel {

// Compares two rows for a sort code: negative, 0 or positive.
using RowCompare = int (*)(const Row& a, const Row& b, int32_t code);

class Window {
 public:
  virtual ~Window() = default;

  // Replaces the whole status bar text with one line.
  virtual void SetStatusText(const std::string& text) = 0;
  // The status bar's text as last set, byte for byte.
  virtual std::string ShownStatusText() const = 0;

  // The file list. Rows are addressed by their current position from the top.
  virtual void ClearRows() = 0;
  virtual void AppendRows(std::vector<Row> rows) = 0;  // at the end, unselected
  virtual size_t RowCount() const = 0;
  virtual const Row& RowAt(size_t index) const = 0;
  virtual bool IsSelected(size_t index) const = 0;
  virtual void SetSelected(size_t index, bool selected) = 0;
  virtual void SetAllSelected(bool selected) = 0;
  // Every listed row, also those the list's filter hides (view/Filter.h), in the list's order. The
  // rows above are the shown ones, which every command but Extract "all files" acts on.
  virtual size_t ListedRowCount() const { return RowCount(); }
  virtual const Row& ListedRowAt(size_t index) const { return RowAt(index); }
  // Reorders all rows, stably, as CompareRows orders them for the sort code (view/Sorting.h).
  virtual void SortRowsByCode(int32_t code) = 0;
  // The update bracket: the list does not redraw between the two calls.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;

  // Enables or disables the AddGZP button and the CompressionSlider together.
  virtual void SetAddingEnabled(bool enabled) = 0;
  // The slider's position: 0 "Best", 1 "Medium", 2 "Fast", 3 "None".
  virtual int CompressionLevel() const = 0;

  // Locale-aware comparison of two paths that ignores letter case: negative, 0 or positive.
  virtual int ComparePaths(const std::string& a, const std::string& b) const = 0;
};

// The process-wide values that outlive one command.
struct Session {
  std::string ArchivePath;  // the archive of the single-archive view; adding writes to it
  // The last sort request: 2c + 2 sorts column c ascending, 2c + 3 descending.
  int32_t SortCode = 0;
  // What the list was last made from: one archive, or the archives merged.
  std::vector<std::string> ListedSources;
  bool ListedMerged = false;
};

}  // namespace quarvel
