/*
 * Turns a row of the list into a window on the entry's contents. ViewerLauncher reacts to a
 * double-click or Enter, reads the entry and hands the result to a new TViewerWindow. That window
 * holds either a message, when the read failed, or the page MakePage picks from the entry's name
 * and bytes. Viewers are children of the owner and delete themselves on close; the launcher's
 * event filter closes the open ones when the owner gets a Close event.
 */
#include "ui/ViewerWindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>
#include <string_view>

#include "core/Error.h"
#include "ui/DisplayText.h"
#include "ui/HexView.h"
#include "ui/PictureView.h"
#include "ui/SoundView.h"
#include "ui/UiSeams.h"
#include "view/Window.h"

namespace quarvel::ui {

namespace {

constexpr QSize kViewerSize(720, 540);

// The result borrows the vector's storage, so it must not outlive bytes or a change to them.
std::string_view View(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

QString TitleOf(const Row& row) {
  return DisplayName(row.Name()) + QStringLiteral(" - ") + DisplayPath(row.FullSourcePath());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The text page
// ---------------------------------------------------------------------------------------

TextView::TextView(const std::vector<uint8_t>& bytes, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TextPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  monospace_ = new QCheckBox(tr("Monospace font"), this);
  monospace_->setObjectName(QStringLiteral("MonospaceBox"));
  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName(QStringLiteral("TextView"));
  edit_->setReadOnly(true);
  edit_->setAccessibleName(tr("Text of the file"));
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_->setPlainText(DecodeText(View(bytes)));
  // Taken before the box can be toggled, so that switching it off brings back the font the edit
  // started with.
  const QFont proportional = edit_->font();
  connect(monospace_, &QCheckBox::toggled, this, [this, proportional](bool on) {
    edit_->setFont(on ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : proportional);
  });
  auto* strip = new QHBoxLayout;
  strip->setContentsMargins(4, 4, 4, 0);
  strip->addWidget(monospace_);
  strip->addStretch(1);
  layout->addLayout(strip);
  layout->addWidget(edit_, 1);
}

// ---------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------

TViewerWindow::TViewerWindow(QWidget* owner, const Row& row, EntryContent content)
    : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("ViewerWindow"));
  // Closing destroys the window, so a pointer from OpenViewer must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(TitleOf(row));
  resize(kViewerSize);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (!content.Ok()) {
    failed_ = true;
    layout->addWidget(MakeMessage(content.message));
  } else {
    // The bytes are moved, not copied, into shared storage, because a page may need them after
    // this constructor has returned and content is gone.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(content.bytes));
    layout->addWidget(MakePage(row, std::move(bytes)));
  }

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setObjectName(QStringLiteral("CloseKey"));
  connect(escape, &QShortcut::activated, this, &QWidget::close);
}

QWidget* TViewerWindow::MakeMessage(const std::string& message) {
  auto* label = new QLabel(DisplayPath(WithFullStop(message)), this);
  label->setObjectName(QStringLiteral("ViewerMessage"));
  // Automatic detection could take a message with angle brackets in it for rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setMargin(12);
  return label;
}

QWidget* TViewerWindow::MakePage(const Row& row,
                                 std::shared_ptr<const std::vector<uint8_t>> bytes) {
  // Decided while bytes is still held: the sound and hex branches give the pointer away, after
  // which it must not be dereferenced here.
  kind_ = EntryKindOf(row.Name(), View(*bytes));
  switch (kind_) {
    case EntryKind::Picture:
      return new PictureView(DecodePicture(row.Name(), View(*bytes)), this);
    case EntryKind::Sound:
      // The sound page gets a share in the bytes, as the hex page does. The text page decodes them
      // in its constructor and keeps no reference.
      return new SoundView(std::move(bytes), this);
    case EntryKind::Text:
      return new TextView(*bytes, this);
    case EntryKind::Binary:
      break;
  }
  return new HexView(std::move(bytes), this);
}

// ---------------------------------------------------------------------------------------
// Opening viewers from the list
// ---------------------------------------------------------------------------------------

ViewerLauncher::ViewerLauncher(QWidget* owner, QAbstractItemView* list,
                               const quarvel::Window& window)
    : QObject(owner), owner_(owner), list_(list), window_(window) {
  setObjectName(QStringLiteral("ViewerLauncher"));
  // The view's row number serves directly as an index into window_, so the list's model must
  // present the rows in window_'s order.
  connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) OpenViewer(static_cast<size_t>(index.row()));
  });
  // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* enter = new QShortcut(QKeySequence(key), list);
    // Limits the key to times when the list itself has the focus, which leaves Enter to the
    // owner's other widgets.
    enter->setContext(Qt::WidgetShortcut);
    enter->setObjectName(QStringLiteral("OpenViewerKey"));
    connect(enter, &QShortcut::activated, this, [this] {
      const QModelIndex current = list_->currentIndex();
      if (current.isValid()) OpenViewer(static_cast<size_t>(current.row()));
    });
  }
  owner->installEventFilter(this);
}

TViewerWindow* ViewerLauncher::OpenViewer(size_t row) {
  if (row >= window_.RowCount()) return nullptr;
  const Row& listed = window_.RowAt(row);
  // Assigned only once the constructor has finished, so it stays null if reading or building
  // throws.
  TViewerWindow* viewer = nullptr;
  // RunCommand shows the busy cursor while a large entry is read, and the error box
  // when memory runs out.
  RunCommand(owner_, [&] { viewer = new TViewerWindow(owner_, listed, ReadEntry(listed)); });
  if (viewer) viewer->show();
  return viewer;
}

bool ViewerLauncher::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees Close before the owner does. Closed viewers are deleted later, from the event
  // loop, so the list being walked keeps valid pointers.
  if (watched == owner_ && event->type() == QEvent::Close) {
    for (TViewerWindow* viewer : owner_->findChildren<TViewerWindow*>(Qt::FindDirectChildrenOnly))
      viewer->close();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quarvel::ui
