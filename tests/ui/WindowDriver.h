// Drives the main window as a user does: through its controls, found by object name.
// File dialogs answer through the window's seam and error boxes are recorded, so no
// test ever waits on a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "ui/GZPMain.h"

class QAction;
class QLabel;
class QSlider;
class QTableView;
class QToolButton;

namespace quarvel::test {

class WindowDriver {
 public:
  // Start-up with these command-line arguments; the window is shown and active.
  explicit WindowDriver(const std::vector<std::string>& arguments = {});
  ~WindowDriver();

  ui::TGZPMainWindow& window() { return *window_; }

  template <typename Control>
  Control* Find(const char* name) const {
    auto* control = window_->findChild<Control*>(QString::fromLatin1(name));
    if (!control) qFatal("the main window has no control %s", name);
    return control;
  }
  QToolButton* Button(const char* name) const;
  QSlider* Slider() const;
  QTableView* List() const;

  QString Status() const;
  int RowCount() const;
  // The shown texts of column c, top to bottom.
  QStringList Column(int column) const;
  int SelectedRowCount() const;
  // The Name texts of the selected rows, top to bottom.
  QStringList SelectedNames() const;

  // A left click on a command button.
  void Click(const char* button);
  // Runs a popup menu entry as the menu does when it is chosen.
  void Choose(const char* entry);
  // A left click in the middle of a column header.
  void ClickHeader(int column);
  // A left click on row r (or below the last row when r is -1).
  void ClickRow(int row);

  // The answer of the next file dialog: the paths chosen, none for a cancel.
  void AnswerFileDialog(const QStringList& paths);
  void AnswerFileDialog(const std::string& path) { AnswerFileDialog(QStringList{Q(path)}); }
  // The error boxes shown since the last call, as they read.
  QStringList TakeErrorBoxes();

  static QString Q(const std::string& bytes) { return QString::fromStdString(bytes); }

 private:
  std::unique_ptr<ui::TGZPMainWindow> window_;
};

// Lowers this thread's right to ignore file permissions (root's CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) while it lives, so permission tests mean something as root.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride();
  ~WithoutPermissionOverride();
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
  // False when the rights could not be lowered: the test must be skipped.
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool lowered_ = false;
  unsigned saved_[6] = {};
};

// True when the file at path cannot be opened for writing by this thread.
bool IsWriteProtected(const std::string& path);

}  // namespace quarvel::test
