// Lets rows be dragged out of the list onto a file manager or the desktop. The drag starts at once,
// offering file addresses; the entries are extracted into the program's own temporary folder, under
// every rule of extraction, only when a drop target asks for the files. The folder is removed when
// the program ends.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QMimeData;
class QTableView;

#include "core/Row.h"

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

  // The drag of the selected rows among rows, made without reading the archives: a fresh folder
  // inside the temporary one, and the addresses the entries will have there. An entry that
  // extraction passes over by its name (an unsafe name, a second entry of one name) is left out;
  // nullptr when none is left. The first time a drop target asks for the addresses, every entry is
  // written whole into the folder, as extraction writes it; when reading or writing fails the
  // folder is removed, no address is given and the error box shows afterwards.
  QMimeData* MimeDataFor(const std::vector<size_t>& rows);

  // Extracts rows into folder; false, with the error box to come, when that fails.
  bool WriteFiles(const QString& folder, const std::vector<Row>& rows,
                  const std::set<std::string>& listedArchives);

  // The temporary folder, empty until the first drag.
  QString Folder() const;

 private:
  QString FreshFolder();

  QWidget* owner_;
  const quarvel::Window& window_;
  std::unique_ptr<QTemporaryDir> temporary_;
  int drags_ = 0;
};

// True when a drag came from this program's own list: dropping it back does nothing.
bool IsDragFromHere(const QMimeData* data);

}  // namespace quarvel::ui
