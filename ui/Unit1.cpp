/*
 * Builds the help window from a constant table of pages and switches between them with a row of
 * tab buttons that wraps. The constructor creates an exclusive button group and a page stack, then
 * makes one button and one page for each table entry, in table order. The position in the table
 * thus serves as page number, button id and stack index alike. A click travels from the group
 * straight to the stack, while a change from code goes through SetActivePageIndex, which updates
 * both. A private layout class measures and places the buttons, so the row's height follows the
 * window's width.
 */
#include "ui/Unit1.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/ScreenFit.h"

namespace quarvel::ui {

// ---------------------------------------------------------------------------
// The pages
// ---------------------------------------------------------------------------

namespace {

// One row of the page table. The strings are literals, so the pointers stay valid for the whole
// run; caption and text are kept untranslated and pass through tr() when the window is built.
struct HelpPage {
  const char* sheetName;  // the object name of the page
  const char* caption;    // the caption of its tab button
  const char* labelName;  // the object name of the page's one text
  const char* text;
};

// The order here is the page order: moving an entry changes the index by which callers select it.
// Label numbers do not follow that order (the second page holds Label8), so find a page by index,
// not by label. The context string in each QT_TRANSLATE_NOOP has to equal the class's qualified
// name, because tr() in THelpScreen looks translations up under that name. An entry beyond
// kPageCount fails to compile, whereas one too few leaves null pointers at the end.
constexpr HelpPage kPages[THelpScreen::kPageCount] = {
    {"TabSheet1", QT_TRANSLATE_NOOP("quarvel::ui::THelpScreen", "General"), "Label1",
     QT_TRANSLATE_NOOP(
         "quarvel::ui::THelpScreen",
         "Welcome to Quarvel 0.05!\n\n"
         "Quarvel edits the GZP archives in which the game Giants: Citizen Kabuto keeps its "
         "data files, its pictures and its sounds. It supports everything you need to edit them "
         "fully: you can create archives, list them, add files to them, delete files from them "
         "and extract files out of them.\n\n"
         "The window follows the familiar style of archive managers. That style was chosen "
         "because most people already know their way around it, so there is little to learn.\n\n"
         "A GZP archive holds no sub-folders: every file lies at its top level. That is why you "
         "will find no controls for folders here.\n\n"
         "A word of warning: careless changes to the game's own archives can keep the game from "
         "starting. Keep copies of the archives you change. Should the game no longer start, "
         "reinstalling it puts things right again.")},
    {"TabSheet2", QT_TRANSLATE_NOOP("quarvel::ui::THelpScreen", "File list"), "Label8",
     QT_TRANSLATE_NOOP(
         "quarvel::ui::THelpScreen",
         "The list shows every file held in the open GZP archives.\n\n"
         "Click a column header to sort the list by that column. A click on a file selects it; "
         "hold Shift to extend the selection, or hold Ctrl while you click to add a file to the "
         "selection or to take it out again. Right-click the selection for further commands.\n\n"
         "The columns:\n"
         "Name: the name of the file.\n"
         "Type: the file's extension.\n"
         "Source: the archive the file comes from. When several archive names stand here, the "
         "file is taken from the first of them; the files of the same name in the others were "
         "overridden.\n"
         "Size: the size of the file once it is extracted.\n"
         "Packed Size: the room the file takes up inside the archive.\n"
         "Compression: the packed size as a percentage of the unpacked size.\n"
         "Date: not correct yet; please ignore it for now.\n"
         "FullSourcePath: the full path of the archive the file comes from.\n"
         "Startpos: where the file starts inside its archive.")},
    {"TabSheet3", QT_TRANSLATE_NOOP("quarvel::ui::THelpScreen", "New/Open"), "Label2",
     QT_TRANSLATE_NOOP(
         "quarvel::ui::THelpScreen",
         "Open lets you choose an archive file and then lists the files held in it.\n\n"
         "New asks for the name of a new archive and creates it. A new archive holds no files at "
         "first; add some with the Add button.")},
    {"TabSheet4", QT_TRANSLATE_NOOP("quarvel::ui::THelpScreen", "Adding files"), "Label3",
     QT_TRANSLATE_NOOP(
         "quarvel::ui::THelpScreen",
         "Add opens a dialog in which you choose one file or several files. They are added to "
         "the archive that is open.\n\n"
         "The Add button is not available while several archives are open together.")},
    {"TabSheet5", QT_TRANSLATE_NOOP("quarvel::ui::THelpScreen", "Extracting files"), "Label4",
     QT_TRANSLATE_NOOP(
         "quarvel::ui::THelpScreen",
         "Extract copies the selected files, or all files, out of the archive into any folder "
         "you like. The folder must exist already: choose it in the tree or type its path.")},
    {"TabSheet6", QT_TRANSLATE_NOOP("quarvel::ui::THelpScreen", "Compression"), "Label5",
     QT_TRANSLATE_NOOP(
         "quarvel::ui::THelpScreen",
         "The slider chooses how strongly added files are compressed, from Best to None.\n\n"
         "Compressing takes its time, and at Best it can take very long. Leaving the slider at "
         "the position it starts in is advised.")},
    {"TabSheet7", QT_TRANSLATE_NOOP("quarvel::ui::THelpScreen", "Multisource"), "Label6",
     QT_TRANSLATE_NOOP(
         "quarvel::ui::THelpScreen",
         "Multi-source opens several archives at once and shows all their files in one list.\n\n"
         "When files in different archives have the same name, the file from the archive whose "
         "name comes first in alphabetical order is used; the others are overridden.\n\n"
         "Files cannot be added in this mode.")},
    {"TabSheet8", QT_TRANSLATE_NOOP("quarvel::ui::THelpScreen", "Copyright"), "Label7",
     QT_TRANSLATE_NOOP(
         "quarvel::ui::THelpScreen",
         "If you cannot see the end of this notice, please make the window larger.\n\n"
         "Quarvel 0.05\n"
         "Copyright (c) 2026 the Quarvel developers.\n\n"
         "This program is free software: you can redistribute it and/or modify it under the "
         "terms of the GNU General Public License as published by the Free Software "
         "Foundation, either version 3 of the License, or (at your option) any later "
         "version.\n\n"
         "The program is provided \"as is\", without warranty of any kind, express or implied, "
         "including but not limited to the warranties of merchantability and fitness for a "
         "particular purpose. In no event shall the developers be liable for any claim, damage "
         "or loss arising from the use of the program, including damage to game archives.\n\n"
         "A copy of the License comes with the program; on Debian it is in "
         "/usr/share/common-licenses/GPL-3.\n\n"
         "Quarvel is an independent program; it is not made or endorsed by the makers of the "
         "game.\n\n"
         "--- End of notice ---")},
    {"TabSheet9", QT_TRANSLATE_NOOP("quarvel::ui::THelpScreen", "Keys"), "Label9",
     QT_TRANSLATE_NOOP(
         "quarvel::ui::THelpScreen",
         "Every command of the window has a key:\n\n"
         "Ctrl+N: New\n"
         "Ctrl+O: Open\n"
         "Insert: Add\n"
         "Ctrl+E: Extract\n"
         "Ctrl+M: Multi-source\n"
         "F1: Help\n"
         "Ctrl+A: select every file of the list\n"
         "Delete: delete the selected files\n"
         "Enter in the list: show the current file in a viewer\n"
         "Ctrl+Enter in the list: open the current file with the desktop's program\n"
         "Ctrl+R: Replace\n"
         "F2: Rename\n"
         "Ctrl+Z: undo the last delete, replace or rename\n"
         "Ctrl+F: filter the list by name (Escape clears it)\n"
         "Ctrl+Q: quit\n\n"
         "Tab and Shift+Tab move between the controls, and Space or Enter presses the button that "
         "has the focus. The arrow keys move through the list and the slider; with Shift or Ctrl "
         "held, they extend the selection or move without selecting. The menu key opens the "
         "list's menu. Escape closes the Help, About and Extract windows and the viewers.")},
};

// Used only with kPlace for the KeepOnScreen call. It exceeds kClientSize by 8 in width and 27 in
// height, the share allowed for the frame.
constexpr QSize kOuterSize{453, 487};
// What the client area starts as, before the frame is known: the outer size less a
// usual window frame.
constexpr QSize kClientSize{445, 460};
constexpr QPoint kPlace{659, 9};
// Serves as the gap between neighbouring buttons, between rows of buttons, and between the last
// row and the page below.
constexpr int kTabSpacing = 2;
constexpr int kPageMargin = 4;

// ---------------------------------------------------------------------------
// A layout that places its items left to right and starts a new row when the next
// item does not fit; its height follows its width.
// ---------------------------------------------------------------------------

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent) : QLayout(parent) {}
  // Deletes the layout items but not the buttons they wrap, which belong to their parent widget.
  // The loop ends because takeAt(0) returns null once the list is empty.
  ~FlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }

  // QLayout::addWidget wraps a widget in an item and hands it over here; from then on the layout
  // owns the item.
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  // value() yields null for an index out of range, which is how Qt's own walks over a layout find
  // the end.
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  // The range check is needed because QList::takeAt requires a valid index, while QLayout expects
  // null for a bad one. The caller becomes the owner of the returned item.
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
  }
  // Claims no spare room, so extra height goes to the page stack and not to the button row.
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run at the origin: nothing is moved, and the rectangle's zero height does no harm
  // because Arrange reads only its position and width.
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return minimumSize(); }
  // Large enough for the widest and the tallest item, not for all side by side: items of 60x24 and
  // 90x20 give 90x24 plus margins. This lets the window become narrower than the full row of
  // buttons, which then wraps.
  QSize minimumSize() const override {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
  }
  void setGeometry(const QRect& rect) override {
    // The base class records the rectangle, so that geometry() reports it; placing the items is
    // left to Arrange.
    QLayout::setGeometry(rect);
    Arrange(rect, true);
  }

 private:
  // Places the items inside rect when place is set; returns the height they need.
  int Arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
      const QSize size = item->sizeHint();
      // QRect::right() is the last column inside, hence the + 1: an item that ends exactly on the
      // edge still fits. The first test keeps an item wider than the whole area in the row it
      // starts, instead of leaving an empty row above it.
      if (x > area.x() && x + size.width() > area.right() + 1) {
        x = area.x();
        y += rowHeight + kTabSpacing;
        rowHeight = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + kTabSpacing;
      // The tallest item decides how far down the next row starts.
      rowHeight = std::max(rowHeight, size.height());
    }
    const QMargins m = contentsMargins();
    // y already includes the top margin, since it began at area.y(); only the bottom margin has to
    // be added. Subtracting rect.y() makes the result a height, wherever the rectangle lies.
    return y + rowHeight - rect.y() + m.bottom();
  }

  QList<QLayoutItem*> items_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

