// The about window: the picture, the program's name, the copyright and an OK button.
#pragma once

#include <QDialog>

namespace quarvel::ui {

class TAboutWindow : public QDialog {
  Q_OBJECT
 public:
  // Builds the window at its designed size and place; OK closes it.
  explicit TAboutWindow(QWidget* parent = nullptr);
};

}  // namespace quarvel::ui
