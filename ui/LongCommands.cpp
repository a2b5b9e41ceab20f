// The main window's long commands: each runs its operation through RunInBackground
// against a copy of the window and the session, which are handed back when it ends.
#include <QFileInfo>
#include <numeric>

#include "ops/Adding.h"
#include "ops/Deleting.h"
#include "ops/Interrupt.h"
#include "ops/Listing.h"
#include "ops/MultiSource.h"
#include "view/StatusTexts.h"
#include "ui/BackgroundCommand.h"
#include "ui/DisplayText.h"
#include "ui/GZPMain.h"
#include "view/DeleteRows.h"
#include "view/Opening.h"

namespace quarvel::ui {

namespace {

QString Quoted(const std::string& path) {
  return QLatin1Char('"') + DisplayPath(path) + QLatin1Char('"');
}

QString FilesText(size_t count) {
  return QString::fromStdString(quarvel::status::Files(count));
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

bool TGZPMainWindow::RunLong(const BackgroundJob& job, WindowCopy& copy,
                             quarvel::Session& session) {
  busy_ = true;
  bool cancelled = false;
  try {
    RunInBackground(this, job);
  } catch (const quarvel::Interrupted& stop) {
    cancelled = stop.Signal() == quarvel::kCancelRequest;
    if (!cancelled) {
      EndLong(copy, session);
      throw;
    }
  } catch (...) {
    EndLong(copy, session);
    throw;
  }
  EndLong(copy, session);
  return !cancelled;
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
  job.doing = QStringLiteral("Listing %1").arg(Quoted(path));
  job.work = [&](const quarvel::ProgressFn&) { quarvel::GZPOpenMain(copy, session, path); };
  RunLong(job, copy, session);
}

void TGZPMainWindow::MergeInBackground(const std::vector<std::string>& paths) {
  WindowCopy copy(*this, false);
  quarvel::Session session = session_;
  BackgroundJob job;
  job.doing = QStringLiteral("Listing %1 together").arg(paths.size());
  job.work = [&](const quarvel::ProgressFn&) {
    quarvel::GZPMultiSourceExecute(copy, session, paths);
  };
  RunLong(job, copy, session);
}

void TGZPMainWindow::AddInBackground(const std::vector<std::string>& files) {
  WindowCopy copy(*this, false);
  quarvel::Session session = session_;
  const std::string path = session.ArchivePath;
  // One level for the whole command; the slider cannot move while it runs.
  const int level = copy.CompressionLevel();
  std::vector<QString> names;
  std::vector<uint64_t> sizes;
  for (const std::string& file : files) {
    names.push_back(DisplayPath(file));
    sizes.push_back(SizeOfFile(file));
  }
  BackgroundJob job;
  job.doing = QStringLiteral("Adding %1 to %2").arg(FilesText(files.size()), Quoted(path));
  job.cancellable = true;
  job.total = std::accumulate(sizes.begin(), sizes.end(), uint64_t{0});
  job.fileAt = FileAtHand(std::move(names), std::move(sizes));
  job.work = [&](const quarvel::ProgressFn& progress) {
    const quarvel::AddResult result = quarvel::AddFiles(
        path, files, [level] { return level; }, progress);
    if (result.badSignature) {
      copy.SetStatusText(std::string(quarvel::status::kInvalidSignature));
      return;
    }
    quarvel::ShowArchive(copy, session, path, result.index);
    copy.SetStatusText(
        quarvel::status::WithChange(copy.StatusText(), quarvel::status::FilesAdded(result.added)));
  };
  if (!RunLong(job, copy, session)) SetStatusText(std::string(quarvel::status::kAddCancelled));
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
  job.doing = QStringLiteral("Deleting %1").arg(FilesText(chosen));
  job.cancellable = true;
  job.fileAt = [archives](uint64_t) { return archives.size() == 1 ? archives.front() : QString(); };
  job.work = [&](const quarvel::ProgressFn& progress) {
    quarvel::Delete1Click(copy, session, progress);
    if (copy.StatusText() == quarvel::status::kInvalidSignature) return;
    std::string text =
        quarvel::status::WithChange(copy.StatusText(), quarvel::status::FilesDeleted(chosen));
    if (quarvel::InterruptSignal() == quarvel::kCancelRequest)
      text += quarvel::status::kTooLateToCancel;
    copy.SetStatusText(text);
  };
  if (!RunLong(job, copy, session)) SetStatusText(std::string(quarvel::status::kDeleteCancelled));
}

}  // namespace quarvel::ui
