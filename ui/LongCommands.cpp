// The main window's long commands: each runs its operation through RunInBackground
// against a copy of the window and the session, which are handed back when it ends.
#include <QFileInfo>
#include <numeric>

#include "ui/BackgroundCommand.h"
#include "ui/DisplayText.h"
#include "ui/GZPMain.h"
#include "view/AddToArchive.h"
#include "view/DeleteRows.h"
#include "view/Opening.h"

namespace quarvel::ui {

namespace {

QString Quoted(const std::string& path) {
  return QLatin1Char('"') + DisplayPath(path) + QLatin1Char('"');
}

QString FilesText(size_t count) {
  return count == 1 ? TGZPMainWindow::tr("1 file") : TGZPMainWindow::tr("%1 files").arg(count);
}

// The file at hand once `done` bytes are done, for files of these sizes handled in order.
std::function<QString(uint64_t)> FileAtHand(std::vector<QString> names,
                                            std::vector<uint64_t> sizes) {
  return [names = std::move(names), sizes = std::move(sizes)](uint64_t done) {
    uint64_t end = 0;
    for (size_t k = 0; k < names.size(); ++k) {
      end += sizes[k];
      if (done < end || k + 1 == names.size()) return names[k];
    }
    return QString();
  };
}

uint64_t SizeOfFile(const std::string& path) {
  return static_cast<uint64_t>(std::max<qint64>(0, QFileInfo(DisplayPath(path)).size()));
}

}  // namespace

// The command's own handling of a Cancel is in view/; what reaches here is a failure.
void TGZPMainWindow::RunLong(const BackgroundJob& job, WindowCopy& copy,
                             quarvel::Session& session) {
  busy_ = true;
  try {
    RunInBackground(this, job);
  } catch (...) {
    EndLong(copy, session);
    throw;
  }
  EndLong(copy, session);
}

void TGZPMainWindow::EndLong(const WindowCopy& copy, const quarvel::Session& session) {
  copy.ApplyTo(*this);
  session_ = session;
  busy_ = false;
  if (waitingDrop_)
    QMetaObject::invokeMethod(this, &TGZPMainWindow::RunWaitingDrop, Qt::QueuedConnection);
}

void TGZPMainWindow::OpenInBackground(const std::string& path) {
  WindowCopy copy(*this, false);
  quarvel::Session session = session_;
  BackgroundJob job;
  job.doing = tr("Listing %1").arg(Quoted(path));
  job.work = [&](const quarvel::ProgressFn&) { quarvel::GZPOpenMain(copy, session, path); };
  RunLong(job, copy, session);
}

void TGZPMainWindow::MergeInBackground(const std::vector<std::string>& paths) {
  WindowCopy copy(*this, false);
  quarvel::Session session = session_;
  BackgroundJob job;
  job.doing = tr("Listing %1 together").arg(paths.size());
  job.work = [&](const quarvel::ProgressFn&) {
    quarvel::GZPMultiSourceExecute(copy, session, paths);
  };
  RunLong(job, copy, session);
}

void TGZPMainWindow::AddInBackground(const std::vector<std::string>& files) {
  WindowCopy copy(*this, false);
  quarvel::Session session = session_;
  const std::string path = session.ArchivePath;
  std::vector<QString> names;
  std::vector<uint64_t> sizes;
  for (const std::string& file : files) {
    names.push_back(DisplayPath(file));
    sizes.push_back(SizeOfFile(file));
  }
  BackgroundJob job;
  job.doing = tr("Adding %1 to %2").arg(FilesText(files.size()), Quoted(path));
  job.cancellable = true;
  job.total = std::accumulate(sizes.begin(), sizes.end(), uint64_t{0});
  job.fileAt = FileAtHand(std::move(names), std::move(sizes));
  job.work = [&](const quarvel::ProgressFn& progress) {
    quarvel::AddCommand(copy, session, files, progress);
  };
  RunLong(job, copy, session);
}

void TGZPMainWindow::DeleteInBackground() {
  WindowCopy copy(*this, true);
  quarvel::Session session = session_;
  size_t chosen = 0;
  std::vector<QString> archives;
  for (size_t i = 0; i < copy.RowCount(); ++i) {
    if (!copy.IsSelected(i)) continue;
    ++chosen;
    const QString archive = DisplayPath(copy.RowAt(i).FullSourcePath());
    if (std::find(archives.begin(), archives.end(), archive) == archives.end())
      archives.push_back(archive);
  }
  if (chosen == 0) return;
  BackgroundJob job;
  job.doing = tr("Deleting %1").arg(FilesText(chosen));
  job.cancellable = true;
  job.fileAt = [archives](uint64_t) { return archives.size() == 1 ? archives.front() : QString(); };
  job.work = [&](const quarvel::ProgressFn& progress) {
    quarvel::DeleteCommand(copy, session, progress);
  };
  RunLong(job, copy, session);
}

}  // namespace quarvel::ui
