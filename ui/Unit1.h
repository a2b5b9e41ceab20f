// The help window: a resizable window of eight text pages chosen by wrapping tab buttons.
#pragma once

#include <QDialog>

namespace quarvel::ui {

class THelpScreen : public QDialog {
  Q_OBJECT
 public:
  // Builds the window at its designed size and place, showing the "General" page.
  explicit THelpScreen(QWidget* parent = nullptr);
};

}  // namespace quarvel::ui
