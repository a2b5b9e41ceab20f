#include "ui/BackgroundCommand.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "ops/Interrupt.h"
#include "ui/DisplayText.h"
#include "ui/UiSeams.h"

namespace quarvel::ui {

namespace {

constexpr int kPollMs = 50;
constexpr int kDialogWidth = 420;

// The hook lives in a function-local static and is returned by reference, so the setter and the
// run share one object. It is read and called on the window's thread.
std::function<void(QWidget&, uint64_t, uint64_t)>& ProgressHook() {
  static std::function<void(QWidget&, uint64_t, uint64_t)> hook;
  return hook;
}

// RunInBackground copies this hook when a run starts. The worker calls that copy, so setting
// another hook during a run affects the next run only.
std::function<void(uint64_t, uint64_t)>& WorkerProgressHook() {
  static std::function<void(uint64_t, uint64_t)> hook;
  return hook;
}

// What the worker reports, read by the window's thread.
struct SharedProgress {
  // The worker stores total before done and Update loads done before total, so a done value is not
  // paired with a total older than itself.
  std::atomic<uint64_t> done{0};
  std::atomic<uint64_t> total{0};
  mutable std::mutex itemLock;
  QString item;  // guarded by itemLock

  void SetItem(QString text) {
    const std::lock_guard<std::mutex> lock(itemLock);
    item = std::move(text);
  }
  // Returns a copy made under the lock, because the worker may replace the string as soon as the
  // lock is released.
  QString Item() const {
    const std::lock_guard<std::mutex> lock(itemLock);
    return item;
  }
};

// The item a command reports, as the window shows names and paths.
QString ShownItem(const quarvel::JobProgress& p) {
  // Entry names are decoded as Windows-1252 and paths by the file system's encoding, so the flag
  // decides which characters appear. The result is a separate QString that does not refer to the
  // reported bytes.
  return p.itemIsEntryName ? DisplayName(p.item) : DisplayPath(std::string(p.item));
}

// Close counts as input, so that no window goes away under a running command. Paint and timer
// events fall to the default and pass.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// Keeps user input away from every window but the progress dialog while a command runs, also before
// the dialog shows, so that no second command and no slider move can start meanwhile.
class InputBlocker : public QObject {
 public:
  // A filter on the application object sees the events of every object in its thread. The allowed
  // widget must outlive this blocker, since each filtered event may look at it.
  explicit InputBlocker(const QWidget* allowed) : allowed_(allowed) {
    qApp->installEventFilter(this);
  }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    // A window that is not a widget hands its input on to its widgets, and those are filtered.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Shortcut events may go to a QAction, which is not a widget. They are let through to the last
    // line so that menu shortcuts are swallowed too.
    if (!widget && event->type() != QEvent::Shortcut) return false;
    if (widget && (widget == allowed_ || allowed_->isAncestorOf(widget))) return false;
    // A close event starts out accepted. Swallowing it without ignoring it would make
    // QWidget::close go on and hide the window.
    if (event->type() == QEvent::Close) event->ignore();
    return true;
  }

