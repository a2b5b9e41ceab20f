// The about window: the picture, the program's name, the copyright, a greeting and OK.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quarvel::ui {

class TAboutWindow : public QDialog {
  Q_OBJECT
 public:
  // Builds the window at its designed size and place; OK closes it. The controls keep
  // their places when the window is resized.
  explicit TAboutWindow(QWidget* parent = nullptr);

 private:
  QLabel* Image1 = nullptr;
  QLabel* StaticText1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
};

}  // namespace quarvel::ui
