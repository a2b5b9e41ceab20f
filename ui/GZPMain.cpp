#include "ui/GZPMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <array>
#include <utility>

#include "ops/Folders.h"
#include "ops/Interrupt.h"
#include "ui/CommandButton.h"
#include "ui/DisplayText.h"
#include "ui/DragOut.h"
#include "ui/FileListModel.h"
#include "ui/FilterField.h"
#include "ui/ScreenFit.h"
#include "ui/StatusDisplay.h"
#include "ui/UiSeams.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/ViewerWindow.h"
#include "view/AddToArchive.h"
#include "view/DeleteRows.h"
#include "view/ListEvents.h"
#include "view/NewArchive.h"
#include "view/Opening.h"
#include "view/Sorting.h"

namespace quarvel::ui {

namespace {

// ---------------------------------------------------------------------------------------
// Designed sizes and texts
// ---------------------------------------------------------------------------------------

constexpr QPoint kWindowPlace(266, 285);
// How often the window looks for a SIGINT or SIGTERM.
constexpr int kInterruptWatchMs = 200;
constexpr QSize kWindowSize(583, 526);
constexpr int kStripHeight = 57;
constexpr int kStatusHeight = 19;
constexpr QSize kButtonSize(49, 57);
constexpr QSize kButtonPicture(44, 49);
constexpr int kMinimumListRows = 2;
constexpr int kStripMargin = 4;

// The dialogs' filters, translated where they are used (TGZPMainWindow's context).
const char* const kArchiveFilter =
    QT_TRANSLATE_NOOP("quarvel::ui::TGZPMainWindow", "Giants archives (*.GZP)|*.gzp");
const char* const kAddFilter =
    QT_TRANSLATE_NOOP("quarvel::ui::TGZPMainWindow",
                      "Giants files (*.ANM;*.GB2;*.GBS;*.GTI;*.SKN;*.TGA;*.WAV)|"
                      "*.ANM;*.GB2;*.GBS;*.GTI;*.SKN;*.TGA;*.WAV|All files (*.*)|*.*");

// ---------------------------------------------------------------------------------------
// The list's header: a column of width 0 at the right end can still be dragged open.
// QHeaderView finds no handle beyond the last section, so the strip just right of the
// end is given to the last column while it is zero wide.
// ---------------------------------------------------------------------------------------

class FilelistHeader : public QHeaderView {
 public:
  explicit FilelistHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

  // Room above the captions for the sort arrow.
  QSize sizeHint() const override { return QHeaderView::sizeHint() + QSize(0, kArrowHeight); }

 protected:
  // The sort arrow stands above the caption, in the middle, as on Windows, instead of taking room
  // at its right end, so that a caption as wide as its column still reads in full.
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    option->sortIndicator = QStyleOptionHeader::None;
  }

  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (!isSortIndicatorShown() || logicalIndex != sortIndicatorSection() || rect.width() <= 0)
      return;
    // A small filled triangle: pointing up for an ascending sort, down for a descending one.
    const int left = rect.center().x() - kArrowWidth / 2;
    const int top = rect.top() + 1;
    const bool up = sortIndicatorOrder() == Qt::AscendingOrder;
    const QPolygon triangle = up ? QPolygon({QPoint(left, top + kArrowHeight),
                                             QPoint(left + kArrowWidth, top + kArrowHeight),
                                             QPoint(left + kArrowWidth / 2, top)})
                                 : QPolygon({QPoint(left, top), QPoint(left + kArrowWidth, top),
                                             QPoint(left + kArrowWidth / 2, top + kArrowHeight)});
    painter->save();
    // The base class leaves the painter clipped to nothing.
    painter->setClipRect(rect, Qt::ReplaceClip);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(triangle);
    painter->restore();
  }

  void mousePressEvent(QMouseEvent* event) override {
    const int hidden = HiddenTailAt(event->position().toPoint().x());
    if (event->button() == Qt::LeftButton && hidden >= 0) {
      resizing_ = hidden;
      pressX_ = event->position().toPoint().x();
      return;
    }
    QHeaderView::mousePressEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    const int x = event->position().toPoint().x();
    if (resizing_ >= 0) {
      resizeSection(resizing_, qMax(0, x - pressX_));
      return;
    }
    QHeaderView::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton && HiddenTailAt(x) >= 0) setCursor(Qt::SplitHCursor);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (resizing_ >= 0) {
      resizing_ = -1;
      return;
    }
    QHeaderView::mouseReleaseEvent(event);
  }

 private:
  // The last column when it is zero wide and x lies in the grip just past its edge; otherwise -1.
  int HiddenTailAt(int x) const {
    if (count() == 0) return -1;
    const int last = logicalIndex(count() - 1);
    if (isSectionHidden(last) || sectionSize(last) != 0) return -1;
    const int edge = sectionViewportPosition(last);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    return (x >= edge && x <= edge + 2 * grip) ? last : -1;
  }

  static constexpr int kArrowWidth = 8;
  static constexpr int kArrowHeight = 4;
  int resizing_ = -1;  // the column being dragged open, or -1
  int pressX_ = 0;
};

