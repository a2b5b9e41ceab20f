// The extract dialog: where to extract (a folder tree and a path box), which rows (all
// or the selected ones) and whether existing files are replaced.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace quarvel {
class Window;
struct ExtractOptions;
}  // namespace quarvel

namespace quarvel::ui {

class TExtractForm : public QDialog {
  Q_OBJECT
 public:
  // Builds the dialog in its designed state for the rows of list, which must outlive it. The folder
  // tree starts at "/" with the user's home folder selected, so Edit1 starts with the home folder's
  // path. listAgain, if given, lists the rows again after an archive changed under them. The status
  // text of list says what the extraction did.
  TExtractForm(QWidget* owner, quarvel::Window& list, std::function<void()> listAgain = {});

 protected:
  // Escape cancels, as the Cancel button does; Enter presses no button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildPanel();
  void BuildTree();
  void SelectFolder(const QString& path);
  void SetFocusOrder();

  void ShellTreeView1Click(const QModelIndex& index);
  void ShellTreeView1Change();
  void ExtractClick();
  void ExtractInBackground(const ExtractOptions& options);
  void CancelClick();
  // Keeps only the radio button that is on in the Tab order.
  void UpdateRadioFocus();

  quarvel::Window& list_;
  std::function<void()> listAgain_;
  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QRadioButton* AllFilesRadio = nullptr;
  QRadioButton* SelectedFilesRadio = nullptr;
  QCheckBox* OverwriteCheckbox = nullptr;
  QPushButton* Extract = nullptr;
  QPushButton* Cancel = nullptr;
  QTreeView* ShellTreeView1 = nullptr;
  QFileSystemModel* folders_ = nullptr;
};

}  // namespace quarvel::ui
