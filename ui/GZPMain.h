// The main window: the command strip, the compression slider, the file list and the
// status bar. It runs every command through the operations, which see it only as a
// quarvel::Window, and it holds the session's process-wide values.
#pragma once

#include <QCollator>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "view/AddToArchive.h"
#include "view/DeleteRows.h"
#include "view/NewArchive.h"
#include "view/Opening.h"
#include "view/UndoStore.h"
#include "view/Window.h"

class QAction;
class QFileDialog;
class QFrame;
class QHelpEvent;
class QLabel;
class QMenu;
class QMimeData;
class QShortcut;
class QSlider;
class QStatusBar;
class QTableView;
class QToolButton;

namespace quarvel::ui {

// The file list's column widths in pixels, columns 0 to 8; the last two are hidden.
inline constexpr std::array<int, kColumnCount> kColumnWidths = {150, 80, 20, 75, 75, 75, 80, 0, 0};

class FileListModel;
class FilterField;
class OpenAndPutBack;
class WindowCopy;
struct BackgroundJob;

class TGZPMainWindow : public QMainWindow, public quarvel::Window {
  Q_OBJECT

 public:
  // The window in its designed state, not yet shown.
  explicit TGZPMainWindow(QWidget* parent = nullptr);
  ~TGZPMainWindow() override;

  // ---- quarvel::Window ----
  void SetStatusText(const std::string& text) override;
  std::string ShownStatusText() const override;
  void ClearRows() override;
  void AppendRows(std::vector<Row> rows) override;
  size_t RowCount() const override;
  const Row& RowAt(size_t index) const override;
  // The first call after a change of the selection or the rows builds a cache; the
  // calls after it take constant time.
  bool IsSelected(size_t index) const override;
  // Selects or deselects one row. Each call takes time in proportion to the number of separate
  // selected ranges in Qt's selection model, so use SetAllSelected for every row.
  void SetSelected(size_t index, bool selected) override;
  // Selects or deselects the whole list as one range, whatever its length.
  void SetAllSelected(bool selected) override;
  // The filter's rows are those above; these are every listed row (ListFilter.cpp).
  size_t ListedRowCount() const override;
  const Row& ListedRowAt(size_t index) const override;
  void SortRowsByCode(int32_t code) override;
  // The brackets may nest; the list redraws again when the outermost one ends.
  void BeginUpdate() override;
  void EndUpdate() override;
  void SetAddingEnabled(bool enabled) override;
  int CompressionLevel() const override;
  // Compares by the QCollator of the user's locale, ignoring case.
  int ComparePaths(const std::string& a, const std::string& b) const override;

  const quarvel::Session& CurrentSession() const { return session_; }

  // Lists the archive at path (bytes as given) as the single-archive view; a failure
  // shows the error box.
  void GZPOpenMain(const std::string& path);
  // Start-up: lists the first argument, if any; the others are ignored.
  void OpenFromCommandLine(const std::vector<std::string>& arguments);

  // Test seam for the four file dialogs: each call queues the answer of one dialog (the
  // chosen paths; an empty list is a cancel). Once used, a dialog that finds the queue
  // empty is cancelled instead of shown, so a test never waits on a modal loop.
  void SetNextFileNames(const QStringList& names);

 public slots:
  // The handlers: each shows its dialog, if it has one, and runs its operation through
  // RunCommand, so a failure ends in the error box and the window stays usable.
  void GZPNewExecute();
  void GZPOpenClick();
  void GZPAddExecute();
  void GZPExtractExecute();
  void GZPMultiSourceExecute();
  void HelpGZPClick();
  void GZPAboutExecute();
  void CompressionSliderChange(int position);
  void FilelistClick();
  void FilelistColumnClick(int column);
  void Delete1Click();
  void Selectall1Click();
  void Deselectall1Click();
  // The filter field's text changed: the list shows the rows it matches (ListFilter.cpp).
  void FilterChange(const QString& typed);
  // Replace and Rename (EntryCommands.cpp).
  void GZPReplaceExecute();
  void GZPRenameExecute();
  // Undo of the last delete, replace or rename while the window stays open (Ctrl+Z).
  void UndoClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A file dialog that lives as long as the window and is reopened with the file name
  // and filter confirmed in it last.
  struct RememberedDialog {
    QFileDialog* dialog = nullptr;
    QString lastFile;
    QString lastFilter;
  };

  enum class DropKind { None, OpenOne, MultiSource, AddFiles };

  void BuildCommandStrip(QWidget* strip);
  void BuildSlider(QWidget* strip);
  void FitStripLabels();
  void BuildFilelist(QWidget* central);
  void BuildFilterField(QWidget* central);
  void BuildEntryCommands();
  // What is remembered between runs (Settings.cpp).
  QRect RememberedFrame(const QRect& designed) const;
  void RestoreSettings();
  void SaveSettings() const;
  void BuildRecentMenu();
  void FillRecentMenu();
  void RememberListedArchive(const std::string& path);
  void ApplyRememberedSort();
  void FitSourceColumn();
  void ShowFilterCount();
  void BuildPopupMenu();
  void BuildStatusBar();
  void BuildActions();
  void BuildFileDialogs();
  void SetTabOrder();
  void WatchForInterrupts();
  void LayoutControls();
  void SetMinimumClientSize();
  void ShowCutText(QHelpEvent* event);
  void ShowSortIndicator(int32_t code);