// Columns designed narrower than this are meant to cut their caption (Source at 20);
// the others read in full.
constexpr int kFullCaptionWidth = 50;

// The header's font, or a smaller size of it, in which every caption of a column designed
// wide enough fits its designed width.
QFont FittingHeaderFont(const QHeaderView& header) {
  const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  QFont font = header.font();
  for (int size = QFontInfo(font).pixelSize(); size > 7; --size) {
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    bool fits = true;
    for (int column = 0; column < kColumnCount; ++column) {
      const int width = kColumnWidths[static_cast<size_t>(column)];
      if (width >= kFullCaptionWidth &&
          metrics.horizontalAdvance(ColumnCaption(column)) + 2 * margin > width)
        fits = false;
    }
    if (fits) break;
  }
  return font;
}

// True when the cell's text is wider than the room the view gives it.
bool IsCut(const QTableView& view, const QModelIndex& index) {
  const QString text = index.data(Qt::DisplayRole).toString();
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  return view.fontMetrics().horizontalAdvance(text) > view.visualRect(index).width() - 2 * margin;
}

// ---------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------

bool IsArchivePath(const QString& path) {
  return path.endsWith(QStringLiteral(".gzp"), Qt::CaseInsensitive) && QFileInfo(path).isFile();
}

// The local files and folders of a drag, or an empty list when anything else (a web
// address, a device) is in it: neither opening nor adding can do anything with those.
QStringList LocalFilesOf(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    const QFileInfo info(url.toLocalFile());
    if (!url.isLocalFile() || !(info.isFile() || info.isDir())) return {};
    files.append(url.toLocalFile());
  }
  return files;
}

std::vector<std::string> PathBytesOf(const QStringList& paths) {
  std::vector<std::string> bytes;
  bytes.reserve(static_cast<size_t>(paths.size()));
  for (const QString& path : paths) bytes.push_back(PathBytes(path));
  return bytes;
}

// A pattern in both letter cases; "*.*" becomes "*", which matches every name.
QStringList PatternVariants(const QString& pattern) {
  if (pattern == QStringLiteral("*.*")) return {QStringLiteral("*")};
  QStringList variants{pattern};
  for (const QString& other : {pattern.toLower(), pattern.toUpper()})
    if (!variants.contains(other)) variants.append(other);
  return variants;
}

}  // namespace

QStringList NameFiltersOf(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      patterns.append(PatternVariants(pattern.trimmed()));
    // The dialog shows the description only (HideNameFilterDetails); Qt reads the
    // patterns from the last parenthesised group.
    filters.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')'));
  }
  return filters;
}

// ---------------------------------------------------------------------------------------
// Construction: every control at its designed place
// ---------------------------------------------------------------------------------------

TGZPMainWindow::TGZPMainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("GZPMainWindow"));
  setWindowTitle(QStringLiteral("Quarvel"));
  setAcceptDrops(true);
  pathCollator_.setLocale(QLocale());
  pathCollator_.setCaseSensitivity(Qt::CaseInsensitive);

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("Client"));
  setCentralWidget(central);
  central->installEventFilter(this);

  BuildActions();
  BuildCommandStrip(central);
  BuildSlider(central);
  BuildFilelist(central);
  BuildFilterField(central);
  new ViewerLauncher(this, Filelist, *this);
  new DragOut(this, Filelist, model_, *this);
  BuildPopupMenu();
  BuildEntryCommands();
  BuildUndoAndOpen();
  BuildStatusBar();
  BuildFileDialogs();
  SetTabOrder();
  WatchForInterrupts();

  // The filter field comes on top of the designed height, so the list keeps its designed size.
  const QRect frame =
      RememberedFrame(QRect(kWindowPlace, kWindowSize + QSize(0, FilterEdit->height())));
  move(frame.topLeft());
  resize(frame.size());
  KeepOnScreen(this, frame);
  LayoutControls();
  SetMinimumClientSize();
  RestoreSettings();
}

