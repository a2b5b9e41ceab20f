// Runs long commands off the window's thread. The operation works on a worker thread against a
// copy of what it needs of the window, while the window keeps repainting but takes no input.
// After about half a second, a modal progress dialog shows what is being done, the file at hand
// and the bytes done, with Cancel where stopping is safe. The copy's changes are applied to the
// window afterwards, also after a failure.
#pragma once

#include <QCollator>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "ops/Job.h"
#include "view/MemoryWindow.h"

class QWidget;

namespace quarvel::ui {

// The window as a command on a worker thread sees it: the rows and their selection (when taken),
// the compression level at the moment the copy was made, and paths compared as the window compares
// them. The copy records what the command changes.
class WindowCopy : public quarvel::MemoryWindow {
 public:
  // With withRows, the copy also holds the rows and their selection. A command that
  // only lists needs neither. With hiddenToo, it holds every listed row instead, also those the
  // filter hides, and no selection.
  WindowCopy(const quarvel::Window& window, bool withRows, bool hiddenToo = false);

  void SetStatusText(const std::string& text) override;
  void ClearRows() override;
  void AppendRows(std::vector<Row> rows) override;
  void SetAddingEnabled(bool enabled) override;
  int ComparePaths(const std::string& a, const std::string& b) const override;

  // Gives window what the command changed: the rows (with their selection), the status
  // text and the enabled state of adding. What it left alone stays as it is.
  void ApplyTo(quarvel::Window& window) const;

 private:
  QCollator collator_;
  bool rowsChanged_ = false;
  bool statusChanged_ = false;
  bool addingChanged_ = false;
};

// One long command, with what its progress dialog shows.
struct BackgroundJob {
  QString doing;  // what is being done, as the dialog says it: "Adding 3 files to ..."
  // When true, the dialog offers Cancel, which asks the job's stop request: the command
  // stops at its next safe point.
  bool cancellable = false;
  // The bytes of the whole command where known before it starts, else 0.
  uint64_t total = 0;
  // What the dialog names as at hand until the command reports its progress.
  QString firstItem;
  // Runs on the worker thread; progress may be called from it at any time. stop is asked by
  // Cancel, and by SIGINT or SIGTERM (the program then closes once the command has ended).
  std::function<void(const quarvel::StopRequest& stop, const quarvel::ProgressFn& progress)> work;
};

// Runs job.work on a worker thread and returns when it has ended, rethrowing here whatever it
// threw; after a Cancel, that is quarvel::Interrupted with kCancelRequest. Meanwhile the event loop
// runs, so every window repaints, but user input reaches no window except the progress dialog. That
// dialog is modal to parent and appears after kProgressDelayMs.
void RunInBackground(QWidget* parent, const BackgroundJob& job);

inline constexpr int kProgressDelayMs = 500;

namespace seams {
// While a hook is set, the progress dialog appears at once instead of after the delay, and
// the hook is called on the window's thread each time the dialog is brought up to date,
// with the dialog, the bytes done and the bytes in all. Tests press its Cancel button from
// here. An empty function removes the hook.
void SetProgressHook(std::function<void(QWidget& dialog, uint64_t done, uint64_t total)> hook);
// While a hook is set, it is called on the worker thread each time the operation reports progress,
// before the operation goes on. Tests hold the operation here so that the window can act meanwhile.
void SetWorkerProgressHook(std::function<void(uint64_t done, uint64_t total)> hook);
}  // namespace seams

}  // namespace quarvel::ui
