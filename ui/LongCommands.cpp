// The main window's long commands: each runs its operation through RunInBackground
// against a copy of the window and the session, which are handed back when it ends.
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTableView>

#include "ui/BackgroundCommand.h"
#include "ui/DisplayText.h"
#include "ui/GZPMain.h"
#include "ui/OpenAndPutBack.h"
#include "view/AddToArchive.h"
#include "view/DeleteRows.h"
#include "view/Opening.h"
#include "view/ReplaceInArchive.h"

namespace quarvel::ui {

namespace {

QString Quoted(const std::string& path) {
  return QLatin1Char('"') + DisplayPath(path) + QLatin1Char('"');
}

QString FilesText(size_t count) {
  return count == 1 ? TGZPMainWindow::tr("1 file") : TGZPMainWindow::tr("%1 files").arg(count);
}

// The size is floored at zero before the cast, since a negative one would turn into a huge
// unsigned number and spoil the total.
uint64_t SizeOfFile(const std::string& path) {
  return static_cast<uint64_t>(std::max<qint64>(0, QFileInfo(DisplayPath(path)).size()));
}

}  // namespace

// The command's own handling of a Cancel is in view/; what reaches here is a failure.
void TGZPMainWindow::RunLong(const BackgroundJob& job, WindowCopy& copy,
                             quarvel::Session& session) {
  // Both marks are set before the job starts, so while it runs the window counts as busy and the
  // opened copies hold back their question.
  busy_ = true;
  openCopies_->BeforeOwnChange();
  try {
    RunInBackground(this, job);
  } catch (...) {
    // What the command changed before it failed still reaches the window, and the busy mark is
    // cleared before the exception goes on to the caller.
    EndLong(copy, session);
    throw;
  }
  EndLong(copy, session);
}

void TGZPMainWindow::EndLong(const WindowCopy& copy, const quarvel::Session& session) {
  // The rows and the session come back first; only then are the opened copies told that the change
  // is over and the window marked free.
  copy.ApplyTo(*this);
  session_ = session;
  openCopies_->AfterOwnChange();
  busy_ = false;
  // Queued, so the waiting drop starts from the event loop and not in the middle of the command
  // that is just ending.
  if (waitingDrop_)
    QMetaObject::invokeMethod(this, &TGZPMainWindow::RunWaitingDrop, Qt::QueuedConnection);
}

void TGZPMainWindow::OpenInBackground(const std::string& path) {
  // The copy is taken without the window's rows; the listing fills it, and RunLong hands the
  // result back.
  WindowCopy copy(*this, false);
  quarvel::Session session = session_;
  BackgroundJob job;
  job.doing = tr("Listing %1").arg(Quoted(path));
  // The work holds copy, session and path by reference, which relies on RunLong not returning
  // before the work has ended.
  job.work = [&](const quarvel::StopRequest&, const quarvel::ProgressFn&) {
    quarvel::GZPOpenMain(copy, session, path);
  };
  RunLong(job, copy, session);
  // Reached only when RunLong did not throw, so an archive that failed to list is not remembered.
  // The column and the sort come last because they need the new rows in the window.
  RememberListedArchive(path);
  FitSourceColumn();
  ApplyRememberedSort();
}

void TGZPMainWindow::MergeInBackground(const std::vector<std::string>& paths) {
  WindowCopy copy(*this, false);
  quarvel::Session session = session_;
  BackgroundJob job;
  job.doing = tr("Listing %1 together").arg(paths.size());
  // Takes neither the stop request nor the progress function, and the job is not marked
  // cancellable.
  job.work = [&](const quarvel::StopRequest&, const quarvel::ProgressFn&) {
    quarvel::GZPMultiSourceExecute(copy, session, paths);
  };
  RunLong(job, copy, session);
  FitSourceColumn();
  ApplyRememberedSort();
}

void TGZPMainWindow::AddInBackground(const std::vector<std::string>& files) {
  WindowCopy copy(*this, false);
  quarvel::Session session = session_;
  // A copy of the path taken from the session's copy, used for the text of the job.
  const std::string path = session.ArchivePath;
  BackgroundJob job;
  job.doing = tr("Adding %1 to %2").arg(FilesText(files.size()), Quoted(path));
  job.cancellable = true;
  // The total is in bytes: files of 1000 and 500 bytes give 1500.
  for (const std::string& file : files) job.total += SizeOfFile(file);
  if (!files.empty()) job.firstItem = DisplayPath(files.front());
  job.work = [&](const quarvel::StopRequest& stop, const quarvel::ProgressFn& progress) {
    quarvel::AddCommand(copy, session, files, stop, progress);
  };
  // An add records nothing in the undo store, so the earlier undo is dropped before the archive
  // changes. It stays dropped when the add fails or is cancelled.
  undo_.Forget();
  RunLong(job, copy, session);
}

void TGZPMainWindow::ReplaceInBackground(const std::vector<std::string>& files) {
  WindowCopy copy(*this, false);
  quarvel::Session session = session_;
  const std::string path = session.ArchivePath;
  BackgroundJob job;
  job.doing = tr("Replacing %1 in %2").arg(FilesText(files.size()), Quoted(path));
  job.cancellable = true;
  for (const std::string& file : files) job.total += SizeOfFile(file);
  if (!files.empty()) job.firstItem = DisplayPath(files.front());
  job.work = [&](const quarvel::StopRequest& stop, const quarvel::ProgressFn& progress) {
    // The undo store is passed along, unlike in AddInBackground, so that the replace can be
    // undone.
    quarvel::ReplaceCommand(copy, session, files, stop, progress, &undo_);
  };
  RunLong(job, copy, session);
}

void TGZPMainWindow::DeleteInBackground() {
  // Taken with its rows, because both the count below and the delete itself read the rows and the
  // selection from the copy.
  WindowCopy copy(*this, true);
  quarvel::Session session = session_;
  size_t chosen = 0;
  QString firstArchive;
  for (size_t i = 0; i < copy.RowCount(); ++i) {
    if (!copy.IsSelected(i)) continue;
    // The old value of the counter is tested, so only the first selected row sets the path: with
    // rows 3 and 8 selected, row 3 gives it and chosen ends at 2.
    if (chosen++ == 0) firstArchive = DisplayPath(copy.RowAt(i).FullSourcePath());
  }
  // With nothing selected it leaves before RunLong, so the window is not marked busy and the undo
  // store keeps what it holds.
  if (chosen == 0) return;
  BackgroundJob job;
  job.doing = tr("Deleting %1").arg(FilesText(chosen));
  job.cancellable = true;
  job.firstItem = firstArchive;
  job.work = [&](const quarvel::StopRequest& stop, const quarvel::ProgressFn& progress) {
    quarvel::DeleteCommand(copy, session, stop, progress, &undo_);
  };
  RunLong(job, copy, session);
}

void TGZPMainWindow::UndoInBackground() {
  // Without a recorded change, Ctrl+Z does nothing and no job is started.
  if (!undo_.CanUndo()) return;
  ChangeInBackground(
      tr("Undoing the last change"),
      [this](quarvel::Window& window, quarvel::Session& session, const quarvel::StopRequest&,
             const quarvel::ProgressFn&) { quarvel::UndoCommand(window, session, undo_); });
}

void TGZPMainWindow::ChangeInBackground(
    const QString& doing,
    const std::function<void(quarvel::Window&, quarvel::Session&, const quarvel::StopRequest&,
                             const quarvel::ProgressFn&)>& work) {
  // The work gets this copy as its window and not the real one, since it runs off the window's
  // thread.
  WindowCopy copy(*this, true);
  quarvel::Session session = session_;
  BackgroundJob job;
  job.doing = doing;
  job.work = [&](const quarvel::StopRequest& stop, const quarvel::ProgressFn& progress) {
    work(copy, session, stop, progress);
  };
  RunLong(job, copy, session);
}

// Undo on Ctrl+Z, and Open, first in the list's menu and on Ctrl+Enter.
void TGZPMainWindow::BuildUndoAndOpen() {
  UndoKey = new QShortcut(QKeySequence(QKeySequence::Undo), this);
  UndoKey->setObjectName(QStringLiteral("UndoKey"));
  connect(UndoKey, &QShortcut::activated, this, &TGZPMainWindow::UndoClick);
  // A put back is a replace, which the undo of the delete before it cannot see past.
  openCopies_ = new OpenAndPutBack(
      this, Filelist, *this, [this](const QString& doing, const OpenAndPutBack::ChangeWork& work) {
        // work is held by reference, which is enough because ChangeInBackground returns only after
        // RunLong has.
        ChangeInBackground(doing, [this, &work](quarvel::Window& window, quarvel::Session& session,
                                                const quarvel::StopRequest& stop,
                                                const quarvel::ProgressFn& progress) {
          work(window, session, stop, progress);
          // Comes after the put back within the same job, so a put back that throws leaves the
          // undo store as it was.
          undo_.Forget();
        });
      });
  // For an empty menu value(0) gives a null action, and insertAction then appends instead of
  // inserting in front.
  PopupMenu1->insertAction(PopupMenu1->actions().value(0), openCopies_->Action());
}

}  // namespace quarvel::ui