TGZPMainWindow::~TGZPMainWindow() {
  SaveSettings();
}

// SIGINT and SIGTERM only ask the program to stop (see ops/Interrupt.h). A command running in the
// background stops at its next safe point, and the window closes once it has ended.
void TGZPMainWindow::WatchForInterrupts() {
  auto* watch = new QTimer(this);
  watch->setObjectName(QStringLiteral("InterruptWatch"));
  connect(watch, &QTimer::timeout, this, [this] {
    // A long command stops at its next safe point first; the window closes after it.
    if (quarvel::SignalStop().Signal() > 0 && !busy_) close();
  });
  watch->start(kInterruptWatchMs);
}

QAction* TGZPMainWindow::MakeAction(const char* name, const QString& text) {
  auto* action = new QAction(text, this);
  action->setObjectName(QString::fromLatin1(name));
  addAction(action);  // so a shortcut of it works anywhere in the window
  return action;
}

void TGZPMainWindow::BuildActions() {
  GZPNew = MakeAction("GZPNew", tr("New"));
  GZPOpen = MakeAction("GZPOpen", tr("Open"));
  GZPAdd = MakeAction("GZPAdd", tr("Add"));
  GZPExtract = MakeAction("GZPExtract", tr("Extract"));
  GZPMultiSource = MakeAction("GZPMultiSource", tr("Multi-source"));
  GZPHelp = MakeAction("GZPHelp", tr("Help"));
  GZPAbout = MakeAction("GZPAbout", tr("About"));
  GZPNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  GZPOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  GZPHelp->setShortcut(QKeySequence(Qt::Key_F1));
  GZPAdd->setShortcut(QKeySequence(Qt::Key_Insert));
  GZPExtract->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  GZPMultiSource->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  QuitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  QuitKey->setObjectName(QStringLiteral("QuitKey"));
  // Closing, as the window's frame does; a long command holds the event loop until it ends.
  connect(QuitKey, &QShortcut::activated, this, &QWidget::close);
  connect(GZPNew, &QAction::triggered, this, &TGZPMainWindow::GZPNewExecute);
  connect(GZPOpen, &QAction::triggered, this, &TGZPMainWindow::GZPOpenClick);
  connect(GZPAdd, &QAction::triggered, this, &TGZPMainWindow::GZPAddExecute);
  connect(GZPExtract, &QAction::triggered, this, &TGZPMainWindow::GZPExtractExecute);
  connect(GZPMultiSource, &QAction::triggered, this, &TGZPMainWindow::GZPMultiSourceExecute);
  connect(GZPHelp, &QAction::triggered, this, &TGZPMainWindow::HelpGZPClick);
  connect(GZPAbout, &QAction::triggered, this, &TGZPMainWindow::GZPAboutExecute);
}

QToolButton* TGZPMainWindow::MakeButton(QWidget* parent, const char* name, int left,
                                        const char* picture, QAction* command,
                                        const QString& description) {
  auto* button =
      new CommandButton(parent, QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(picture)),
                        command, description);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(QRect(QPoint(left, 0), kButtonSize));
  button->setIconSize(kButtonPicture);
  return button;
}

void TGZPMainWindow::BuildCommandStrip(QWidget* strip) {
  Bevel1 = new QFrame(strip);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::Panel);
  Bevel1->setFrameShadow(QFrame::Sunken);
  NewGZP = MakeButton(strip, "NewGZP", 0, "new", GZPNew, tr("Makes a new, empty archive"));
  OpenGZP =
      MakeButton(strip, "OpenGZP", 48, "open", GZPOpen, tr("Opens an archive and lists its files"));
  AddGZP = MakeButton(strip, "AddGZP", 96, "add", GZPAdd, tr("Adds files to the open archive"));
  ExtractGZP = MakeButton(strip, "ExtractGZP", 144, "extract", GZPExtract,
                          tr("Writes files of the list into a folder"));
  MultiGZP = MakeButton(strip, "MultiGZP", 192, "multi-source", GZPMultiSource,
                        tr("Lists the files of several archives together"));
  HelpGZP = MakeButton(strip, "HelpGZP", 240, "help", GZPHelp, tr("Shows the help window"));
  AboutGZP = MakeButton(strip, "AboutGZP", 288, "about", GZPAbout,
                        tr("Shows the program's version and author"));
}