  // picture names the button's SVG among the resource's pictures.
  QToolButton* MakeButton(QWidget* parent, const char* name, int left, const char* picture,
                          QAction* command, const QString& description);
  QAction* MakeAction(const char* name, const QString& text);
  RememberedDialog MakeFileDialog(const char* name, const QString& filter, bool save,
                                  bool multiple);
  // The confirmed paths, or nullopt when the user cancelled.
  std::optional<QStringList> AskFiles(RememberedDialog& dialog);
  std::optional<std::string> AskOneFile(RememberedDialog& dialog);
  std::optional<std::vector<std::string>> AskManyFiles(RememberedDialog& dialog);

  struct Drop {
    DropKind kind = DropKind::None;
    std::vector<std::string> paths;
  };

  DropKind DropKindOf(const QMimeData* data, QPoint position) const;
  void RunDrop(Drop drop);
  void WaitForModalWindow(QWidget* modal, Drop drop);
  void RunWaitingDrop();

  // The long commands, in LongCommands.cpp, run off the window's thread (see BackgroundCommand.h).
  void OpenInBackground(const std::string& path);
  void MergeInBackground(const std::vector<std::string>& paths);
  void AddInBackground(const std::vector<std::string>& files);
  void DeleteInBackground();
  void ReplaceInBackground(const std::vector<std::string>& files);
  // Runs job, then gives the window and the session what the command changed, also when it throws.
  // Returns false when the user cancelled it.
  void RunLong(const BackgroundJob& job, WindowCopy& copy, quarvel::Session& session);
  void EndLong(const WindowCopy& copy, const quarvel::Session& session);
  void UndoInBackground();
  // Runs work as a long command that changes archives, on a copy of the window with its rows.
  void ChangeInBackground(
      const QString& doing,
      const std::function<void(quarvel::Window&, quarvel::Session&, const quarvel::StopRequest&,
                               const quarvel::ProgressFn&)>& work);
  void BuildUndoAndOpen();

  void InvalidateSelectionCache() { selectionCacheValid_ = false; }
  void RebuildSelectionCache() const;

  quarvel::Session session_;
  FileListModel* model_ = nullptr;
  QCollator pathCollator_;
  int updateDepth_ = 0;
  mutable std::vector<bool> selectionCache_;
  mutable bool selectionCacheValid_ = false;
  bool fileDialogSeam_ = false;
  std::deque<QStringList> fileAnswers_;
  std::optional<Drop> waitingDrop_;        // held back until the modal window has closed
  bool busy_ = false;                      // true while a long command runs
  std::string statusBytes_;                // the status text as set, byte for byte
  std::optional<int32_t> rememberedSort_;  // from the last run, until the first listing
  QStringList recentArchives_;             // most recent first
  quarvel::UndoStore undo_;                // the last delete, replace or rename
  OpenAndPutBack* openCopies_ = nullptr;

  // The controls, named as designed.
  QFrame* Bevel1 = nullptr;
  QToolButton* NewGZP = nullptr;
  QToolButton* OpenGZP = nullptr;
  QToolButton* AddGZP = nullptr;
  QToolButton* ExtractGZP = nullptr;
  QToolButton* MultiGZP = nullptr;
  QToolButton* HelpGZP = nullptr;
  QToolButton* AboutGZP = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QSlider* CompressionSlider = nullptr;
  FilterField* FilterEdit = nullptr;  // between the strip and the list
  QShortcut* FilterKey = nullptr;     // Ctrl+F: to the filter field
  QMenu* RecentMenu = nullptr;        // the Open button's drop-down
  QTableView* Filelist = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Add1 = nullptr;
  QAction* Delete1 = nullptr;
  QAction* Extract1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Selectall1 = nullptr;
  QAction* Deselectall1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusText = nullptr;  // the status bar's one text area
  QShortcut* SelectAllKey = nullptr;
  QShortcut* DeleteKey = nullptr;  // runs Delete1Click, as the popup entry does
  QShortcut* UndoKey = nullptr;
  QShortcut* QuitKey = nullptr;  // Ctrl+Q closes the window

  // The commands.
  QAction* GZPNew = nullptr;
  QAction* GZPOpen = nullptr;
  QAction* GZPAdd = nullptr;
  QAction* GZPExtract = nullptr;
  QAction* GZPMultiSource = nullptr;
  QAction* GZPHelp = nullptr;
  QAction* GZPAbout = nullptr;
  QAction* GZPReplace = nullptr;  // offered where Add is
  QAction* GZPRename = nullptr;

  RememberedDialog OpenDialog;
  RememberedDialog SaveDialog;
  RememberedDialog MultisourceOpenDialog;
  RememberedDialog AddDialog;
  RememberedDialog ReplaceDialog;
};

// Starts up once the application object exists: makes the window in its designed state, lists the
// first argument (showing a failure in the error box), then shows the window.
std::unique_ptr<TGZPMainWindow> StartMainWindow(const std::vector<std::string>& arguments);

// Turns a filter of the form "desc|pattern;pattern|desc|pattern" into Qt name filters. Each pattern
// also matches in the other letter case, and "*.*" matches every name, as it does on Windows.
QStringList NameFiltersOf(const QString& filter);

}  // namespace quarvel::ui
