// Open with the desktop's program, and put back: the entry is written as a copy into a private
// folder of the program's own and opened with the desktop's default application for its type;
// when the copy changes on disk the window offers to put it back into its archive.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "ops/Job.h"
#include "view/OpenCopies.h"
#include "view/Window.h"

class QAbstractItemView;
class QAction;
class QFileSystemWatcher;
class QMenu;
class QTimer;

namespace quarvel::ui {

class OpenAndPutBack : public QObject {
  Q_OBJECT

 public:
  // Runs a change of the archives as the window's long commands run, with the progress dialog.
  using ChangeWork =
      std::function<void(quarvel::Window& window, quarvel::Session& session,
                         const quarvel::StopRequest& stop, const quarvel::ProgressFn& progress)>;
  using RunChange = std::function<void(const QString& doing, const ChangeWork& work)>;

  // Opens rows of list, which are those of window; owner shows the boxes and owns this object.
  OpenAndPutBack(QWidget* owner, QAbstractItemView* list, quarvel::Window& window,
                 RunChange runChange);
  // Removes the copies that were put back or never changed; the others stay where the status bar
  // said, with the private folder.
  ~OpenAndPutBack() override;

  // The "Open" entry for the list's context menu, also on Ctrl+Enter.
  QAction* Action() const { return open_; }

  // Opens the list's current row when it is selected, else the first selected row: writes its
  // copy, says in the status bar where, and hands the copy to the desktop. A failure shows the
  // error box.
  void OpenRow();

  // Around each of the window's own commands, so that only other programs' changes of an archive
  // refuse a put back.
  void BeforeOwnChange();
  void AfterOwnChange();

  // The private folder, empty until the first copy.
  QString Folder() const { return folder_; }

 private:
  void EnsureFolder();
  void Watch(const QString& file);
  void CopyTouched();
  void OfferPutBack();
  bool AskPutBack(const OpenCopy& copy);

  QWidget* owner_;
  QAbstractItemView* list_;
  quarvel::Window& window_;
  RunChange runChange_;
  QString folder_;
  std::unique_ptr<quarvel::OpenCopies> copies_;  // made with the folder
  QAction* open_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* settle_ = nullptr;  // editors save in several steps: look once they are done
  bool busy_ = false;         // asking or putting back; offers wait until it ends
  bool ownChange_ = false;    // a command of the window is running
};

namespace seams {
// While set, a copy is handed to hook instead of the desktop; its result is whether it opened.
// An empty function restores QDesktopServices::openUrl.
void SetOpenUrlHook(std::function<bool(const QUrl&)> hook);
}  // namespace seams

}  // namespace quarvel::ui