// The labels stand at designed places that leave room for a small font only: the font
// shrinks until each label fits in front of the next control.
void TGZPMainWindow::FitStripLabels() {
  const std::array<std::pair<QLabel*, int>, 6> room = {{{Label1, 408 - 344},
                                                        {Label6, 408 - 344},
                                                        {Label2, 440 - 408},
                                                        {Label3, 488 - 440},
                                                        {Label4, 520 - 488},
                                                        {Label5, 560 - 520}}};
  QFont font = Label1->font();
  for (int size = QFontInfo(font).pixelSize(); size > 7; --size) {
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    const bool fits = std::all_of(room.begin(), room.end(), [&](const auto& entry) {
      return metrics.horizontalAdvance(entry.first->text()) < entry.second;
    });
    if (fits) break;
  }
  for (const auto& [label, width] : room) {
    label->setFont(font);
    label->adjustSize();
  }
}

void TGZPMainWindow::BuildSlider(QWidget* strip) {
  auto label = [strip](const char* name, const QString& text, int left, int top) {
    auto* result = new QLabel(text, strip);
    result->setObjectName(QString::fromLatin1(name));
    result->move(left, top);
    result->adjustSize();
    return result;
  };
  Label1 = label("Label1", tr("Compression"), 344, 18);
  Label6 = label("Label6", tr("(for adding)"), 344, 32);
  Label2 = label("Label2", tr("Best"), 408, 34);
  Label3 = label("Label3", tr("Medium"), 440, 34);
  Label4 = label("Label4", tr("Fast"), 488, 34);
  Label5 = label("Label5", tr("None"), 520, 34);
  FitStripLabels();

  CompressionSlider = new QSlider(Qt::Horizontal, strip);
  CompressionSlider->setObjectName(QStringLiteral("CompressionSlider"));
  CompressionSlider->setGeometry(408, 2, 137, 33);
  CompressionSlider->setRange(0, 3);
  CompressionSlider->setPageStep(1);
  CompressionSlider->setTickPosition(QSlider::TicksBelow);
  CompressionSlider->setTickInterval(1);
  CompressionSlider->setValue(2);
  CompressionSlider->setToolTip(tr("Please note that good compression may take forever"));
  CompressionSlider->setAccessibleName(tr("Compression"));
  CompressionSlider->setAccessibleDescription(tr("How strongly added files are compressed"));
  // Connected after the initial position is set, so only moves report a text.
  connect(CompressionSlider, &QSlider::valueChanged, this,
          &TGZPMainWindow::CompressionSliderChange);
}

void TGZPMainWindow::BuildFilelist(QWidget* central) {
  model_ = new FileListModel(this);
  Filelist = new QTableView(central);
  Filelist->setObjectName(QStringLiteral("Filelist"));
  Filelist->setAccessibleName(tr("Files"));
  Filelist->setHorizontalHeader(new FilelistHeader(Filelist));
  Filelist->setModel(model_);
  Filelist->setSelectionBehavior(QAbstractItemView::SelectRows);
  Filelist->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Filelist->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Filelist->setSortingEnabled(false);
  Filelist->setShowGrid(false);
  Filelist->setWordWrap(false);
  Filelist->setTabKeyNavigation(false);
  Filelist->setCornerButtonEnabled(false);
  Filelist->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  Filelist->setContextMenuPolicy(Qt::CustomContextMenu);

  // Every row has the same height and no contents are measured, so that 100,000 rows list at once.
  QHeaderView* rows = Filelist->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(Filelist->fontMetrics().height() + 4);

  QHeaderView* header = Filelist->horizontalHeader();
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsClickable(true);
  header->setSectionsMovable(true);  // the order is remembered between runs
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setFont(FittingHeaderFont(*header));
  header->setSortIndicatorShown(false);
  for (int column = 0; column < kColumnCount; ++column)
    header->resizeSection(column, kColumnWidths[static_cast<size_t>(column)]);

  connect(header, &QHeaderView::sectionClicked, this, &TGZPMainWindow::FilelistColumnClick);
  Filelist->viewport()->installEventFilter(this);
  QItemSelectionModel* selection = Filelist->selectionModel();
  connect(selection, &QItemSelectionModel::selectionChanged, this,
          [this] { InvalidateSelectionCache(); });
  auto invalidate = [this] { InvalidateSelectionCache(); };
  connect(model_, &QAbstractItemModel::modelReset, this, invalidate);
  connect(model_, &QAbstractItemModel::layoutChanged, this, invalidate);
  connect(model_, &QAbstractItemModel::rowsInserted, this, invalidate);
}

