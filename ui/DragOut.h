// Lets rows be dragged out of the list onto a file manager or the desktop. The entries are
// extracted into the program's own temporary folder, under every rule of extraction, and offered as
// file addresses. The folder is removed when the program ends.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <vector>

class QMimeData;
class QTableView;

namespace quarvel {
class Window;
}

namespace quarvel::ui {

class FileListModel;

class DragOut : public QObject {
  Q_OBJECT

 public:
  // Lets the rows of list be dragged; model shows them and window lists them. owner shows the error
  // box of a drag that fails, and owns this object.
  DragOut(QWidget* owner, QTableView* list, FileListModel* model, const quarvel::Window& window);
  ~DragOut() override;

  // The drag of the selected rows among rows. Each entry is written whole into a fresh folder
  // inside the temporary one, as extraction writes it. An entry that extraction passes over (an
  // unsafe name, a second entry of one name) is left out. Returns nullptr, and shows the error box
  // afterwards, when reading or writing fails; returns nullptr also when nothing was written.
  QMimeData* MimeDataFor(const std::vector<size_t>& rows);

  // The temporary folder, empty until the first drag.
  QString Folder() const;

 private:
  QString FreshFolder();
  // The files written for the selected rows among rows; throws as extraction does.
  QList<QUrl> Extract(const std::vector<size_t>& rows);

  QWidget* owner_;
  const quarvel::Window& window_;
  std::unique_ptr<QTemporaryDir> temporary_;
  int drags_ = 0;
};

// True when a drag came from this program's own list: dropping it back does nothing.
bool IsDragFromHere(const QMimeData* data);

}  // namespace quarvel::ui