THelpScreen::THelpScreen(QWidget* parent) : QDialog(parent) {
  setWindowTitle("HelpScreen");
  PageControl1 = new QWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto* controlLayout = new QVBoxLayout(PageControl1);
  controlLayout->setContentsMargins(0, 0, 0, 0);
  controlLayout->setSpacing(kTabSpacing);

  // The group and the stack must exist before the calls below: BuildTabRow registers its buttons
  // with tabs_, and BuildPage uses pages_ as parent.
  tabs_ = new QButtonGroup(this);
  tabs_->setExclusive(true);
  pages_ = new QStackedWidget(PageControl1);
  pages_->setFrameShape(QFrame::StyledPanel);
  controlLayout->addWidget(BuildTabRow());
  // The stack numbers pages in the order they are added, so this loop has to run in the same order
  // as the button ids.
  for (int i = 0; i < kPageCount; ++i) pages_->addWidget(BuildPage(i));
  // The stretch of 1 gives the pages the height that the tab row leaves over.
  controlLayout->addWidget(pages_, 1);
  // idClicked carries the id of the clicked button, which is directly the stack index. It is not
  // emitted by setChecked(), so selecting a page from code does not come back through here.
  connect(tabs_, &QButtonGroup::idClicked, pages_, &QStackedWidget::setCurrentIndex);

  auto* windowLayout = new QVBoxLayout(this);
  windowLayout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
  windowLayout->addWidget(PageControl1);

  // Needed even though the stack shows its first page by itself, because no tab button would be
  // pressed yet.
  SetActivePageIndex(0);
  resize(kClientSize);
  move(kPlace);
  KeepOnScreen(this, QRect(kPlace, kOuterSize));
}