void TGZPMainWindow::BuildPopupMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  auto entry = [this](const char* name, const QString& text) {
    QAction* action = PopupMenu1->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  Add1 = entry("Add1", tr("Add..."));
  Delete1 = entry("Delete1", tr("Delete..."));
  Extract1 = entry("Extract1", tr("Extract..."));
  N1 = PopupMenu1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  Selectall1 = entry("Selectall1", tr("Select all"));
  Deselectall1 = entry("Deselectall1", tr("Deselect all"));

  // Through the commands, so "Add..." is as inert as the Add button while adding is off.
  connect(Add1, &QAction::triggered, GZPAdd, &QAction::trigger);
  connect(Extract1, &QAction::triggered, GZPExtract, &QAction::trigger);
  connect(Delete1, &QAction::triggered, this, &TGZPMainWindow::Delete1Click);
  connect(Selectall1, &QAction::triggered, this, &TGZPMainWindow::Selectall1Click);
  connect(Deselectall1, &QAction::triggered, this, &TGZPMainWindow::Deselectall1Click);
  connect(Filelist, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupMenu1->popup(Filelist->viewport()->mapToGlobal(at)); });

  // Ctrl+A works anywhere in the window. It is kept off the menu entry so that the
  // menu looks as designed.
  SelectAllKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
  SelectAllKey->setObjectName(QStringLiteral("SelectAllKey"));
  connect(SelectAllKey, &QShortcut::activated, this, &TGZPMainWindow::Selectall1Click);
  DeleteKey = new QShortcut(QKeySequence(QKeySequence::Delete), this);
  DeleteKey->setObjectName(QStringLiteral("DeleteKey"));
  connect(DeleteKey, &QShortcut::activated, this, &TGZPMainWindow::Delete1Click);
}

void TGZPMainWindow::BuildStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(kStatusHeight);
  StatusText = new QLabel(StatusBar1);
  StatusText->setObjectName(QStringLiteral("StatusText"));
  // Paths are shown as they are, never as markup; a long one must not widen the window.
  StatusText->setTextFormat(Qt::PlainText);
  StatusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusBar1->addWidget(StatusText, 1);
  setStatusBar(StatusBar1);
}

TGZPMainWindow::RememberedDialog TGZPMainWindow::MakeFileDialog(const char* name,
                                                                const QString& filter, bool save,
                                                                bool multiple) {
  auto* dialog = new QFileDialog(this);
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile
                           : (multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
  dialog->setNameFilters(NameFiltersOf(filter));
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !save);
  dialog->setDefaultSuffix(QString());
  dialog->setSizeGripEnabled(true);
  // The dialog is only hidden when it closes, and a completion list it showed would stay
  // over the main window and eat the next click there.
  connect(dialog, &QDialog::finished, dialog, [dialog] {
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
      if (QAbstractItemView* popup = completer->popup()) popup->hide();
  });
  RememberedDialog remembered;
  remembered.dialog = dialog;
  remembered.lastFilter = dialog->nameFilters().constFirst();
  return remembered;
}

void TGZPMainWindow::BuildFileDialogs() {
  const QString archives = tr(kArchiveFilter);
  OpenDialog = MakeFileDialog("OpenDialog", archives, false, false);
  SaveDialog = MakeFileDialog("SaveDialog", archives, true, false);
  MultisourceOpenDialog = MakeFileDialog("MultisourceOpenDialog", archives, false, true);
  AddDialog = MakeFileDialog("AddDialog", tr(kAddFilter), false, true);
  ReplaceDialog = MakeFileDialog("ReplaceDialog", tr(kAddFilter), false, true);
}