 private:
  const QWidget* allowed_;
};

// The C locale gives a point as decimal mark whatever the user's locale: 1572864 bytes become
// "1.5".
QString Megabytes(uint64_t bytes) {
  return QLocale::c().toString(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// The modal dialog of a running command. It cannot be closed, and Escape presses Cancel.
class ProgressDialog : public QDialog {
 public:
  // Both job and stop are kept as references and must outlive the dialog.
  ProgressDialog(QWidget* parent, const BackgroundJob& job, quarvel::StopRequest& stop)
      : QDialog(parent), job_(job), stop_(stop) {
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(ApplicationTitle());
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    doing_ = AddLabel(layout, "ProgressDoing", job.doing);
    file_ = AddLabel(layout, "ProgressFile", QString());
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    bar_->setRange(0, 0);  // busy until a total is known
    layout->addWidget(bar_);
    bytes_ = AddLabel(layout, "ProgressBytes", QString());
    cancel_ =
        new QPushButton(QCoreApplication::translate("quarvel::ui::ProgressDialog", "Cancel"), this);
    cancel_->setObjectName(QStringLiteral("ProgressCancel"));
    // With auto-default on, Enter would press Cancel whenever that button has the focus.
    cancel_->setAutoDefault(false);
    cancel_->setEnabled(job.cancellable);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::Cancel);
    setFixedWidth(kDialogWidth);
  }

  void Show(const SharedProgress& progress) {
    Update(progress);
    show();
  }

  void Update(const SharedProgress& progress) {
    const uint64_t done = progress.done.load();
    const uint64_t total = progress.total.load();
    file_->setText(progress.Item());
    // With an unknown total only the file label changes. The return also keeps the division below
    // from dividing by zero.
    if (total == 0) return;
    bytes_->setText(QStringLiteral("%1 of %2 MB").arg(Megabytes(done), Megabytes(total)));
    // The bar stays busy until the first bytes are done, because one large file
    // reports only at its end.
    if (done == 0) return;
    // The bar counts in permille so that totals past 2 GiB fit its int.
    bar_->setRange(0, 1000);
    // 3 GiB of 4 GiB gives 750. The min holds the bar at 1000 when more bytes are reported than
    // the total announced.
    bar_->setValue(static_cast<int>(std::min<uint64_t>(done, total) * 1000 / total));
  }

  // Only asks for the stop; the dialog stays up until the worker has ended. Later calls do
  // nothing, so repeated Escape presses ask once.
  void Cancel() {
    if (!job_.cancellable || cancelled_) return;
    cancelled_ = true;
    stop_.Ask(quarvel::kCancelRequest);
    cancel_->setEnabled(false);
    doing_->setText(job_.doing + QStringLiteral("\nStopping at the next safe point..."));
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) Cancel();
    event->accept();
  }
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
  // QDialog::reject would hide the dialog while the worker still runs, so it is turned into a
  // Cancel.
  void reject() override { Cancel(); }

 private:
  QLabel* AddLabel(QVBoxLayout* layout, const char* name, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text keeps a file name such as "<b>x" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
  }

  const BackgroundJob& job_;
  quarvel::StopRequest& stop_;
  QLabel* doing_ = nullptr;
  QLabel* file_ = nullptr;
  QLabel* bytes_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The copy of the window
// ---------------------------------------------------------------------------------------

WindowCopy::WindowCopy(const quarvel::Window& window, bool withRows, bool hiddenToo) {
  collator_.setLocale(QLocale());
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
  SetCompressionLevel(window.CompressionLevel());
  if (!withRows) return;
  std::vector<Row> rows;
  if (hiddenToo) {
    rows.reserve(window.ListedRowCount());
    for (size_t i = 0; i < window.ListedRowCount(); ++i) rows.push_back(window.ListedRowAt(i));
    // The qualified call bypasses the override, so filling the copy does not set rowsChanged_.
    // Otherwise ApplyTo would rewrite the window's rows after a command that left them alone.
    MemoryWindow::AppendRows(std::move(rows));
    return;
  }
  rows.reserve(window.RowCount());
  for (size_t i = 0; i < window.RowCount(); ++i) rows.push_back(window.RowAt(i));
  MemoryWindow::AppendRows(std::move(rows));
  for (size_t i = 0; i < window.RowCount(); ++i)
    if (window.IsSelected(i)) MemoryWindow::SetSelected(i, true);
}

// The flag records the call, not a difference: setting the same text again still reaches the
// window through ApplyTo.
void WindowCopy::SetStatusText(const std::string& text) {
  MemoryWindow::SetStatusText(text);
  statusChanged_ = true;
}

void WindowCopy::ClearRows() {
  MemoryWindow::ClearRows();
  rowsChanged_ = true;
}

void WindowCopy::AppendRows(std::vector<Row> rows) {
  MemoryWindow::AppendRows(std::move(rows));
  rowsChanged_ = true;
}

void WindowCopy::SetAddingEnabled(bool enabled) {
  MemoryWindow::SetAddingEnabled(enabled);
  addingChanged_ = true;
}

int WindowCopy::ComparePaths(const std::string& a, const std::string& b) const {
  return collator_.compare(DisplayPath(a), DisplayPath(b));
}

// Must run on the window's thread, after the worker has ended. The selection is set after the rows
// because its indices refer to the new list, and it travels only along with changed rows.
void WindowCopy::ApplyTo(quarvel::Window& window) const {
  if (addingChanged_) window.SetAddingEnabled(AddingEnabled());
  if (rowsChanged_) {
    window.BeginUpdate();
    window.ClearRows();
    window.AppendRows(Rows());
    for (size_t i = 0; i < RowCount(); ++i)
      if (IsSelected(i)) window.SetSelected(i, true);
    window.EndUpdate();
  }
  if (statusChanged_) window.SetStatusText(StatusText());
}

// ---------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------

void RunInBackground(QWidget* parent, const BackgroundJob& job) {
  // A Cancel belongs to the command it was pressed in: each command has its own request.
  quarvel::StopRequest stop;
  SharedProgress progress;
  progress.total.store(job.total);
  progress.SetItem(job.firstItem);
  std::exception_ptr failure;
  const quarvel::ProgressFn report = [&progress,
                                      hook = WorkerProgressHook()](const quarvel::JobProgress& p) {
    progress.SetItem(ShownItem(p));
    progress.total.store(p.total);
    progress.done.store(p.done);
    if (hook) hook(p.done, p.total);
  };
  // The declaration order matters: locals are destroyed in reverse, so the blocker goes before the
  // dialog it points to, and the thread before the loop it signals.
  ProgressDialog dialog(parent, job, stop);
  InputBlocker blocker(&dialog);
  QEventLoop loop;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    // An exception leaving the thread's function would end the program. It is stored here and read
    // only after wait(), so it needs no lock.
    try {
      job.work(stop, report);
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  // Queued, because a direct quit arriving before exec() would be lost and the loop would then run
  // on. A queued one waits for the loop, however fast the worker ends.
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                   Qt::QueuedConnection);

  QTimer poll;
  poll.setInterval(kPollMs);
  // The signal is checked before the visibility test, so it also stops a command whose dialog has
  // not appeared yet.
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
    // A signal stops the command at its next safe point, as a Cancel does.
    if (const int signal = quarvel::SignalStop().Signal(); signal > 0 && stop.Signal() == 0)
      stop.Ask(signal);
    if (!dialog.isVisible()) return;
    dialog.Update(progress);
    if (ProgressHook()) ProgressHook()(dialog, progress.done.load(), progress.total.load());
  });
  // A command that ends within the delay shows no dialog. The dialog is also the timer's context
  // object: when this function returns first, destroying it cancels the call, which would
  // otherwise use locals that are gone.
  QTimer::singleShot(ProgressHook() ? 0 : kProgressDelayMs, &dialog, [&] {
    if (worker->isRunning()) dialog.Show(progress);
  });
  poll.start();
  worker->start();
  loop.exec();
  // The finished signal is sent shortly before the thread really ends, and a QThread must not be
  // destroyed while running.
  worker->wait();
  poll.stop();
  dialog.hide();
  if (failure) std::rethrow_exception(failure);
}

namespace seams {

void SetProgressHook(std::function<void(QWidget&, uint64_t, uint64_t)> hook) {
  ProgressHook() = std::move(hook);
}

void SetWorkerProgressHook(std::function<void(uint64_t, uint64_t)> hook) {
  WorkerProgressHook() = std::move(hook);
}

}  // namespace seams

}  // namespace quarvel::ui