int THelpScreen::ActivePageIndex() const {
  return pages_->currentIndex();
}

void THelpScreen::SetActivePageIndex(int index) {
  // Without this check, button(index) would return null for an unknown id and the call on it would
  // crash.
  if (index < 0 || index >= kPageCount) return;
  pages_->setCurrentIndex(index);
  // The group is exclusive, so checking this button releases the one pressed before.
  tabs_->button(index)->setChecked(true);
}

QWidget* THelpScreen::BuildTabRow() {
  auto* row = new QWidget(PageControl1);
  row->setObjectName("PageControl1Tabs");
  auto* flow = new FlowLayout(row);
  flow->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < kPageCount; ++i) {
    auto* button = new QToolButton(row);
    button->setObjectName(QString(kPages[i].sheetName) + "Tab");
    button->setText(tr(kPages[i].caption));
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The explicit id ties the button to its page. Left out, the group would assign negative ids,
    // which match no page.
    tabs_->addButton(button, i);
    flow->addWidget(button);
  }
  return row;
}

QWidget* THelpScreen::BuildPage(int index) {
  // index is used unchecked here and for the two member arrays below, so it must lie in 0 to 8;
  // the constructor's loop keeps to that.
  const HelpPage& page = kPages[index];
  auto* sheet = new QWidget(pages_);
  sheet->setObjectName(page.sheetName);
  auto* label = new QLabel(tr(page.text), sheet);
  label->setObjectName(page.labelName);
  // Plain text keeps the line breaks of the table and stops QLabel from guessing that a text is
  // rich text and reading characters such as < as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Ignored sizes keep the text from setting a minimum window size: a long text is cut
  // off at the bottom edge instead, and wraps at whatever width the page has.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
  layout->addWidget(label);
  tabSheets_[index] = sheet;
  labels_[index] = label;
  return sheet;
}

}  // namespace quarvel::ui