void TGZPMainWindow::SetTabOrder() {
  const QList<QWidget*> order = {NewGZP,     OpenGZP, AddGZP,   ExtractGZP,
                                 MultiGZP,   HelpGZP, AboutGZP, CompressionSlider,
                                 FilterEdit, Filelist};
  for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void TGZPMainWindow::LayoutControls() {
  const QWidget* central = centralWidget();
  Bevel1->setGeometry(0, 0, central->width(), kStripHeight);
  Bevel1->lower();
  const int field = FilterEdit->height();
  FilterEdit->setGeometry(0, kStripHeight, central->width(), field);
  Filelist->setGeometry(0, kStripHeight + field, central->width(),
                        qMax(0, central->height() - kStripHeight - field));
}

bool TGZPMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (FilterEdit && watched == centralWidget() && event->type() == QEvent::Resize) LayoutControls();
  if (Filelist && watched == Filelist->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    FilelistClick();
  if (Filelist && watched == Filelist->viewport() && event->type() == QEvent::ToolTip) {
    ShowCutText(static_cast<QHelpEvent*>(event));
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Shows a cell's whole text as its tool tip, but only where the column cuts it.
void TGZPMainWindow::ShowCutText(QHelpEvent* event) {
  const QModelIndex index = Filelist->indexAt(event->pos());
  if (!index.isValid() || !IsCut(*Filelist, index)) {
    QToolTip::hideText();
    return;
  }
  QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(),
                     Filelist->viewport(), Filelist->visualRect(index));
}

// Small enough for a small screen, large enough that every control of the strip and a
// few rows of the list stay in reach.
void TGZPMainWindow::SetMinimumClientSize() {
  int stripWidth = 0;
  for (const QWidget* control :
       Bevel1->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (control != Bevel1 && control != Filelist && control != FilterEdit)
      stripWidth = qMax(stripWidth, control->geometry().right() + 1);
  const int listHeight = Filelist->horizontalHeader()->sizeHint().height() +
                         kMinimumListRows * Filelist->verticalHeader()->defaultSectionSize() +
                         2 * Filelist->frameWidth();
  setMinimumSize(stripWidth + kStripMargin,
                 kStripHeight + FilterEdit->height() + listHeight + kStatusHeight);
}

// ---------------------------------------------------------------------------------------
// What the operations see of the window
// ---------------------------------------------------------------------------------------

void TGZPMainWindow::SetStatusText(const std::string& text) {
  statusBytes_ = text;
  StatusText->setText(ShownStatus(text));
}

std::string TGZPMainWindow::ShownStatusText() const {
  return statusBytes_;
}

void TGZPMainWindow::ClearRows() {
  model_->ClearRows();
  ShowFilterCount();
  // A new listing is in index order, whatever the last sort was.
  Filelist->horizontalHeader()->setSortIndicatorShown(false);
}

void TGZPMainWindow::AppendRows(std::vector<Row> rows) {
  model_->AppendRows(std::move(rows));
  ShowFilterCount();
}

size_t TGZPMainWindow::RowCount() const {
  return model_->RowCount();
}

const Row& TGZPMainWindow::RowAt(size_t index) const {
  return model_->RowAt(index);
}

void TGZPMainWindow::RebuildSelectionCache() const {
  selectionCache_.assign(model_->RowCount(), false);
  for (const QItemSelectionRange& range : Filelist->selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row)
      selectionCache_[static_cast<size_t>(row)] = true;
  selectionCacheValid_ = true;
}

bool TGZPMainWindow::IsSelected(size_t index) const {
  if (!selectionCacheValid_) RebuildSelectionCache();
  return selectionCache_.at(index);
}

void TGZPMainWindow::SetSelected(size_t index, bool selected) {
  const QModelIndex row = model_->index(static_cast<int>(index), 0);
  if (!row.isValid()) return;
  Filelist->selectionModel()->select(
      row, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
               QItemSelectionModel::Rows);
}

void TGZPMainWindow::SetAllSelected(bool selected) {
  QItemSelectionModel* selection = Filelist->selectionModel();
  if (!selected) {
    selection->clearSelection();
    return;
  }
  const int rows = model_->rowCount();
  if (rows == 0) return;
  const QItemSelection all(model_->index(0, 0), model_->index(rows - 1, kColumnCount - 1));
  selection->select(all, QItemSelectionModel::ClearAndSelect);
}

// Shows the column and direction of a sort code in the header. Column c sorts ascending
// with code 2c + 2 and descending with 2c + 3.
void TGZPMainWindow::ShowSortIndicator(int32_t code) {
  QHeaderView* header = Filelist->horizontalHeader();
  const int column = code / 2 - 1;
  if (column < 0 || column >= kColumnCount) {
    header->setSortIndicatorShown(false);
    return;
  }
  header->setSortIndicator(column, code % 2 == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
  header->setSortIndicatorShown(true);
}

void TGZPMainWindow::SortRowsByCode(int32_t code) {
  model_->SortRowsByCode(code);
  ShowSortIndicator(code);
}

void TGZPMainWindow::BeginUpdate() {
  if (updateDepth_++ == 0) Filelist->setUpdatesEnabled(false);
}

void TGZPMainWindow::EndUpdate() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ == 0) Filelist->setUpdatesEnabled(true);
}

void TGZPMainWindow::SetAddingEnabled(bool enabled) {
  AddGZP->setEnabled(enabled);
  GZPAdd->setEnabled(enabled);
  GZPReplace->setEnabled(enabled);
  CompressionSlider->setEnabled(enabled);
}

int TGZPMainWindow::CompressionLevel() const {
  return CompressionSlider->value();
}

int TGZPMainWindow::ComparePaths(const std::string& a, const std::string& b) const {
  return pathCollator_.compare(DisplayPath(a), DisplayPath(b));
}

// ---------------------------------------------------------------------------------------
// File dialogs
// ---------------------------------------------------------------------------------------

void TGZPMainWindow::SetNextFileNames(const QStringList& names) {
  fileDialogSeam_ = true;
  fileAnswers_.push_back(names);
}

std::optional<QStringList> TGZPMainWindow::AskFiles(RememberedDialog& remembered) {
  QFileDialog& dialog = *remembered.dialog;
  // The dialog reopens as it was last confirmed, which undoes whatever a cancelled showing changed.
  dialog.selectNameFilter(remembered.lastFilter);
  if (remembered.lastFile.isEmpty()) {
    dialog.setDirectory(QDir::currentPath());
    dialog.selectFile(QString());
  } else {
    dialog.selectFile(remembered.lastFile);
  }

  QStringList chosen;
  if (fileDialogSeam_) {
    if (!fileAnswers_.empty()) {
      chosen = fileAnswers_.front();
      fileAnswers_.pop_front();
    }
  } else if (ExecModal(dialog) == QDialog::Accepted) {
    chosen = dialog.selectedFiles();
  }
  if (chosen.isEmpty()) return std::nullopt;
  remembered.lastFile = chosen.constFirst();
  remembered.lastFilter = dialog.selectedNameFilter();
  return chosen;
}

std::optional<std::string> TGZPMainWindow::AskOneFile(RememberedDialog& remembered) {
  const std::optional<QStringList> chosen = AskFiles(remembered);
  if (!chosen) return std::nullopt;
  return PathBytes(chosen->constFirst());
}

std::optional<std::vector<std::string>> TGZPMainWindow::AskManyFiles(RememberedDialog& remembered) {
  const std::optional<QStringList> chosen = AskFiles(remembered);
  if (!chosen) return std::nullopt;
  return PathBytesOf(*chosen);
}

// ---------------------------------------------------------------------------------------
// Commands: show a dialog, run the operation
// ---------------------------------------------------------------------------------------

void TGZPMainWindow::GZPOpenMain(const std::string& path) {
  RunCommand(this, [&] { OpenInBackground(path); });
}

void TGZPMainWindow::OpenFromCommandLine(const std::vector<std::string>& arguments) {
  RunCommand(this, [&] { quarvel::OpenFromCommandLine(*this, session_, arguments); });
  if (!arguments.empty()) RememberListedArchive(arguments.front());
  FitSourceColumn();
  ApplyRememberedSort();
}

void TGZPMainWindow::GZPNewExecute() {
  const std::optional<std::string> chosen = AskOneFile(SaveDialog);
  RunCommand(this, [&] { quarvel::GZPNewExecute(*this, session_, chosen); });
}

void TGZPMainWindow::GZPOpenClick() {
  const std::optional<std::string> chosen = AskOneFile(OpenDialog);
  if (chosen) RunCommand(this, [&] { OpenInBackground(*chosen); });
}

void TGZPMainWindow::GZPAddExecute() {
  const std::optional<std::vector<std::string>> chosen = AskManyFiles(AddDialog);
  if (chosen) RunCommand(this, [&] { AddInBackground(*chosen); });
}

void TGZPMainWindow::GZPExtractExecute() {
  TExtractForm form(this, *this, [this] { quarvel::ListAgain(*this, session_); });
  ExecModal(form);
}

void TGZPMainWindow::GZPMultiSourceExecute() {
  const std::optional<std::vector<std::string>> chosen = AskManyFiles(MultisourceOpenDialog);
  if (!chosen) {
    quarvel::GZPMultiSourceExecute(*this, session_, chosen);  // says it was cancelled
    return;
  }
  RunCommand(this, [&] { MergeInBackground(*chosen); });
}

void TGZPMainWindow::HelpGZPClick() {
  THelpScreen help(this);
  ExecModal(help);
}

void TGZPMainWindow::GZPAboutExecute() {
  TAboutWindow about(this);
  ExecModal(about);
}

void TGZPMainWindow::CompressionSliderChange(int position) {
  quarvel::CompressionSliderChange(*this, position);
}

void TGZPMainWindow::FilelistClick() {
  quarvel::FilelistClick(*this);
}

void TGZPMainWindow::FilelistColumnClick(int column) {
  RunCommand(this, [&] { quarvel::FilelistColumnClick(*this, session_, column); });
}

void TGZPMainWindow::Delete1Click() {
  RunCommand(this, [&] { DeleteInBackground(); });
}

void TGZPMainWindow::UndoClick() {
  RunCommand(this, [&] { UndoInBackground(); });
}

void TGZPMainWindow::Selectall1Click() {
  quarvel::Selectall1Click(*this);
}

void TGZPMainWindow::Deselectall1Click() {
  quarvel::Deselectall1Click(*this);
}

// ---------------------------------------------------------------------------------------
// Drag and drop: dropped archives open as Open or the multi-source view would open them;
// other files dropped on the list are added as Add would add them.
// ---------------------------------------------------------------------------------------

TGZPMainWindow::DropKind TGZPMainWindow::DropKindOf(const QMimeData* data, QPoint position) const {
  // The window takes no input while a modal window is shown, and no drop either.
  if (QApplication::activeModalWidget()) return DropKind::None;
  // Rows dragged out of the list and back onto it run no command.
  if (IsDragFromHere(data)) return DropKind::None;
  const QStringList files = LocalFilesOf(data);
  if (files.isEmpty()) return DropKind::None;
  if (std::all_of(files.begin(), files.end(), IsArchivePath))
    return files.size() == 1 ? DropKind::OpenOne : DropKind::MultiSource;
  const QRect list(Filelist->mapTo(this, QPoint(0, 0)), Filelist->size());
  if (AddGZP->isEnabled() && list.contains(position)) return DropKind::AddFiles;
  return DropKind::None;
}

void TGZPMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (DropKindOf(event->mimeData(), event->position().toPoint()) != DropKind::None)
    event->acceptProposedAction();
}

void TGZPMainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (DropKindOf(event->mimeData(), event->position().toPoint()) != DropKind::None)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TGZPMainWindow::dropEvent(QDropEvent* event) {
  const DropKind kind = DropKindOf(event->mimeData(), event->position().toPoint());
  if (kind == DropKind::None) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Run after the drop has returned, so the program the files came from is not kept
  // waiting by a long command or an error box.
  Drop drop{kind, PathBytesOf(LocalFilesOf(event->mimeData()))};
  QMetaObject::invokeMethod(
      this, [this, drop = std::move(drop)]() mutable { RunDrop(std::move(drop)); },
      Qt::QueuedConnection);
}

// A modal window opened after the drop runs this call from its own event loop; the
// command then waits until that window has closed, so nothing changes under a dialog.
void TGZPMainWindow::RunDrop(Drop drop) {
  if (busy_) {
    waitingDrop_ = std::move(drop);  // run when the long command has ended
    return;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    WaitForModalWindow(modal, std::move(drop));
    return;
  }
  const std::vector<std::string>& paths = drop.paths;
  RunCommand(this, [&] {
    switch (drop.kind) {
      case DropKind::OpenOne:
        OpenInBackground(paths.front());
        break;
      case DropKind::MultiSource:
        MergeInBackground(paths);
        break;
      case DropKind::AddFiles:
        // Adding may have been switched off since the drop. A folder adds the files
        // directly inside it, as gzp add does; one that holds none adds nothing.
        if (AddGZP->isEnabled()) {
          const std::vector<std::string> files = FilesOfFolders(paths, false);
          if (!files.empty()) AddInBackground(files);
        }
        break;
      case DropKind::None:
        break;
    }
  });
}

void TGZPMainWindow::WaitForModalWindow(QWidget* modal, Drop drop) {
  waitingDrop_ = std::move(drop);
  // Queued, so the handler that showed the window finishes first.
  auto resume = [this] {
    QMetaObject::invokeMethod(this, &TGZPMainWindow::RunWaitingDrop, Qt::QueuedConnection);
  };
  if (auto* dialog = qobject_cast<QDialog*>(modal))
    connect(dialog, &QDialog::finished, this, resume, Qt::SingleShotConnection);
  else
    connect(modal, &QObject::destroyed, this, resume, Qt::SingleShotConnection);
}

void TGZPMainWindow::RunWaitingDrop() {
  if (!waitingDrop_) return;
  Drop drop = std::move(*waitingDrop_);
  waitingDrop_.reset();
  RunDrop(std::move(drop));
}

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

std::unique_ptr<TGZPMainWindow> StartMainWindow(const std::vector<std::string>& arguments) {
  auto window = std::make_unique<TGZPMainWindow>();
  window->OpenFromCommandLine(arguments);
  window->show();
  return window;
}

}  // namespace quarvel::ui
