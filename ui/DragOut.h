// Rows dragged out of the list onto a file manager or the desktop: the entries are
// extracted into a temporary folder of the program's own, with every rule of extraction,
// and offered as file addresses. The folder goes when the program ends.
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
  // Lets the rows of list (shown from model, listed in window) be dragged; owner shows
  // the error box of a drag that fails and owns this object.
  DragOut(QWidget* owner, QTableView* list, FileListModel* model, const quarvel::Window& window);
  ~DragOut() override;

  // The drag of the selected rows among rows: each entry written whole into a fresh
  // folder inside the temporary one, as extraction writes it; an entry extraction passes
  // over (an unsafe name, a second entry of one name) is left out. nullptr, and the error
  // box afterwards, when reading or writing fails; nullptr when nothing was written.
  QMimeData* MimeDataFor(const std::vector<size_t>& rows);

  // The temporary folder, empty until the first drag.
  QString folder() const;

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
