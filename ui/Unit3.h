// The extract dialog: where to extract, which rows, and whether to overwrite.
#pragma once

#include <QDialog>

namespace quarvel {
class Window;
}

namespace quarvel::ui {

class TExtractForm : public QDialog {
  Q_OBJECT
 public:
  // Builds the dialog for the rows of list; list must outlive the dialog.
  TExtractForm(QWidget* owner, const quarvel::Window& list);

 private:
  const quarvel::Window& list_;
};

}  // namespace quarvel::ui
