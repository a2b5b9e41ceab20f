/*
 * Opens the selected entry as a copy in a private folder and offers to put the copy back once it
 * has changed. OpenRow makes the copy, watches it and hands it to the desktop. A change seen by
 * the watcher restarts a short timer, and when that runs out OfferPutBack asks about the copies
 * due for an offer. An accepted one goes through runChange_, which the owner supplies. The owner
 * brackets its own changes with BeforeOwnChange and AfterOwnChange, and no question appears
 * between the two.
 */
#include "ui/OpenAndPutBack.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>

#include "core/Error.h"
#include "ui/DisplayText.h"
#include "ui/UiSeams.h"
#include "view/StatusTexts.h"

namespace quarvel::ui {

namespace {

// The static lives inside the function, so the hook exists from its first use whatever the order
// of static initialisation.
std::function<bool(const QUrl&)>& OpenUrlHook() {
  static std::function<bool(const QUrl&)> hook;
  return hook;
}

bool OpenWithDesktop(const QUrl& url) {
  return OpenUrlHook() ? OpenUrlHook()(url) : QDesktopServices::openUrl(url);
}

constexpr int kSettleMs = 300;

// The error box shows a message as the bytes of a path would show, so a translated message
// goes there in those bytes.
[[noreturn]] void Refuse(const QString& message) {
  throw Error(PathBytes(message));
}

}  // namespace

namespace seams {
// An empty function brings back the desktop's own opening.
void SetOpenUrlHook(std::function<bool(const QUrl&)> hook) {
  OpenUrlHook() = std::move(hook);
}
}  // namespace seams

OpenAndPutBack::OpenAndPutBack(QWidget* owner, QAbstractItemView* list, quarvel::Window& window,
                               RunChange runChange)
    : QObject(owner),
      owner_(owner),
      list_(list),
      window_(window),
      runChange_(std::move(runChange)),
      watcher_(new QFileSystemWatcher(this)),
      settle_(new QTimer(this)) {
  setObjectName(QStringLiteral("OpenAndPutBack"));
  open_ = new QAction(tr("Open"), this);
  open_->setObjectName(QStringLiteral("Open1"));
  // Shown in the menu; the keys are shortcuts of the window, as Delete's is.
  open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  // With the widget context the action's own shortcut does not compete with the window's QShortcut
  // for the same keys; Qt would report the two as ambiguous and run neither.
  open_->setShortcutContext(Qt::WidgetShortcut);
  // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), owner);
    shortcut->setObjectName(QStringLiteral("OpenKey"));
    connect(shortcut, &QShortcut::activated, this, &OpenAndPutBack::OpenRow);
  }
  connect(open_, &QAction::triggered, this, &OpenAndPutBack::OpenRow);
  // Single shot, and each start begins the wait anew, so a burst of changes leads to one offer.
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  connect(settle_, &QTimer::timeout, this, &OpenAndPutBack::OfferPutBack);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &OpenAndPutBack::CopyTouched);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &OpenAndPutBack::CopyTouched);
}

OpenAndPutBack::~OpenAndPutBack() {
  // Without an opened entry there is neither a folder nor a copy to remove.
  if (!copies_) return;
  copies_->RemoveSettled();
  QDir().rmdir(folder_);  // only when no copy stays in it
}

void OpenAndPutBack::BeforeOwnChange() {
  ownChange_ = true;
  if (copies_) copies_->BeforeOwnChange();
}

void OpenAndPutBack::AfterOwnChange() {
  // The copies are told while ownChange_ is still set, so the offer stays blocked until they have
  // taken the change in.
  if (copies_) copies_->AfterOwnChange();
  ownChange_ = false;
}

void OpenAndPutBack::EnsureFolder() {
  // The folder is made on the first open and then serves for the life of the window.
  if (copies_) return;
  QTemporaryDir made(QDir::tempPath() + QStringLiteral("/quarvel-open-XXXXXX"));
  if (!made.isValid())
    Refuse(tr("Cannot make a private folder for the copies: %1").arg(made.errorString()));
  made.setAutoRemove(false);  // a changed copy not put back outlives the window
  folder_ = made.path();
  // Set last, so a failure above leaves copies_ null and the next open tries again.
  copies_ = std::make_unique<quarvel::OpenCopies>(PathBytes(folder_));
}

