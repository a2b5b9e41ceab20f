// Looks inside an entry without extracting it. Each entry gets a window of its own, which shows a
// picture, a sound, a text or the bytes in hex; the entry is read into memory only.
#pragma once

#include <QObject>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/Row.h"
#include "ops/Reading.h"
#include "ui/EntryKind.h"

class QAbstractItemView;
class QCheckBox;
class QPlainTextEdit;

namespace quarvel {
class Window;
}

namespace quarvel::ui {

// The text page: the entry decoded as Windows-1252, read-only, with a monospace option.
class TextView : public QWidget {
  Q_OBJECT

 public:
  TextView(const std::vector<uint8_t>& bytes, QWidget* parent = nullptr);
  QPlainTextEdit* Edit() const { return edit_; }

 private:
  QPlainTextEdit* edit_ = nullptr;
  QCheckBox* monospace_ = nullptr;
};

// One entry on show. Its title is the entry's name and its archive; Escape closes it. A
// failure to read the entry shows its message instead of the contents.
class TViewerWindow : public QWidget {
  Q_OBJECT

 public:
  TViewerWindow(QWidget* owner, const Row& row, EntryContent content);

  bool Failed() const { return failed_; }
  EntryKind Kind() const { return kind_; }

 private:
  QWidget* MakePage(const Row& row, std::shared_ptr<const std::vector<uint8_t>> bytes);
  QWidget* MakeMessage(const std::string& message);

  bool failed_ = false;
  EntryKind kind_ = EntryKind::Binary;
};

// Opens a viewer on a double-click of a row of the list and on Enter for its current
// row; the rows are those of window. The viewers are windows of owner, as many as are
// opened, and all close when owner closes.
class ViewerLauncher : public QObject {
  Q_OBJECT

 public:
  ViewerLauncher(QWidget* owner, QAbstractItemView* list, const quarvel::Window& window);

  // Opens and shows the viewer of one row. Returns nullptr for a row past the end, and when
  // memory runs out (shown in the error box).
  TViewerWindow* OpenViewer(size_t row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* owner_;
  QAbstractItemView* list_;
  const quarvel::Window& window_;
};

}  // namespace quarvel::ui