void OpenAndPutBack::OpenRow() {
  RunCommand(owner_, [&] {
    const QModelIndex current = list_->currentIndex();
    std::optional<size_t> row;
    // The current row can be deselected, so it counts only when it is also selected. Otherwise the
    // first selected row is taken: with row 5 current but only 2 and 7 selected, row 2 is opened.
    if (current.isValid() && window_.IsSelected(static_cast<size_t>(current.row()))) {
      row = static_cast<size_t>(current.row());
    }
    for (size_t i = 0; !row && i < window_.RowCount(); ++i) {
      if (window_.IsSelected(i)) row = i;
    }
    if (!row) return;
    EnsureFolder();
    const quarvel::OpenCopy* copy = copies_->Make(window_, *row);
    if (!copy) {
      Refuse(tr("%1 cannot be opened: its name is unsafe")
                 .arg(QString::fromStdString(window_.RowAt(*row).Text(kColName))));
    }
    window_.SetStatusText(quarvel::status::OpenedAsCopy(copy->name, copy->file));
    const QString file = DisplayPath(copy->file);
    Watch(file);
    // The copy is already made and watched here, so it stays watched even when no program opens it
    // and the error is shown.
    if (!OpenWithDesktop(QUrl::fromLocalFile(file)))
      Refuse(tr("No program of the desktop opens %1").arg(file));
  });
}

// The folder is watched along with the file, because a program that saves by replacing the file
// ends the watch on the file itself; the folder still reports the new one.
void OpenAndPutBack::Watch(const QString& file) {
  watcher_->addPath(file);
  watcher_->addPath(QFileInfo(file).path());
}

// A copy saved by replacing the file drops out of the watcher: it is watched again.
void OpenAndPutBack::CopyTouched() {
  for (const QString& folder : watcher_->directories()) {
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
      if (!watcher_->files().contains(file.filePath())) watcher_->addPath(file.filePath());
    }
  }
  // Restarts the wait: changes at 0, 100 and 250 ms lead to one offer at about 550 ms.
  settle_->start();
}

void OpenAndPutBack::OfferPutBack() {
  if (!copies_) return;
  // Not over a command of the window's that is running, nor over another modal window.
  if (busy_ || ownChange_ || QApplication::activeModalWidget()) {
    settle_->start();
    return;
  }
  busy_ = true;
  for (const quarvel::OpenCopy* offer : copies_->ToOffer()) {
    // Held by value, as it names the copy both for the answer and inside the put back.
    const std::string file = offer->file;
    const bool putBack = AskPutBack(*offer);
    // Recorded for either answer, and before the put back starts.
    copies_->Answered(file);
    if (!putBack) continue;
    // Each put back has its own RunCommand, so one that fails shows its error and the loop goes on
    // to the next copy.
    RunCommand(owner_, [&] {
      runChange_(
          tr("Putting back %1").arg(DisplayName(offer->name)),
          [this, file](quarvel::Window& window, quarvel::Session& session,
                       const quarvel::StopRequest& stop, const quarvel::ProgressFn& progress) {
            copies_->PutBack(window, session, file, stop, progress);
          });
    });
  }
  busy_ = false;
}

bool OpenAndPutBack::AskPutBack(const quarvel::OpenCopy& copy) {
  QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                  tr("%1 has changed. Put it back into %2?")
                      .arg(DisplayName(copy.name), QFileInfo(DisplayPath(copy.archive)).fileName()),
                  QMessageBox::NoButton, owner_);
  box.setObjectName(QStringLiteral("PutBackQuestion"));
  box.setTextFormat(Qt::PlainText);
  QPushButton* putBack = box.addButton(tr("Put back"), QMessageBox::AcceptRole);
  putBack->setObjectName(QStringLiteral("PutBack"));
  QPushButton* notNow = box.addButton(tr("Not now"), QMessageBox::RejectRole);
  notNow->setObjectName(QStringLiteral("NotNow"));
  box.setDefaultButton(putBack);
  // Escape or closing the box counts as Not now, so the archive changes only after a press of Put
  // back.
  box.setEscapeButton(notNow);
  ExecModal(box);
  return box.clickedButton() == putBack;
}

}  // namespace quarvel::ui
